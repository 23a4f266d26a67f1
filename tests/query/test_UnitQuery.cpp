/*
 * Drives the query window through its own widgets: choose system, table, field and operator, enter
 * a value, run the query, then read the list's model, the count label and the messages the fixture
 * collects. Later tests build on a filled list, which can be sorted by header clicks, exported,
 * copied or double-clicked to ask for a record. Each test makes its own fixture and form, so
 * nothing carries over between tests, but within a test the steps depend on the ones before. File
 * dialogs are answered from a prepared list instead of being shown.
 */
#include "QueryFixture.h"
#include "SheetReader.h"
#include "TDialogs.h"
#include "UnitQuery.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// The entries come back in the box's own order, so comparing them checks order and number as well
// as text.
QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

// A form over two systems: the fixture's own 商店 and the 便签 added here, which lets tests switch
// from one system to another.
struct Window {
    explicit Window(TBackend backend = TBackend::SQLite) : f(backend)
    {
        // Field names and captions pair up by position across the plus signs: Body+NID with 正文+号
        // shows Body as 正文 and NID as 号.
        f.AddCustomSystem("便签", "Notes", {"NID integer, Body varchar(40), RecFlag varchar(1)"},
                          "[TableDetailOptions]\nTableName0=%T0%\n[TableIndexOptions]\n%T0%=NID\n"
                          "[TableTreeNameOptions]\n%T0%=Body\n[FieldNameOptions]\n%T0%=Body+NID\n"
                          "[FieldDetailOptions]\n%T0%=正文+号\n");
        // The order matters: the system has to be added before the list is written, and the list
        // read before the form is built from it.
        f.WriteSystemList();
        systems.ReadSystemList(f.Folder.Path("system.ini"));
        form = std::make_unique<TFormQuery>(f.Folder.Path() + '/', systems, "0", f.Db);
    }

    // Runs one query as a user would. On a box that is not editable, setCurrentText ignores a text
    // missing from its list, so a misspelt field or operator would silently leave the earlier
    // choice in place.
    void Ask(const QString& field, const QString& op, const QString& value)
    {
        form->ComboBoxField->setCurrentText(field);
        form->ComboBoxCondi->setCurrentText(op);
        form->EditValue->setText(value);
        form->SpeedButton1->click();
    }

    // The cells of one column from top to bottom, as currently sorted. For the shop table, column
    // 0 is the row number and the fields follow from column 1, so the record's key is in column 2.
    // Both columns 0 and 2 are captioned 编号.
    QStringList Column(int column) const
    {
        QStringList cells;
        const QAbstractItemModel* m = form->ListviewDetail->model();
        for (int r = 0; r < m->rowCount(); ++r)
            cells.append(m->index(r, column).data().toString());
        return cells;
    }

    // The form is built from the fixture's database and the system list. Declared last, it is
    // destroyed first, while both still exist.
    TQueryFixture f;
    TSystemList systems;
    std::unique_ptr<TFormQuery> form;
};

