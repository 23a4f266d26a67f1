/*
 * Exercises the tree model through both of its faces: stable node ids and Qt model indexes. Most
 * tests build the same small tree from indented text, change it, and compare the text written back
 * along with counts, rows and ids. Signal spies and persistent indexes show what an attached view
 * would notice. A model tester watches each tree, so an inconsistent insertion or removal fails
 * even where no expectation looks for it.
 */
#include "TTreeModel.h"
#include "TreeText.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using NodeId = TTreeModel::NodeId;

// One leading space is one level of depth, and the tree has seven nodes. The edit tests derive
// their expected counts from that seven.
const QString kFixture = QStringLiteral("Sys\n"
                                        " A(1)\n"
                                        "  A1(10)\n"
                                        "  A2(11)\n"
                                        " B(2)\n"
                                        "  B1(20)\n"
                                        "Other\n");

TEST(TTreeModel, NavigatesByIdsAndByModelIndexes)
{
    TTreeModel tree;
    // Attached before the tree is filled, so it also checks the insertions. Fatal mode aborts the
    // run at the first inconsistency. It is declared after the tree and is therefore destroyed
    // first.
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
    BuildTree(tree, kFixture);
    EXPECT_EQ(TreeToText(tree), kFixture);
    EXPECT_EQ(tree.Count(), 7);

    const NodeId sys = tree.Root(0);
    const NodeId a = tree.Child(sys, 0);
    const NodeId a2 = tree.LastChild(a);
    EXPECT_EQ(tree.Text(a2), "A2(11)");
    EXPECT_EQ(tree.Depth(a2), 2);
    EXPECT_EQ(tree.RootOf(a2), sys);
    EXPECT_EQ(tree.Parent(sys), TTreeModel::None);
    EXPECT_EQ(tree.NodeOf(tree.IndexOf(a2)), a2);
    EXPECT_EQ(tree.IndexOf(a2).row(), 1);
    EXPECT_EQ(tree.parent(tree.IndexOf(a2)), tree.IndexOf(a));
    // Four texts contain "1"; the search returns the first, A(1), not A1(10).
    EXPECT_EQ(tree.FindFirstContaining("1"), a);
    EXPECT_EQ(tree.FindFirstContaining("B1"), tree.Child(tree.Child(sys, 1), 0));
    EXPECT_EQ(tree.FindFirstContaining(""), TTreeModel::None);
    EXPECT_EQ(tree.FindFirstContaining("nowhere"), TTreeModel::None);
    // Roots offer to expand before anything is below them.
    EXPECT_TRUE(tree.hasChildren(tree.IndexOf(tree.Root(1))));
    EXPECT_FALSE(tree.hasChildren(tree.IndexOf(a2)));
}

TEST(TTreeModel, BatchPublishesChildrenInOneInsertion)
{
    TTreeModel tree;
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const NodeId sys = tree.AddRoot("Sys", 0, 0);
    // Created after the root is added, so the root's own insertion is not counted.
    QSignalSpy inserted(&tree, &QAbstractItemModel::rowsInserted);

    tree.BeginAddChildren(sys);
    for (int i = 0; i < 1000; ++i) {
        const NodeId record = tree.AddChild(sys, QString("R(%1)").arg(i), 1, 2);
        // A record's id can already be used as a parent while the record itself is still
        // unpublished.
        tree.AddChild(record, QString("L(%1)").arg(i), 3, 4);
    }
    EXPECT_EQ(tree.rowCount(tree.IndexOf(sys)), 0); // not yet published
    tree.EndAddChildren();

    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 999);
    EXPECT_EQ(tree.ChildCount(sys), 1000);
    // One root, 1000 records and 1000 nodes below them.
    EXPECT_EQ(tree.Count(), 2001);
    EXPECT_EQ(tree.Text(tree.Child(tree.Child(sys, 999), 0)), "L(999)");
    EXPECT_EQ(tree.RowOf(tree.Child(sys, 500)), 500);
}

