/*
 * Checks the tree and query commands of ffdcheck line by line against databases filled by the
 * fixtures, once on SQLite and once on PostgreSQL. A test adds its systems, calls WriteSystemList
 * and only then starts the tool, which is a separate process and learns of the systems through the
 * system.ini path it is given. The expected exit codes are 0 for success, 1 when a database or a
 * statement fails and 2 for wrong use. Messages go to standard error, so the printed lines can be
 * compared exactly.
 */
#include "QueryFixture.h"
#include "SheetReader.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode = -1;
    QStringList lines;
    QString err;
};

ToolRun ffdcheck(const QStringList& args)
{
    QProcess p;
    p.start(BinDir() + "ffdcheck", args);
    EXPECT_TRUE(p.waitForFinished(60000));
    ToolRun run{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).split('\n'),
                QString::fromUtf8(p.readAllStandardError())};
    // Output that ends in a newline splits into one empty string too many: "a\nb\n" gives "a", "b"
    // and "". Empty output gives a single "", so last() has an element to look at and the list
    // ends up empty, which the failure tests rely on. Blank lines elsewhere are kept and would
    // break a comparison.
    if (run.lines.last().isEmpty())
        run.lines.removeLast();
    return run;
}

// The parameter is the database backend, which each test hands to its fixture through GetParam().
class FfdcheckBrowse : public ::testing::TestWithParam<TBackend> {};

TEST_P(FfdcheckBrowse, TreePrintsEveryNodeIndentedAsEachInstanceShowsIt)
{
    // A new fixture for each pass, so both start from the same rows.
    for (const bool recycleBin : {false, true}) {
        TBrowserFixture f(GetParam());
        // Key 2 goes in before 1 and 12 before 11, so the expected output cannot come from
        // insertion order. The last value is the recycle flag. The normal tree leaves out 乙 and
        // 甲二, flagged "1", and with 乙 also its child 乙一, though that one is flagged "0". The
        // recycle bin shows 甲二 below its unflagged parent 甲, and 乙 without 乙一.
        f.AddSystem("甲系统", "A", 2,
                    {{0, 2, "乙", 0, 0, "1"},
                     {0, 1, "甲", 0, 0, "0"},
                     {1, 12, "甲二", 1, 0, "1"},
                     {1, 11, "甲一", 1, 0, "0"},
                     {1, 21, "乙一", 2, 0, "0"}});
        f.AddSystem("空系统", "Empty", 1, {});
        f.WriteSystemList();
        QStringList args{"tree", f.Folder.Path("system.ini")};
        if (recycleBin)
            args.append("--recycle-bin");
        const ToolRun run = ffdcheck(args);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        if (recycleBin)
            EXPECT_EQ(run.lines, QStringList({"甲系统(回收站)", "  甲(1)", "    甲二(12)",
                                              "  乙(2)", "空系统(回收站)"}));
        else
            EXPECT_EQ(run.lines, QStringList({"甲系统", "  甲(1)", "    甲一(11)", "空系统"}));
    }
}

TEST_P(FfdcheckBrowse, TreeReportsASystemWhoseDatabaseFailsAndStillPrintsItsRoot)
{
    TBrowserFixture f(GetParam());
    // The broken system is listed first, so the good system's lines below it prove that the tool
    // goes on after a failure. The exit code is still 1.
    f.AddCustomSystem("坏系统", "Broken", {},
                      "[DatabaseOptions]\nConnectString=Provider=SQLite;Data Source=Data/none.db\n"
                      "TableCount=1\n[TableDetailOptions]\nTableName0=T\n[TableIndexOptions]\nT=K\n"
                      "[TableTreeNameOptions]\nT=N\n[FieldNameOptions]\nT=N+K\n");
    f.AddSystem("好系统", "Good", 1, {{0, 1, "一", 0, 0, "0"}});
    f.WriteSystemList();
    const ToolRun run = ffdcheck({"tree", f.Folder.Path("system.ini")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.lines, QStringList({"坏系统", "好系统", "  一(1)"}));
    EXPECT_TRUE(run.err.startsWith("坏系统: 不能连接数据库，请检查你的数据设置是否正确\n"))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("好系统")) << run.err.toStdString();
}