TEST(FormQuery, OpensOnTheFirstSystemItsFirstTableAndTheFirstOperator)
{
    Window w;
    TFormQuery& q = *w.form;
    EXPECT_EQ(q.windowTitle(), "数据查询");
    EXPECT_EQ(q.size(), QSize(704, 475));
    EXPECT_EQ(q.GroupBoxOptions->title(), "查询选项");
    EXPECT_EQ(q.GroupBoxRun->title(), "执行选项");
    EXPECT_EQ(q.GroupBoxRun->width(), 159);
    EXPECT_EQ(q.SpeedButton1->text(), "查询");
    EXPECT_EQ(q.SpeedButton2->text(), "关闭");
    EXPECT_EQ(q.ComboBoxSystem->geometry(), QRect(104, 16, 145, 21));
    EXPECT_EQ(q.EditValue->geometry(), QRect(304, 40, 217, 21));
    EXPECT_EQ(q.LabelSum->parentWidget()->geometry(), QRect(0, 448, 704, 27));
    EXPECT_EQ(q.LabelSum->x(), 40);
    EXPECT_FALSE(q.ComboBoxSystem->isEditable());

    EXPECT_EQ(Items(q.ComboBoxSystem), QStringList({"商店", "便签"}));
    EXPECT_EQ(q.ComboBoxSystem->currentIndex(), 0);
    EXPECT_EQ(Items(q.ComboBoxTable), QStringList({"名称", w.f.Table("Shop", 1)}));
    EXPECT_EQ(q.ComboBoxTable->currentIndex(), 0);
    EXPECT_EQ(Items(q.ComboBoxField),
              QStringList({"名称", "编号", "代码", "数量", "价格", "日期"}));
    EXPECT_EQ(q.ComboBoxField->currentIndex(), 0);
    EXPECT_EQ(Items(q.ComboBoxCondi),
              QStringList({">", ">=", "=", "<=", "<", "<>", "包含", "开头是"}));
    EXPECT_EQ(q.ComboBoxCondi->currentText(), ">");

    // Another table shows its captions; another system its tables, the first chosen.
    q.ComboBoxTable->setCurrentIndex(1);
    EXPECT_EQ(Items(q.ComboBoxField), QStringList({"内容", "序号"}));
    // The second table is still chosen here and the next system has only one, so the index must
    // return to 0 and the fields must be loaded anew.
    q.ComboBoxSystem->setCurrentIndex(1);
    EXPECT_EQ(Items(q.ComboBoxTable), QStringList{"正文"});
    EXPECT_EQ(q.ComboBoxTable->currentIndex(), 0);
    EXPECT_EQ(Items(q.ComboBoxField), QStringList({"正文", "号"}));
    EXPECT_TRUE(w.f.Messages.entries.isEmpty());
}

// A system without tables, or whose first table's entry is blank, leaves no
// field of the previous system to choose.
TEST(FormQuery, ASystemWithoutATableToChooseLeavesNoFields)
{
    // Built without Window because it needs different systems: 空 has no table at all, and 留白 has
    // one whose first caption, before the plus, is a single blank.
    TQueryFixture f(TBackend::SQLite);
    f.AddCustomSystem("空", "Empty", {}, "");
    f.AddCustomSystem("留白", "Blank", {"BID integer, Body varchar(40), RecFlag varchar(1)"},
                      "[TableDetailOptions]\nTableName0=%T0%\n[TableIndexOptions]\n%T0%=BID\n"
                      "[TableTreeNameOptions]\n%T0%=Body\n[FieldNameOptions]\n%T0%=Body+BID\n"
                      "[FieldDetailOptions]\n%T0%= +号\n");
    f.WriteSystemList();
    TSystemList systems;
    systems.ReadSystemList(f.Folder.Path("system.ini"));
    TFormQuery q(f.Folder.Path() + '/', systems, "0", f.Db);
    ASSERT_EQ(Items(q.ComboBoxSystem), QStringList({"商店", "空", "留白"}));
    // Without fields at the start, the emptiness checked below would prove nothing.
    ASSERT_FALSE(Items(q.ComboBoxField).isEmpty());

    q.ComboBoxSystem->setCurrentIndex(1);
    EXPECT_TRUE(Items(q.ComboBoxTable).isEmpty());
    EXPECT_TRUE(Items(q.ComboBoxField).isEmpty());

    // Going back to 商店 fills the fields again, so the blank table is also tested against
    // leftovers.
    q.ComboBoxSystem->setCurrentIndex(0);
    ASSERT_FALSE(Items(q.ComboBoxField).isEmpty());
    q.ComboBoxSystem->setCurrentIndex(2);
    EXPECT_EQ(Items(q.ComboBoxTable), QStringList{""}); // the blank caption, trimmed
    EXPECT_TRUE(Items(q.ComboBoxField).isEmpty());
    // With no field to choose, running the query must neither add rows nor raise a message.
    q.SpeedButton1->click();
    EXPECT_EQ(q.ListviewDetail->model()->rowCount(), 0);
    EXPECT_TRUE(f.Messages.entries.isEmpty()) << f.Messages.Texts().join(u'\n').toStdString();
}