TEST(TTreeModel, EditRemovesManyNodesAndKeepsSelectionsOnSurvivors)
{
    TTreeModel tree;
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
    BuildTree(tree, kFixture);
    const NodeId sys = tree.Root(0);
    const NodeId a = tree.Child(sys, 0);
    const NodeId b = tree.Child(sys, 1);
    const NodeId b1 = tree.Child(b, 0);
    // Persistent indexes are kept up to date by the model, as a view's selection is. One sits on a
    // node that survives, the other inside the subtree about to go.
    QPersistentModelIndex onB1(tree.IndexOf(b1));
    QPersistentModelIndex onA2(tree.IndexOf(tree.Child(a, 1)));

    TTreeModel::Edit edit;
    edit.Remove(a);
    // The overlap must not be counted twice: A, A1 and A2 go, and 7 - 3 leaves 4.
    edit.Remove(tree.Child(a, 0)); // already inside a removed subtree
    edit.SetText(b1, "B1 renamed");
    tree.Apply(edit);

    EXPECT_EQ(TreeToText(tree), "Sys\n B(2)\n  B1 renamed\nOther\n");
    EXPECT_EQ(tree.Count(), 4);
    EXPECT_FALSE(tree.IsAlive(a));
    EXPECT_EQ(tree.NodeOf(onB1), b1);
    EXPECT_EQ(onB1.row(), 0);
    // B moves up from row 1 once A is gone, while its id stays the same.
    EXPECT_EQ(tree.RowOf(b), 0);
    EXPECT_FALSE(onA2.isValid());
}

TEST(TTreeModel, InsertedChildMovesLaterSiblingsDownAndKeepsTheirIds)
{
    TTreeModel tree;
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
    BuildTree(tree, kFixture);
    const NodeId sys = tree.Root(0);
    const NodeId a = tree.Child(sys, 0);
    const NodeId a1 = tree.Child(a, 0);
    const NodeId a2 = tree.Child(a, 1);
    // Puts two siblings, A2 and A3, behind the insertion point, so that more than one row has to
    // shift.
    tree.AddChild(a, "A3(12)", 3, 4);
    QPersistentModelIndex onA2(tree.IndexOf(a2));
    QPersistentModelIndex onA1(tree.IndexOf(a1));
    // Starts after A3 is appended, so only the insertion under test is recorded.
    QSignalSpy inserted(&tree, &QAbstractItemModel::rowsInserted);

    const NodeId middle = tree.InsertChild(a, 1, "Am(105)", 3, 4);

    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][0].value<QModelIndex>(), tree.IndexOf(a));
    EXPECT_EQ(inserted[0][1].toInt(), 1);
    EXPECT_EQ(inserted[0][2].toInt(), 1);
    EXPECT_EQ(TreeToText(tree), "Sys\n A(1)\n  A1(10)\n  Am(105)\n  A2(11)\n  A3(12)\n"
                                " B(2)\n  B1(20)\nOther\n");
    // Seven from the fixture, plus A3 and Am.
    EXPECT_EQ(tree.Count(), 9);
    EXPECT_EQ(tree.Child(a, 0), a1);
    EXPECT_EQ(tree.Child(a, 1), middle);
    EXPECT_EQ(tree.Child(a, 2), a2);
    EXPECT_EQ(tree.RowOf(middle), 1);
    EXPECT_EQ(tree.RowOf(a2), 2);
    EXPECT_EQ(tree.RowOf(tree.Child(a, 3)), 3);
    EXPECT_EQ(tree.Parent(middle), a);
    EXPECT_EQ(tree.Image(middle), 3);
    EXPECT_EQ(tree.SelectedImage(middle), 4);
    // The index on A2 must follow its node from row 1 to row 2; the one on A1, ahead of the
    // insertion, stays put.
    EXPECT_EQ(tree.NodeOf(onA2), a2);
    EXPECT_EQ(onA2.row(), 2);
    EXPECT_EQ(tree.NodeOf(onA1), a1);
    EXPECT_EQ(onA1.row(), 0);

    // Rows past the end append; rows before the start go first.
    EXPECT_EQ(tree.RowOf(tree.InsertChild(a, 99, "Az(13)", 3, 4)), 4);
    EXPECT_EQ(tree.RowOf(tree.InsertChild(sys, -1, "Z(0)", 1, 2)), 0);
    // A was at row 0 until Z(0) went in ahead of it.
    EXPECT_EQ(tree.RowOf(a), 1);
}

TEST(TTreeModel, RemovingANodeTakesItsSubtree)
{
    TTreeModel tree;
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
    BuildTree(tree, kFixture);
    const NodeId sys = tree.Root(0);
    TTreeModel::Edit edit;
    edit.Remove(tree.Child(sys, 0));
    tree.Apply(edit);
    EXPECT_EQ(TreeToText(tree), "Sys\n B(2)\n  B1(20)\nOther\n");
    EXPECT_EQ(tree.Count(), 4);
    tree.AddChild(sys, "C(3)", 1, 2);
    // B is at row 0 after the removal, so the new child gets row 1; a row count left over from
    // before would give 2.
    EXPECT_EQ(tree.RowOf(tree.LastChild(sys)), 1);
    tree.Clear();
    EXPECT_EQ(tree.Count(), 0);
    // Without a parent, rowCount counts the top-level rows, so the roots are gone too.
    EXPECT_EQ(tree.rowCount(), 0);
}

} // namespace
