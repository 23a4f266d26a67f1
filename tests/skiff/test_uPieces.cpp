// Splitting a file into pieces, merging them back, deleting them.
#include "SkiffBytes.h"
#include "TestFiles.h"
#include "uPieces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

QStringList FilesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

struct TSplitCase {
    qint64 size;
    int count;
    std::vector<qint64> pieces;
};

TEST(SplitFile, PiecesHoldTheBytesInOrderAndMergeBack)
{
    const TSplitCase cases[] = {
        {10, 3, {4, 3, 3}},
        {2, 5, {1, 1, 0, 0, 0}},
        {0, 3, {0, 0, 0}},
        {9, 3, {3, 3, 3}},
        {5, 1, {5}},
        {3 * (1 << 20) + 7,
         10,
         {314574, 314574, 314574, 314574, 314574, 314573, 314573, 314573, 314573, 314573}},
    };
    for (const TSplitCase& c : cases) {
        TTestFolder folder;
        const QByteArray bytes = SkiffBytes::Pattern(c.size, static_cast<quint32>(c.size));
        const QString file = folder.WriteBytes("report.doc", bytes);
        ASSERT_FALSE(SplitFile(file, c.count)) << c.size << "/" << c.count;
        QByteArray joined;
        for (int k = 0; k < c.count; ++k) {
            const QByteArray piece = ReadAll(file + QString::number(k));
            EXPECT_EQ(piece.size(), c.pieces[k]) << c.size << "/" << c.count << " piece " << k;
            joined += piece;
        }
        EXPECT_EQ(joined, bytes);
        EXPECT_FALSE(QFileInfo::exists(file + QString::number(c.count)));

        // Received elsewhere: the pieces alone give the file back.
        const QString received = folder.Path("MyFiles/report.doc");
        QDir().mkpath(folder.Path("MyFiles"));
        for (int k = 0; k < c.count; ++k)
            QFile::copy(PiecePath(file, k), PiecePath(received, k));
        ASSERT_FALSE(MergePieces(received, c.count));
        EXPECT_EQ(ReadAll(received), bytes);
        DeletePieces(received, c.count);
        EXPECT_EQ(FilesIn(folder.Path("MyFiles")), QStringList{"report.doc"});
    }
}

TEST(PiecePath, AppendsTheIndexDigit)
{
    EXPECT_EQ(PiecePath("D:\\work\\report.doc", 2), "D:\\work\\report.doc2");
    EXPECT_EQ(PiecePath("/home/u/报告.doc", 0), "/home/u/报告.doc0");
}

TEST(SplitFile, RefusesBeforeWritingAnything)
{
    TTestFolder folder;
    const QString file = folder.WriteBytes("f.bin", "abc");
    for (int count : {0, -1, 11}) {
        const std::optional<QString> error = SplitFile(file, count);
        ASSERT_TRUE(error) << count;
        EXPECT_TRUE(error->contains(QString::number(count))) << error->toStdString();
    }
    // Ten pieces of 2^31 bytes or more: the file is refused with a message
    // that says why. The file is sparse, so this costs no disk.
    const QString big = folder.Path("big.bin");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(10 * Q_INT64_C(2147483647) + 1));
    }
    const std::optional<QString> tooBig = SplitFile(big, 10);
    ASSERT_TRUE(tooBig);
    EXPECT_TRUE(tooBig->contains("2147483648")) << tooBig->toStdString();
    EXPECT_TRUE(SplitFile(big, 1));
    EXPECT_EQ(FilesIn(folder.Path()), (QStringList{"big.bin", "f.bin"}));

    const std::optional<QString> missing = SplitFile(folder.Path("none.bin"), 2);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->contains("none.bin"));
    EXPECT_EQ(FilesIn(folder.Path()), (QStringList{"big.bin", "f.bin"}));
}

TEST(SplitFile, APieceThatCannotBeCreatedStopsTheSplit)
{
    TTestFolder folder;
    const QString file = folder.WriteBytes("f.bin", "abcdef");
    ASSERT_TRUE(QDir().mkpath(file + "1")); // a folder holds piece 1's name
    const std::optional<QString> error = SplitFile(file, 3);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains("f.bin1")) << error->toStdString();
    EXPECT_EQ(ReadAll(file + "0"), "ab"); // written before the failure, kept
    EXPECT_FALSE(QFileInfo::exists(file + "2"));
}

TEST(MergePieces, AFailedMergeLeavesNoFileAndKeepsThePieces)
{
    struct TCase {
        const char* name;
        std::function<void(const QString& file)> spoil;
        bool oldFileKept;
    };
    const TCase cases[] = {
        {"a piece is missing", [](const QString& file) { QFile::remove(file + "1"); }, true},
        {"the target is a folder",
         [](const QString& file) {
             QFile::remove(file);
             QDir().mkpath(file + "/inside");
         },
         false},
    };
    for (const TCase& c : cases) {
        TTestFolder folder;
        const QString file = folder.Path("x.txt");
        folder.WriteBytes("x.txt0", "aa");
        folder.WriteBytes("x.txt1", "bb");
        folder.WriteBytes("x.txt2", "cc");
        folder.WriteBytes("x.txt", "old");
        c.spoil(file);
        const QStringList before = FilesIn(folder.Path());
        const std::optional<QString> error = MergePieces(file, 3);
        ASSERT_TRUE(error) << c.name;
        EXPECT_TRUE(error->contains("x.txt")) << error->toStdString();
        // No temporary file is left behind, the pieces stay, and a file of
        // the same name is not touched.
        EXPECT_EQ(FilesIn(folder.Path()), before) << c.name;
        if (c.oldFileKept) {
            EXPECT_EQ(ReadAll(file), "old") << c.name;
        }
    }
}

TEST(MergePieces, AWholeMergeReplacesAnOlderFile)
{
    TTestFolder folder;
    const QString file = folder.WriteBytes("报告.doc", "an older, longer file");
    folder.WriteBytes("报告.doc0", "new ");
    folder.WriteBytes("报告.doc1", "one");
    ASSERT_FALSE(MergePieces(file, 2));
    EXPECT_EQ(ReadAll(file), "new one");
    EXPECT_EQ(QFileInfo(file).permissions() & QFile::ReadOther, QFile::ReadOther)
        << "made like any other file, not private like a temporary one";
    EXPECT_TRUE(MergePieces(file, 0));
    EXPECT_TRUE(MergePieces(file, 11));
}

TEST(DeletePieces, PassesOverWhatIsMissing)
{
    TTestFolder folder;
    const QString file = folder.Path("f");
    folder.WriteBytes("f0", "a");
    folder.WriteBytes("f2", "c");
    folder.WriteBytes("f3", "d");
    DeletePieces(file, 3);
    EXPECT_EQ(FilesIn(folder.Path()), QStringList{"f3"});
}

} // namespace
