/*
 * Runs TDataQuery against real tables, once on SQLite and once on PostgreSQL, and checks the rows,
 * outcomes and messages it gives. Each test builds a fixture, adds its extra rows or systems, and
 * then opens a Session, which writes and reads back the system list and chooses the first system.
 * Systems must therefore be added before the Session. Queries name a field by its position in the
 * settings, and results are mostly compared through the joined IDs of their rows, which shows both
 * selection and order.
 */
#include "QueryFixture.h"
#include "TDataQuery.h"

#include <gtest/gtest.h>

namespace {

class DataQuery : public ::testing::TestWithParam<TBackend> {};

// Field positions of the Shop table.
enum { Name, ID, Code, Qty, Price, Born };

// The IDs of the result rows, in order.
QString Ids(const TQueryResult& r)
{
    // Cell 0 of a row is its running number, so a field sits one further right than its position:
    // ID is field 1 and cell 2. A result without rows gives an empty text, which the case tables
    // use for "nothing found".
    QStringList ids;
    for (int row = 0; row < r.RowCount; ++row)
        ids.append(r.Cell(row, 1 + ID));
    return ids.join(u',');
}

// Holds a query ready to run on system 0. The members depend on their order: systems must be
// constructed before query, whose constructor receives it. The list is still empty then and is
// filled in the body, before ChooseSystem needs it. The flag is the RecFlag value of the records
// to work on, "0" for active and "1" for binned ones.
struct Session {
    explicit Session(TQueryFixture& f, const QString& flag = QStringLiteral("0"))
        : query(f.Folder.Path() + u'/', systems, flag, f.Db)
    {
        // The list has to be on disk before it is read, and read before a system can be chosen by
        // its position.
        f.WriteSystemList();
        systems.ReadSystemList(f.Folder.Path(QStringLiteral("system.ini")));
        query.ChooseSystem(0);
    }
    TSystemList systems;
    TDataQuery query;
};

TEST_P(DataQuery, EachOperatorComparesNumbersAsNumbersTextAsTextDatesAsDates)
{
    TQueryFixture f(GetParam());
    Session s(f);
    // The index in ids is the index of the operator. The values are picked so that a wrong kind of
    // comparison shows: Qty > 10 must give 100 and 50 (rows 3 and 4), while a comparison as text
    // would add row 1, since "9" sorts after "10". For Price, "1e1" is read as 10, so = finds
    // nothing and > finds only 10.25.
    const struct {
        int field;
        QString value;
        QStringList ids; // for > >= = <= < <>
    } cases[] = {
        {Name, "Beta", {"3,4", "2,3,4", "2", "1,2", "1", "1,3,4"}},
        // Digits in a text column compare as text: "9" after "50", "100" before it.
        {Code, "50", {"1", "1,4", "4", "2,3,4", "2,3", "1,2,3"}},
        {Qty, "10", {"3,4", "2,3,4", "2", "1,2", "1", "1,3,4"}},
        {Qty, " 50 ", {"3", "3,4", "4", "1,2,4", "1,2", "1,2,3"}},
        {Price, "9.5", {"2", "1,2", "1", "1,3,4", "3,4", "2,3,4"}},
        {Price, "1e1", {"2", "2", "", "1,3,4", "1,3,4", "1,2,3,4"}},
        {Born, "2020-01-05", {"2,4", "1,2,4", "1", "1,3", "3", "2,3,4"}},
    };
    for (const auto& c : cases) {
        for (int op = 0; op < c.ids.size(); ++op) { // the six comparisons
            const QString& o = TDataQuery::Operators()[op];
            TQueryResult r;
            ASSERT_EQ(s.query.Query(c.field, o, c.value, r), TDataQuery::Ran)
                << f.Messages.Texts().join('\n').toStdString();
            EXPECT_EQ(Ids(r), c.ids[op]) << s.query.FieldCaptions()[c.field].toStdString() << ' '
                                         << o.toStdString() << ' ' << c.value.toStdString();
        }
    }
    // None of the 42 queries (7 cases by 6 operators) may leave a message behind, not even the
    // ones with blanks around the value or an exponent in it.
    EXPECT_TRUE(f.Messages.entries.isEmpty()) << f.Messages.Texts().join('\n').toStdString();
}

TEST_P(DataQuery, ContainsAndStartsWithMatchTheValueLiterallyLatinInEitherCase)
{
    TQueryFixture f(GetParam());
    // Each row gives ID, Name and Code; the other columns are constant. Rows 6 and 7 tell literal
    // matching from wildcards: were the underscore in "50_" a wildcard, it would match 折扣50% as
    // well as 折扣50_1.
    const QList<QStringList> rows{
        {"6", "折扣50%", "5"},      {"7", "折扣50_1", "6"},    {"8", "a!b", "7"},
        {"9", "北京市朝阳区", "8"}, {"10", "上海北京路", "9"}, {"11", "BETA版", "10"},
    };
    for (const QStringList& row : rows)
        ASSERT_TRUE(
            f.Exec(QStringLiteral("insert into %1 values (?, ?, ?, 1, 1, '2020-01-01', '0')")
                       .arg(f.ShopTable()),
                   row));
    Session s(f);
    const QString contains = QStringLiteral("包含"), starts = QStringLiteral("开头是");
    const struct {
        int field;
        QString op;
        QString value;
        QString ids;
    } cases[] = {
        // The value's wildcards and the escape character stand for themselves.
        {Name, contains, "50%", "6"},
        {Name, contains, "50_", "7"},
        {Name, contains, "_", "7"},
        {Name, contains, "%", "6"},
        {Name, contains, "!", "8"},
        {Name, contains, "!b", "8"},
        {Name, starts, "%", ""},
        {Name, starts, "_", ""},
        // Quotes and statement text are text like any other.
        {Name, contains, "'", "3,4"},
        {Name, starts, "X' OR", "4"},
        {Name, contains, "' OR '1'='1", "4"},
        // Chinese, anywhere or at the start.
        {Name, contains, "北京", "9,10"},
        {Name, starts, "北京", "9"},
        {Name, contains, "朝阳区", "9"},
        // Latin letters in either case; the rest of the value as it is.
        {Name, contains, "alpha", "1"},
        {Name, starts, "beta", "2,11"},
        {Name, contains, "Eta版", "11"},
        {Name, starts, "o'b", "3"},
        {Name, contains, "  bri ", "3"}, // trimmed as every typed value is
        {Name, contains, "gamma", ""},
        // Digits in a text column are text.
        {Code, contains, "0", "2,3,4,11"},
        {Code, starts, "1", "2,3,11"},
        // No value: every record.
        {Name, contains, "", "1,2,3,4,6,7,8,9,10,11"},
    };
    for (const auto& c : cases) {
        TQueryResult r;
        ASSERT_EQ(s.query.Query(c.field, c.op, c.value, r), TDataQuery::Ran)
            << f.Messages.Texts().join('\n').toStdString();
        EXPECT_EQ(Ids(r), c.ids) << c.op.toStdString() << ' ' << c.value.toStdString();
    }
    EXPECT_TRUE(f.Messages.entries.isEmpty()) << f.Messages.Texts().join('\n').toStdString();

    // A number or a date is no text to look into: a message, and nothing runs.
    for (const int field : {Qty, Price, Born}) {
        // The result starts with a header of its own, so the check below can tell that a refused
        // query leaves it untouched. The 编号 in front of it comes from Empty.
        TQueryResult r = TQueryResult::Empty({"kept"});
        EXPECT_EQ(s.query.Query(field, contains, "1", r), TDataQuery::WrongValue);
        EXPECT_EQ(r.Headers, QStringList({"编号", "kept"}));
        ASSERT_FALSE(f.Messages.entries.isEmpty());
        EXPECT_EQ(f.Messages.entries.last().text,
                  TextOperatorMessage(contains, s.query.FieldCaptions()[field]));
    }
    // One message for each of the three fields; the check before the loop made sure that the count
    // started at none.
    EXPECT_EQ(f.Messages.entries.size(), 3);
}

TEST_P(DataQuery, AnEmptyValueGivesEveryRecordOfTheInstanceInKeyOrder)
{
    for (const bool recycleBin : {false, true}) {
        TQueryFixture f(GetParam(), recycleBin);
        Session s(f, recycleBin ? QStringLiteral("1") : QStringLiteral("0"));
        // A null text and one of blanks only both count as no value. The operator then plays no
        // part: "<" gives the same records as any other would.
        for (const QString& blank : {QString(), QStringLiteral("  ")}) {
            TQueryResult r;
            ASSERT_EQ(s.query.Query(Qty, QStringLiteral("<"), blank, r), TDataQuery::Ran);
            EXPECT_EQ(Ids(r), recycleBin ? "5" : "1,2,3,4");
            EXPECT_EQ(r.Cell(r.RowCount - 1, 0), QString::number(r.RowCount));
            // 编号 appears twice: first as the heading of the running number, then as the caption of
            // the ID field.
            EXPECT_EQ(r.Headers,
                      QStringList({"编号", "名称", "编号", "代码", "数量", "价格", "日期"}));
        }
        // A condition keeps to the instance's records as well.
        TQueryResult r;
        // Beta is the name of active row 2 and of binned row 5, so only the flag decides which one
        // is found.
        ASSERT_EQ(s.query.Query(Name, QStringLiteral("="), QStringLiteral("Beta"), r),
                  TDataQuery::Ran);
        EXPECT_EQ(Ids(r), recycleBin ? "5" : "2");
    }
}

TEST_P(DataQuery, QuotesAndSqlTextAreSearchedForLiterallyAndRunAsNothing)
{
    TQueryFixture f(GetParam());
    Session s(f);
    const struct {
        QString value, ids;
    } cases[] = {
        {"O'Brien", "3"},    {"X' OR '1'='1", "4"},
        {"' OR '1'='1", ""}, {"x'; drop table " + f.ShopTable() + "; --", ""},
        {"Beta\"", ""},
    };
    for (const auto& c : cases) {
        TQueryResult r;
        ASSERT_EQ(s.query.Query(Name, QStringLiteral("="), c.value, r), TDataQuery::Ran);
        EXPECT_EQ(Ids(r), c.ids) << c.value.toStdString();
    }
    // With no value the condition is dropped, so this counts the active records after the drop
    // table text above was searched for.
    TQueryResult all;
    ASSERT_EQ(s.query.Query(Name, QStringLiteral(">"), {}, all), TDataQuery::Ran);
    EXPECT_EQ(all.RowCount, 4); // the table is still there, whole
    // The value never stands in the statement's text.
    const TStatement st =
        s.query.BuildStatement(Name, QStringLiteral("="), QStringLiteral("O'Brien"));
    // The text is compared exactly, down to the two blanks after Select. The flag is written into
    // the statement, the value is only a question mark, and its text travels in Params, where the
    // quote in O'Brien needs no doubling.
    EXPECT_EQ(st.Text, "Select  Name,ID,Code,Qty,Price,Born from " + f.ShopTable() +
                           " WHERE RecFlag='0' AND Name=? order by ID ASC");
    EXPECT_EQ(st.Params, QStringList{"O'Brien"});
    EXPECT_TRUE(f.Messages.entries.isEmpty()) << f.Messages.Texts().join('\n').toStdString();
}

TEST_P(DataQuery, AValueNotOfTheFieldsFormSaysSoAndRunsNothing)
{
    TQueryFixture f(GetParam());
    Session s(f);
    TQueryResult r;
    // Fills r with rows 3 and 4 first, so that each refused value below can be seen to leave them
    // in place.
    ASSERT_EQ(s.query.Query(Qty, QStringLiteral(">"), QStringLiteral("10"), r), TDataQuery::Ran);
    const struct {
        int field;
        QString value, form;
    } cases[] = {{Qty, "abc", "整数"},
                 {Qty, "1.5", "整数"},
                 {Price, "1,5", "数字"},
                 {Born, "32/13", "日期"}};
    for (const auto& c : cases) {
        // Clearing before each case makes the single message that is expected belong to this case
        // alone.
        f.Messages.Clear();
        EXPECT_EQ(s.query.Query(c.field, QStringLiteral("="), c.value, r), TDataQuery::WrongValue);
        ASSERT_EQ(f.Messages.entries.size(), 1);
        EXPECT_EQ(f.Messages.entries[0].kind, TMessages::Kind::Warning);
        const QString& text = f.Messages.entries[0].text;
        EXPECT_TRUE(text.contains("“" + s.query.FieldCaptions()[c.field] + "”"))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.form)) << text.toStdString();
        EXPECT_EQ(Ids(r), "3,4"); // the previous result stays
    }
}

