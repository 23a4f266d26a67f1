/*
 * Checks how a project file becomes a TINIParams catalogue and what the helpers then read from it.
 * The loading tests write GBK text into a test folder, pass the path to LoadProject and compare
 * the members it filled, with ResetCatalogue called first where the start state matters. Lists
 * that describe tables run in parallel, so one index means the same table in all of them. The
 * remaining tests need no file: they call SplitPlusList and ProjectFilePath directly, or fill the
 * two DBParams lists by hand for TablePrefixFor.
 */
#include "TINIParams.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

// Repeats "User ID", Groups and calc on purpose, and leaves Groups out of the authority, detail,
// mail and date sections, so one file covers duplicates as well as missing keys. Tables are
// numbered in TableDetailOptions only; the later table sections use the table's name as the key.
const QString kProject = QStringLiteral(R"([GerenalOptions]
ParamSetuped=1
SystemType=0x3
[TreeviewOptions]
RootNodeName=通讯录
[QuillmerOptions]
QuillmerName=作者
[DatabaseOptions]
DBParamsCount=3
ConnectString=Provider=SQLite;Data Source=Data/book.db
TableCount=3
[DBParamsNameOptions]
DBParamsname0=User ID
DBParamsname1=DBMS Name
DBParamsname2=User ID
[DBParamsValueOptions]
DBParamsvalue0=scott
DBParamsvalue1=Oracle
DBParamsvalue2=other
[TableDetailOptions]
TableName0=Groups
TableName1=Contacts
TableName2=Groups
[TableAuthorityOptions]
Contacts=0
[TableIndexOptions]
Groups=GroupID
Contacts=ContactID
[TableTreeNameOptions]
Groups=GroupName
Contacts=Name
[FieldNameOptions]
Groups=GroupID+GroupName
Contacts=ContactID+GroupID+Name+Mail+Birthday
[FieldDetailOptions]
Contacts=编号+组+姓名+邮件+生日+多余
[MailOptions]
Contacts=0+0+0+1
[DATEOptions]
Contacts=0+0+0+0+1
[ToolSOptions]
ToolCount=3
[ToolsRunOptions]
Tool0=calc
Tool1=notes
Tool2=calc
[ToolsNameOptions]
calc=计算器
notes=记事本
)");

TEST(TINIParams, LoadsEveryMemberOfAProject)
{
    TTestFolder folder;
    TINIParams c;
    ResetCatalogue(c);
    LoadProject(c, folder.WriteGbk("Book.FFD", kProject));

    EXPECT_TRUE(c.ParamSetuped);
    // Written as 0x3 in the file: numbers may be hexadecimal.
    EXPECT_EQ(c.SystemType, 3);
    EXPECT_EQ(c.RootNodeName, u"通讯录"_qs);
    EXPECT_EQ(c.QuillmerName, u"作者"_qs);
    EXPECT_EQ(c.DBParamsCount, 3);
    EXPECT_EQ(c.DBParamsNameOptions, (QStringList{"User ID", "DBMS Name", "User ID"}));
    EXPECT_EQ(c.DBParamsValueOptions, (QStringList{"scott", "Oracle", "other"}));
    // The value has "=" signs of its own; only the first one on the line separates key from value.
    EXPECT_EQ(c.ConnectString, "Provider=SQLite;Data Source=Data/book.db");
    EXPECT_EQ(c.TableCount, 3);
    EXPECT_EQ(c.TableName, (QStringList{"Groups", "Contacts", "Groups"}));
    // Missing authority gives full access; a table named twice shares its values.
    EXPECT_EQ(c.TableAuthorityOptions, (QStringList{"1", "0", "1"}));
    EXPECT_EQ(c.TableIndexOptions, (QStringList{"GroupID", "ContactID", "GroupID"}));
    EXPECT_EQ(c.TableTreeNameOptions, (QStringList{"GroupName", "Name", "GroupName"}));
    EXPECT_EQ(c.FieldNameOptions[1], "ContactID+GroupID+Name+Mail+Birthday");
    // Groups has no line here and still gets an empty entry at indexes 0 and 2. Dropping it would
    // shift the Contacts text to index 0 and attach it to the wrong table.
    EXPECT_EQ(c.FieldDetailOptions, (QStringList{"", u"编号+组+姓名+邮件+生日+多余"_qs, ""}));
    EXPECT_EQ(c.MailOptions, (QStringList{"", "0+0+0+1", ""}));
    EXPECT_EQ(c.DATEOptions[1], "0+0+0+0+1");
    // Goes through the member pointers in PerTableSections, so a section added to that table is
    // covered here without a new line.
    for (const TPerTableSection& s : PerTableSections)
        EXPECT_EQ((c.*s.list).size(), 3) << s.section;
    EXPECT_EQ(c.ToolCount, 3);
    EXPECT_EQ(c.ToolsRunOptions, (QStringList{"calc", "notes", "calc"}));
    // Found in two steps: Tool2 gives calc, and calc is then the key in ToolsNameOptions.
    EXPECT_EQ(c.ToolsNameOptions, (QStringList{u"计算器"_qs, u"记事本"_qs, u"计算器"_qs}));

    // The first "User ID" counts.
    EXPECT_EQ(GetDBParam(c, "User ID"), "scott");
    // Names inside the lists are compared with case, unlike section and key names in the file.
    EXPECT_EQ(GetDBParam(c, "user id"), "");
    EXPECT_EQ(TablePrefixFor(c), "scott.");
}