TEST(FormQuery, TheQueryFillsTheListNumbersItsRowsAndCountsThem)
{
    Window w;
    TFormQuery& q = *w.form;
    // Keys 1 to 4 hold the quantities 9, 10, 100 and 50, so only key 2 drops out. The row numbers
    // still run 1 to 3 without a gap, while the keys shown are 1, 3 and 4.
    w.Ask("数量", "<>", "10");
    const QAbstractItemModel* m = q.ListviewDetail->model();
    ASSERT_EQ(m->columnCount(), 7);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), "编号");
    EXPECT_EQ(m->headerData(4, Qt::Horizontal).toString(), "数量");
    EXPECT_EQ(w.Column(0), QStringList({"1", "2", "3"}));
    EXPECT_EQ(w.Column(2), QStringList({"1", "3", "4"}));
    EXPECT_EQ(q.LabelSum->text(), "共查询到:3条数据");
    // The widest cell of the rows decides each width: "X' OR '1'='1", "100", "-1.5".
    const QHeaderView* h = q.ListviewDetail->header();
    // Each width is 8 per character plus 40. The longest name has 12 characters and gives 136,
    // "100" gives 64, "-1.5" gives 72, a date of 10 characters gives 120, and a single digit gives
    // 48.
    const QList<int> widths{48, 8 * 12 + 40, 48, 64, 64, 72, 8 * 10 + 40};
    for (int c = 0; c < widths.size(); ++c)
        EXPECT_EQ(h->sectionSize(c), widths[c]) << c;
    EXPECT_EQ(h->sectionResizeMode(1), QHeaderView::Interactive);

    // Enter in the value runs the query too.
    q.EditValue->setText("O'Brien");
    q.ComboBoxField->setCurrentText("名称");
    q.ComboBoxCondi->setCurrentText("=");
    // Emitting the signal directly needs neither focus nor a shown window. The value's apostrophe
    // must reach the database as part of the text for the row to be found.
    emit q.EditValue->returnPressed();
    EXPECT_EQ(w.Column(1), QStringList{"O'Brien"});
    EXPECT_EQ(q.LabelSum->text(), "共查询到:1条数据");
    EXPECT_TRUE(w.f.Messages.entries.isEmpty()) << w.f.Messages.Texts().join('\n').toStdString();
}

TEST(FormQuery, AClickOnAHeaderSortsByItsKindAndASecondReverses)
{
    Window w;
    TFormQuery& q = *w.form;
    w.Ask("数量", ">", "0");
    q.show(); // the header lays out its sections for the clicks
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&q));
    QHeaderView* h = q.ListviewDetail->header();
    auto click = [&](int column) {
        // Aims at the middle of the section, since a press near its edge would start a resize
        // instead of a sort. The position is relative to the viewport, which is also where the
        // click is sent.
        const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2,
                        h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    };
    EXPECT_FALSE(h->isSortIndicatorShown());
    const struct {
        int column;
        QStringList ids; // the key column, as shown
        Qt::SortOrder order;
    } clicks[] = {
        {4, {"1", "2", "4", "3"}, Qt::AscendingOrder},  // 数量 as numbers: 9 10 50 100
        {4, {"3", "4", "2", "1"}, Qt::DescendingOrder}, // again: reversed
        {3, {"2", "3", "4", "1"}, Qt::AscendingOrder},  // 代码 is text: "10" "100" "50" "9"
        {5, {"3", "4", "1", "2"}, Qt::AscendingOrder},  // 价格: -1.5 0.5 9.5 10.25
        {6, {"3", "1", "2", "4"}, Qt::AscendingOrder},  // 日期 as dates
        {0, {"1", "2", "3", "4"}, Qt::AscendingOrder},  // 编号: the query's order
        {0, {"4", "3", "2", "1"}, Qt::DescendingOrder},
    };
    // The clicks build on one another, so the order of the cases matters: a column is reversed
    // only when the click before it was on the same column.
    for (const auto& c : clicks) {
        click(c.column);
        EXPECT_EQ(w.Column(2), c.ids) << c.column;
        // The row number belongs to the place in the list, not to the record. Even with column 0
        // sorted downwards the numbers read 1 to 4, while the keys beside them run 4 to 1.
        EXPECT_EQ(w.Column(0), QStringList({"1", "2", "3", "4"})) << c.column;
        EXPECT_TRUE(h->isSortIndicatorShown());
        EXPECT_EQ(h->sortIndicatorSection(), c.column);
        EXPECT_EQ(h->sortIndicatorOrder(), c.order);
    }
    // A new query shows its own order again.
    w.Ask("数量", ">", "0");
    EXPECT_EQ(w.Column(2), QStringList({"1", "2", "3", "4"}));
    EXPECT_FALSE(h->isSortIndicatorShown());
}

