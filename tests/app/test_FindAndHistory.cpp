#include "MainWindowAccess.h"
#include "MainWindowFixture.h"
#include "PropertyUnit.h"
#include "TCoolBar.h"
#include "TFindPanel.h"
#include "TreeText.h"
#include "UnitQuery.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using NodeId = TBrowserSession::NodeId;
using Kind = TMessages::Kind;

const QString Finished = QStringLiteral("搜索完毕");
const QString NothingFound = QStringLiteral("已经搜索完毕,没有找到与关键字相关的信息!");

// Two systems, 人事 of two tables and 财务 of one. In the recycle-bin instance
// every record is in the bin, so both instances show the same records.
void AddSystems(TBrowserFixture& f, bool recycleBin)
{
    const QString flag = recycleBin ? QStringLiteral("1") : QStringLiteral("0");
    f.AddSystem(QStringLiteral("人事"), QStringLiteral("P"), 2,
                {{0, 1, QStringLiteral("张三"), 0, 0, flag},
                 {0, 2, QStringLiteral("李四"), 0, 0, flag},
                 {0, 3, QStringLiteral("张五"), 0, 0, flag},
                 {1, 11, QStringLiteral("张三丰"), 1, 0, flag},
                 {1, 12, QStringLiteral("工资"), 2, 0, flag}});
    f.AddSystem(
        QStringLiteral("财务"), QStringLiteral("Q"), 1,
        {{0, 21, QStringLiteral("出纳"), 0, 0, flag}, {0, 22, QStringLiteral("张账"), 0, 0, flag}});
}

struct Window : MainWindowFixture {
    explicit Window(bool recycleBin)
        : MainWindowFixture(TBackend::SQLite, recycleBin,
                            [recycleBin](TBrowserFixture& f) { AddSystems(f, recycleBin); })
    {
    }

    QString Root(int i) { return s().Tree.Text(s().Tree.Root(i)); }
    // Builds the second system, then goes back to the first.
    void BuildBoth()
    {
        form->SelectNode(s().Tree.Root(1));
        form->SelectNode(s().Tree.Root(0));
    }
    void Type(const QString& keyword) { Controls(*form).PanelFind->EditKeyWord->setText(keyword); }
    // One click of the search button: the node selected afterwards ("+" when
    // the property window came up on it), the message, the caption.
    QString Click()
    {
        f.Messages.Clear();
        QString opened;
        const bool property =
            WithModal<TPropertyForm>([this] { Controls(*form).PanelFind->ButtonFind->click(); },
                                     [&](TPropertyForm&) { opened = Selected(); });
        QStringList steps{Selected() + (property ? QStringLiteral("+") : QString())};
        if (property) {
            EXPECT_EQ(opened, Selected()) << "the window came up on the selected record";
        }
        for (const TMessageRecorder::Entry& entry : std::as_const(f.Messages.entries)) {
            EXPECT_EQ(entry.kind, Kind::Information) << entry.text.toStdString();
            steps.append(entry.text);
        }
        steps.append(Controls(*form).PanelFind->ButtonFind->text());
        return steps.join(QStringLiteral(" / "));
    }
    void Clicks(const QString& keyword, const QStringList& expected)
    {
        Type(keyword);
        for (qsizetype i = 0; i < expected.size(); ++i)
            EXPECT_EQ(Click(), expected[i]) << keyword.toStdString() << ", click " << i + 1;
    }

    // History commands, each followed by the selected node's text.
    QString Back()
    {
        form->ActionNavBackExecute();
        return Selected();
    }
    QString Forward()
    {
        form->ActionNavFWDExecute();
        return Selected();
    }
    QString States()
    {
        return QStringLiteral("back %1 forward %2 up %3")
            .arg(Controls(*form).ActionNavBack->isEnabled())
            .arg(Controls(*form).ActionNavFWD->isEnabled())
            .arg(Controls(*form).ActionNavUp->isEnabled());
    }
};

class FindWindow : public ::testing::TestWithParam<bool> {};