TEST(TINIParams, MissingOrEmptyFileGivesTheDefaults)
{
    TTestFolder folder;
    for (const QString& path : {folder.Path("none.FFD"), folder.WriteBytes("empty.FFD", {})}) {
        TINIParams c;
        ResetCatalogue(c);
        // ResetCatalogue and LoadProject use different default texts: the middle character is 节
        // here and 结 after a load that finds no name.
        EXPECT_EQ(c.RootNodeName, u"根节点"_qs);
        LoadProject(c, path);
        EXPECT_FALSE(c.ParamSetuped);
        EXPECT_EQ(c.SystemType, 0);
        EXPECT_EQ(c.RootNodeName, u"根结点"_qs);
        EXPECT_EQ(c.TableCount, 0);
        EXPECT_TRUE(c.TableName.isEmpty());
        EXPECT_TRUE(c.ConnectString.isEmpty());
        EXPECT_EQ(TablePrefixFor(c), "");
    }
}

TEST(TINIParams, ALoadReplacesThePreviousProject)
{
    TTestFolder folder;
    TINIParams c;
    ResetCatalogue(c);
    LoadProject(c, folder.WriteGbk("a.FFD", kProject));
    // No ResetCatalogue between the two loads: LoadProject itself has to clear whatever the second
    // file does not mention.
    LoadProject(c, folder.WriteGbk("b.FFD", "[DatabaseOptions]\nTableCount=1\n"
                                            "[TableDetailOptions]\nTableName0=T\n"));
    EXPECT_EQ(c.TableName, QStringList{"T"});
    EXPECT_EQ(c.TableAuthorityOptions, QStringList{"1"});
    EXPECT_EQ(c.MailOptions, QStringList{""});
    EXPECT_EQ(c.ToolCount, 0);
    EXPECT_TRUE(c.ToolsRunOptions.isEmpty());
    EXPECT_TRUE(c.DBParamsNameOptions.isEmpty());
    EXPECT_EQ(c.RootNodeName, u"根结点"_qs);
}

// The count, not the number of keys found, sets the length of a list: TableCount=3 with one name
// gives "T" and two empty entries.
TEST(TINIParams, CountsBeyondTheKeysGiveEmptyEntries)
{
    TTestFolder folder;
    TINIParams c;
    LoadProject(c, folder.WriteGbk("p.FFD", "[DatabaseOptions]\nTableCount=3\nDBParamsCount=-2\n"
                                            "[TableDetailOptions]\nTableName0=T\n"
                                            "[ToolSOptions]\nToolCount=2\n"));
    EXPECT_EQ(c.TableName, (QStringList{"T", "", ""}));
    EXPECT_EQ(c.TableIndexOptions.size(), 3);
    // A negative count is stored as read, while its lists stay empty; code that loops up to the
    // count simply does nothing.
    EXPECT_EQ(c.DBParamsCount, -2);
    EXPECT_TRUE(c.DBParamsNameOptions.isEmpty());
    EXPECT_EQ(c.ToolsRunOptions, (QStringList{"", ""}));
}