TEST_P(DataQuery, AFailingStatementShowsTheModulesMessageAndGivesNoRows)
{
    TQueryFixture f(GetParam());
    // The settings list a field Missing that the table does not have. The value asked for later is
    // a proper whole number, so the query passes the check of its form and fails only in the
    // database.
    f.AddCustomSystem("坏", "Bad", {"ID integer, RecFlag varchar(1)"},
                      "[TableDetailOptions]\nTableName0=%T0%\n[TableIndexOptions]\n%T0%=ID\n"
                      "[TableTreeNameOptions]\n%T0%=ID\n[FieldNameOptions]\n%T0%=ID+Missing\n"
                      "[FieldDetailOptions]\n%T0%=编号+不存在\n");
    Session s(f);
    TQueryResult r;
    ASSERT_EQ(s.query.Query(Qty, QStringLiteral(">"), {}, r), TDataQuery::Ran);
    ASSERT_EQ(r.RowCount, 4);
    ASSERT_TRUE(s.query.ChooseSystem(1));
    ASSERT_EQ(s.query.Query(0, QStringLiteral("="), QStringLiteral("1"), r), TDataQuery::Failed);
    // Unlike a refused value, a failed statement replaces the result: the four rows from before
    // are gone, and the headers are already those of the newly chosen system.
    EXPECT_EQ(r.RowCount, 0);
    EXPECT_EQ(r.Headers, QStringList({"编号", "编号", "不存在"}));
    EXPECT_EQ(r.SumText(), "共查询到:0条数据");
    ASSERT_EQ(f.Messages.entries.size(), 1) << f.Messages.Texts().join('\n').toStdString();
    EXPECT_EQ(f.Messages.entries[0].text,
              "取得数据发生错误,请和系统管理员联系.发生错误语句为:Select  ID,Missing from " +
                  f.Table("Bad", 0) + " WHERE RecFlag='0' AND ID=? order by ID ASC\n");
}

