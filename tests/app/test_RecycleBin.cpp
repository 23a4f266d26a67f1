#include "MainWindowAccess.h"
#include "MainWindowFixture.h"
#include "TDBQuery.h"
#include "TreeText.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using NodeId = TBrowserSession::NodeId;
using Entry = TMessageRecorder::Entry;
using Kind = TMessages::Kind;

// Two tables: 甲 with two active and one binned child, 乙 binned, 丙 active
// with a binned child.
QList<TRow> Rows()
{
    return {
        {0, 1, QStringLiteral("甲"), 0, 0, QStringLiteral("0")},
        {0, 2, QStringLiteral("乙"), 0, 0, QStringLiteral("1")},
        {0, 3, QStringLiteral("丙"), 0, 0, QStringLiteral("0")},
        {1, 11, QStringLiteral("甲一"), 1, 4, QStringLiteral("0")},
        {1, 12, QStringLiteral("甲二"), 1, 5, QStringLiteral("1")},
        {1, 13, QStringLiteral("甲三"), 1, 6, QStringLiteral("0")},
        {1, 31, QStringLiteral("丙一"), 3, 7, QStringLiteral("1")},
    };
}

// A window of either instance over the system, logged in and showing it.
struct Window : MainWindowFixture {
    Window(TBackend backend, bool recycleBin, const QString& extra = {})
        : MainWindowFixture(backend, recycleBin, [&](TBrowserFixture& f) {
              f.AddSystem(QStringLiteral("S"), QStringLiteral("P"), 2, Rows(), extra);
          })
    {
    }

    QString Tree() { return TreeToText(s().Tree); }
    // key:RecFlag of every row of table t.
    QString Stored(int t)
    {
        TDBQuery q;
        f.Db.OpenQuery(s().Catalogue.ConnectString,
                       QStringLiteral("select * from %1 order by K%2").arg(f.Table("P", t)).arg(t),
                       {}, q);
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next())
            rows.append(q.AsString(0) + u':' + q.AsString(q.FieldCount() - 1));
        return rows.join(u',');
    }
    QStringList ListCaptions()
    {
        QStringList captions;
        for (int i = 0; i < Controls(*form).ListViewReport->topLevelItemCount(); ++i)
            captions.append(Controls(*form).ListViewReport->topLevelItem(i)->text(0));
        return captions;
    }
    bool SelectionShown()
    {
        const QModelIndex current = Controls(*form).TreeView->currentIndex();
        return current.isValid() &&
               Controls(*form).TreeView->selectionModel()->isSelected(current) &&
               form->windowTitle() == Selected();
    }
};

class RecycleBinWindow : public ::testing::TestWithParam<TBackend> {};