// 0x7FFFFFFF is 2147483647, which still fits qint32, so the number is read successfully and the
// limit has to come from the loader.
TEST(TINIParams, ACountOfTwoThousandMillionIsBounded)
{
    TTestFolder folder;
    TINIParams c;
    LoadProject(c, folder.WriteGbk("p.FFD", "[DatabaseOptions]\nTableCount=0x7FFFFFFF\n"));
    // Count and list are cut to the same limit, so an index below TableCount stays inside
    // TableName.
    EXPECT_EQ(c.TableCount, MaxCatalogueCount);
    EXPECT_EQ(c.TableName.size(), MaxCatalogueCount);
}

struct SplitCase {
    const char16_t* value;
    bool result;
    QStringList entries;
};

// A text with n plus signs gives n+1 entries, blanks kept: "a++b" has two and gives "a", "" and
// "b". Text that is empty or all white space gives false and no entries.
TEST(TINIParams, SplitPlusListKeepsEmptyAndUntrimmedEntries)
{
    const SplitCase cases[] = {
        {u"ID+Name", true, {"ID", "Name"}},
        {u"ID", true, {"ID"}},
        {u"a+", true, {"a", ""}},
        {u"+a", true, {"", "a"}},
        {u"a + b", true, {"a ", " b"}},
        {u"a++b", true, {"a", "", "b"}},
        {u"+", true, {"", ""}},
        {u"", false, {}},
        {u" \t\r\n", false, {}},
        {u" x ", true, {" x "}},
        {u"姓名+电话", true, {u"姓名"_qs, u"电话"_qs}},
    };
    for (const SplitCase& c : cases) {
        // Filled beforehand to show that old entries are replaced, also when the result is false.
        QStringList list{"stale"};
        EXPECT_EQ(SplitPlusList(QString::fromUtf16(c.value), list), c.result)
            << QString::fromUtf16(c.value).toStdString();
        EXPECT_EQ(list, c.entries) << QString::fromUtf16(c.value).toStdString();
    }
}

struct PrefixCase {
    QStringList names;
    QStringList values;
    QString prefix;
};

TEST(TINIParams, TablePrefixRule)
{
    // The prefix is the user ID and a dot. It is dropped when the ID is empty or absent, or when
    // the DBMS name is exactly "MS Jet"; "ms jet" does not match, and a missing DBMS name does not
    // drop it.
    const PrefixCase cases[] = {
        {{"User ID", "DBMS Name"}, {"U", "Oracle"}, "U."},
        {{"User ID", "DBMS Name"}, {"U", "MS Jet"}, ""},
        {{"User ID", "DBMS Name"}, {"U", "ms jet"}, "U."},
        {{"User ID"}, {"U"}, "U."},
        {{"User ID", "DBMS Name"}, {"", "Oracle"}, ""},
        // No "User ID" at all: no prefix, whatever project came before.
        {{"DBMS Name"}, {"Oracle"}, ""},
        {{}, {}, ""},
    };
    for (const PrefixCase& c : cases) {
        TINIParams catalogue;
        catalogue.DBParamsNameOptions = c.names;
        catalogue.DBParamsValueOptions = c.values;
        EXPECT_EQ(TablePrefixFor(catalogue), c.prefix) << c.values.join(',').toStdString();
    }
}

TEST(TINIParams, ProjectFileLiesInAFolderNamedAfterTheProject)
{
    EXPECT_EQ(ProjectFilePath("/opt/shell/", "Book"), "/opt/shell/Projects/Book/Book.FFD");
    // An empty name is not refused: it is put in at both places, giving "Projects/", "/" and
    // ".FFD" in a row.
    EXPECT_EQ(ProjectFilePath("/opt/shell/", ""), "/opt/shell/Projects//.FFD");
}

} // namespace