TEST_P(FindWindow, TheFindCommandSwapsTheTreeForThePanel)
{
    Window w(GetParam());
    TCMainForm& form = *w.form;
    TFindPanel& panel = *Controls(form).PanelFind;
    EXPECT_TRUE(panel.isHidden());
    EXPECT_EQ(panel.Label1->text(), "请输入搜索关键字:");
    EXPECT_EQ(panel.Label2->text(), "搜索范围:");
    ASSERT_EQ(panel.ComboBoxFindRange->count(), 1);
    EXPECT_EQ(panel.ComboBoxFindRange->currentText(), "全部");
    EXPECT_EQ(panel.ButtonFind->text(), "立即搜索");
    EXPECT_EQ(panel.SpeedButton16->text(), "高级查找...");
    ASSERT_TRUE(Controls(form).CoolBar->ToolButtonEditFind);
    EXPECT_FALSE(Controls(form).CoolBar->ToolButtonEditFind->isChecked());

    // With the browse bar off, Ctrl+F brings it back with its check marks.
    Controls(form).ActionLookBrowse->trigger();
    ASSERT_TRUE(Controls(form).TreePanel->isHidden());
    form.show();
    QApplication::setActiveWindow(&form);
    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(panel.isHidden());
    EXPECT_TRUE(Controls(form).TreeView->isHidden());
    EXPECT_FALSE(Controls(form).TreePanel->isHidden());
    EXPECT_TRUE(Controls(form).ActionLookBrowse->isChecked());
    EXPECT_TRUE(Controls(form).CoolBar->ToolButtonEditFind->isChecked());

    // Again: the tree comes back, the button goes up; the run state stays.
    w.Type(QStringLiteral("张三丰"));
    EXPECT_EQ(w.Click(), "张三丰(11)+ / 继续搜索");
    Controls(form).ActionFind->trigger();
    EXPECT_TRUE(panel.isHidden());
    EXPECT_FALSE(Controls(form).TreeView->isHidden());
    EXPECT_FALSE(Controls(form).CoolBar->ToolButtonEditFind->isChecked());
    EXPECT_FALSE(Controls(form).ActionFind->isChecked());
    // The record found under a folded parent shows in the tree once it is back.
    EXPECT_TRUE(
        Controls(form).TreeView->isExpanded(Controls(form).TreeView->currentIndex().parent()));
    EXPECT_EQ(form.Search().SearchNextIndex, 3);
    form.ActionFindExecute();
    EXPECT_FALSE(panel.isHidden());
    EXPECT_TRUE(Controls(form).ActionFind->isChecked());
    EXPECT_EQ(panel.EditKeyWord->text(), "张三丰");
}

TEST_P(FindWindow, ThePanelFillsTheBrowseBarUnderItsHeader)
{
    Window w(GetParam());
    w.form->resize(755, 481);
    w.form->show();
    Controls(*w.form).ActionFind->trigger();
    QApplication::processEvents();
    // The header strip keeps the height of its caption whatever the size of
    // the scheme's picture it wears.
    ASSERT_FALSE(Controls(*w.form).ImageX->pixmap().isNull());
    EXPECT_LT(Controls(*w.form).ImageX->height(), 40);
    EXPECT_EQ(Controls(*w.form).PanelFind->geometry().top(),
              Controls(*w.form).ImageX->geometry().bottom() + 1);
    EXPECT_EQ(Controls(*w.form).PanelFind->geometry().bottom(),
              Controls(*w.form).TreePanel->height() - 1);
    EXPECT_EQ(Controls(*w.form).ImageTree->geometry(), Controls(*w.form).PanelFind->rect());
}

TEST_P(FindWindow, ThreeRecordsAreOpenedInTreeOrderThenTheRunEnds)
{
    Window w(GetParam());
    w.Clicks(QStringLiteral("张"),
             {"张三(1)+ / 继续搜索", "张三丰(11)+ / 继续搜索", "张五(3)+ / 继续搜索",
              "张五(3) / " + Finished + " / 立即搜索", "张三(1)+ / 继续搜索"});
    EXPECT_EQ(Controls(*w.form).LabelTitle->text(), "张三(1)");
    // Return in the keyword box searches as the button does.
    EXPECT_TRUE(WithModal<TPropertyForm>(
        [&] { emit Controls(*w.form).PanelFind->EditKeyWord->returnPressed(); }));
    EXPECT_EQ(w.Selected(), "张三丰(11)");
}

TEST_P(FindWindow, NothingIsFoundWithoutAKeywordOrByTheKey)
{
    Window w(GetParam());
    const QString none = w.Root(0) + " / " + NothingFound + " / 立即搜索";
    w.Clicks(QString(), {none, none});
    w.Clicks(QStringLiteral("  "), {none});
    w.Clicks(QStringLiteral("11"), {none});
    w.Clicks(QStringLiteral("(1"), {none});
}

