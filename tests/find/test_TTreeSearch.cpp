#include "TMessages.h"
#include "TTreeSearch.h"
#include "TreeText.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using NodeId = TTreeSearch::NodeId;

const QString Finished = QStringLiteral("搜索完毕");
const QString NothingFound = QStringLiteral("已经搜索完毕,没有找到与关键字相关的信息!");

// A tree of two systems as the normal instance shows it; the last node
// does not match "张".
const char* const People = "人事\n"
                           " 张三(101)\n"
                           "  张三丰(201)\n"
                           " 李四(102)\n"
                           "  工资(202)\n"
                           " 张五(103)\n"
                           "财务\n"
                           " 出纳(301)\n"
                           " 会计(302)\n";

// The same systems in the recycle-bin instance.
const char* const Bin = "人事(回收站)\n"
                        " 张三(101)\n"
                        "财务(回收站)\n"
                        " 出纳(301)\n";

// Clicks the search button over a tree and writes down what each click did:
// the node selected, "+" when the property window was opened on it, the
// message shown, and the button's caption afterwards.
struct Searcher {
    explicit Searcher(const char* tree) { BuildTree(Tree, QString::fromUtf8(tree)); }

    QString Click()
    {
        messages.Clear();
        QStringList steps;
        NodeId selected = TTreeModel::None;
        const QString caption = Search.ButtonFindClick(
            Tree,
            [&](NodeId node) {
                selected = node;
                steps.append(Tree.Text(node));
            },
            [&] { steps.last() += u'+'; });
        for (const TMessageRecorder::Entry& entry : std::as_const(messages.entries)) {
            EXPECT_EQ(entry.kind, TMessages::Kind::Information);
            steps.append(entry.text);
        }
        steps.append(caption);
        return steps.join(QStringLiteral(" / "));
    }
    // Clicks once per expected log.
    void Clicks(const QString& keyword, const QStringList& expected, const char* name)
    {
        Search.EditKeyWordChange(keyword);
        for (qsizetype i = 0; i < expected.size(); ++i)
            EXPECT_EQ(Click(), expected[i]) << name << ", click " << i + 1;
    }

    TScopedMessageRecorder messages;
    TTreeModel Tree;
    TTreeSearch Search;
};

