/*
 * Checks, without a database or a window, how recorded report commands become a TReportDocument
 * and what is written from it. ListStream records one small list report; the layout, ODT and save
 * tests turn it into a document with TReportDocument::From and look at blocks, XML or files. The
 * zip test reads the container's bytes at fixed offsets. The save test changes a limit and a
 * signal handler of the whole process, so it has to put both back.
 */
#include "TReportDocument.h"
#include "TReportRender.h"
#include "TZipWriter.h"
#include "TestFiles.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using Alignment = TReportDocument::Alignment;

// The head and two records of a list report, the second without lines, as
// the walk writes them.
TReportStream ListStream()
{
    TReportRecorder w;
    w.StartOfDocument();
    w.Font("黑体");
    w.FontSize(16);
    w.CenterPara();
    w.Insert("标题 清单");
    w.InsertPara();
    w.FontSize(12);
    w.RightPara();
    w.Insert("制表日期：2024-03-09");
    w.TableInsertTable({2, 1, 1, 0, 0, 1, 1});
    w.LeftPara();
    w.InsertPara();
    w.TableInsertCells();
    w.Font("黑体");
    w.FontSize(11);
    w.Insert("【名称】:甲  ");
    w.Insert("【数量】:1 < 2 & 3  ");
    w.LineDown();
    w.TableInsertCells();
    w.Insert("－－");
    w.LineDown();
    w.TableInsertCells();
    w.Font("黑体");
    w.FontSize(8);
    w.TableDeleteRow();
    w.EndOfDocument();
    return w.Stream;
}

TEST(ReportDocument, TheCommandsLayOutParagraphsAndOneTable)
{
    const TReportDocument d = TReportDocument::From(ListStream());
    ASSERT_EQ(d.Blocks.size(), 3);
    EXPECT_EQ(d.Blocks[0].paragraph.Text(), "标题 清单");
    EXPECT_EQ(d.Blocks[0].paragraph.alignment, Alignment::Center);
    EXPECT_EQ(d.Blocks[0].paragraph.runs.value(0).size, 16);
    EXPECT_EQ(d.Blocks[1].paragraph.alignment, Alignment::Right);
    EXPECT_EQ(d.Blocks[1].paragraph.runs.value(0).size, 12);
    ASSERT_TRUE(d.Blocks[2].table);
    // The record, the separator, and the row the table opened with (the
    // empty cell of the last record went with "tabledeleterow").
    ASSERT_EQ(d.Blocks[2].rows.size(), 3);
    EXPECT_EQ(d.Blocks[2].rows[0].value(0).Text(), "【名称】:甲  【数量】:1 < 2 & 3  ");
    EXPECT_EQ(d.Blocks[2].rows[0].value(0).runs.size(), 1) << "one font and size: one run";
    EXPECT_EQ(d.Blocks[2].rows[0].value(0).alignment, Alignment::Left);
    EXPECT_EQ(d.Blocks[2].rows[1].value(0).Text(), "－－");
    EXPECT_EQ(d.Blocks[2].rows[2].size(), 2);
    EXPECT_EQ(d.PlainText(),
              "标题 清单\n制表日期：2024-03-09\n【名称】:甲  【数量】:1 < 2 & 3  \n\n"
              "－－\n\n\n\n\n");
}

TEST(ReportDocument, DeletingTheOnlyRowRemovesTheTable)
{
    TReportRecorder w;
    w.StartOfDocument();
    w.Insert("头");
    w.TableInsertTable({2, 1, 1, 0, 0, 1, 1});
    w.TableDeleteRow();
    w.EndOfDocument();
    const TReportDocument d = TReportDocument::From(w.Stream);
    ASSERT_EQ(d.Blocks.size(), 1);
    EXPECT_EQ(d.PlainText(), "头\n");
}

