/*
 * Checks how PruneTree strips the state prefix from node texts, removes the records an instance
 * does not show and returns the node at position 1. Most tests build a tree with BuildTree, prune
 * it and compare the whole result through TreeToText. View flag "0" stands for the normal instance
 * and "1" for the recycle bin.
 */
#include "TNavigationTree.h"
#include "TreeText.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace {

using namespace NavigationTree;

// Three levels as the build leaves them, before pruning.
const QString kBuilt = QStringLiteral("甲系统\n"
                                      " <常规>A(1)\n"
                                      "  <常规>A1(10)\n"
                                      "   <删除>A1x(100)\n"
                                      "   <常规>A1y(101)\n"
                                      "  <常规>A2(11)\n"
                                      "   <常规>A2x(110)\n"
                                      " <删除>B(2)\n"
                                      "  <常规>B1(20)\n"
                                      "   <常规>B1x(200)\n"
                                      " <常规>C(3)\n"
                                      "乙系统\n"
                                      " <常规>Z(9)\n");

struct PruneCase {
    const char* name;
    QString built;
    const char* viewFlag;
    QString expected;
    QString positionOne; // text of the node at position 1 afterwards, empty for none
};

TEST(PruneTree, KeepsWhatEachInstanceShows)
{
    // In the recycle bin an active record stays just as an ancestor of a binned one: A(1) and
    // A1(10) stay for A1x(100), while A2(11) and C(3) go. B(2) is binned and stays, but its active
    // B1(20) goes.
    const PruneCase cases[] = {
        {"normal instance drops binned records with their subtrees", kBuilt, "0",
         "甲系统\n A(1)\n  A1(10)\n   A1y(101)\n  A2(11)\n   A2x(110)\n C(3)\n乙系统\n Z(9)\n",
         "A(1)"},
        {"recycle bin keeps binned records and the active ones above them", kBuilt, "1",
         "甲系统\n A(1)\n  A1(10)\n   A1x(100)\n B(2)\n乙系统\n", "A(1)"},
        {"a state other than the two is left alone", "S\n <其他>X(1)\n <常规>Y(2)\n", "0",
         "S\n <其他>X(1)\n Y(2)\n", "<其他>X(1)"},
        {"only the first prefix is the state", "S\n <常规><删除>K(1)\n <常规>M(2)\n", "0",
         "S\n <删除>K(1)\n M(2)\n", "<删除>K(1)"},
        {"the first root is never visited", "<删除>S\n <常规>A(1)\n", "0", "<删除>S\n A(1)\n",
         "A(1)"},
        {"position one is the second root when the first has no children", "S\n <删除>A(1)\nT\n",
         "0", "S\nT\n", "T"},
        {"fewer than two nodes remain", "S\n <删除>A(1)\n  <常规>B(2)\n", "0", "S\n", ""},
        {"a system without records", "S\n", "1", "S\n", ""},
    };
    for (const PruneCase& c : cases) {
        TTreeModel tree;
        // Attached before the tree is filled, so it watches the insertions as well as the removals
        // and aborts on the first inconsistency.
        QAbstractItemModelTester tester(&tree,
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        BuildTree(tree, c.built);
        const TTreeModel::NodeId one = PruneTree(tree, c.viewFlag);
        EXPECT_EQ(TreeToText(tree), c.expected) << c.name;
        // Position 1 is the second node in pre-order, counted from 0. None has no text to ask for,
        // so it is compared as an empty string.
        EXPECT_EQ(one == TTreeModel::None ? QString() : tree.Text(one), c.positionOne) << c.name;
    }
}

// After the first run the kept records have no prefix left, so a text without a state must survive
// under either flag.
TEST(PruneTree, SecondRunChangesNothing)
{
    for (const char* flag : {"0", "1"}) {
        TTreeModel tree;
        BuildTree(tree, kBuilt);
        PruneTree(tree, flag);
        const QString once = TreeToText(tree);
        PruneTree(tree, flag);
        EXPECT_EQ(TreeToText(tree), once) << flag;
    }
}

// The first run removes <常规> and leaves <删除>K(1); the second takes that remainder for the state
// and drops the record.
TEST(PruneTree, ATreeNameThatBeginsWithAPrefixIsJudgedByItNextTime)
{
    TTreeModel tree;
    BuildTree(tree, "S\n <常规><删除>K(1)\n <常规>M(2)\n");
    PruneTree(tree, "0");
    PruneTree(tree, "0");
    EXPECT_EQ(TreeToText(tree), "S\n M(2)\n");
}

TEST(PruneTree, StaysLinearOnAWideTree)
{
    // 200 000 binned children of one root: a removal per child that shifted
    // its siblings would take minutes.
    TTreeModel tree;
    const TTreeModel::NodeId root = tree.AddRoot("S", 0, 0);
    tree.BeginAddChildren(root);
    // Odd numbers are binned and even ones active, so the view flag "0" keeps 100 000 children and
    // R(199998) is the last.
    for (int i = 0; i < 200000; ++i)
        tree.AddChild(root, (i % 2 ? BinnedPrefix : ActivePrefix) + QString("R(%1)").arg(i), 3, 4);
    tree.EndAddChildren();
    // No time limit is asserted; a removal that is not linear shows as a test that hardly ends.
    PruneTree(tree, "0");
    EXPECT_EQ(tree.ChildCount(root), 100000);
    EXPECT_EQ(tree.Text(tree.LastChild(root)), "R(199998)");
}

} // namespace