TEST(FormQuery, ExportSavesTheSortedResultAndCtrlCCopiesTheSelectedRows)
{
    Window w;
    TFormQuery& q = *w.form;
    EXPECT_EQ(q.SpeedButtonExport->text(), "导出...");
    EXPECT_FALSE(q.SpeedButtonExport->isEnabled());
    w.Ask("数量", ">", "0");
    ASSERT_TRUE(q.SpeedButtonExport->isEnabled());
    q.ListviewDetailColumnClick(1); // by 名称: Alpha, Beta, O'Brien, X' OR ...
    q.ListviewDetailColumnClick(1); // reversed
    // Taken after both sorts, so the files are compared with the reversed order. Entry 0 is the
    // header, which puts list row n at entry n + 1.
    const QStringList shown = q.Result().Result().Lines();

    TScopedDialogAnswers answers;
    // One answer is used for each dialog, in this order, and the empty one stands for a cancelled
    // dialog.
    answers.files = {w.f.Folder.Path("导出"), w.f.Folder.Path("导出.csv"), std::nullopt};
    q.SpeedButtonExport->click(); // no suffix: a workbook
    q.SpeedButtonExport->click();
    q.SpeedButtonExport->click(); // cancelled: nothing
    ASSERT_EQ(answers.asked.size(), 3);
    EXPECT_TRUE(answers.asked[0].Save);
    // The suggested name is the caption of the queried table with the workbook suffix.
    EXPECT_EQ(answers.asked[0].Start, "名称.xlsx");
    EXPECT_EQ(answers.asked[0].Filter, "Excel 工作簿(*.xlsx)|*.xlsx|CSV 文件(*.csv)|*.csv");

    // Both formats must give back the same lines as the list. No cell here reads as a formula, and
    // "-1.5" is a plain number, so the CSV needs no apostrophe that would make it differ.
    for (const TSheetRead& sheet :
         {ReadXlsx(w.f.Folder.Path("导出.xlsx")), ReadCsv(w.f.Folder.Path("导出.csv"))}) {
        ASSERT_TRUE(sheet.Ok) << sheet.Error.toStdString();
        QStringList lines;
        for (const QStringList& row : sheet.Rows)
            lines.append(row.join(u'\t'));
        EXPECT_EQ(lines, shown);
    }
    EXPECT_TRUE(shown[1].startsWith("1\tX' OR '1'='1\t4"));
    EXPECT_TRUE(w.f.Messages.entries.isEmpty()) << w.f.Messages.Texts().join('\n').toStdString();

    // The first and third rows as shown.
    QItemSelectionModel* selection = q.ListviewDetail->selectionModel();
    const QAbstractItemModel* m = q.ListviewDetail->model();
    // The lower row is selected first on purpose: the copy must follow the order shown, not the
    // order of selection.
    selection->select(m->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(m->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    q.show(); // a shortcut works in a shown window
    QApplication::setActiveWindow(&q);
    q.ListviewDetail->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&q));
    // Emptied first, so that text left from earlier cannot satisfy the check.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(q.ListviewDetail, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringList({shown[0], shown[1], shown[3]}).join(u'\n') + u'\n');

    // A folder that cannot be written: the reason, and no file.
    answers.files = {w.f.Folder.Path("无此目录/导出.xlsx")};
    // No message has been raised up to here, so the single entry expected next must come from this
    // export.
    q.SpeedButtonExport->click();
    ASSERT_EQ(w.f.Messages.entries.size(), 1);
    EXPECT_TRUE(w.f.Messages.entries[0].text.contains(w.f.Folder.Path("无此目录/导出.xlsx")))
        << w.f.Messages.entries[0].text.toStdString();
}