TEST_P(RecycleBinWindow, DeleteInTheNormalInstanceAsksAndHandsTheSelectionOn)
{
    Window w(GetParam(), false);
    TCMainForm& form = *w.form;
    ASSERT_EQ(w.Tree(), "S\n 甲(1)\n  甲一(11)\n  甲三(13)\n 丙(3)\n");

    // On the root the command is disabled and does nothing even when run.
    EXPECT_FALSE(Controls(form).ActionDel->isEnabled());
    Controls(form).ActionDel->trigger();
    form.ActionDelExecute();
    EXPECT_TRUE(w.f.Messages.entries.isEmpty());

    w.Select("甲(1)");
    EXPECT_TRUE(Controls(form).ActionDel->isEnabled());
    Controls(form).ActionDel->trigger();
    EXPECT_EQ(w.f.Messages.Texts(), QStringList({"存在子记录,请先删除子记录!"}));

    // No keeps everything; the record's details stay on show.
    w.Select("甲三(13)");
    w.f.Messages.Clear();
    w.f.Messages.answers = {false};
    Controls(form).ActionDel->trigger();
    EXPECT_EQ(
        w.f.Messages.entries,
        QList<Entry>({{Kind::Question, QStringLiteral("你确定把这条数据放到回收站吗?"), {}}}));
    EXPECT_EQ(w.Selected(), "甲三(13)");
    EXPECT_EQ(w.Stored(1), "11:0,12:1,13:0,31:1");

    // Yes bins it; the sibling before it is selected and shown.
    w.f.Messages.answers = {true};
    Controls(form).ActionDel->trigger();
    EXPECT_EQ(w.Stored(1), "11:0,12:1,13:1,31:1");
    EXPECT_EQ(w.Tree(), "S\n 甲(1)\n  甲一(11)\n 丙(3)\n");
    EXPECT_EQ(w.Selected(), "甲一(11)");
    EXPECT_TRUE(w.SelectionShown());
    EXPECT_EQ(Controls(form).ContainerPanel->currentWidget(), Controls(form).PageControl);
    EXPECT_EQ(Controls(form).ValueListEditorData->item(0, 1)->text(), "甲一");

    // The last child goes: its parent is selected and lists no one.
    w.f.Messages.answers = {true};
    Controls(form).ActionDel->trigger();
    EXPECT_EQ(w.Selected(), "甲(1)");
    EXPECT_TRUE(w.SelectionShown());
    EXPECT_EQ(Controls(form).ContainerPanel->currentWidget(), Controls(form).BasicPanel);
    EXPECT_TRUE(w.ListCaptions().isEmpty());

    // A record of the first table; the root then lists what is left.
    w.Select("丙(3)");
    w.f.Messages.answers = {true};
    Controls(form).ActionDel->trigger();
    EXPECT_EQ(w.Selected(), "甲(1)");
    EXPECT_EQ(w.Stored(0), "1:0,2:1,3:1");
    w.Select("S");
    EXPECT_EQ(w.ListCaptions(), QStringList({"甲"}));
    EXPECT_EQ(w.Tree(), "S\n 甲(1)\n");
    EXPECT_EQ(w.Stored(1), "11:1,12:1,13:1,31:1") << "rows stay, in the bin";
    EXPECT_EQ(w.f.Messages.entries.size(), 4) << w.f.Messages.Texts().join('\n').toStdString();
}

TEST_P(RecycleBinWindow, TheBinRestoresAndDeletesForGood)
{
    Window w(GetParam(), true);
    TCMainForm& form = *w.form;
    ASSERT_EQ(w.Tree(), "S(回收站)\n 甲(1)\n  甲二(12)\n 乙(2)\n 丙(3)\n  丙一(31)\n");
    EXPECT_EQ(Controls(form).ActionNew->text(), "还原");
    EXPECT_FALSE(Controls(form).ActionNew->isEnabled()) << "no restore on a root";

    // Restore of a leaf: active again, gone from the bin, its parent shown.
    w.Select("丙一(31)");
    EXPECT_TRUE(Controls(form).ActionNew->isEnabled());
    Controls(form).ActionNew->trigger();
    EXPECT_EQ(w.Stored(1), "11:0,12:1,13:0,31:0");
    EXPECT_EQ(w.Selected(), "丙(3)");
    EXPECT_TRUE(w.SelectionShown());
    EXPECT_TRUE(w.ListCaptions().isEmpty());
    EXPECT_TRUE(w.f.Messages.entries.isEmpty());

    // The active parent, now a leaf, is not the bin's to delete.
    w.f.Messages.answers = {true};
    Controls(form).ActionDel->trigger();
    EXPECT_EQ(w.f.Messages.entries,
              QList<Entry>({{Kind::Error, QStringLiteral("此记录非删除记录，不能删除！"), {}}}));
    EXPECT_EQ(w.Stored(0), "1:0,2:1,3:0");

    // Delete for good, answered No, then Yes.
    w.Select("甲二(12)");
    w.f.Messages.Clear();
    w.f.Messages.answers = {false};
    Controls(form).ActionDel->trigger();
    EXPECT_EQ(w.Stored(1), "11:0,12:1,13:0,31:0");
    w.f.Messages.answers = {true};
    Controls(form).ActionDel->trigger();
    EXPECT_EQ(w.f.Messages.Texts(), QStringList({"你确定删除吗?", "你确定删除吗?"}));
    EXPECT_EQ(w.Stored(1), "11:0,13:0,31:0");
    EXPECT_EQ(w.Selected(), "甲(1)");
    EXPECT_TRUE(w.SelectionShown());
    EXPECT_TRUE(w.ListCaptions().isEmpty());

    // A binned record of the first table: restored, it hands over to the sibling before it.
    w.Select("乙(2)");
    Controls(form).ActionNew->trigger();
    EXPECT_EQ(w.Stored(0), "1:0,2:0,3:0");
    EXPECT_EQ(w.Selected(), "甲(1)");
    EXPECT_EQ(w.Tree(), "S(回收站)\n 甲(1)\n 丙(3)\n");
}