TEST_P(DataQuery, EachSystemGetsItsOwnPrefix)
{
    TQueryFixture f(GetParam());
    // The schema every table of the fixture is in.
    const QString schema = GetParam() == TBackend::SQLite ? "main" : "public";
    f.AddShopView("有前缀", "Owned", {{"User ID", schema}, {"DBMS Name", "PostgreSQL"}});
    f.AddShopView("无用户", "NoUser", {{"DBMS Name", "PostgreSQL"}});
    f.AddShopView("桌面库", "Jet", {{"User ID", "nosuch"}, {"DBMS Name", "MS Jet"}});
    f.AddShopView("他人的", "Other", {{"User ID", "nosuch"}, {"DBMS Name", "Oracle"}});
    Session s(f);
    // The order of the steps matters, because one query object goes through them and a system
    // without "User ID" keeps the prefix it finds. System 2 shows this three times: it has no
    // prefix at first, the schema after system 1, and "nosuch." after system 4.
    const struct {
        int system;
        QString prefix;
        TDataQuery::Outcome outcome;
    } steps[] = {
        {0, "", TDataQuery::Ran},
        {2, "", TDataQuery::Ran}, // no "User ID": still none
        {1, schema + '.', TDataQuery::Ran},
        {2, schema + '.', TDataQuery::Ran}, // no "User ID": the previous system's prefix
        {3, "", TDataQuery::Ran},           // MS Jet: none, whatever the user
        {4, "nosuch.", TDataQuery::Failed},
        {2, "nosuch.", TDataQuery::Failed},
        {0, "nosuch.", TDataQuery::Failed}, // the fixture's own project names no user either
        {3, "", TDataQuery::Ran},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(s.query.ChooseSystem(step.system));
        EXPECT_EQ(s.query.Prefix(), step.prefix) << step.system;
        TQueryResult r;
        // Qty 100 and 50 are the ones that reach 50, hence rows 3 and 4. With the prefix "nosuch."
        // choosing the system still succeeds; the failure comes only when the statement runs.
        EXPECT_EQ(s.query.Query(Qty, QStringLiteral(">="), QStringLiteral("50"), r), step.outcome)
            << step.system;
        if (step.outcome == TDataQuery::Ran)
            EXPECT_EQ(Ids(r), "3,4") << step.system;
        else
            EXPECT_TRUE(f.Messages.Texts().last().contains(step.prefix + f.ShopTable()));
    }
}