TEST(ZipWriter, StoresEntriesWithTheirChecksums)
{
    // The well-known check value of CRC-32: a wrong polynomial, bit order or final inversion would
    // each give another number.
    EXPECT_EQ(TZipWriter::Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(TZipWriter::Crc32(""), 0u);
    TZipWriter zip;
    zip.Add("mimetype", "application/vnd.oasis.opendocument.text");
    zip.Add("a/b.xml", "<x/>");
    const QByteArray bytes = zip.Finish();
    EXPECT_TRUE(bytes.startsWith("PK\x03\x04"));
    // A local file header has 30 fixed bytes, so the first entry's name starts at offset 30.
    EXPECT_EQ(bytes.mid(30, 8), "mimetype");
    // The end record counts two entries and points at the central directory.
    const QByteArray end = bytes.right(22);
    EXPECT_TRUE(end.startsWith("PK\x05\x06"));
    // The 22 bytes are the whole end record when the archive has no comment. The entry count
    // starts at byte 10, the directory's offset at byte 16, both little-endian.
    EXPECT_EQ(quint8(end[10]), 2);
    const quint32 directory = quint8(end[16]) | quint8(end[17]) << 8 | quint8(end[18]) << 16 |
                              quint32(quint8(end[19])) << 24;
    EXPECT_EQ(bytes.mid(directory, 4), "PK\x01\x02");
}

TEST(ReportOdt, SetsTheAsianFontPropertiesAndKeepsBlanks)
{
    const QByteArray odt =
        ReportRender::Odt(TReportDocument::From(ListStream()), QStringLiteral("标题 清单"));
    // The XML can be searched as it stands because the entry is stored, not deflated; it runs up
    // to the "PK" that opens the next zip header.
    const qsizetype at = odt.indexOf("<office:document-content");
    ASSERT_GE(at, 0);
    const QString content = QString::fromUtf8(odt.mid(at, odt.indexOf("PK", at) - at));
    EXPECT_TRUE(content.contains("style:font-name-asian=\"F0\" style:font-size-asian=\"16pt\""));
    EXPECT_TRUE(content.contains("svg:font-family=\"'WenQuanYi Zen Hei'\""));
    EXPECT_TRUE(content.contains("fo:text-align=\"center\""));
    // OpenDocument readers collapse plain white space, so blanks are written as elements: the two
    // after 甲 become one text:s with a count of 2, the single one after "1" a text:s without a
    // count.
    EXPECT_TRUE(
        content.contains("【名称】:甲<text:s text:c=\"2\"/>【数量】:1<text:s/>&lt;<text:s/>2"
                         "<text:s/>&amp;<text:s/>3<text:s text:c=\"2\"/>"));
    EXPECT_EQ(content.count("<table:table-row>"), 3);
}

TEST(ReportFiles, KindsBySuffix)
{
    using ReportRender::FileKind;
    // The suffix counts in either case, and a bare "pdf" without a dot has none.
    EXPECT_EQ(ReportRender::KindOf("a/b.PDF"), FileKind::Pdf);
    EXPECT_EQ(ReportRender::KindOf("b.odt"), FileKind::Odt);
    EXPECT_EQ(ReportRender::KindOf("b.txt"), FileKind::Text);
    EXPECT_EQ(ReportRender::KindOf("b.doc"), FileKind::None);
    EXPECT_EQ(ReportRender::KindOf("pdf"), FileKind::None);
}

// A report is saved where a link points, and a save the system cuts short
// (as on a full disk: here the file size limit) keeps the old file.
TEST(ReportFiles, SaveFollowsLinksAndKeepsTheOldFileOnAFailedWrite)
{
    TTestFolder folder;
    const TReportDocument document = TReportDocument::From(ListStream());
    const QString real = folder.WriteBytes("real/report.txt", "old");
    QFile::link(real, folder.Path("report.txt"));
    QString error;
    ASSERT_TRUE(ReportRender::Save(document, "标题 清单", folder.Path("report.txt"), error))
        << error.toStdString();
    // Replacing the link by a new file would fail here and leave "old" in the real one.
    EXPECT_TRUE(QFileInfo(folder.Path("report.txt")).isSymLink());
    EXPECT_EQ(ReadAll(real), document.PlainText().toUtf8());

    const QByteArray old = ReadAll(real);
    // Writing past the size limit raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write fail with an error that Save can report.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // 64 bytes is less than the report's text in UTF-8, so the write has to break off. The hard
    // limit stays, so the soft one can be raised again without privileges.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = ReportRender::Save(document, "标题 清单", real, error);
    // Restored before the checks, so that their own output to a file is not cut short as well.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(ReadAll(real), old);
}

} // namespace