TEST_P(RecycleBinWindow, AProvisionalRecordGoesWithoutAQuestionWhereDeleteIsHidden)
{
    Window w(GetParam(), false, QStringLiteral("[TableAuthorityOptions]\n%T1%=0\n"));
    TCMainForm& form = *w.form;
    w.Select("甲三(13)");
    EXPECT_FALSE(Controls(form).ActionDel->isVisible());

    // What the New command leaves: a row with its key and parent link, a node selected.
    ASSERT_TRUE(
        w.f.Exec(QStringLiteral("insert into %1 values (?, ?, ?, ?, ?)").arg(w.f.Table("P", 1)),
                 {"14", "", "1", "0", ""}));
    const NodeId node = w.s().Tree.AddChild(w.s().Tree.Parent(form.SelectedNode()),
                                            QStringLiteral("记录7(14)"), 3, 4);
    form.SelectNode(node);
    w.s().NewRecordPending = true;
    form.ActionDelExecute();
    EXPECT_TRUE(w.f.Messages.entries.isEmpty()) << w.f.Messages.Texts().join('\n').toStdString();
    EXPECT_EQ(w.Stored(1), "11:0,12:1,13:0,31:1");
    EXPECT_EQ(w.Tree(), "S\n 甲(1)\n  甲一(11)\n  甲三(13)\n 丙(3)\n");
    EXPECT_EQ(w.Selected(), "甲三(13)");
}

TEST_P(RecycleBinWindow, ARefusedStatementLeavesTheWindowAsItWas)
{
    const bool sqlite = GetParam() == TBackend::SQLite;
    for (bool recycleBin : {false, true}) {
        Window w(GetParam(), recycleBin);
        TCMainForm& form = *w.form;
        w.Select(recycleBin ? "甲二(12)" : "甲三(13)");
        const QString tree = w.Tree();
        const QString stored = w.Stored(1);
        ASSERT_TRUE(
            w.f.Exec(sqlite ? "PRAGMA query_only = ON" : "SET default_transaction_read_only = on"));
        w.f.Messages.answers = {true};
        Controls(form).ActionDel->trigger();
        if (recycleBin)
            Controls(form).ActionNew->trigger();
        ASSERT_TRUE(w.f.Exec(sqlite ? "PRAGMA query_only = OFF"
                                    : "SET default_transaction_read_only = off"));
        // Each command said why it failed, after the question where there is one.
        const QStringList texts = w.f.Messages.Texts();
        ASSERT_EQ(texts.size(), recycleBin ? 3 : 2) << texts.join('\n').toStdString();
        EXPECT_TRUE(texts[1].startsWith("修改数据发生错误")) << texts[1].toStdString();
        EXPECT_TRUE(texts.last().startsWith("修改数据发生错误")) << texts.last().toStdString();
        EXPECT_EQ(w.Tree(), tree);
        EXPECT_EQ(w.Stored(1), stored);
        EXPECT_EQ(w.Selected(), recycleBin ? "甲二(12)" : "甲三(13)");
        EXPECT_TRUE(w.SelectionShown());
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, RecycleBinWindow,
                         ::testing::Values(TBackend::SQLite, TBackend::PostgreSQL),
                         [](const auto& info) { return BackendName(info.param).toStdString(); });

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
