/*
 * Opens the property window from the main window and checks what saving, cancelling, creating and
 * moving a record do to the tree, the selection, the caption and the database. Each test selects a
 * node, runs a command through WithPropertyWindow and lets a callback fill in and close the modal
 * window. Values seen inside the callback are kept in locals and compared after it has closed. The
 * whole suite runs once for SQLite and once for PostgreSQL.
 */
#include "EditFixture.h"
#include "MainWindowAccess.h"
#include "MainWindowFixture.h"
#include "PropertyUnit.h"
#include "TRecordEditor.h"
#include "TreeText.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace EditFixture;

// The main window over the people system, logged in and showing it.
struct Window : MainWindowFixture {
    // The people are added through a callback, which leaves it to the base class to run it at the
    // right point of its own set-up.
    Window(TBackend backend, bool recycleBin = false)
        : MainWindowFixture(backend, recycleBin, [](TBrowserFixture& f) { AddPeople(f); })
    {
    }

    // Reads the person straight from the database, past the session and the tree. In the returned
    // row, value 1 is the parent's key, value 2 the name and the last one the record flag; the
    // list is empty if no row has the key.
    QStringList Person(const QString& key)
    {
        return Row(f, f.Table("P", 1), "PID", key, s().Catalogue.ConnectString);
    }

    // Runs `command`; once the property window is up, `act` works on it and
    // closes it. False when no window came up.
    bool WithPropertyWindow(const std::function<void()>& command,
                            const std::function<void(TPropertyForm&)>& act)
    {
        return WithModal<TPropertyForm>(command, act);
    }
};

// The parameter is the database backend, which each test hands to its Window.
class PropertyWindow : public ::testing::TestWithParam<TBackend> {};

TEST_P(PropertyWindow, NothingOpensOnARoot)
{
    Window w(GetParam());
    w.form->SelectNode(w.s().Tree.Root(0));
    EXPECT_FALSE(Controls(*w.form).ActionProperty->isEnabled());
    // The handler is called directly because triggering a disabled action does nothing. This way
    // the handler's own refusal is tested too.
    EXPECT_FALSE(
        w.WithPropertyWindow([&] { w.form->ActionPropertyExecute(); }, [](TPropertyForm&) {}));
}

// The caption names the selected record; refreshing keeps it.
TEST_P(PropertyWindow, RefreshKeepsTheCaptionOfTheSelectedRecord)
{
    Window w(GetParam());
    w.Select(QStringLiteral("王建国(1)"));
    ASSERT_EQ(w.form->windowTitle(), "王建国(1)");
    // Refresh could leave the caption on the system's name, so both the selection and the title
    // are compared with their values from before.
    Controls(*w.form).ActionLookRefresh->trigger();
    EXPECT_EQ(w.Selected(), "王建国(1)");
    EXPECT_EQ(w.form->windowTitle(), "王建国(1)");
}

TEST_P(PropertyWindow, ASavedRecordIsRenamedAndShownAgain)
{
    Window w(GetParam());
    w.Select(QStringLiteral("王建国(1)"));
    QString shownKey;
    // A double click in the tree opens the window.
    ASSERT_TRUE(w.WithPropertyWindow(
        [&] {
            // Sends the signal a real double click would cause, with the current index as the node
            // that was hit.
            emit Controls(*w.form).TreeView->doubleClicked(
                Controls(*w.form).TreeView->currentIndex());
        },
        [&](TPropertyForm& window) {
            // LE0 holds the name and LE1 the key, so the key is read while the name is replaced.
            shownKey = window.Edit("LE1")->text();
            window.Edit("LE0")->setText(QStringLiteral("王小明"));
            window.ButtonOk->click();
        }));
    EXPECT_EQ(shownKey, "1");
    EXPECT_EQ(w.Selected(), "王小明(1)");
    EXPECT_EQ(w.form->windowTitle(), "王小明(1)");
    // The grid behind the window has to show the new name as well, without the node being selected
    // again.
    EXPECT_EQ(Controls(*w.form).ValueListEditorData->item(0, 1)->text(), "王小明");
    EXPECT_EQ(w.Person("1").value(2), "王小明");
    // The flag must not outlast the window, or it would still be set when the next one, which is
    // cancelled, opens.
    EXPECT_FALSE(w.s().RecordSaved);
    EXPECT_TRUE(w.f.Messages.entries.isEmpty());

    // Cancelled: nothing changes.
    ASSERT_TRUE(w.WithPropertyWindow([&] { Controls(*w.form).ActionProperty->trigger(); },
                                     [&](TPropertyForm& window) {
                                         window.Edit("LE0")->setText(QStringLiteral("别"));
                                         window.ButtonCancel->click();
                                     }));
    EXPECT_EQ(w.Selected(), "王小明(1)");
    EXPECT_EQ(w.Person("1").value(2), "王小明");
}

TEST_P(PropertyWindow, ANewRecordIsSavedUnderTheSelectedRecord)
{
    Window w(GetParam());
    w.Select(QStringLiteral("家人(1)"));
    // Taken before the command runs, since the provisional record adds a node to the tree.
    const int count = w.s().Tree.Count();
    QString provisional, parent;
    ASSERT_TRUE(w.WithPropertyWindow([&] { Controls(*w.form).ActionNew->trigger(); },
                                     [&](TPropertyForm& window) {
                                         // While the window is open, the provisional node is
                                         // already in the tree and selected.
                                         provisional = w.Selected();
                                         parent = window.Edit("LE2")->text();
                                         window.Edit("LE0")->setText(QStringLiteral("新人"));
                                         window.ButtonOk->click();
                                     }));
    // Key 5: one more than the binned 赵磊's 4.
    EXPECT_EQ(provisional, QStringLiteral("记录%1(5)").arg(count + 1));
    // The parent field is filled in advance with the key of the record that was selected, 家人(1).
    EXPECT_EQ(parent, "1");
    EXPECT_EQ(w.Selected(), "新人(5)");
    EXPECT_EQ(w.s().Tree.Text(w.s().Tree.Parent(w.form->SelectedNode())), "家人(1)");
    const QStringList row = w.Person("5");
    ASSERT_FALSE(row.isEmpty());
    EXPECT_EQ(row.value(1), "1");
    EXPECT_EQ(row.value(2), "新人");
    // A new record gets the flag "0", which keeps it out of the recycle bin.
    EXPECT_EQ(row.last(), "0");
    EXPECT_FALSE(w.s().NewRecordPending);
    EXPECT_FALSE(w.s().RecordSaved);
}