TEST_P(FfdcheckBrowse, QueryPrintsTheHeaderTheRowsAndTheCount)
{
    TQueryFixture f(GetParam());
    f.WriteSystemList();
    const QString ini = f.Folder.Path("system.ini");
    const QStringList shop{"query", ini, "--system", "商店", "--table", "名称"};
    // The first 编号 is the running number of the printed row, the second the record's own: O'Brien
    // is printed as row 2 with number 3.
    const QString header = "编号\t名称\t编号\t代码\t数量\t价格\t日期";

    ToolRun run = ffdcheck(shop + QStringList{"--field", "数量", "--op", "<>", "--value", "10"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.lines,
              QStringList({header, "1\tAlpha\t1\t9\t9\t9.5\t2020-01-05",
                           "2\tO'Brien\t3\t100\t100\t-1.5\t2019-12-31",
                           "3\tX' OR '1'='1\t4\t50\t50\t0.5\t2021-02-03", "共查询到:3条数据"}));

    // The quote in the value must reach the database as part of the text and not end a string
    // literal.
    run = ffdcheck(shop + QStringList{"--field", "名称", "--op", "=", "--value", "O'Brien"});
    EXPECT_EQ(run.lines, QStringList({header, "1\tO'Brien\t3\t100\t100\t-1.5\t2019-12-31",
                                      "共查询到:1条数据"}));

    // With neither --op nor --value the recycled Beta, number 5, still comes back; the Beta in the
    // normal list is number 2.
    run = ffdcheck(shop + QStringList{"--field", "日期", "--recycle-bin"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.lines,
              QStringList({header, "1\tBeta\t5\t10\t10\t10.25\t2020-11-05", "共查询到:1条数据"}));

    // The text operators, by their Latin names or the window's own.
    run = ffdcheck(shop + QStringList{"--field", "名称", "--op", "contains", "--value", "' OR '"});
    EXPECT_EQ(run.lines, QStringList({header, "1\tX' OR '1'='1\t4\t50\t50\t0.5\t2021-02-03",
                                      "共查询到:1条数据"}));
    // A small b must find Beta on both databases, although LIKE by itself ignores ASCII case in
    // SQLite and respects it in PostgreSQL.
    run = ffdcheck(shop + QStringList{"--field", "名称", "--op", "startswith", "--value", "b"});
    EXPECT_EQ(run.lines,
              QStringList({header, "1\tBeta\t2\t10\t10\t10.25\t2020-11-05", "共查询到:1条数据"}));
    // The percent sign is searched for as a character. No name holds one, so the count is 0; as a
    // wildcard it would match every row. Finding nothing is still a success.
    run = ffdcheck(shop + QStringList{"--field", "名称", "--op", "包含", "--value", "%"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.lines, QStringList({header, "共查询到:0条数据"}));

    // --out: the rows to a file, the count on standard output.
    for (const QString name : {"结果.xlsx", "结果.csv"}) {
        const QString path = f.Folder.Path(name);
        run = ffdcheck(
            shop + QStringList{"--field", "数量", "--op", "<>", "--value", "10", "--out", path});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.lines, QStringList{"共查询到:3条数据"});
        const TSheetRead sheet = name.endsWith("xlsx") ? ReadXlsx(path) : ReadCsv(path);
        ASSERT_TRUE(sheet.Ok) << sheet.Error.toStdString();
        QStringList lines;
        for (const QStringList& row : sheet.Rows)
            lines.append(row.join('\t'));
        EXPECT_EQ(lines, QStringList({header, "1\tAlpha\t1\t9\t9\t9.5\t2020-01-05",
                                      "2\tO'Brien\t3\t100\t100\t-1.5\t2019-12-31",
                                      "3\tX' OR '1'='1\t4\t50\t50\t0.5\t2021-02-03"}));
        // CSV has no cell types, so kinds are compared for xlsx alone. Row 0 is the header and row
        // 1 is Alpha, where 代码 and 数量 both show 9 but the first must stay text.
        if (name.endsWith("xlsx")) {
            EXPECT_EQ(sheet.Kinds[1], QStringList({"number", "text", "number", "text", "number",
                                                   "number", "date"}));
        }
    }

    // A table whose entry repeats or is unknown is named by its own name.
    run = ffdcheck({"query", ini, "--system", "商店", "--table", f.Table("Shop", 1), "--field",
                    "内容", "--op", "<", "--value", "便条"});
    EXPECT_EQ(run.lines, QStringList({"编号\t内容\t序号", "共查询到:0条数据"}));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

TEST_P(FfdcheckBrowse, QueryExitsWithOneWhenTheStatementFailsAndTwoOnWrongUse)
{
    TQueryFixture f(GetParam());
    // The table has the columns ID and RecFlag, while the project lists ID and Missing, so the
    // connection works and the select statement fails.
    f.AddCustomSystem("坏", "Bad", {"ID integer, RecFlag varchar(1)"},
                      "[TableDetailOptions]\nTableName0=%T0%\n[TableIndexOptions]\n%T0%=ID\n"
                      "[TableTreeNameOptions]\n%T0%=ID\n[FieldNameOptions]\n%T0%=ID+Missing\n"
                      "[FieldDetailOptions]\n%T0%=编号+不存在\n");
    f.WriteSystemList();
    const QString ini = f.Folder.Path("system.ini");

    ToolRun run = ffdcheck({"query", ini, "--system", "坏", "--table", "编号", "--field", "编号"});
    EXPECT_EQ(run.exitCode, 1);
    // Not even the header is printed when the statement fails.
    EXPECT_TRUE(run.lines.isEmpty());
    EXPECT_TRUE(run.err.contains("取得数据发生错误,请和系统管理员联系.发生错误语句为:Select  "
                                 "ID,Missing from " +
                                 f.Table("Bad", 0)))
        << run.err.toStdString();

    // Each entry pairs the arguments with a text the message must hold: the word that was refused,
    // the kind of value the field takes, or an accepted file ending. A missing or unknown option
    // brings the usage text instead.
    const struct {
        QStringList args;
        QString said;
    } wrong[] = {
        {{"--system", "无此系统", "--table", "名称", "--field", "数量"}, "无此系统"},
        {{"--system", "商店", "--table", "无此表", "--field", "数量"}, "无此表"},
        {{"--system", "商店", "--table", "名称", "--field", "无此字段"}, "无此字段"},
        {{"--system", "商店", "--table", "名称", "--field", "数量", "--op", "=="}, "=="},
        {{"--system", "商店", "--table", "名称", "--field", "数量", "--out", "a.txt"}, ".xlsx"},
        {{"--system", "商店", "--table", "名称", "--field", "数量", "--op", "contains", "--value",
          "1"},
         "文字"},
        {{"--system", "商店", "--table", "名称", "--field", "数量", "--value", "abc"}, "整数"},
        {{"--system", "商店", "--table", "名称", "--field", "日期", "--value", "32/13"}, "日期"},
        {{"--system", "商店", "--table", "名称"}, "usage:"},
        {{"--system", "商店", "--table", "名称", "--field"}, "usage:"},
        {{"--system", "商店", "--table", "名称", "--field", "数量", "--frob", "1"}, "usage:"},
    };
    for (const auto& w : wrong) {
        run = ffdcheck(QStringList{"query", ini} + w.args);
        EXPECT_EQ(run.exitCode, 2) << w.args.join(' ').toStdString();
        EXPECT_TRUE(run.lines.isEmpty()) << w.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(w.said)) << run.err.toStdString();
    }
    // An option that query accepts is wrong use for tree.
    run = ffdcheck({"tree", ini, "--system", "商店"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("usage:"));
}

// GoogleTest builds the test names from the returned text, which must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Databases, FfdcheckBrowse,
                         ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         [](const auto& info) { return BackendName(info.param).toStdString(); });

} // namespace
