/*
 * Drives a TBrowserSession over real tables, once per database. A test fills a TBrowserFixture,
 * calls Start and selects nodes with TreeViewChange, whose returned view holds the list or
 * details, labels, paging and command states. Selecting a system's root for the first time builds
 * and prunes its tree, so child nodes are looked up after that. After a paging call the same node
 * is selected again to get the new page. Failing queries surface as recorded messages, which is
 * why many tests end by expecting none. The node text test at the end needs no database.
 */
#include "BrowserFixture.h"
#include "TNavigationTree.h"
#include "TreeText.h"

#include <gtest/gtest.h>

namespace {

using NodeId = TBrowserSession::NodeId;

class BrowserSession : public ::testing::TestWithParam<TBackend> {};

// The caption of a list item is the record's name, so the key is the first sub-item. The joined
// keys serve as trace text when a paging step fails.
QString Keys(const TBrowserView& view)
{
    QStringList keys;
    for (const TListItem& item : view.Items)
        keys.append(item.SubItems.value(0));
    return keys.join(u',');
}

// Two records in table 0 with two children each in table 1, each of those with
// one child in table 2; rows inserted out of key order.
QList<TRow> ThreeLevels()
{
    // The fields are table, key, name, parent, amount and state. 甲一 is binned above an active
    // child and 甲二 is active above a binned one, so the two instances prune this data differently.
    // The state 9 of 乙二 is neither of the two known ones.
    return {
        {0, 2, QStringLiteral("乙"), 0, 5, QStringLiteral("0")},
        {0, 1, QStringLiteral("甲"), 0, 7, QStringLiteral("0")},
        {1, 12, QStringLiteral("甲二"), 1, 1, QStringLiteral("0")},
        {1, 11, QStringLiteral("甲一"), 1, 2, QStringLiteral("1")},
        {1, 21, QStringLiteral("乙一"), 2, 3, QStringLiteral("0")},
        {1, 22, QStringLiteral("乙二"), 2, 4, QStringLiteral("9")},
        {2, 110, QStringLiteral("a"), 11, 0, QStringLiteral("0")},
        {2, 120, QStringLiteral("b"), 12, 0, QStringLiteral("1")},
        {2, 210, QStringLiteral("c"), 21, 0, QStringLiteral("0")},
        {2, 220, QStringLiteral("d"), 22, 0, QStringLiteral("0")},
    };
}

// Start leaves bare roots and all build flags at 0. Selecting the first root must build that
// system and leave the others untouched.
TEST_P(BrowserSession, RootsInListOrderAndTheFirstSystemOpens)
{
    for (bool recycleBin : {false, true}) {
        TBrowserFixture f(GetParam(), recycleBin);
        f.AddSystem(QStringLiteral("一号"), QStringLiteral("One"), 1,
                    {{0, 1, QStringLiteral("x")}, {0, 2, QStringLiteral("y"), 0, 0, "1"}});
        f.AddSystem(QStringLiteral("二号"), QStringLiteral("Two"), 1, {});
        f.AddSystem(QStringLiteral("三号"), QStringLiteral("Three"), 0, {});
        TBrowserSession& s = f.Start();
        const QString suffix = recycleBin ? QStringLiteral("(回收站)") : QString();
        ASSERT_EQ(s.Tree.RootCount(), 3);
        EXPECT_EQ(TreeToText(s.Tree),
                  "一号" + suffix + "\n二号" + suffix + "\n三号" + suffix + "\n");
        EXPECT_EQ(s.Tree.Image(s.Tree.Root(0)), recycleBin ? 5 : 0);
        // This system has no records and is not built yet, but its root must already report
        // children, or a tree view would offer nothing to expand.
        EXPECT_TRUE(s.Tree.hasChildren(s.Tree.IndexOf(s.Tree.Root(1))));
        EXPECT_EQ(s.BuiltFlags, QStringList({"0", "0", "0"}));

        const TBrowserView view = s.TreeViewChange(s.Tree.Root(0));
        EXPECT_EQ(s.OpenSystemRoot, s.Tree.Root(0));
        EXPECT_EQ(s.BuiltFlags, QStringList({"1", "0", "0"}));
        // The first two lines are the opened root and its one remaining record: x is active and y
        // is binned, so each instance keeps a different one.
        EXPECT_EQ(TreeToText(s.Tree).section(u'\n', 0, 1),
                  "一号" + suffix + (recycleBin ? "\n y(2)" : "\n x(1)"));
        EXPECT_EQ(view.Shown, TBrowserView::List);
        EXPECT_TRUE(f.Messages.entries.isEmpty()) << f.Messages.Texts().join(u'\n').toStdString();
    }
}

TEST_P(BrowserSession, BuildsEveryLevelUnderItsOwnParentAndPrunesPerInstance)
{
    // The normal instance drops 甲一 together with its active child a, and b from under 甲二. The
    // recycle bin keeps 甲一 without a, keeps 甲二 because b is below it, and drops 乙, which has
    // nothing binned underneath.
    const struct {
        bool recycleBin;
        QString tree;
    } cases[] = {
        {false, "S\n 甲(1)\n  甲二(12)\n 乙(2)\n  乙一(21)\n   c(210)\n  乙二(22)\n   d(220)\n"},
        {true, "S(回收站)\n 甲(1)\n  甲一(11)\n  甲二(12)\n   b(120)\n"},
    };
    // The parent link and the state are read whether the project lists them
    // or not, and wherever it lists them.
    const QString fieldLists[] = {
        QString(),
        QStringLiteral("[FieldNameOptions]\n%T1%=RecFlag+Amount+K1+Name\n%T2%=K2+RecFlag+Name\n"),
    };
    // The second field list leaves out the parent links and moves the state around, yet has to
    // give the same trees as the generated list.
    for (const auto& c : cases)
        for (const QString& fields : fieldLists) {
            SCOPED_TRACE(fields.toStdString());
            TBrowserFixture f(GetParam(), c.recycleBin);
            f.AddSystem(QStringLiteral("S"), QStringLiteral("Tri"), 3, ThreeLevels(), fields);
            TBrowserSession& s = f.Start();
            // LoadSystem and PruneTree are called one by one here, since TreeViewChange would
            // return with the tree already pruned. The unpruned tree has 11 lines, the root and
            // ten records.
            s.LoadSystem(s.Tree.Root(0));
            // Before pruning every record is there with its state, in key order.
            EXPECT_EQ(TreeToText(s.Tree).count(u'\n'), 11);
            EXPECT_TRUE(
                TreeToText(s.Tree).contains(QStringLiteral("  <删除>甲一(11)\n   <常规>a(110)")));
            EXPECT_TRUE(TreeToText(s.Tree).contains(QStringLiteral("  <常规>乙二(22)")))
                << "a state other than 0 and 1 counts as active";
            s.PruneTree();
            EXPECT_EQ(TreeToText(s.Tree), c.tree);
            EXPECT_EQ(s.Tree.Image(s.Tree.Child(s.Tree.Root(0), 0)), 1);
            EXPECT_TRUE(f.Messages.entries.isEmpty());
        }
}

// Two fields are missing, but the build stops at the first, the key K1, so there is one message.
// Level 2 is not built either, although its own field list is complete.
TEST_P(BrowserSession, AFieldThatIsNotListedStopsTheBuildWithOneMessage)
{
    TBrowserFixture f(GetParam());
    // Table 1 lists neither its key nor its tree name.
    f.AddSystem(QStringLiteral("S"), QStringLiteral("Bad"), 3, ThreeLevels(),
                QStringLiteral("[FieldNameOptions]\n%T1%=K0+Amount\n"));
    TBrowserSession& s = f.Start();
    s.TreeViewChange(s.Tree.Root(0));
    ASSERT_EQ(f.Messages.entries.size(), 1);
    EXPECT_TRUE(f.Messages.entries[0].text.contains(f.Table("Bad", 1)));
    EXPECT_TRUE(f.Messages.entries[0].text.contains(QStringLiteral("\"K1\"")));
    // What was built before the faulty level stays.
    EXPECT_EQ(TreeToText(s.Tree), "S\n 甲(1)\n 乙(2)\n");
    // A build that stopped early still marks the system as built.
    EXPECT_EQ(s.BuiltFlags[0], "1");
}

TEST_P(BrowserSession, AFailingLevelQueryLeavesItsParentsWithoutChildren)
{
    TBrowserFixture f(GetParam());
    f.AddSystem(QStringLiteral("S"), QStringLiteral("Gone"), 2, ThreeLevels());
    // The table goes before the session starts, so the project file still names it and the query
    // for level 1 fails. The fixture's own drop later uses "if exists" and copes with its absence.
    ASSERT_TRUE(f.Exec(QStringLiteral("drop table ") + f.Table("Gone", 1)));
    TBrowserSession& s = f.Start();
    s.TreeViewChange(s.Tree.Root(0));
    EXPECT_EQ(TreeToText(s.Tree), "S\n 甲(1)\n 乙(2)\n");
    ASSERT_EQ(f.Messages.entries.size(), 1);
    EXPECT_TRUE(f.Messages.entries[0].text.contains(f.Table("Gone", 1)));
}

TEST_P(BrowserSession, RecordsThatShareAKeyEachGetItsChildren)
{
    TBrowserFixture f(GetParam());
    f.AddSystem(QStringLiteral("S"), QStringLiteral("Dup"), 2, ThreeLevels());
    // The first table without its primary key, and the record of key 1 twice.
    const QString t0 = f.Table("Dup", 0);
    // A table made by "create table as select" takes over the rows but not the primary key, which
    // is what allows the last statement to insert key 1 again.
    for (const QString& statement :
         {QStringLiteral("create table dup_copy as select * from %1"),
          QStringLiteral("drop table %1"),
          QStringLiteral("create table %1 as select * from dup_copy"),
          QStringLiteral("drop table dup_copy"),
          QStringLiteral("insert into %1 select * from %1 where K0 = 1")})
        ASSERT_TRUE(f.Exec(statement.arg(t0))) << statement.toStdString();
    TBrowserSession& s = f.Start();
    s.TreeViewChange(s.Tree.Root(0));
    // Child 12 exists once in table 1 but shows under both records with key 1. Child 11 is binned
    // and pruned from both.
    EXPECT_EQ(TreeToText(s.Tree), "S\n 甲(1)\n  甲二(12)\n 甲(1)\n  甲二(12)\n 乙(2)\n  乙一(21)\n"
                                  "  乙二(22)\n");
    EXPECT_TRUE(f.Messages.entries.isEmpty()) << f.Messages.Texts().join(u'\n').toStdString();
}

TEST_P(BrowserSession, AParentLinkMatchesAKeyByItsText)
{
    TBrowserFixture f(GetParam());
    f.AddSystem(QStringLiteral("S"), QStringLiteral("Txt"), 2, ThreeLevels());
    // The second table's parent link as text: "2" is the key 2, "01" is no key.
    const QString t1 = f.Table("Txt", 1);
    // Table 1 is rebuilt through a copy because its K0 has to become a text column. The cast turns
    // the links into "1" and "2" before one of them is changed to "01".
    for (const QString& statement :
         {QStringLiteral("create table txt_copy (K1 integer primary key, Name varchar(60), "
                         "K0 varchar(10), Amount integer, RecFlag varchar(1))"),
          QStringLiteral("insert into txt_copy select K1, Name, cast(K0 as varchar(10)), Amount, "
                         "RecFlag from %1"),
          QStringLiteral("drop table %1"), QStringLiteral("alter table txt_copy rename to %1"),
          QStringLiteral("update %1 set K0 = '01' where K1 = 12")})
        ASSERT_TRUE(f.Exec(statement.arg(t1))) << statement.toStdString();
    TBrowserSession& s = f.Start();
    s.TreeViewChange(s.Tree.Root(0));
    // 甲 ends up without children for two reasons: 12 now points to "01", which is not the text
    // "1", and 11 is found but pruned as binned. Comparing the links as numbers would bring 12
    // back.
    EXPECT_EQ(TreeToText(s.Tree), "S\n 甲(1)\n 乙(2)\n  乙一(21)\n  乙二(22)\n");
    EXPECT_TRUE(f.Messages.entries.isEmpty()) << f.Messages.Texts().join(u'\n').toStdString();
}

TEST_P(BrowserSession, PagingWalkOverTwoHundredFiftyChildren)
{
    TBrowserFixture f(GetParam());
    f.AddSystem(QStringLiteral("S"), QStringLiteral("Pages"), 2, {{0, 1, QStringLiteral("p")}});
    // Creates the keys 1001 to 1250, which make three pages of up to 100.
    f.AddChildren("Pages", 1, 1, 1001, 250);
    TBrowserSession& s = f.Start();
    s.TreeViewChange(s.Tree.Root(0));
    const NodeId parent = s.Tree.Child(s.Tree.Root(0), 0);

    // A null button stands for the first listing, before any paging call. The hints are the page
    // numbers shown for the neighbouring pages.
    struct Step {
        void (TBrowserSession::*button)();
        int first, last, count;
        bool prior, next;
        QString priorHint, nextHint;
    };
    // Neighbouring pages share a record: the second starts at 1100, the last key of the first. The
    // last page is filled from the end, 1250 - 99 = 1151, and going back from there ends at 1151
    // and starts at 1052. Page numbers count the steps and not the keys, so that page is still
    // number 2.
    const Step steps[] = {
        {nullptr, 1001, 1100, 100, false, true, "第0页", "第2页"},
        {&TBrowserSession::NextPage, 1100, 1199, 100, true, true, "第1页", "第3页"},
        // The last page counts down from the last child.
        {&TBrowserSession::NextPage, 1151, 1250, 100, true, false, "第2页", "第4页"},
        {&TBrowserSession::PriorPage, 1052, 1151, 100, true, true, "第1页", "第3页"},
        {&TBrowserSession::LastPage, 1151, 1250, 100, true, false, "第2页", "第4页"},
        {&TBrowserSession::FirstPage, 1001, 1100, 100, false, true, "第0页", "第2页"},
    };
    for (const Step& step : steps) {
        if (step.button)
            (s.*step.button)();
        // The paging call returns nothing to look at; the page is listed when the node is selected
        // again.
        const TBrowserView view = s.TreeViewChange(parent);
        SCOPED_TRACE(Keys(view).left(40).toStdString());
        ASSERT_EQ(view.Items.size(), step.count);
        EXPECT_EQ(view.Items.first().SubItems[0].toInt(), step.first);
        EXPECT_EQ(view.Items.last().SubItems[0].toInt(), step.last);
        EXPECT_EQ(view.Items.first().Caption, QStringLiteral("n%1").arg(step.first));
        // The two keys mark the ends of the page shown, and the neighbouring pages start or end on
        // them.
        EXPECT_EQ(s.BackwardKey.toInt(), step.first);
        EXPECT_EQ(s.ForwardKey.toInt(), step.last);
        EXPECT_TRUE(view.Paging.Visible);
        EXPECT_EQ(view.Paging.Prior, step.prior);
        EXPECT_EQ(view.Paging.First, step.prior);
        EXPECT_EQ(view.Paging.Next, step.next);
        EXPECT_EQ(view.Paging.PriorHint, step.priorHint);
        // The hints are set even where the button is off: the first page names page 0 and the last
        // one page 4.
        EXPECT_EQ(view.Paging.NextHint, step.nextHint);
        EXPECT_EQ(view.Paging.LastHint, "第3页");
        // The status text counts all 250 children, while the first label counts the 100 on the
        // page.
        EXPECT_EQ(*view.StatusText,
                  "共有  250 个成员,请在相关条目上单击右键或双击查看/修改其属性...");
        EXPECT_EQ(view.Labels.value(0).Text, "共计:100个成员");
    }
    EXPECT_TRUE(f.Messages.entries.isEmpty()) << f.Messages.Texts().join(u'\n').toStdString();
}

TEST_P(BrowserSession, PageCountsAndThePageSizeReset)
{
    // The page count here is children / pageSize + 1 in whole numbers: 30 / 10 + 1 = 4, and 100 /
    // 100 + 1 = 2. The last page is full and ends at the last child, so with 30 children and size
    // 10 it starts at 30 - 10 + 1 = 21.
    const struct {
        int children, pageSize, pages;
        int lastPageFirst; // first key of the last page, 0 without a bar
    } cases[] = {
        {100, 100, 2, 1}, // exactly PageSize: two pages, the second counted down again
        {99, 100, 1, 0},  // fits: no bar
        {15, 20, 1, 0},   // fits a larger box: no bar, and the size is 100 again
        {30, 10, 4, 21},
    };
    for (const auto& c : cases) {
        TBrowserFixture f(GetParam());
        f.AddSystem(QStringLiteral("S"), QStringLiteral("P"), 2, {{0, 1, QStringLiteral("p")}});
        f.AddChildren("P", 1, 1, 1, c.children);
        TBrowserSession& s = f.Start();
        s.TreeViewChange(s.Tree.Root(0));
        const NodeId parent = s.Tree.Child(s.Tree.Root(0), 0);
        s.TreeViewChange(parent);
        // The box's size applies from the next first page of the same node.
        s.SetPageSize(c.pageSize);
        s.FirstPage();
        TBrowserView view = s.TreeViewChange(parent);
        SCOPED_TRACE(c.children);
        EXPECT_EQ(view.Paging.Visible, c.pages > 1);
        // The page size is read after the listing, which may have reset it. With 15 children and a
        // size of 20 it is 100 again by now, and the smaller value is still 15.
        EXPECT_EQ(view.Items.size(), std::min(c.children, s.Paging.GetPageSize()));
        // With a single page there is no last page to visit, so only the reset size is left to
        // check.
        if (c.pages == 1) {
            EXPECT_EQ(s.Paging.GetPageSize(), 100);
            continue;
        }
        EXPECT_EQ(s.Paging.GetPageCount(), c.pages);
        s.LastPage();
        view = s.TreeViewChange(parent);
        EXPECT_EQ(view.Items.first().SubItems[0].toInt(), c.lastPageFirst);
        EXPECT_EQ(view.Items.last().SubItems[0].toInt(), c.children);
    }
}

TEST_P(BrowserSession, ANewNodeStartsAtItsFirstPageAndTheShownPageListsAgain)
{
    TBrowserFixture f(GetParam());
    f.AddSystem(QStringLiteral("S"), QStringLiteral("Two"), 2,
                {{0, 1, QStringLiteral("p")}, {0, 2, QStringLiteral("q")}});
    // Both parents get more children than one page holds; otherwise a page position carried over
    // from p to q could not show.
    f.AddChildren("Two", 1, 1, 1, 250);
    f.AddChildren("Two", 1, 2, 5001, 250);
    TBrowserSession& s = f.Start();
    s.TreeViewChange(s.Tree.Root(0));
    const NodeId p = s.Tree.Child(s.Tree.Root(0), 0);
    const NodeId q = s.Tree.Child(s.Tree.Root(0), 1);

    s.TreeViewChange(p);
    s.NextPage();
    // The second page of keys 1 to 250 starts at 100, the last key of the first page.
    EXPECT_EQ(s.TreeViewChange(p).Items.first().SubItems[0], "100");
    // Listing the same page again gives the same rows.
    const TBrowserView again = s.TreeViewChange(p);
    EXPECT_EQ(again.Items.size(), 100);
    EXPECT_EQ(again.Items.first().SubItems[0], "100");
    // A sibling of the same depth starts with its own first page.
    const TBrowserView sibling = s.TreeViewChange(q);
    // The key 5001 is q's first child. A position kept from p would start the list elsewhere or
    // leave the way back enabled.
    EXPECT_EQ(sibling.Items.first().SubItems[0], "5001");
    EXPECT_FALSE(sibling.Paging.Prior);
    EXPECT_TRUE(f.Messages.entries.isEmpty()) << f.Messages.Texts().join(u'\n').toStdString();
}

TEST_P(BrowserSession, SummaryLabelsCoverAllChildrenTheInstanceShows)
{
    // The figures must come from the shown children alone: 10 + 20 + 30 = 60 with average 20 in
    // the normal instance, 100 + 300 = 400 with average 200 in the recycle bin.
    for (bool recycleBin : {false, true}) {
        TBrowserFixture f(GetParam(), recycleBin);
        const QString parentFlag = recycleBin ? "1" : "0";
        QList<TRow> rows{{0, 1, QStringLiteral("p"), 0, 0, parentFlag}};
        // Active amounts 10, 20, 30; binned 100 and 300.
        for (int k = 1; k <= 3; ++k)
            rows.append({1, k, QStringLiteral("c%1").arg(k), 1, k * 10, "0"});
        rows.append({1, 4, QStringLiteral("b4"), 1, 100, "1"});
        rows.append({1, 5, QStringLiteral("b5"), 1, 300, "1"});
        // Each option list runs parallel to the fields Name+K1+K0+Amount, so 0+0+0+1 asks for the
        // figure on Amount alone.
        f.AddSystem(QStringLiteral("S"), QStringLiteral("Sum"), 2, rows,
                    QStringLiteral("[SumOptions]\n%T1%=0+0+0+1\n[AverageOptions]\n%T1%=0+0+0+1\n"
                                   "[MaxOptions]\n%T1%=0+0+0+1\n[MinOptions]\n%T1%=0+0+0+1\n"));
        TBrowserSession& s = f.Start();
        s.TreeViewChange(s.Tree.Root(0));
        const TBrowserView view = s.TreeViewChange(s.Tree.Child(s.Tree.Root(0), 0));
        QStringList texts;
        // Number, position and text go into one string so that a single comparison covers all of
        // them. The expected tops are 25 apart, 40 + 25 * Number, and the count label stands
        // further left than the others.
        for (const TSummaryLabel& label : view.Labels)
            texts.append(
                QStringLiteral("%1@%2,%3:").arg(label.Number).arg(label.Left).arg(label.Top()) +
                label.Text);
        const QString avg = recycleBin ? "200" : "20";
        ASSERT_EQ(texts.size(), 5) << texts.join(u'|').toStdString();
        EXPECT_EQ(texts[0], recycleBin ? "0@12,40:共计:2个成员" : "0@12,40:共计:3个成员");
        EXPECT_EQ(texts[1], recycleBin ? "1@18,65:数量小计为:400" : "1@18,65:数量小计为:60");
        EXPECT_EQ(texts[2], "2@18,90:数量平均为:" + avg);
        EXPECT_EQ(texts[3], recycleBin ? "3@18,115:数量最大为:300" : "3@18,115:数量最大为:30");
        EXPECT_EQ(texts[4], recycleBin ? "4@18,140:数量最小为:100" : "4@18,140:数量最小为:10");
    }
}

// The same figures on every database: a server gives averages with sixteen
// decimals and decimals with their trailing zeros, SQLite gives doubles.
TEST_P(BrowserSession, StatisticsShowTheSameFiguresOnEveryDatabase)
{
    TBrowserFixture f(GetParam());
    // AddSystem creates no decimal or floating point columns, so this table is defined here. The
    // 0+0+1+1+1 lists pick Amount, Price and Ratio out of the five fields.
    f.AddCustomSystem(
        QStringLiteral("统计"), QStringLiteral("St"),
        {QStringLiteral("K integer primary key, Name varchar(20), Amount integer, "
                        "Price numeric(10,2), Ratio double precision, RecFlag varchar(1)")},
        QStringLiteral("[TableDetailOptions]\nTableName0=%T0%\n[TableIndexOptions]\n%T0%=K\n"
                       "[TableTreeNameOptions]\n%T0%=Name\n"
                       "[FieldNameOptions]\n%T0%=Name+K+Amount+Price+Ratio\n"
                       "[FieldDetailOptions]\n%T0%=名称+编号+数量+价格+比率\n"
                       "[SumOptions]\n%T0%=0+0+1+1+1\n[AverageOptions]\n%T0%=0+0+1+1+1\n"
                       "[MaxOptions]\n%T0%=0+0+1+1+1\n[MinOptions]\n%T0%=0+0+1+1+1\n"));
    // The values are chosen to expose formatting: 5 / 3 does not end, 3.00 has trailing zeros, and
    // 0.1 + 0.2 + 0.4 is not exactly 0.7 in doubles.
    ASSERT_TRUE(f.Exec(QStringLiteral("insert into %1 values (1, 'a', 1, 1.10, 0.1, '0'), "
                                      "(2, 'b', 2, 2.25, 0.2, '0'), (3, 'c', 2, 3.00, 0.4, '0')")
                           .arg(f.Table("St", 0))));
    TBrowserSession& s = f.Start();
    const TBrowserView view = s.TreeViewChange(s.Tree.Root(0));
    QStringList texts;
    for (const TSummaryLabel& label : view.Labels)
        texts.append(label.Text);
    // After the count come four labels for each field: sum, average, maximum and minimum. Trailing
    // zeros are gone, so 1.10 shows as 1.1. The price average 6.35 / 3 is rounded to 2.12, the two
    // decimals of its column, while the other averages have six.
    EXPECT_EQ(texts,
              QStringList({"共计:3个成员", "数量小计为:5", "数量平均为:1.666667", "数量最大为:2",
                           "数量最小为:1", "价格小计为:6.35", "价格平均为:2.12", "价格最大为:3",
                           "价格最小为:1.1", "比率小计为:0.7", "比率平均为:0.233333",
                           "比率最大为:0.4", "比率最小为:0.1"}));
    EXPECT_TRUE(f.Messages.entries.isEmpty()) << f.Messages.Texts().join(u'\n').toStdString();
}

TEST_P(BrowserSession, ARecordOfTheLastTableShowsItsDetails)
{
    TBrowserFixture f(GetParam());
    // The option lists follow Name+K1+K0+Amount. Name and Amount have the file role; the picture
    // list names Name and K1, but K1 is no file and loads nothing. The web list stops after its
    // first entry, Name, and the notepad list picks Amount. The extra text precedes the generated
    // sections, so its SystemType=3 comes before their 0.
    f.AddSystem(QStringLiteral("S"), QStringLiteral("D"), 2,
                {{0, 1, QStringLiteral("p")}, {1, 7, QStringLiteral("一个很长很长的名字"), 1, 42}},
                QStringLiteral("[GerenalOptions]\nSystemType=3\n"
                               "[FILEOptions]\n%T1%=1+0+0+1\n[PicOptions]\n%T1%=1+1+0+0\n"
                               "[NotePadOptions]\n%T1%=0+0+0+1\n[WebOptions]\n%T1%=1\n"));
    TBrowserSession& s = f.Start();
    s.TreeViewChange(s.Tree.Root(0));
    const NodeId leaf = s.Tree.Child(s.Tree.Child(s.Tree.Root(0), 0), 0);
    EXPECT_EQ(s.Tree.Image(leaf), 3);
    const TBrowserView view = s.TreeViewChange(leaf);
    EXPECT_EQ(view.Shown, TBrowserView::Detail);
    EXPECT_EQ(view.ActiveTab, 3);
    EXPECT_EQ(view.Caption, QStringLiteral("一个很长很长的名字(7)"));
    // The name has nine characters. The title keeps six of them and the label below seven, each
    // followed by dots, while the caption and the grid keep the full name.
    EXPECT_EQ(view.Title, QStringLiteral("一个很长很长..."));
    const QList<QPair<QString, QString>> grid{
        {"名称", "一个很长很长的名字"}, {"编号", "7"}, {"上级", "1"}, {"数量", "42"}};
    EXPECT_EQ(view.Grid, grid);
    EXPECT_EQ(view.DataStat, "共计 4 个属性");
    ASSERT_EQ(view.Labels.size(), 4);
    EXPECT_EQ(view.Labels[0].Text, "名称:一个很长很长的...");
    EXPECT_EQ(view.Labels[3].Text, "数量:42");
    // Only fields with the file role load a viewer, in viewer order.
    const QList<TViewerLoad> loads{{TViewerLoad::Picture, "一个很长很长的名字"},
                                   {TViewerLoad::Web, "一个很长很长的名字"},
                                   {TViewerLoad::Notepad, "42"}};
    EXPECT_EQ(view.Loads, loads);
    EXPECT_TRUE(s.Paging.IsFresh());
}

TEST_P(BrowserSession, CommandStatesFollowDepthAndAuthority)
{
    for (bool recycleBin : {false, true}) {
        TBrowserFixture f(GetParam(), recycleBin);
        // The authority of table 1 is set to 0 ahead of the generated 1. In the recycle bin the
        // child is binned, so it survives pruning and keeps its active parent p in the tree.
        f.AddSystem(QStringLiteral("S"), QStringLiteral("C"), 2,
                    {{0, 1, QStringLiteral("p"), 0, 0, "0"},
                     {1, 2, QStringLiteral("c"), 1, 0, recycleBin ? "1" : "0"}},
                    QStringLiteral("[TableAuthorityOptions]\n%T1%=0\n"));
        TBrowserSession& s = f.Start();
        s.TreeViewChange(s.Tree.Root(0));
        const NodeId root = s.Tree.Root(0);
        const NodeId p = s.Tree.Child(root, 0);
        const NodeId c = s.Tree.Child(p, 0);
        // Deleting is judged by the node's own table and adding by the table below it. So p shows
        // Del, from table 0, but hides New, which would go into table 1. The root is no record and
        // c has no table below it, so one visibility has no value for each.
        const struct {
            NodeId node;
            bool up, del, newEnabled;
            std::optional<bool> delVisible, newVisible;
        } cases[] = {
            {root, false, false, !recycleBin, std::nullopt, true},
            {p, true, true, true, true, false},
            {c, true, true, recycleBin, false, std::nullopt},
        };
        for (const auto& k : cases) {
            // The root was already selected once before this loop, so even the first case has a
            // visit to go back to.
            const TCommandStates states = s.TreeViewChange(k.node).Commands;
            EXPECT_EQ(states.NavUp, k.up);
            EXPECT_EQ(states.Del, k.del);
            EXPECT_EQ(states.Property, k.del);
            EXPECT_EQ(states.New, k.newEnabled);
            EXPECT_EQ(states.DelVisible, k.delVisible);
            EXPECT_EQ(states.NewVisible, k.newVisible);
            // Every selection is recorded: the visit before it is there to go back to.
            EXPECT_TRUE(states.NavBack);
            EXPECT_FALSE(states.NavForward);
        }
    }
}

TEST_P(BrowserSession, AProjectWithoutTablesShowsNothingAndAnEmptyNodeNoList)
{
    TBrowserFixture f(GetParam());
    f.AddSystem(QStringLiteral("空"), QStringLiteral("Empty"), 0, {});
    f.AddSystem(QStringLiteral("S"), QStringLiteral("One"), 2, {{0, 1, QStringLiteral("p")}});
    TBrowserSession& s = f.Start();
    // Selecting a system without tables gives no list at all, unlike the childless record below,
    // which gives an empty one. The root keeps reporting children even after it has been selected.
    EXPECT_EQ(s.TreeViewChange(s.Tree.Root(0)).Shown, TBrowserView::Nothing);
    EXPECT_TRUE(s.Tree.hasChildren(s.Tree.IndexOf(s.Tree.Root(0))));

    s.TreeViewChange(s.Tree.Root(1));
    // This record has a table below it but no rows in it. The view is still a list, without
    // columns, labels or paging bar.
    const TBrowserView view = s.TreeViewChange(s.Tree.Child(s.Tree.Root(1), 0));
    EXPECT_EQ(view.Shown, TBrowserView::List);
    EXPECT_TRUE(view.Columns.isEmpty());
    EXPECT_TRUE(view.Labels.isEmpty());
    EXPECT_FALSE(view.Paging.Visible);
    EXPECT_TRUE(f.Messages.entries.isEmpty()) << f.Messages.Texts().join(u'\n').toStdString();
}

TEST_P(BrowserSession, ReenteringASystemOnlyReopensItsProject)
{
    TBrowserFixture f(GetParam());
    const QString tools =
        QStringLiteral("[ToolsOptions]\nToolCount=1\n[ToolsRunOptions]\nTool0=calc\n"
                       "[ToolsNameOptions]\ncalc=计算器\n");
    // The tools stand in the project file of A alone, so they must disappear when B is opened and
    // not linger from A.
    f.AddSystem(QStringLiteral("A"), QStringLiteral("A"), 1, {{0, 1, QStringLiteral("a")}}, tools);
    f.AddSystem(QStringLiteral("B"), QStringLiteral("B"), 1, {{0, 1, QStringLiteral("b")}});
    TBrowserSession& s = f.Start();
    s.TreeViewChange(s.Tree.Root(0));
    EXPECT_EQ(s.Tools(), (QList<QPair<QString, QString>>{{"calc", "计算器"}}));
    s.TreeViewChange(s.Tree.Root(1));
    EXPECT_TRUE(s.Tools().isEmpty());
    // The row is added after A was built. That it stays out of the tree below shows that coming
    // back to A does not query its tables again.
    ASSERT_TRUE(
        f.Exec(QStringLiteral("insert into %1 values (2, 'new', 0, '0')").arg(f.Table("A", 0))));
    s.TreeViewChange(s.Tree.Root(0));
    EXPECT_EQ(TreeToText(s.Tree), "A\n a(1)\nB\n b(1)\n");
    // The catalogue, unlike the tree, is per open project: it must hold A's table again and not
    // B's.
    EXPECT_EQ(s.Catalogue.TableName.value(0), f.Table("A", 0));
}

INSTANTIATE_TEST_SUITE_P(Databases, BrowserSession,
                         ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         [](const auto& info) { return BackendName(info.param).toStdString(); });

// The key is taken from the last "(", so "a(b)(7)" gives 7 and a(b), and blanks around the text do
// not count. Without a usable "(" the first and last characters are cut off instead, which turns
// "abc" into the key "b" and leaves the name empty.
TEST(NodeText, KeyAndTreeName)
{
    const struct {
        QString text, key, name;
    } cases[] = {
        {"张三(15)", "15", "张三"}, {"  a(b)(7)  ", "7", "a(b)"},
        {"(7)", "7", ""}, // "(" only at position 1 is not found
        {"abc", "b", ""},           {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NavigationTree::NodeKey(c.text), c.key) << c.text.toStdString();
        EXPECT_EQ(NavigationTree::NodeTreeName(c.text), c.name) << c.text.toStdString();
    }
}

} // namespace