TEST(TreeSearch, TheNameIsTheTextBeforeTheLastParenthesis)
{
    const struct {
        const char* text;
        bool first;
        const char* name;
    } cases[] = {
        {"张三(101)", false, "张三"},
        {"a(b)(c)", false, "a(b)"},
        {"(101)", false, ""},
        {"人事", false, ""},
        {"人事(回收站)", false, "人事"},
        {"人事(回收站)", true, "人事(回收站)"},
        {"人事", true, "人事"},
        {" 空 (1)", false, " 空 "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TTreeSearch::SearchName(QString::fromUtf8(c.text), c.first).toString(),
                  QString::fromUtf8(c.name))
            << c.text;
}

TEST(TreeSearch, ClicksWalkTheTreeInDisplayOrder)
{
    const struct {
        const char* name;
        const char* tree;
        const char* keyword;
        QStringList clicks;
    } cases[] = {
        {"empty keyword", People, "", {NothingFound + " / 立即搜索", NothingFound + " / 立即搜索"}},
        {"blanks only", People, "   ", {NothingFound + " / 立即搜索"}},
        {"key part only", People, "101", {NothingFound + " / 立即搜索"}},
        {"closing parenthesis", People, ")", {NothingFound + " / 立即搜索"}},
        {"Latin letters in either case",
         "Ab\n x(1)\n Alpha(2)\n ÉCOLE(3)\n 张Zhang(4)\n",
         "alpha",
         {"Alpha(2)+ / 继续搜索", Finished + " / 立即搜索"}},
        {"accented letters too",
         "Ab\n x(1)\n ÉCOLE(3)\n",
         "école",
         {"ÉCOLE(3)+ / " + Finished + " / 立即搜索"}},
        {"Chinese beside Latin",
         "Ab\n 张Zhang(4)\n 章zhang(5)\n",
         "张ZHANG",
         {"张Zhang(4)+ / 继续搜索", Finished + " / 立即搜索"}},
        {"a keyword in capitals",
         "AB\n x(1)\n alpha(2)\n",
         "ALP",
         {"alpha(2)+ / " + Finished + " / 立即搜索"}},
        {"three records, then the end",
         People,
         "张",
         {"张三(101)+ / 继续搜索", "张三丰(201)+ / 继续搜索", "张五(103)+ / 继续搜索",
          Finished + " / 立即搜索", "张三(101)+ / 继续搜索"}},
        {"the last node ends the run at once",
         People,
         "会计",
         {"会计(302)+ / " + Finished + " / 立即搜索", "会计(302)+ / " + Finished + " / 立即搜索"}},
        {"keyword around the blanks",
         People,
         "  会计 ",
         {"会计(302)+ / " + Finished + " / 立即搜索"}},
        {"the first root by its whole text, not opened",
         People,
         "人事",
         {"人事 / 继续搜索", Finished + " / 立即搜索"}},
        {"another root without a parenthesis never matches",
         People,
         "财务",
         {NothingFound + " / 立即搜索"}},
        {"recycle-bin roots by the name before \"(回收站)\"",
         Bin,
         "财务",
         {"财务(回收站) / 继续搜索", Finished + " / 立即搜索"}},
        {"only the first node keeps \"(回收站)\"",
         Bin,
         "回收站",
         {"人事(回收站) / 继续搜索", Finished + " / 立即搜索"}},
        {"a record under a recycle-bin root",
         Bin,
         "出纳",
         {"出纳(301)+ / " + Finished + " / 立即搜索"}},
    };
    for (const auto& c : cases) {
        Searcher s(c.tree);
        s.Clicks(QString::fromUtf8(c.keyword), c.clicks, c.name);
    }
}

TEST(TreeSearch, TheRunStateFollowsTheClicks)
{
    Searcher s(People);
    s.Search.EditKeyWordChange(QStringLiteral("张"));
    s.Click();
    EXPECT_EQ(s.Search.SearchNextIndex, 2);
    EXPECT_TRUE(s.Search.SearchHadMatch);

    // A new keyword in the middle of a run goes on from where it stood.
    s.Clicks(QStringLiteral("出纳"), {"出纳(301)+ / 继续搜索", Finished + " / 立即搜索"},
             "keyword changed");
    EXPECT_EQ(s.Search.SearchNextIndex, 0);
    EXPECT_FALSE(s.Search.SearchHadMatch);
    s.Clicks(QStringLiteral("张三"), {"张三(101)+ / 继续搜索"}, "new run");
    // The first root lies before the position: the run ends, after a match.
    s.Clicks(QStringLiteral("人事"), {Finished + " / 立即搜索"}, "before the position");
}

TEST(TreeSearch, AResetStartsAfreshAndEmptiesTheKeyword)
{
    Searcher s(People);
    s.Search.EditKeyWordChange(QStringLiteral("张"));
    s.Search.ComboBoxFindRangeChange(0);
    s.Click();
    s.Search.Reset();
    EXPECT_EQ(s.Search.SearchKeyword, "");
    EXPECT_EQ(s.Search.SearchNextIndex, 0);
    EXPECT_FALSE(s.Search.SearchHadMatch);
    EXPECT_EQ(s.Search.RangeIndex, 0);
    EXPECT_EQ(s.Click(), NothingFound + " / 立即搜索");
}

TEST(TreeSearch, AResetDuringTheSelectionLeavesTheRunAfterTheMatch)
{
    // Selecting a node of another system opens its project, which resets the
    // search: the keyword is gone, so the next click ends the run.
    Searcher s(People);
    s.Search.EditKeyWordChange(QStringLiteral("出纳"));
    QStringList selected;
    const QString caption = s.Search.ButtonFindClick(
        s.Tree,
        [&](NodeId node) {
            selected.append(s.Tree.Text(node));
            s.Search.Reset();
        },
        [] {});
    EXPECT_EQ(selected, QStringList({"出纳(301)"}));
    EXPECT_EQ(caption, "继续搜索");
    EXPECT_EQ(s.Search.SearchNextIndex, 8);
    EXPECT_EQ(s.Click(), Finished + " / 立即搜索");
}

TEST(TreeSearch, TheRunGoesOnFromAPositionNotFromANode)
{
    Searcher s(People);
    s.Clicks(QStringLiteral("张"), {"张三(101)+ / 继续搜索"}, "first match");
    // A node added before the match moves it to the position the next click
    // starts at: it is found again.
    s.Tree.InsertChild(s.Tree.Root(0), 0, QStringLiteral("新(100)"), 1, 2);
    EXPECT_EQ(s.Click(), "张三(101)+ / 继续搜索");
    // Fewer nodes than the position: the run ends.
    s.Search.SearchNextIndex = s.Tree.Count() + 3;
    EXPECT_EQ(s.Click(), Finished + " / 立即搜索");
}

} // namespace