TEST_P(FindWindow, RootsAreSelectedWithoutTheirPropertyWindow)
{
    const bool bin = GetParam();
    Window w(bin);
    // The first root by its whole text, "(回收站)" included.
    w.Clicks(bin ? QStringLiteral("人事(回收站)") : QStringLiteral("人事"),
             {w.Root(0) + " / 继续搜索", w.Root(0) + " / " + Finished + " / 立即搜索"});

    // Another root by the part before its last "(": the normal instance's
    // roots have none; the recycle-bin instance's name comes before "(回收站)".
    if (!bin) {
        w.Clicks(QStringLiteral("财务"), {"人事 / " + NothingFound + " / 立即搜索"});
        return;
    }
    // Selecting it opens its project, which empties the keyword; it is the
    // last node of the tree, so the run ends there.
    w.Clicks(QStringLiteral("财务"), {"财务(回收站) / " + Finished + " / 立即搜索"});
    EXPECT_EQ(Controls(*w.form).PanelFind->EditKeyWord->text(), "");
    EXPECT_EQ(w.s().BuiltFlags, QStringList({"1", "1"}));
}

TEST_P(FindWindow, AMatchInAnotherSystemResetsTheRun)
{
    Window w(GetParam());
    w.BuildBoth();
    w.Clicks(QStringLiteral("出纳"), {"出纳(21)+ / 继续搜索"});
    EXPECT_EQ(w.s().OpenSystemRoot, w.s().Tree.Root(1));
    EXPECT_EQ(Controls(*w.form).PanelFind->EditKeyWord->text(), "");
    EXPECT_EQ(w.form->Search().SearchKeyword, "");
    EXPECT_EQ(w.form->Search().SearchNextIndex, 8);
    EXPECT_EQ(w.Click(), "出纳(21) / " + Finished + " / 立即搜索");
}

TEST_P(FindWindow, AMatchOnTheLastNodeEndsTheRunAtOnce)
{
    Window w(GetParam());
    w.BuildBoth();
    w.Clicks(QStringLiteral("张账"), {"张账(22)+ / " + Finished + " / 立即搜索"});
}

TEST_P(FindWindow, OpeningAProjectResetsTheRunAndEmptiesTheBox)
{
    Window w(GetParam());
    w.Clicks(QStringLiteral("张"), {"张三(1)+ / 继续搜索"});
    w.form->SelectNode(w.s().Tree.Root(1));
    const TTreeSearch& search = w.form->Search();
    EXPECT_EQ(Controls(*w.form).PanelFind->EditKeyWord->text(), "");
    EXPECT_EQ(search.SearchKeyword, "");
    EXPECT_EQ(search.SearchNextIndex, 0);
    EXPECT_FALSE(search.SearchHadMatch);
    EXPECT_EQ(Controls(*w.form).PanelFind->ButtonFind->text(), "继续搜索") << "the caption stays";
    // The next run starts at the first node.
    w.Clicks(QStringLiteral("张"), {"张三(1)+ / 继续搜索"});

    // The refresh opens the project again.
    w.Type(QStringLiteral("张"));
    Controls(*w.form).ActionLookRefresh->trigger();
    EXPECT_EQ(Controls(*w.form).PanelFind->EditKeyWord->text(), "");
    EXPECT_EQ(search.SearchNextIndex, 0);
}

TEST_P(FindWindow, AdvancedSearchOpensTheQueryWindow)
{
    Window w(GetParam());
    QString title;
    QStringList systems;
    EXPECT_TRUE(WithModal<TFormQuery>([&] { Controls(*w.form).PanelFind->SpeedButton16->click(); },
                                      [&](TFormQuery& query) {
                                          title = query.windowTitle();
                                          for (int i = 0; i < query.ComboBoxSystem->count(); ++i)
                                              systems.append(query.ComboBoxSystem->itemText(i));
                                      }));
    EXPECT_EQ(title, "数据查询");
    EXPECT_EQ(systems, QStringList({"人事", "财务"}));
}

