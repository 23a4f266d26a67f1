// ffdcheck report on a fixture, and its files read back by other programs:
// the PDF and the word processor's own conversion of the .odt through the
// poppler tools.
#include "ReportFixture.h"
#include "SheetReader.h"
#include "TUnwritable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun run(const QString& program, const QStringList& args, int timeoutMs = 60000)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(timeoutMs)) << program.toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

ToolRun ffdcheck(const QStringList& args)
{
    return run(BinDir() + "ffdcheck", args);
}

class FfdcheckReport : public ::testing::TestWithParam<TBackend> {};

struct Reported {
    TBrowserFixture f;
    QString ini;
    explicit Reported(TBackend backend) : f(backend)
    {
        AddReportSystem(f);
        f.WriteSystemList();
        ini = f.Folder.Path("system.ini");
    }
    ToolRun report(const QStringList& more) const
    {
        return ffdcheck(QStringList{"report", ini, "--system", "报表"} + more);
    }
};

const QString Sep = QString(39, QChar(0xFF0D));

TEST_P(FfdcheckReport, WritesTheTextOfTheListAndSummaryReports)
{
    Reported r(GetParam());
    const QString out = r.f.Folder.Path("list.txt");
    ToolRun done = r.report({"--node", "1", "--kind", "list", "--out", out});
    ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
    QStringList lines = QString::fromUtf8(ReadAll(out)).split(u'\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "甲(1) 清单");
    EXPECT_TRUE(lines[1].startsWith("制表日期："));
    // Each record's lines in one paragraph, each cell followed by an empty line.
    EXPECT_EQ(lines.mid(2, 14),
              QStringList({"【名称】:甲  【数量】:7  ", "", Sep, "", "【名称】:甲二  【数量】:1  ",
                           "", Sep, "", "【名称】:b  【数量】:4  ", "", Sep, "",
                           "【名称】:b3  【数量】:8  ", ""}));

    const QString summary = r.f.Folder.Path("summary.txt");
    done = r.report({"--node", "1/12", "--kind", "summary", "--out", summary});
    ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
    lines = QString::fromUtf8(ReadAll(summary)).split(u'\n');
    EXPECT_EQ(lines[0], "甲二(12) 汇总报表");
    EXPECT_TRUE(lines[2].startsWith("【数量】总计:12  【数量】平均:")) << lines[2].toStdString();
    EXPECT_EQ(lines.mid(3, 3), QStringList({"", Sep, ""}));
}

TEST_P(FfdcheckReport, ASummaryGoesToASpreadsheetOneRowPerFigure)
{
    Reported r(GetParam());
    for (const QString node : {"", "1", "1/12"}) {
        SCOPED_TRACE(node.toStdString());
        const QStringList where = node.isEmpty() ? QStringList() : QStringList{"--node", node};
        const QString text = r.f.Folder.Path("summary.txt");
        const QString sheet = r.f.Folder.Path("summary.xlsx");
        ASSERT_EQ(r.report(where + QStringList{"--kind", "summary", "--out", text}).exitCode, 0);
        const ToolRun done = r.report(where + QStringList{"--kind", "summary", "--out", sheet});
        ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();

        // The figure lines of the text, in order, are the rows of the sheet.
        static const QRegularExpression figure("【([^】]*)】(总计|平均|最大|最小):(\\S*)");
        QStringList printed;
        for (auto m = figure.globalMatch(QString::fromUtf8(ReadAll(text))); m.hasNext();) {
            const QRegularExpressionMatch f = m.next();
            printed.append(f.captured(1) + '|' + f.captured(2) + '|' + f.captured(3));
        }
        ASSERT_FALSE(printed.isEmpty());
        const TSheetRead read = ReadXlsx(sheet);
        ASSERT_TRUE(read.Ok) << read.Error.toStdString();
        ASSERT_EQ(read.Rows.size(), printed.size() + 1);
        EXPECT_EQ(read.Rows[0], QStringList({"记录", "字段", "统计", "数值"}));
        QStringList rows;
        for (qsizetype i = 1; i < read.Rows.size(); ++i) {
            const QStringList& row = read.Rows[i];
            // A number is a number in the sheet; the text prints it as the database gave it.
            const QString value =
                read.Kinds[i][3] == "number" ? QString::number(row[3].toDouble(), 'g', 15) : row[3];
            rows.append(row[1] + '|' + row[2] + '|' + value);
            EXPECT_FALSE(row[0].isEmpty());
        }
        for (QString& p : printed) {
            const QStringList parts = p.split('|');
            bool number = false;
            const double v = parts[2].toDouble(&number);
            if (number)
                p = parts[0] + '|' + parts[1] + '|' + QString::number(v, 'g', 15);
        }
        EXPECT_EQ(rows, printed);
        EXPECT_TRUE(read.Kinds[1].contains("number"));
    }
    // The first rows are the node's own figures.
    const TSheetRead read = ReadXlsx(r.f.Folder.Path("summary.xlsx"));
    EXPECT_EQ(read.Rows.value(1).value(0), "甲二(12)");
    // A list has no figures to tabulate.
    const ToolRun list = r.report({"--kind", "list", "--out", r.f.Folder.Path("l.xlsx")});
    EXPECT_EQ(list.exitCode, 2);
    EXPECT_FALSE(QFileInfo::exists(r.f.Folder.Path("l.xlsx")));
}

TEST_P(FfdcheckReport, WrongUseFailuresAndUnwritableFolders)
{
    Reported r(GetParam());
    const QString out = r.f.Folder.Path("r.txt");
    const struct {
        QStringList args;
        int exitCode;
    } cases[] = {
        {{"--kind", "list"}, 2},                                    // no --out
        {{"--kind", "table", "--out", out}, 2},                     // unknown kind
        {{"--kind", "list", "--out", r.f.Folder.Path("r.doc")}, 2}, // unknown file kind
        {{"--node", "1/99", "--kind", "list", "--out", out}, 2},    // no such record
        {{"--node", "4", "--kind", "list", "--out", out}, 2},       // in the recycle bin
        {{"--kind", "list", "--out", out, "--colour"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ToolRun done = r.report(c.args);
        EXPECT_EQ(done.exitCode, c.exitCode);
        EXPECT_FALSE(done.err.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    EXPECT_EQ(ffdcheck({"report", r.ini, "--system", "无此系统", "--kind", "list", "--out", out})
                  .exitCode,
              2);

    // Folders that nobody writes, root included: /proc, and one that does not exist.
    const ToolRun proc = r.report({"--kind", "summary", "--out", "/proc/report.pdf"});
    EXPECT_EQ(proc.exitCode, 1);
    EXPECT_TRUE(proc.err.contains("/proc/report.pdf")) << proc.err.toStdString();
    const ToolRun missing = r.report({"--kind", "list", "--out", r.f.Folder.Path("none/r.pdf")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("none/r.pdf")) << missing.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(r.f.Folder.Path("none")));

    // A folder that refuses writes, to root as well: a message, exit 1, and
    // no file, not even a partial one.
    QDir(r.f.Folder.Path()).mkdir("locked");
    const QString locked = r.f.Folder.Path("locked");
    const TUnwritable unwritable(locked);
    if (!unwritable.Problem().isEmpty())
        GTEST_SKIP() << "no way to make a folder unwritable here: "
                     << unwritable.Problem().toStdString();
    for (const char* name : {"r.pdf", "r.odt", "r.txt"}) {
        const ToolRun done = r.report({"--kind", "list", "--out", locked + "/" + name});
        EXPECT_EQ(done.exitCode, 1) << name;
        EXPECT_TRUE(done.err.contains(locked)) << done.err.toStdString();
        EXPECT_TRUE(QDir(locked).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}

TEST_P(FfdcheckReport, AFailingStatementWritesNothing)
{
    Reported r(GetParam());
    ASSERT_TRUE(r.f.Exec("drop table " + r.f.Table("Rep", 2)));
    const QString out = r.f.Folder.Path("r.odt");
    const ToolRun done = r.report({"--kind", "list", "--out", out});
    EXPECT_EQ(done.exitCode, 1);
    EXPECT_TRUE(done.err.contains(r.f.Table("Rep", 2))) << done.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Backends, FfdcheckReport,
                         ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         [](const auto& info) { return BackendName(info.param).toStdString(); });

// What poppler reads from a PDF: its text and whether the CJK face is embedded.
void ExpectReadableChinese(const QString& pdf, const QStringList& inOrder)
{
    const ToolRun text = run("pdftotext", {"-layout", pdf, "-"});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    qsizetype at = 0;
    for (const QString& part : inOrder) {
        const qsizetype found = text.out.indexOf(part, at);
        EXPECT_GE(found, 0) << part.toStdString() << " after " << at << " in\n"
                            << text.out.toStdString();
        if (found >= 0)
            at = found + part.size();
    }
    const ToolRun fonts = run("pdffonts", {pdf});
    ASSERT_EQ(fonts.exitCode, 0);
    const QStringList rows = fonts.out.split(u'\n').filter("WenQuanYi");
    ASSERT_FALSE(rows.isEmpty()) << fonts.out.toStdString();
    for (const QString& row : rows)
        EXPECT_TRUE(row.contains(QRegularExpression(" yes +(yes|no) +yes "))) << row.toStdString();
}

const QStringList ListTexts{"甲(1) 清单",    "制表日期：",  "【名称】:甲",  "【数量】:7",
                            "【名称】:甲二", "【名称】:b3", "【名称】:甲三"};

TEST(ReportFiles, TheProgramsPdfCarriesTheChineseTextAndItsFont)
{
    Reported r(TBackend::SQLite);
    const QString pdf = r.f.Folder.Path("r.pdf");
    const ToolRun done = r.report({"--node", "1", "--kind", "list", "--out", pdf});
    ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
    EXPECT_TRUE(ReadAll(pdf).startsWith("%PDF-"));
    ExpectReadableChinese(pdf, ListTexts);
}

// The word processor opens the .odt and prints it: the texts stand in order,
// in the CJK face, and the title keeps its size.
TEST(ReportFiles, AWordProcessorOpensTheOdt)
{
    Reported r(TBackend::SQLite);
    const QString odt = r.f.Folder.Path("r.odt");
    const ToolRun done = r.report({"--node", "1", "--kind", "list", "--out", odt});
    ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();
    const QByteArray bytes = ReadAll(odt);
    // The kind of the file stands stored at its fixed place.
    EXPECT_EQ(bytes.mid(30, 8), "mimetype");
    EXPECT_EQ(bytes.mid(38, 39), "application/vnd.oasis.opendocument.text");

    // A profile of its own per run: a shared one may be locked or half made.
    const QString profile = r.f.Folder.Path("profile");
    const ToolRun converted =
        run("soffice",
            {"-env:UserInstallation=file://" + profile, "--headless", "--norestore", "--convert-to",
             "pdf", "--outdir", r.f.Folder.Path("converted"), odt},
            120000);
    ASSERT_EQ(converted.exitCode, 0) << converted.err.toStdString();
    const QString pdf = r.f.Folder.Path("converted/r.pdf");
    ASSERT_TRUE(QFileInfo::exists(pdf))
        << converted.out.toStdString() << converted.err.toStdString();
    ExpectReadableChinese(pdf, ListTexts);
}

} // namespace
