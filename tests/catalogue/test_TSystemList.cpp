/*
 * Checks how TSystemList turns a system.ini into its count and two parallel lists, and how a name
 * is looked up in them. ReadSystemList is run on small GBK files and on a missing one; FindSystem
 * works on names set by hand.
 */
#include "TSystemList.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

struct SystemCase {
    const char* name;
    const char16_t* file;
    qint32 count;
    QStringList projects;
    QStringList names;
};

// Tool0, Tool1 and so on give the projects, and each project is then the key of its name. In the
// first case the names stand in reverse order in the file, yet Book stays first.
TEST(TSystemList, ReadsTheSystemsInKeyOrder)
{
    const SystemCase cases[] = {
        {"two systems",
         u"[ToolsOptions]\nToolCount=2\n[ToolsRunOptions]\nTool0=Book\nTool1=Media\n"
         u"[ToolsNameOptions]\nMedia=媒体库\nBook=通讯录\n",
         2,
         {"Book", "Media"},
         {u"通讯录"_qs, u"媒体库"_qs}},
        {"hex count",
         u"[toolsoptions]\ntoolcount=0x1\n[ToolsRunOptions]\nTool0=A\n"
         u"[ToolsNameOptions]\nA=甲\n",
         1,
         {"A"},
         {u"甲"_qs}},
        {"same project, same name",
         u"[ToolsOptions]\nToolCount=2\n[ToolsRunOptions]\nTool0=A\nTool1=A\n"
         u"[ToolsNameOptions]\nA=甲\n",
         2,
         {"A", "A"},
         {u"甲"_qs, u"甲"_qs}},
        {"count beyond keys",
         u"[ToolsOptions]\nToolCount=2\n[ToolsRunOptions]\nTool0=A\n",
         2,
         {"A", ""},
         {"", ""}},
        {"negative count", u"[ToolsOptions]\nToolCount=-1\n", -1, {}, {}},
        {"no count", u"[ToolsRunOptions]\nTool0=A\n", 0, {}, {}},
    };
    for (const SystemCase& c : cases) {
        TTestFolder folder;
        TSystemList list;
        // Left over on purpose: reading must replace the list, even when the count is negative or
        // absent.
        list.SystemProjects = {"stale"};
        list.ReadSystemList(folder.WriteGbk("system.ini", QString::fromUtf16(c.file)));
        // A count of -1 is kept as read, with both lists empty.
        EXPECT_EQ(list.SystemCount, c.count) << c.name;
        EXPECT_EQ(list.SystemProjects, c.projects) << c.name;
        EXPECT_EQ(list.SystemNames, c.names) << c.name;
    }
}

TEST(TSystemList, MissingFileListsNothing)
{
    TTestFolder folder;
    TSystemList list;
    list.SystemCount = 4;
    list.ReadSystemList(folder.Path("system.ini"));
    EXPECT_EQ(list.SystemCount, 0);
    EXPECT_TRUE(list.SystemNames.isEmpty());
}

TEST(TSystemList, FindSystemGivesTheFirstExactMatch)
{
    TSystemList list;
    list.SystemNames = {u"通讯录"_qs, "Media", u"通讯录"_qs};
    EXPECT_EQ(list.FindSystem(u"通讯录"_qs), 0);
    EXPECT_EQ(list.FindSystem("Media"), 1);
    EXPECT_EQ(list.FindSystem("media"), -1);
    // An empty name is not a wildcard: it is compared like any other and is not in the list.
    EXPECT_EQ(list.FindSystem(""), -1);
}

} // namespace
