/*
 * Checks the exact SQL text and bound values that TSelectBuilder gives for plain, view and paged
 * selects, then the paging state in TBrowControl and the helpers LastCharPos and
 * IsSingleStatement. The builder tests start from the two nested tables of twoTables, change them
 * where a test needs it, and pass them on with a table prefix and a RecFlag value. The
 * parameterised tests take inputs and expected results from the case lists after them. Whole
 * strings are compared, so even a changed space or capital letter fails a test.
 */
#include "TBrowControl.h"
#include "TINIParams.h"
#include "TSelectBuilder.h"

#include <gtest/gtest.h>

namespace {

// Two nested tables: departments, and the people of a department.
TINIParams twoTables(const QString& dbms)
{
    // The table lists run in parallel by position: entry 0 is Dept, entry 1 is Person. The parent
    // of a table is the entry before it, so a parent value for table 1 is matched against DeptID.
    // Plus signs separate columns and come out as commas.
    TINIParams c;
    c.DBParamsNameOptions = QStringList{"User ID", "DBMS Name"};
    c.DBParamsValueOptions = QStringList{"", dbms};
    c.DBParamsCount = 2;
    c.TableCount = 2;
    c.TableName = QStringList{"Dept", "Person"};
    c.TableIndexOptions = QStringList{"DeptID", "PersonID"};
    c.FieldNameOptions = QStringList{"DeptID+Name", "PersonID+DeptID+Name+RecFlag"};
    return c;
}

TEST(BuildSelect, PlainSelectOfATableWithoutKeys)
{
    TINIParams c = twoTables("MS Jet");
    c.FieldNameOptions[0] = "ID+Name";
    // The key column is named both here and in the column list, so both change together: this one
    // feeds the order by clause, the other the select list.
    c.TableIndexOptions[0] = "ID";
    const TStatement s = TSelectBuilder(c, "", "0").BuildSelect(0, "", "", false, true);
    EXPECT_EQ(s.Text, "Select  ID,Name from Dept order by ID ASC");
    EXPECT_TRUE(s.Params.isEmpty());
}

// One input with the texts expected from both builders. They can share params because the view
// writes the RecFlag value into its text as a literal instead of binding it.
struct SelectCase {
    const char* name;
    int table;
    const char* parent;
    const char* key;
    bool all;
    bool ascending;
    const char* plain; // BuildSelect
    const char* view;  // BuildViewSelect with ViewRecFlag "1" and prefix "sa."
    // Values in the order of the question marks: parent 7 and key 15 give DeptID=? and then
    // PersonID=?. An empty parent or key adds neither a condition nor a value.
    QStringList params;
};

class SelectTexts : public testing::TestWithParam<SelectCase> {};

TEST_P(SelectTexts, KeysAreBoundInOrderParentFirst)
{
    const SelectCase& k = GetParam();
    // Only the paged select depends on the product.
    for (const char* dbms : {"Oracle", "MS Jet", "SQLite", "PostgreSQL", "MySQL", "Sybase", ""}) {
        const TINIParams c = twoTables(dbms);
        const TStatement plain =
            TSelectBuilder(c, "", "0").BuildSelect(k.table, k.parent, k.key, k.all, k.ascending);
        EXPECT_EQ(plain.Text, QString::fromUtf8(k.plain)) << dbms;
        EXPECT_EQ(plain.Params, k.params);
        const TStatement view = TSelectBuilder(c, "sa.", "1")
                                    .BuildViewSelect(k.table, k.parent, k.key, k.all, k.ascending);
        EXPECT_EQ(view.Text, QString::fromUtf8(k.view)) << dbms;
        EXPECT_EQ(view.Params, k.params);
    }
}

// The view text starts its WHERE with the RecFlag condition, so parent and key are joined to it by
// AND. The plain text has no fixed condition and needs a where just when a parent or key is given.
INSTANTIATE_TEST_SUITE_P(
    Builders, SelectTexts,
    testing::Values(
        SelectCase{"NoKeys",
                   1,
                   "",
                   "",
                   false,
                   true,
                   "Select  PersonID,DeptID,Name,RecFlag from Person order by PersonID ASC",
                   "Select  PersonID,DeptID,Name,RecFlag from sa.Person WHERE RecFlag='1' order "
                   "by PersonID ASC",
                   {}},
        SelectCase{"ParentOnly",
                   1,
                   "7",
                   "",
                   true,
                   true,
                   "Select   *  from Person where DeptID=? order by PersonID ASC",
                   "Select   *  from sa.Person WHERE RecFlag='1' AND DeptID=? order by PersonID "
                   "ASC",
                   {"7"}},
        SelectCase{"KeyOnly",
                   1,
                   "",
                   "15",
                   false,
                   false,
                   "Select  PersonID,DeptID,Name,RecFlag from Person where PersonID=? order by "
                   "PersonID DESC",
                   "Select  PersonID,DeptID,Name,RecFlag from sa.Person WHERE RecFlag='1' AND "
                   "PersonID=? order by PersonID DESC",
                   {"15"}},
        SelectCase{"Both",
                   1,
                   "7",
                   "15",
                   true,
                   false,
                   "Select   *  from Person where DeptID=? and PersonID=? order by PersonID DESC",
                   "Select   *  from sa.Person WHERE RecFlag='1' AND DeptID=? AND PersonID=? "
                   "order by PersonID DESC",
                   {"7", "15"}},
        // Values that read like SQL stay out of the text.
        SelectCase{"HostileKey",
                   0,
                   "",
                   "1' or '1'='1",
                   false,
                   true,
                   "Select  DeptID,Name from Dept where DeptID=? order by DeptID ASC",
                   "Select  DeptID,Name from sa.Dept WHERE RecFlag='1' AND DeptID=? order by "
                   "DeptID ASC",
                   {"1' or '1'='1"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PageCase {
    const char* name;
    const char* dbms;
    const char* parent;
    bool ascending;
    // Picks the comparison with the key, >= when true and <= when false. It is independent of
    // ascending, which sets the sort: the MySQL case pairs PersonID>=? with DESC.
    bool upwards;
    int pageSize; // 0: no paging state
    const char* text;
    QStringList params;
};

class PageTexts : public testing::TestWithParam<PageCase> {};

TEST_P(PageTexts, OnePageInTheProductsDialect)
{
    const PageCase& k = GetParam();
    const TINIParams c = twoTables(k.dbms);
    TBrowControl paging;
    // SetFresh(true) sets the page size to 100, so it must come before SetPageSize. In the other
    // order the case with 20 would build a page of 100.
    paging.SetFresh(true);
    if (k.pageSize)
        paging.SetPageSize(k.pageSize);
    // Without a paging state the page size falls back to 100, as the cases with pageSize 0 expect.
    // paging is declared before builder and so outlives the pointer handed over here.
    const TSelectBuilder builder(c, "", "0", k.pageSize ? &paging : nullptr);
    const TStatement s = builder.BuildPageSelect(1, k.parent, "40", false, k.ascending, k.upwards);
    EXPECT_EQ(s.Text, QString::fromUtf8(k.text));
    EXPECT_EQ(s.Params, k.params);
}

#define COLS "PersonID,DeptID,Name,RecFlag"
// The page limit takes three forms. Oracle numbers rows before it sorts them, so the ordered
// select is nested and rownum is tested outside it. SQLite, PostgreSQL and MySQL end with LIMIT.
// The other names here, the empty one included, get top after Select.
INSTANTIATE_TEST_SUITE_P(
    Builders, PageTexts,
    testing::Values(
        PageCase{"Oracle",
                 "Oracle",
                 "7",
                 true,
                 true,
                 100,
                 "Select  " COLS " from ( Select  " COLS " from Person WHERE RecFlag='0' AND "
                 "DeptID=? and PersonID>=? order by PersonID ASC) where rownum<=100",
                 {"7", "40"}},
        PageCase{"OracleDownwardsNoParent",
                 "Oracle",
                 "",
                 false,
                 false,
                 20,
                 "Select  " COLS " from ( Select  " COLS " from Person WHERE RecFlag='0' AND "
                 "PersonID<=? order by PersonID DESC) where rownum<=20",
                 {"40"}},
        PageCase{"Jet",
                 "MS Jet",
                 "7",
                 true,
                 true,
                 100,
                 "Select  top 100 " COLS " from Person WHERE RecFlag='0' AND DeptID=? and "
                 "PersonID>=? order by PersonID ASC",
                 {"7", "40"}},
        PageCase{"OtherProduct",
                 "Sybase",
                 "",
                 false,
                 false,
                 0,
                 "Select  top 100 " COLS " from Person WHERE RecFlag='0' AND PersonID<=? order "
                 "by PersonID DESC",
                 {"40"}},
        PageCase{"NoProduct",
                 "",
                 "",
                 true,
                 true,
                 5,
                 "Select  top 5 " COLS " from Person WHERE RecFlag='0' AND PersonID>=? order by "
                 "PersonID ASC",
                 {"40"}},
        // Product names are matched exactly, as "Oracle" is.
        PageCase{"LowerCaseOracleIsAnother",
                 "oracle",
                 "",
                 true,
                 true,
                 0,
                 "Select  top 100 " COLS " from Person WHERE RecFlag='0' AND PersonID>=? order "
                 "by PersonID ASC",
                 {"40"}},
        PageCase{"SQLite",
                 "SQLite",
                 "7",
                 true,
                 true,
                 100,
                 "Select  " COLS " from Person WHERE RecFlag='0' AND DeptID=? and PersonID>=? "
                 "order by PersonID ASC LIMIT 100",
                 {"7", "40"}},
        PageCase{"PostgreSQL",
                 "PostgreSQL",
                 "",
                 false,
                 false,
                 30,
                 "Select  " COLS " from Person WHERE RecFlag='0' AND PersonID<=? order by "
                 "PersonID DESC LIMIT 30",
                 {"40"}},
        PageCase{"MySQL",
                 "MySQL",
                 "7",
                 false,
                 true,
                 0,
                 "Select  " COLS " from Person WHERE RecFlag='0' AND DeptID=? and PersonID>=? "
                 "order by PersonID DESC LIMIT 100",
                 {"7", "40"}}),
    [](const auto& info) { return std::string(info.param.name); });
#undef COLS

TEST(BuildPageSelect, AllColumnsAndTheBoundKeyAlwaysPresent)
{
    const TINIParams c = twoTables("Oracle");
    // No paging state is passed, hence rownum<=100. The two empty strings are treated differently:
    // an empty parent drops its condition, while an empty key still gives DeptID>=?.
    const TStatement s = TSelectBuilder(c, "u.", "1").BuildPageSelect(0, "", "", true, true, true);
    EXPECT_EQ(s.Text, "Select   *  from ( Select   *  from u.Dept WHERE RecFlag='1' AND DeptID>=? "
                      "order by DeptID ASC) where rownum<=100");
    // An empty bound is still a bound: it stands as a parameter.
    EXPECT_EQ(s.Params, QStringList{""});
}

TEST(Builders, MissingNamesGiveTextTheDatabaseRejectsNeverACrash)
{
    TINIParams c = twoTables("SQLite");
    // A missing name leaves a gap while the rest of the text is still built. Parent value 3 for
    // table 0 adds a condition without a column, where =?, and index 5 gives an empty table name
    // and sort column.
    c.FieldNameOptions[1] = "";
    const TSelectBuilder b(c, "", "0");
    // Table 0 has no parent; table 5 does not exist.
    EXPECT_EQ(b.BuildSelect(0, "3", "", false, true).Text,
              "Select  DeptID,Name from Dept where =? order by DeptID ASC");
    EXPECT_EQ(b.BuildSelect(5, "", "", true, true).Text, "Select   *  from  order by  ASC");
    EXPECT_EQ(b.BuildSelect(1, "", "", false, true).Text,
              "Select   from Person order by PersonID ASC");
}

TEST(TBrowControl, ResetPutsThePageSizeBack)
{
    TBrowControl b;
    // A new object is not the same as a reset one: page size and current page are 0 here, but 100
    // and -1 after SetFresh(true) below.
    EXPECT_FALSE(b.IsFresh());
    EXPECT_EQ(b.GetPageSize(), 0);
    EXPECT_EQ(b.GetCurrentPage(), 0);
    b.SetFresh(true);
    b.SetPageSize(20);
    b.SetPageCount(7);
    b.SetCurrentPage(3);
    b.SetFresh(false); // changes only the flag
    EXPECT_FALSE(b.IsFresh());
    EXPECT_EQ(b.GetPageSize(), 20);
    EXPECT_EQ(b.GetPageCount(), 7);
    EXPECT_EQ(b.GetCurrentPage(), 3);
    b.SetFresh(true);
    EXPECT_TRUE(b.IsFresh());
    EXPECT_EQ(b.GetPageSize(), 100);
    EXPECT_EQ(b.GetPageCount(), 0);
    EXPECT_EQ(b.GetCurrentPage(), -1);
}

TEST(LastCharPos, CountsBytesOfTheCodePage)
{
    // The result is the 1-based byte position of the last match. In the first case two characters
    // of two bytes each put the bracket at byte 5; counted in UTF-8 it would be 7. Without a match
    // the result is 1, so abc and (abc give the same answer, and empty text gives 0.
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"张三(15)", 5}, {"abc", 1},  {"", 0},        {"(", 1},          {"(abc", 1},
        {"a(", 2},       {"(a(b", 3}, {"x(1)(2)", 5}, {"王(五)(六)", 7},
    };
    for (const Case& k : cases)
        EXPECT_EQ(LastCharPos(u'(', QString::fromUtf8(k.text)), k.expected) << k.text;
}

TEST(IsSingleStatement, OnlyOneStatementPasses)
{
    // A semicolon ends the statement just when it stands outside quotes, brackets, backticks and
    // comments. Blanks or a comment may follow the last one.
    EXPECT_TRUE(IsSingleStatement(u"select 1"));
    EXPECT_TRUE(IsSingleStatement(u"select 1;  "));
    EXPECT_TRUE(IsSingleStatement(u"select ';drop' from t"));
    EXPECT_TRUE(IsSingleStatement(u"select \"a;b\", [c;d], `e;f` from t; -- done"));
    EXPECT_TRUE(IsSingleStatement(u"select 1 /* ; */"));
    EXPECT_FALSE(IsSingleStatement(u"select * from t; drop table t"));
    EXPECT_FALSE(IsSingleStatement(u"select 1;/* x */select 2"));
    // The doubled quote must leave the scan outside the string once it closes, or the semicolon
    // after it would be missed.
    EXPECT_FALSE(IsSingleStatement(u"select 'it''s';delete from t"));
}

} // namespace
