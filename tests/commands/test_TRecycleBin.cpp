/*
 * Runs the Delete and Restore commands of TRecycleBin against SQLite and PostgreSQL, in the normal
 * instance and in the one that shows the recycle bin. A test builds a Bin with three linked
 * tables, queues the answers to questions, gives a command, and compares the messages, the tree as
 * text and the flags stored in the database. RecFlag "1" means binned; other values count as
 * active. Comparing all three matters because a command may change the row and keep its node, or
 * refuse and leave both. The RemoveRecordNode tests at the end use a tree built from text and no
 * database.
 */
#include "BrowserFixture.h"
#include "TDBQuery.h"
#include "TRecycleBin.h"
#include "TreeText.h"

#include <QItemSelectionModel>

#include <gtest/gtest.h>

namespace {

using NodeId = TBrowserSession::NodeId;
using Entry = TMessageRecorder::Entry;
using Kind = TMessages::Kind;
constexpr NodeId None = TBrowserSession::None;

// The data module's texts for a failed write and a failed read; the tests append the statement and
// a line break to get the full message.
const QString WriteFailed = QStringLiteral("修改数据发生错误,请和系统管理员联系.发生错误语句为:");
const QString ReadFailed = QStringLiteral("取得数据发生错误,请和系统管理员联系.发生错误语句为:");

// Three tables of one system. "丁(3)" carries a parenthesis in its tree name;
// 甲二 has a state that is neither "0" nor "1" and counts as active.
QList<TRow> Rows()
{
    // A row names its table, key, tree name, parent key, a column that is 0 throughout, and
    // RecFlag. {1, 13, 甲三, 1, 0, "1"} is key 13 in table 1, a binned child of key 1 in table 0.
    return {
        {0, 1, QStringLiteral("甲"), 0, 0, QStringLiteral("0")},
        {0, 2, QStringLiteral("乙"), 0, 0, QStringLiteral("1")},
        {0, 3, QStringLiteral("丙"), 0, 0, QStringLiteral("0")},
        {0, 4, QStringLiteral("丁(3)"), 0, 0, QStringLiteral("0")},
        {0, 5, QStringLiteral("戊"), 0, 0, QStringLiteral("0")},
        {1, 11, QStringLiteral("甲一"), 1, 0, QStringLiteral("1")},
        {1, 12, QStringLiteral("甲二"), 1, 0, QStringLiteral("9")},
        {1, 13, QStringLiteral("甲三"), 1, 0, QStringLiteral("1")},
        {1, 21, QStringLiteral("乙一"), 2, 0, QStringLiteral("0")},
        {1, 22, QStringLiteral("乙二"), 2, 0, QStringLiteral("1")},
        {1, 31, QStringLiteral("丙一"), 3, 0, QStringLiteral("0")},
        {1, 51, QStringLiteral("戊一"), 5, 0, QStringLiteral("1")},
        {2, 110, QStringLiteral("a"), 11, 0, QStringLiteral("0")},
        {2, 120, QStringLiteral("b"), 12, 0, QStringLiteral("1")},
    };
}

// Shows active rows whose ancestors are active too. a(110) is active but missing, since its parent
// 甲一(11) is binned; 乙一(21) is missing because of 乙(2).
const QString NormalTree =
    QStringLiteral("S\n 甲(1)\n  甲二(12)\n 丙(3)\n  丙一(31)\n 丁(3)(4)\n 戊(5)\n");
// Shows binned rows and the ancestors needed to reach them. 甲(1) and 戊(5) are active and appear
// only as such ancestors; 甲二(12), with state 9, is here for b(120) and stands in the normal tree
// as well.
const QString BinTree = QStringLiteral("S(回收站)\n 甲(1)\n  甲一(11)\n  甲二(12)\n   b(120)\n"
                                       "  甲三(13)\n 乙(2)\n  乙二(22)\n 戊(5)\n  戊一(51)\n");
// Key:RecFlag of every row, table after table.
const QString StoredRows =
    QStringLiteral("1:0,2:1,3:0,4:0,5:0|11:1,12:9,13:1,21:0,22:1,31:0,51:1|110:0,120:1");

// A system "S" over Rows(), opened in the session of the instance asked for.
struct Bin {
    explicit Bin(TBackend backend, bool recycleBin) : f(backend, recycleBin)
    {
        // The rows are stored once, here and not in Open, so a later Open shows what the commands
        // have left in the database.
        f.AddSystem(QStringLiteral("S"), QStringLiteral("P"), 3, Rows());
        Open(recycleBin);
    }
    // (Re)starts the program in one instance: the tree shows what is stored now.
    TBrowserSession& Open(bool recycleBin)
    {
        f.RecycleBin = recycleBin;
        f.Start();
        // Selecting the root opens the system and fills the tree below it; without this step there
        // would be no record nodes to find.
        f.Session->TreeViewChange(f.Session->Tree.Root(0));
        return *f.Session;
    }
    TBrowserSession& s() { return *f.Session; }
    QString Tree() { return TreeToText(s().Tree); }
    NodeId Node(const QString& text)
    {
        // Compares the full node text, key included, and takes the first match. A miss is recorded
        // as a failure without stopping the test, and the None returned makes Delete do nothing.
        for (NodeId node : s().Tree.PreOrder())
            if (s().Tree.Text(node) == text)
                return node;
        ADD_FAILURE() << "no node " << text.toStdString();
        return None;
    }
    // Every stored row as key:RecFlag, read by position, whatever the columns are called.
    QString Stored()
    {
        QStringList tables;
        for (int t = 0; t < 3; ++t) {
            TDBQuery q;
            // Sorting by the key column (K0, K1 or K2) makes the text independent of the order in
            // which the database keeps its rows. The flag is read as the last column, so this
            // still works after a test has renamed RecFlag.
            f.Db.OpenQuery(
                s().Catalogue.ConnectString,
                QStringLiteral("select * from %1 order by K%2").arg(f.Table("P", t)).arg(t), {}, q);
            QStringList rows;
            for (q.First(); !q.Eof(); q.Next())
                rows.append(q.AsString(0) + u':' + q.AsString(q.FieldCount() - 1));
            tables.append(rows.join(u','));
        }
        return tables.join(u'|');
    }
    // Builds a new TRecycleBin for the command, so whatever carries over between commands is held
    // by the session and the database.
    NodeId Delete(const QString& text) { return TRecycleBin(s(), f.Db).Delete(Node(text)); }
    NodeId Restore(const QString& text) { return TRecycleBin(s(), f.Db).Restore(Node(text)); }
    // Gives None a text of its own, so the case tables can name the expected node without knowing
    // its id.
    QString Text(NodeId node) { return node == None ? QStringLiteral("-") : s().Tree.Text(node); }