TEST(FormQuery, ADoubleClickedRowAsksForItsRecordAndTheWindowStays)
{
    Window w;
    TFormQuery& q = *w.form;
    QStringList chosen;
    // Joins the three arguments into one text, so "0/0/3" means system 0, table 0, key 3.
    q.OnRecordChosen = [&](int system, int table, const QString& key) {
        chosen.append(QStringLiteral("%1/%2/%3").arg(system).arg(table).arg(key));
    };
    w.Ask("数量", ">", "0");
    q.ListviewDetailColumnClick(4); // by 数量, reversed below: 100 (key 3) first
    q.ListviewDetailColumnClick(4);
    q.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&q));
    // The cell's rectangle depends on the view's layout, so it is read only after the window is
    // shown.
    const QRect first = q.ListviewDetail->visualRect(q.ListviewDetail->model()->index(0, 1));
    // A double click as the view receives it: a click, then the second press.
    QTest::mouseClick(q.ListviewDetail->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(q.ListviewDetail->viewport(), Qt::LeftButton, {}, first.center());
    // A single entry also proves that the plain click before the double click chose nothing.
    EXPECT_EQ(chosen, QStringList{"0/0/3"});
    EXPECT_TRUE(q.isVisible());

    // The rows shown belong to the query that made them, not to the lists' new choice.
    q.ComboBoxSystem->setCurrentIndex(1);
    // Row 3 is the last one in descending order, quantity 9 with key 1. It must still report
    // system 0 although the box now stands on system 1.
    q.ListviewDetailDblClick(q.ListviewDetail->model()->index(3, 0));
    EXPECT_EQ(chosen, QStringList({"0/0/3", "0/0/1"}));
}

TEST(FormQuery, AWrongValueKeepsTheResultAndAFailedQueryEmptiesIt)
{
    Window w;
    TFormQuery& q = *w.form;
    w.Ask("数量", ">=", "50");
    ASSERT_EQ(w.Column(2), QStringList({"3", "4"}));

    // The text is no date, so the message is all that may change: the two rows and their count
    // stay.
    w.Ask("日期", ">", "32/13");
    ASSERT_EQ(w.f.Messages.entries.size(), 1);
    EXPECT_EQ(w.f.Messages.entries[0].text,
              "查询值“32/13”不适用于字段“日期”：该字段的值应为日期，例如 2024-03-15。");
    EXPECT_EQ(w.Column(2), QStringList({"3", "4"}));
    EXPECT_EQ(q.LabelSum->text(), "共查询到:2条数据");

    // Cleared so that the checks below see only the messages of the failing query.
    w.f.Messages.Clear();
    // Without its table, the query fails in the database although the value itself is valid. The
    // old rows must then go, since they would pass for the result of the new query.
    ASSERT_TRUE(w.f.Exec("drop table " + w.f.ShopTable()));
    w.Ask("数量", ">=", "50");
    EXPECT_EQ(q.ListviewDetail->model()->rowCount(), 0);
    EXPECT_EQ(q.LabelSum->text(), "共查询到:0条数据");
    ASSERT_FALSE(w.f.Messages.entries.isEmpty());
    EXPECT_TRUE(w.f.Messages.entries.last().text.startsWith("取得数据发生错误"));
}

TEST(FormQuery, CloseEndsTheWindow)
{
    Window w;
    w.form->show();
    // Makes sure the window was open, or the check after the click would pass without any closing.
    ASSERT_TRUE(w.form->isVisible());
    w.form->SpeedButton2->click();
    EXPECT_FALSE(w.form->isVisible());
}

// Run by hand for a look at the window:
//   xvfb-run -a test_query_form --gtest_also_run_disabled_tests --gtest_filter=*Screenshot*
// with SHELL_SCREENSHOT naming the picture to write (and QT_QPA_PLATFORM unset).
TEST(FormQuery, DISABLED_Screenshot)
{
    Window w;
    w.Ask("数量", ">", "0");
    w.form->ListviewDetailColumnClick(4); // sorted by 数量, largest first
    w.form->ListviewDetailColumnClick(4);
    TScopedDialogAnswers answers;
    // Answers the export's file dialog in advance, so the run does not stop to wait for a user.
    answers.files = {w.f.Folder.Path("结果.xlsx")};
    w.form->SpeedButtonExport->click();
    EXPECT_TRUE(ReadXlsx(w.f.Folder.Path("结果.xlsx")).Ok);
    w.form->show();
    w.form->ComboBoxCondi->setCurrentText(">");
    // Lets pending layout and paint events finish before the window is grabbed.
    QApplication::processEvents();
    // The path after the variable's name is used only when the variable is not set.
    const QString path = qEnvironmentVariable("SHELL_SCREENSHOT", "/tmp/query-window.png");
    EXPECT_TRUE(w.form->grab().save(path));
}

} // namespace