TEST_P(FindWindow, ADoubleClickInTheQueryResultSelectsTheRecordInTheTree)
{
    Window w(GetParam());
    // The second system's tree is not built yet, and the first one's
    // branches are folded.
    ASSERT_FALSE(Controls(*w.form).TreeView->isExpanded(w.s().Tree.IndexOf(w.s().Tree.Root(0))));
    const struct {
        int system, table;
        QString key;
        QString selected;
    } rows[] = {
        {0, 1, "12", "工资(12)"},
        {1, 0, "22", "张账(22)"},
        {0, 0, "3", "张五(3)"},
    };
    QStringList selected;
    bool stayed = true;
    EXPECT_TRUE(WithModal<TFormQuery>(
        [&] { Controls(*w.form).PanelFind->SpeedButton16->click(); },
        [&](TFormQuery& query) {
            for (const auto& row : rows) {
                query.ComboBoxSystem->setCurrentIndex(row.system);
                query.ComboBoxTable->setCurrentIndex(row.table);
                query.EditValue->clear();
                query.SpeedButton1Click();
                const QAbstractItemModel* m = query.ListviewDetail->model();
                const int key = query.Query().KeyField() + 1;
                for (int r = 0; r < m->rowCount(); ++r)
                    if (m->index(r, key).data().toString() == row.key)
                        query.ListviewDetailDblClick(m->index(r, 0));
                selected.append(w.Selected());
                stayed = stayed && query.isVisible();
                // Every branch above it is open.
                for (QModelIndex i = w.s().Tree.IndexOf(w.form->SelectedNode()).parent();
                     i.isValid(); i = i.parent())
                    EXPECT_TRUE(Controls(*w.form).TreeView->isExpanded(i)) << row.key.toStdString();
            }
        }));
    EXPECT_EQ(selected, QStringList({"工资(12)", "张账(22)", "张五(3)"}));
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(w.f.Messages.entries.isEmpty()) << w.f.Messages.Texts().join('\n').toStdString();
}