    TBrowserFixture f;
};

// Adds nothing to the gtest base; it carries the backend that GetParam returns.
class RecycleBin : public ::testing::TestWithParam<TBackend> {};

// The baseline for the tests below: opening either instance writes nothing and shows no message,
// so later differences come from the command under test.
TEST_P(RecycleBin, StartsFromTheTreesEachInstanceShows)
{
    for (bool recycleBin : {false, true}) {
        Bin b(GetParam(), recycleBin);
        EXPECT_EQ(b.Tree(), recycleBin ? BinTree : NormalTree);
        EXPECT_EQ(b.Stored(), StoredRows);
        EXPECT_TRUE(b.f.Messages.entries.isEmpty())
            << b.f.Messages.Texts().join(u'\n').toStdString();
    }
}

TEST_P(RecycleBin, RootsAndDepthsOutsideTheCatalogueAreLeftAlone)
{
    for (bool recycleBin : {false, true}) {
        Bin b(GetParam(), recycleBin);
        // Yes is queued although no question is expected. Should a command ask after all, it would
        // go ahead and show up in the tree, the rows or the messages.
        b.f.Messages.answers = {true, true};
        TRecycleBin bin(b.s(), b.f.Db);
        const NodeId root = b.s().Tree.Root(0);
        EXPECT_EQ(bin.Delete(root), None);
        EXPECT_EQ(bin.Restore(root), None);
        EXPECT_EQ(bin.Delete(None), None);
        EXPECT_FALSE(b.s().CommandStates(root).Del);
        // Depth 0 is the root and 4 lies one below the last of the three tables; records live at
        // depths 1 to 3.
        for (int depth : {0, 4}) {
            EXPECT_FALSE(bin.MoveToRecycleBin(depth, QStringLiteral("1")));
            EXPECT_FALSE(bin.RestoreFromRecycleBin(depth, QStringLiteral("1")));
            EXPECT_FALSE(bin.DeleteRecordPermanently(depth, QStringLiteral("1")));
        }
        EXPECT_EQ(b.Tree(), recycleBin ? BinTree : NormalTree);
        EXPECT_EQ(b.Stored(), StoredRows);
        EXPECT_TRUE(b.f.Messages.entries.isEmpty())
            << b.f.Messages.Texts().join(u'\n').toStdString();
    }
}

TEST_P(RecycleBin, ARecordWithChildrenIsRefusedInBothInstances)
{
    // The look for children comes before the question: Yes is queued, yet the error is the single
    // message. In the bin the children may be binned themselves, as 乙二(22) is under 乙(2).
    const struct {
        bool recycleBin;
        QString node;
    } cases[] = {
        {false, "甲(1)"}, {false, "丙(3)"}, {true, "甲(1)"}, {true, "乙(2)"}, {true, "甲二(12)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node.toStdString());
        Bin b(GetParam(), c.recycleBin);
        b.f.Messages.answers = {true};
        EXPECT_EQ(b.Delete(c.node), None);
        EXPECT_EQ(b.f.Messages.entries,
                  QList<Entry>({{Kind::Error, QStringLiteral("存在子记录,请先删除子记录!"), {}}}));
        EXPECT_EQ(b.Tree(), c.recycleBin ? BinTree : NormalTree);
        EXPECT_EQ(b.Stored(), StoredRows);
    }
}

TEST_P(RecycleBin, DeleteInTheNormalInstanceBinsTheRecordOnYesOnly)
{
    // `next` is the node to select afterwards, "-" for None. 丙一(31) has no siblings, so its parent
    // follows; 丁(3)(4) is followed by the sibling before it. 甲二(12) may go although b(120) hangs
    // on it, because that child is binned already; its flag turns from 9 to 1.
    const struct {
        QString node;
        bool yes;
        QString next, tree, stored;
    } cases[] = {
        {"丙一(31)", false, "-", NormalTree, StoredRows},
        {"丙一(31)", true, "丙(3)", "S\n 甲(1)\n  甲二(12)\n 丙(3)\n 丁(3)(4)\n 戊(5)\n",
         "1:0,2:1,3:0,4:0,5:0|11:1,12:9,13:1,21:0,22:1,31:1,51:1|110:0,120:1"},
        // The key comes after the last "(": row 3 stays as it was.
        {"丁(3)(4)", true, "丙(3)", "S\n 甲(1)\n  甲二(12)\n 丙(3)\n  丙一(31)\n 戊(5)\n",
         "1:0,2:1,3:0,4:1,5:0|11:1,12:9,13:1,21:0,22:1,31:0,51:1|110:0,120:1"},
        {"甲二(12)", true, "甲(1)", "S\n 甲(1)\n 丙(3)\n  丙一(31)\n 丁(3)(4)\n 戊(5)\n",
         "1:0,2:1,3:0,4:0,5:0|11:1,12:1,13:1,21:0,22:1,31:0,51:1|110:0,120:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.node + (c.yes ? " yes" : " no")).toStdString());
        Bin b(GetParam(), false);
        b.f.Messages.answers = {c.yes};
        EXPECT_EQ(b.Text(b.Delete(c.node)), c.next);
        EXPECT_EQ(
            b.f.Messages.entries,
            QList<Entry>({{Kind::Question, QStringLiteral("你确定把这条数据放到回收站吗?"), {}}}));
        EXPECT_EQ(b.Tree(), c.tree);
        EXPECT_EQ(b.Stored(), c.stored) << "the row stays, only its flag changes";

        // Started again, each instance shows what the tree showed.
        b.Open(false);
        EXPECT_EQ(b.Tree(), c.tree);
        // The blank before and the line break after make this match a whole node text at whatever
        // depth it stands.
        const QString line = u' ' + c.node + u'\n';
        // 甲二(12) is in the bin's tree from the start, as the parent of b(120), so finding it there
        // would prove nothing. For the other nodes, presence in the bin has to follow the answer.
        if (!BinTree.contains(line)) {
            b.Open(true);
            EXPECT_EQ(b.Tree().contains(line), c.yes) << b.Tree().toStdString();
        }
    }
}

TEST_P(RecycleBin, DeleteInTheBinRemovesTheRowForGoodOnYesOnly)
{
    const QList<Entry> asked{{Kind::Question, QStringLiteral("你确定删除吗?"), {}}};
    const QList<Entry> refused{{Kind::Error, QStringLiteral("存在子记录,请先删除子记录!"), {}}};
    // Here Yes removes the row itself: after 甲三(13) the entry 13:1 is gone from the stored text,
    // where the normal instance would only have changed a flag. No leaves both the row and the
    // node.
    const struct {
        QString node;
        bool yes;
        QString next, tree, stored;
        QList<Entry> messages;
    } cases[] = {
        {"甲三(13)", false, "-", BinTree, StoredRows, asked},
        {"甲三(13)", true, "甲二(12)",
         "S(回收站)\n 甲(1)\n  甲一(11)\n  甲二(12)\n   b(120)\n 乙(2)\n  乙二(22)\n 戊(5)\n"
         "  戊一(51)\n",
         "1:0,2:1,3:0,4:0,5:0|11:1,12:9,21:0,22:1,31:0,51:1|110:0,120:1", asked},
        // A leaf in the bin whose active child a(110) the bin does not show: it
        // would be left pointing at nothing, so the record stays.
        {"甲一(11)", true, "-", BinTree, StoredRows, refused},
        {"b(120)", true, "甲二(12)",
         "S(回收站)\n 甲(1)\n  甲一(11)\n  甲二(12)\n  甲三(13)\n 乙(2)\n  乙二(22)\n 戊(5)\n"
         "  戊一(51)\n",
         "1:0,2:1,3:0,4:0,5:0|11:1,12:9,13:1,21:0,22:1,31:0,51:1|110:0", asked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.node + (c.yes ? " yes" : " no")).toStdString());
        Bin b(GetParam(), true);
        b.f.Messages.answers = {c.yes};
        EXPECT_EQ(b.Text(b.Delete(c.node)), c.next);
        EXPECT_EQ(b.f.Messages.entries, c.messages);
        EXPECT_EQ(b.Tree(), c.tree);
        EXPECT_EQ(b.Stored(), c.stored);
    }
}

TEST_P(RecycleBin, AnActiveAncestorIsNotTheBinsToDelete)
{
    Bin b(GetParam(), true);
    b.f.Messages.answers = {true, true, true};
    // 戊(5) is active and also has a child. The error about children comes first, so the state of
    // the record is not what the user hears about yet.
    EXPECT_EQ(b.Delete("戊(5)"), None);
    EXPECT_EQ(b.f.Messages.Texts(), QStringList({"存在子记录,请先删除子记录!"}));

    b.f.Messages.Clear();
    // Removing the last child leaves 戊(5) in the tree although the bin has no more reason to show
    // it; the tree is not rebuilt after a command.
    EXPECT_EQ(b.Text(b.Delete("戊一(51)")), "戊(5)");
    EXPECT_EQ(b.f.Messages.Texts(), QStringList({"你确定删除吗?"}));

    // Now a leaf, but stored as active: an error, no question, nothing changed.
    b.f.Messages.Clear();
    EXPECT_EQ(b.Delete("戊(5)"), None);
    EXPECT_EQ(b.f.Messages.entries,
              QList<Entry>({{Kind::Error, QStringLiteral("此记录非删除记录，不能删除！"), {}}}));
    EXPECT_TRUE(b.Tree().endsWith(" 戊(5)\n")) << b.Tree().toStdString();
    EXPECT_EQ(b.Stored(), "1:0,2:1,3:0,4:0,5:0|11:1,12:9,13:1,21:0,22:1,31:0|110:0,120:1");
}

TEST_P(RecycleBin, RestoreActivatesTheRecordAndKeepsTheNodeOfBinnedChildren)
{
    // None does not always mean that nothing happened. 乙(2) is stored as active, 2:1 becoming 2:0,
    // but its node must stay to carry the binned 乙二(22), so there is no new node to select. 甲二(12)
    // also gives None, with its 9 untouched. b(120) leaves the bin and its parent is selected.
    const struct {
        QString node;
        QString next, tree, stored;
    } cases[] = {
        {"甲三(13)", "甲二(12)",
         "S(回收站)\n 甲(1)\n  甲一(11)\n  甲二(12)\n   b(120)\n 乙(2)\n  乙二(22)\n 戊(5)\n"
         "  戊一(51)\n",
         "1:0,2:1,3:0,4:0,5:0|11:1,12:9,13:0,21:0,22:1,31:0,51:1|110:0,120:1"},
        {"乙(2)", "-", BinTree,
         "1:0,2:0,3:0,4:0,5:0|11:1,12:9,13:1,21:0,22:1,31:0,51:1|110:0,120:1"},
        // Stored as neither "1" nor "0": nothing is written.
        {"甲二(12)", "-", BinTree, StoredRows},
        {"b(120)", "甲二(12)",
         "S(回收站)\n 甲(1)\n  甲一(11)\n  甲二(12)\n  甲三(13)\n 乙(2)\n  乙二(22)\n 戊(5)\n"
         "  戊一(51)\n",
         "1:0,2:1,3:0,4:0,5:0|11:1,12:9,13:1,21:0,22:1,31:0,51:1|110:0,120:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node.toStdString());
        Bin b(GetParam(), true);
        EXPECT_EQ(b.Text(b.Restore(c.node)), c.next);
        EXPECT_EQ(b.Tree(), c.tree);
        EXPECT_EQ(b.Stored(), c.stored);
        // Restore asks no question, and it is silent even when the state of the record makes it
        // write nothing.
        EXPECT_TRUE(b.f.Messages.entries.isEmpty())
            << b.f.Messages.Texts().join(u'\n').toStdString();
    }
}

TEST_P(RecycleBin, ARestoredChildShowsOnceItsParentIsRestoredToo)
{
    Bin b(GetParam(), true);
    // A child can be restored while its parent is still binned; its flag becomes 0 and its node
    // leaves the bin at once.
    EXPECT_EQ(b.Text(b.Restore("乙二(22)")), "乙(2)");
    EXPECT_TRUE(b.Tree().contains(" 乙(2)\n 戊(5)\n")) << b.Tree().toStdString();

    // The normal instance hides the whole subtree of the binned parent.
    b.Open(false);
    EXPECT_EQ(b.Tree(), NormalTree);

    // Restarted, the bin shows the parent alone; restored, it leaves the bin.
    b.Open(true);
    EXPECT_TRUE(b.Tree().contains(" 乙(2)\n 戊(5)\n")) << b.Tree().toStdString();
    // Without a child left to carry, 乙(2) loses its node this time, and the sibling before it is
    // selected.
    EXPECT_EQ(b.Text(b.Restore("乙(2)")), "甲(1)");
    b.Open(false);
    // 乙一(21) appears too: it was active all along and hidden only by its parent.
    EXPECT_TRUE(b.Tree().contains(" 乙(2)\n  乙一(21)\n  乙二(22)\n 丙(3)\n"))
        << b.Tree().toStdString();
    EXPECT_TRUE(b.f.Messages.entries.isEmpty()) << b.f.Messages.Texts().join(u'\n').toStdString();
}

TEST_P(RecycleBin, AProvisionalRecordGoesWithoutAQuestion)
{
    Bin b(GetParam(), false);
    // What the New command leaves behind: a row with the key and the parent
    // link only, and its node under the parent.
    ASSERT_TRUE(
        b.f.Exec(QStringLiteral("insert into %1 values (?, ?, ?, ?, ?)").arg(b.f.Table("P", 1)),
                 {"32", "", "3", "0", ""}));
    // The node text has to end in the key in parentheses, since Delete takes the key from there:
    // "记录8(32)" leads to row 32.
    const NodeId node = b.s().Tree.AddChild(b.Node("丙(3)"), QStringLiteral("记录8(32)"), 1, 2);
    // This flag makes Delete skip the question and remove the row instead of binning it, even in
    // the normal instance. No answer is queued, as none may be needed.
    b.s().NewRecordPending = true;
    EXPECT_EQ(b.Text(TRecycleBin(b.s(), b.f.Db).Delete(node)), "丙一(31)");
    EXPECT_TRUE(b.f.Messages.entries.isEmpty()) << b.f.Messages.Texts().join(u'\n').toStdString();
    EXPECT_FALSE(b.s().Tree.IsAlive(node));
    EXPECT_EQ(b.Tree(), NormalTree);
    // Row 32 is gone altogether; had it only been flagged, "32:1" would stand in the text.
    EXPECT_EQ(b.Stored(), StoredRows);
}

// The tree was built when the system was opened: a child that another
// program added since keeps its parent out of the bin (a binned parent would
// hide it), while children already in the bin do not.
TEST_P(RecycleBin, AChildAddedSinceKeepsItsParentOutOfTheBin)
{
    // Anything but "1" counts as an active child, the empty flag included, so three of the four
    // cases are refused.
    const struct {
        QString flag; // of the child added behind the tree's back
        bool refused;
    } cases[] = {{"0", true}, {"9", true}, {"", true}, {"1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag.toStdString());
        Bin b(GetParam(), false);
        // Goes straight to the database, so the tree still shows 丁(3)(4) as a leaf and the child
        // can only be found by a query.
        ASSERT_TRUE(
            b.f.Exec(QStringLiteral("insert into %1 values (?, ?, ?, ?, ?)").arg(b.f.Table("P", 1)),
                     {"41", "丁一", "4", "0", c.flag}));
        b.f.Messages.answers = {true};
        const NodeId next = b.Delete("丁(3)(4)");
        if (c.refused) {
            EXPECT_EQ(next, None);
            EXPECT_EQ(
                b.f.Messages.entries,
                QList<Entry>({{Kind::Error, QStringLiteral("存在子记录,请先删除子记录!"), {}}}));
            EXPECT_EQ(b.Tree(), NormalTree);
            // Compares the first table only, because the second now holds the extra row 41.
            EXPECT_TRUE(b.Stored().startsWith("1:0,2:1,3:0,4:0,5:0|"));
        } else {
            EXPECT_EQ(b.Text(next), "丙(3)");
            EXPECT_EQ(b.f.Messages.Texts(), QStringList({"你确定把这条数据放到回收站吗?"}));
            EXPECT_TRUE(b.Stored().startsWith("1:0,2:1,3:0,4:1,5:0|"));
        }
    }
}

// A statement the database refuses leaves the record, its node and the rest of
// the tree as they were, after the module's message.
TEST_P(RecycleBin, ARefusedStatementKeepsTheRecordAndItsNode)
{
    // WritesRefused lets reads through, so a command gets as far as its update or delete.
    // FlagColumnGone already fails when the flag is read.
    enum Breaker { WritesRefused, FlagColumnGone };
    enum Command { Delete, Restore };
    // The expected questions show the order of the steps. In the normal instance the question
    // comes before the failing update. In the bin the flag is read before the question, so with
    // the column gone nothing is asked. A pending record goes directly to "delete from", again
    // without a question.
    const struct {
        bool recycleBin;
        bool pending;
        Command command;
        QString node;
        Breaker breaker;
        QStringList asked;
        QString failure; // the module's text; %1 the table of the node
    } cases[] = {
        {false,
         false,
         Delete,
         "丙一(31)",
         WritesRefused,
         {"你确定把这条数据放到回收站吗?"},
         WriteFailed + "update %1 set RecFlag=? where K1=?\n"},
        {false,
         true,
         Delete,
         "丙一(31)",
         WritesRefused,
         {},
         WriteFailed + "delete from %1 where K1=?\n"},
        {true,
         false,
         Delete,
         "甲三(13)",
         WritesRefused,
         {"你确定删除吗?"},
         WriteFailed + "delete from %1 where K1=?\n"},
        {true,
         false,
         Delete,
         "甲三(13)",
         FlagColumnGone,
         {},
         ReadFailed + "select RecFlag from %1 where K1=?\n"},
        {true,
         false,
         Restore,
         "甲三(13)",
         WritesRefused,
         {},
         WriteFailed + "update %1 set RecFlag=? where K1=?\n"},
        {true,
         false,
         Restore,
         "甲三(13)",
         FlagColumnGone,
         {},
         ReadFailed + "select RecFlag from %1 where K1=?\n"},
    };
    const bool sqlite = GetParam() == TBackend::SQLite;
    for (const auto& c : cases) {
        // Takes what follows the first colon of the message, which is the statement, to tell the
        // cases on the same node apart.
        SCOPED_TRACE((c.node + c.failure.section(u':', 1)).toStdString());
        Bin b(GetParam(), c.recycleBin);
        const QString table = b.f.Table("P", 1);
        // Kept for the comparison after the command, in place of the constants, as the cases run
        // in both instances.
        const QString tree = b.Tree();
        b.s().NewRecordPending = c.pending;
        b.f.Messages.answers = {true};
        if (c.breaker == WritesRefused) {
            // Both settings belong to the connection and stop writing while reading goes on, so
            // the checks before the write still succeed.
            ASSERT_TRUE(b.f.Exec(sqlite ? "PRAGMA query_only = ON"
                                        : "SET default_transaction_read_only = on"));
        } else {
            // Breaks statements that name RecFlag, while Stored can still read the column by its
            // position.
            ASSERT_TRUE(b.f.Exec("alter table " + table + " rename column RecFlag to Gone"));
        }

        const NodeId node = b.Node(c.node);
        TRecycleBin bin(b.s(), b.f.Db);
        EXPECT_EQ(c.command == Delete ? bin.Delete(node) : bin.Restore(node), None);
        QList<Entry> expected;
        for (const QString& question : c.asked)
            expected.append({Kind::Question, question, {}});
        // The message quotes the statement with its "?" marks, not with the values; only the table
        // name is filled in here.
        expected.append({Kind::Error, c.failure.arg(table), {}});
        EXPECT_EQ(b.f.Messages.entries, expected);
        // The node may go only after the database has accepted the change; otherwise the tree
        // would hide a record that is still stored as before.
        EXPECT_TRUE(b.s().Tree.IsAlive(node));
        EXPECT_EQ(b.Tree(), tree);
        EXPECT_EQ(b.Stored(), StoredRows);

        // Writing is allowed again before the next case sets up its own rows.
        if (c.breaker == WritesRefused) {
            ASSERT_TRUE(b.f.Exec(sqlite ? "PRAGMA query_only = OFF"
                                        : "SET default_transaction_read_only = off"));
        }
    }
}

TEST_P(RecycleBin, AKeyIsAValueAndNeverPartOfTheStatement)
{
    Bin b(GetParam(), false);
    // The key of this node is the text "1 or 1=1". As part of the statement it would make the
    // condition true for every row; passed as a value it is compared as one piece and matches
    // none.
    const NodeId node =
        b.s().Tree.AddChild(b.s().Tree.Root(0), QStringLiteral("x(1 or 1=1)"), 1, 2);
    b.f.Messages.answers = {true};
    const NodeId next = TRecycleBin(b.s(), b.f.Db).Delete(node);
    EXPECT_EQ(b.Stored(), StoredRows) << "no other row was touched";
    if (GetParam() == TBackend::PostgreSQL) {
        // The server refuses the text as a number, first in the look for
        // children: the node stays.
        EXPECT_EQ(next, None);
        ASSERT_EQ(b.f.Messages.entries.size(), 1);
        EXPECT_EQ(b.f.Messages.entries[0].text,
                  ReadFailed + "select count(*) from " + b.f.Table("P", 1) +
                      " where K0=? and (RecFlag is null or RecFlag<>?)\n");
    } else {
        // No row has that key: nothing to change, and the node goes.
        EXPECT_EQ(b.Text(next), "戊(5)");
        // The question comes before the update, so it is asked even though no row will match. The
        // new node was added last under the root, which is why 戊(5), the sibling before it, is
        // selected.
        EXPECT_EQ(b.f.Messages.Texts(), QStringList({"你确定把这条数据放到回收站吗?"}));
    }
}

// Runs every RecycleBin test once per backend and adds the backend's name to the test name, so a
// failure shows which database it came from.
INSTANTIATE_TEST_SUITE_P(Databases, RecycleBin,
                         ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         [](const auto& info) { return BackendName(info.param).toStdString(); });

TEST(RemoveRecordNode, SelectsTheSiblingBeforeElseAfterElseTheParent)
{
    const QString start = QStringLiteral("R\n a\n b\n  b1\n  b2\n c\n  c1\n");
    // "b" has siblings on both sides and the one before wins; "a" is first, so the one after is
    // taken; "c1" is alone and gives its parent. Removing "b" takes b1 and b2 along. The root is
    // not removed, and None is returned for it.
    const struct {
        QString removed, next, tree;
    } cases[] = {
        {"b", "a", "R\n a\n c\n  c1\n"},
        {"a", "b", "R\n b\n  b1\n  b2\n c\n  c1\n"},
        {"c", "b", "R\n a\n b\n  b1\n  b2\n"},
        {"b1", "b2", "R\n a\n b\n  b2\n c\n  c1\n"},
        {"b2", "b1", "R\n a\n b\n  b1\n c\n  c1\n"},
        {"c1", "c", "R\n a\n b\n  b1\n  b2\n c\n"},
        {"R", "-", start},
    };
    for (const auto& c : cases) {
        TBrowserSession s(QStringLiteral("/nowhere/"), false);
        BuildTree(s.Tree, start);
        NodeId removed = None;
        // The texts in the start tree are all different, so this finds exactly one node.
        for (NodeId node : s.Tree.PreOrder())
            if (s.Tree.Text(node) == c.removed)
                removed = node;
        const NodeId next = RemoveRecordNode(s, removed);
        EXPECT_EQ(next == None ? QStringLiteral("-") : s.Tree.Text(next), c.next)
            << c.removed.toStdString();
        EXPECT_EQ(TreeToText(s.Tree), c.tree) << c.removed.toStdString();
        // The text has one line per node, so an equal count shows that the children of a removed
        // node are no longer counted either.
        EXPECT_EQ(s.Tree.Count(), int(c.tree.count(u'\n')));
    }
}

TEST(RemoveRecordNode, AViewsCurrentNodeGoesWithoutJumpingToAnother)
{
    TBrowserSession s(QStringLiteral("/nowhere/"), false);
    BuildTree(s.Tree, QStringLiteral("R\n a\n b\n c\n"));
    const NodeId b = s.Tree.Child(s.Tree.Root(0), 1);
    // Stands in for a view. When the current row is removed, Qt's selection model by itself makes
    // a neighbouring row current and signals it, and a view would then load a record nobody chose.
    QItemSelectionModel selection(&s.Tree);
    selection.setCurrentIndex(s.Tree.IndexOf(b), QItemSelectionModel::ClearAndSelect);
    int changes = 0;
    // Connected after "b" was made current, so that first change is not counted.
    QObject::connect(&selection, &QItemSelectionModel::currentChanged, [&] { ++changes; });

    const NodeId next = RemoveRecordNode(s, b);
    // Nothing is shown while the node is half gone; the caller selects `next`.
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(selection.currentIndex().isValid());
    EXPECT_EQ(s.Tree.Text(next), "a");
    // The step left to the caller: going from no current node to "a" gives exactly one change, so
    // the record is shown once.
    selection.setCurrentIndex(s.Tree.IndexOf(next), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(selection.currentIndex().row(), 0);
}

} // namespace