TEST_P(PropertyWindow, ACancelledNewRecordGoesWithoutAQuestion)
{
    Window w(GetParam());
    w.Select(QStringLiteral("同事(2)"));
    // The tree as text, so that one comparison covers names, order and nesting after the cancel.
    const QString tree = TreeToText(w.s().Tree);
    // Starts as false, so the check below passes only if the callback ran and saw the flag set.
    bool pending = false;
    ASSERT_TRUE(w.WithPropertyWindow([&] { Controls(*w.form).ActionNew->trigger(); },
                                     [&](TPropertyForm& window) {
                                         pending = w.s().NewRecordPending;
                                         window.ButtonCancel->click();
                                     }));
    EXPECT_TRUE(pending);
    EXPECT_EQ(TreeToText(w.s().Tree), tree);
    // 5 is the key a new person would have received, so no row may exist under it.
    EXPECT_TRUE(w.Person("5").isEmpty());
    EXPECT_TRUE(w.f.Messages.entries.isEmpty());
    EXPECT_FALSE(w.s().NewRecordPending);
    // The selection does not go back to 同事(2), where the command was given, but to its child.
    EXPECT_EQ(w.Selected(), "张伟(3)");
}

TEST_P(PropertyWindow, ANewTopRecordComesUnderTheRoot)
{
    Window w(GetParam());
    w.form->SelectNode(w.s().Tree.Root(0));
    ASSERT_TRUE(w.WithPropertyWindow([&] { Controls(*w.form).ActionNew->trigger(); },
                                     [&](TPropertyForm& window) {
                                         // A record directly under the root has no parent record
                                         // to choose, so the window has no such box.
                                         EXPECT_EQ(window.Control("CB2"), nullptr);
                                         window.Edit("LE0")->setText(QStringLiteral("朋友"));
                                         window.ButtonOk->click();
                                     }));
    EXPECT_EQ(w.Selected(), "朋友(4)");
    // The parent is compared as a node, because a top record hangs on the system's root and not on
    // another record.
    EXPECT_EQ(w.s().Tree.Parent(w.form->SelectedNode()), w.s().Tree.Root(0));
}

TEST_P(PropertyWindow, ChoosingAnotherParentMovesTheRecord)
{
    Window w(GetParam());
    w.Select(QStringLiteral("李秀英(2)"));
    ASSERT_TRUE(w.WithPropertyWindow([&] { Controls(*w.form).ActionProperty->trigger(); },
                                     [&](TPropertyForm& window) {
                                         // The parent box lists its choices as key=name, so the
                                         // entry for 同事 is found as "2=同事".
                                         auto* parent =
                                             qobject_cast<QComboBox*>(window.Control("CB2"));
                                         ASSERT_TRUE(parent);
                                         parent->setCurrentIndex(parent->findText("2=同事"));
                                         window.ButtonOk->click();
                                     }));
    EXPECT_EQ(w.Person("2").value(1), "2");
    // 李秀英(2) moves from 家人 to 同事 and stands before 张伟(3), although it came later: children are
    // ordered by key.
    EXPECT_EQ(TreeToText(w.s().Tree), "人员\n"
                                      " 家人(1)\n"
                                      "  王建国(1)\n"
                                      " 同事(2)\n"
                                      "  李秀英(2)\n"
                                      "  张伟(3)\n");
    // The selection follows the record to its new place.
    EXPECT_EQ(w.Selected(), "李秀英(2)");
    EXPECT_EQ(w.s().Tree.Text(w.s().Tree.Parent(w.form->SelectedNode())), "同事(2)");

    // The new parent lists it, in key order.
    w.Select(QStringLiteral("同事(2)"));
    // The size is asserted first, because the next line indexes the list.
    ASSERT_EQ(w.form->LastView().Items.size(), 2);
    EXPECT_EQ(w.form->LastView().Items[0].Caption, "李秀英");
}

TEST_P(PropertyWindow, TheBinShowsRecordsWithoutSaving)
{
    // The second argument opens the window as the recycle bin, where 赵磊, who is binned, can be
    // selected.
    Window w(GetParam(), true);
    w.Select(QStringLiteral("赵磊(4)"));
    // Starts as true, so the test fails if the callback never gets to read the button.
    bool enabled = true;
    ASSERT_TRUE(w.WithPropertyWindow([&] { Controls(*w.form).ActionProperty->trigger(); },
                                     [&](TPropertyForm& window) {
                                         enabled = window.ButtonOk->isEnabled();
                                         window.ButtonCancel->click();
                                     }));
    EXPECT_FALSE(enabled);
    EXPECT_EQ(w.Selected(), "赵磊(4)");
}

// Names each run after its backend instead of a bare index. GoogleTest accepts only letters,
// digits and underscores in such a name.
INSTANTIATE_TEST_SUITE_P(Databases, PropertyWindow,
                         ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         [](const auto& info) { return BackendName(info.param).toStdString(); });

} // namespace