TEST_P(DataQuery, TablesAreListedByTheirTreeNameCaptionOrTheirName)
{
    TQueryFixture f(GetParam());
    f.AddCustomSystem(" ", "Blank", {}, {});
    Session s(f);
    // The first table's tree-name field is Name, listed with the caption 名称. The second's is
    // Title, which is not among its listed fields, so the table's own name is shown instead.
    EXPECT_EQ(s.query.TableEntries(), QStringList({"名称", f.Table("Shop", 1)}));
    EXPECT_EQ(s.query.ChosenTable(), 0);
    ASSERT_TRUE(s.query.ChooseTable(1));
    EXPECT_EQ(s.query.FieldCaptions(), QStringList({"内容", "序号"}));
    TQueryResult r;
    ASSERT_EQ(s.query.Query(0, QStringLiteral("="), QStringLiteral("便条"), r), TDataQuery::Ran);
    EXPECT_EQ(r.Lines(), QStringList({"编号\t内容\t序号", "1\t便条\t1"}));
    // A system with a blank name loads nothing: the choice stays.
    EXPECT_FALSE(s.query.ChooseSystem(1));
    EXPECT_EQ(s.query.ChosenSystem(), 0);
    EXPECT_EQ(s.query.ChosenTable(), 1);
    EXPECT_FALSE(s.query.ChooseTable(2));
    // Position 5 is Born in the first table, but the chosen second table has only positions 0 and
    // 1. Positions are judged by the table chosen at the time, and an operator that is not listed
    // is turned down in the same way.
    EXPECT_EQ(s.query.Query(5, QStringLiteral("="), {}, r), TDataQuery::NotChosen);
    EXPECT_EQ(s.query.Query(0, QStringLiteral("=="), {}, r), TDataQuery::NotChosen);
}

// The backend's name becomes part of each test's name, so it must be unique and consist of
// letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Databases, DataQuery,
                         ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         [](const auto& info) { return BackendName(info.param).toStdString(); });

} // namespace