// Run by hand for a look at the search panel:
//   xvfb-run -a test_FindAndHistory --gtest_also_run_disabled_tests --gtest_filter=*Screenshot*
// with SHELL_SCREENSHOT naming the picture to write (and QT_QPA_PLATFORM unset).
TEST_P(FindWindow, DISABLED_Screenshot)
{
    Window w(GetParam());
    w.form->resize(755, 481);
    w.form->show();
    const QString path =
        qEnvironmentVariable("SHELL_SCREENSHOT", "/tmp/find-panel") + (GetParam() ? "-bin" : "");
    QApplication::processEvents();
    EXPECT_TRUE(w.form->grab().save(path + "-tree.png"));
    Controls(*w.form).ActionFind->trigger();
    w.Type(QStringLiteral("张"));
    w.Click();
    QApplication::processEvents();
    EXPECT_TRUE(w.form->grab().save(path + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Instances, FindWindow, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "RecycleBin" : "Normal"; });

class HistoryWindow : public ::testing::TestWithParam<bool> {};

TEST_P(HistoryWindow, BackAndForwardStepThroughTheVisits)
{
    Window w(GetParam());
    EXPECT_EQ(w.States(), "back 0 forward 0 up 0");
    EXPECT_EQ(w.Back(), w.Root(0)) << "nothing before the first visit";

    // A, B, C, Back, Back, Forward.
    for (const char* node : {"张三(1)", "李四(2)", "张五(3)"})
        w.Select(QString::fromUtf8(node));
    EXPECT_EQ(w.States(), "back 1 forward 0 up 1");
    EXPECT_EQ(w.Back(), "李四(2)");
    EXPECT_EQ(w.Back(), "张三(1)");
    // Start-up opened the project twice: the log began with A.
    EXPECT_EQ(w.States(), "back 0 forward 1 up 1");
    EXPECT_EQ(w.Back(), "张三(1)");
    EXPECT_EQ(w.Forward(), "李四(2)");

    // A new visit after Back is appended: Back from it goes to C.
    w.Select(QStringLiteral("工资(12)"));
    EXPECT_EQ(w.States(), "back 1 forward 0 up 1");
    EXPECT_EQ(w.Back(), "张五(3)");
    EXPECT_EQ(w.Back(), "李四(2)");
    EXPECT_EQ(w.Back(), "张三(1)");
    EXPECT_EQ(w.States(), "back 0 forward 1 up 1");
    EXPECT_EQ(w.Back(), "张三(1)");
}

TEST_P(HistoryWindow, HomeBackAndForwardAreNotRecordedUpIs)
{
    Window w(GetParam());
    w.Select(QStringLiteral("张三(1)"));
    w.Select(QStringLiteral("张三丰(11)"));
    Controls(*w.form).CoolBar->ToolButtonHome->trigger();
    EXPECT_EQ(w.Selected(), w.Root(0));
    EXPECT_EQ(w.States(), "back 1 forward 0 up 0");
    // Home was not recorded: Back goes to the visit before the last.
    EXPECT_EQ(w.Back(), "张三(1)");
    EXPECT_EQ(w.Forward(), "张三丰(11)");
    // Up is: Back from the parent returns to the child.
    Controls(*w.form).ActionNavUp->trigger();
    EXPECT_EQ(w.Selected(), "张三(1)");
    EXPECT_EQ(w.Back(), "张三丰(11)");
    EXPECT_EQ(w.Back(), "张三(1)");
    EXPECT_EQ(w.States(), "back 0 forward 1 up 1");
}

TEST_P(HistoryWindow, WithTheBrowseBarHiddenNothingMoves)
{
    Window w(GetParam());
    for (const char* node : {"李四(2)", "张三(1)", "张三丰(11)"})
        w.Select(QString::fromUtf8(node));
    Controls(*w.form).ActionNavBack->trigger();
    Controls(*w.form).ActionLookBrowse->trigger();
    ASSERT_TRUE(Controls(*w.form).TreePanel->isHidden());
    EXPECT_EQ(w.States(), "back 1 forward 1 up 1");
    EXPECT_EQ(w.Back(), "张三(1)");
    EXPECT_EQ(w.Forward(), "张三(1)");
    w.form->ActionNavUpExecute();
    EXPECT_EQ(w.Selected(), "张三(1)");
    Controls(*w.form).ActionLookBrowse->trigger();
    EXPECT_EQ(w.Forward(), "张三丰(11)");
    w.form->ActionNavUpExecute();
    EXPECT_EQ(w.Selected(), "张三(1)");
}

TEST_P(HistoryWindow, ARemovedNodeLeavesTheHistory)
{
    // Delete in the normal instance, restore in the recycle-bin instance.
    const bool bin = GetParam();
    Window w(bin);
    for (const char* node : {"张五(3)", "张三(1)", "张五(3)"})
        w.Select(QString::fromUtf8(node));
    w.f.Messages.answers = {true};
    if (bin)
        w.form->ActionNewExecute();
    else
        w.form->ActionDelExecute();
    ASSERT_EQ(TreeToText(w.s().Tree).count("张五"), 0);
    // The log holds 张三 and 李四, the node its removal selected.
    EXPECT_EQ(w.Selected(), "李四(2)");
    EXPECT_EQ(w.Back(), "张三(1)");
    EXPECT_EQ(w.States(), "back 0 forward 1 up 1");
    EXPECT_EQ(w.Back(), "张三(1)");
    EXPECT_EQ(w.Forward(), "李四(2)");
    EXPECT_EQ(w.States(), "back 1 forward 0 up 1");
}

TEST_P(HistoryWindow, OpeningAProjectStartsANewLog)
{
    Window w(GetParam());
    w.Select(QStringLiteral("张三(1)"));
    w.Select(QStringLiteral("李四(2)"));
    // Entering the other system: its root is the first entry of the new log.
    w.form->SelectNode(w.s().Tree.Root(1));
    EXPECT_EQ(w.States(), "back 0 forward 0 up 0");
    EXPECT_EQ(w.Back(), w.Root(1));
    w.Select(QStringLiteral("出纳(21)"));
    EXPECT_EQ(w.Back(), w.Root(1));
    // So does the refresh: Forward has nothing left to go to.
    Controls(*w.form).ActionLookRefresh->trigger();
    EXPECT_EQ(w.Forward(), w.Root(1));
    w.Select(QStringLiteral("张账(22)"));
    EXPECT_EQ(w.States(), "back 0 forward 0 up 1");
}

TEST_P(HistoryWindow, ClosingSelectsTheOpenSystemsRoot)
{
    Window w(GetParam());
    w.BuildBoth();
    w.Select(QStringLiteral("出纳(21)"));
    w.form->close();
    EXPECT_EQ(w.Selected(), w.Root(1));
}

INSTANTIATE_TEST_SUITE_P(Instances, HistoryWindow, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "RecycleBin" : "Normal"; });

TEST(HistoryLog, AThousandVisitsAndMoreKeepTheNewestThousand)
{
    Window w(false);
    const NodeId a = w.s().Tree.Child(w.s().Tree.Root(0), 0);
    const NodeId b = w.s().Tree.Child(w.s().Tree.Root(0), 1);
    // 1 100 visits: the first hundred are gone.
    for (int v = 0; v < 1100; ++v)
        w.form->SelectNode(v % 2 ? b : a);
    int steps = 0;
    while (Controls(*w.form).ActionNavBack->isEnabled() && steps < 2000) {
        w.form->ActionNavBackExecute();
        ++steps;
    }
    EXPECT_EQ(steps, 999);
    EXPECT_EQ(w.s().NavigationHistory.HistoryCursor(), 0);
    EXPECT_EQ(w.Selected(), "张三(1)") << "visit 100 is the oldest kept";
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
