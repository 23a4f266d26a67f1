/*
 * Builds and runs the modal query window: lists for system, table, field and comparison, a value
 * to type, and a result list that can be sorted, copied and exported. Choices pass downwards: a
 * new system refills the tables, a new table refills the fields, and the query button hands the
 * chosen positions to query_, whose result goes to the model behind the list. The window also
 * keeps the system, table and key field the result came from, because the lists can change
 * afterwards. Widgets and connections must exist before FormCreate loads the first system.
 */
#include "UnitQuery.h"

#include "BlueOnWhite.h"
#include "CentreOnScreen.h"
#include "QueryLog.h"
#include "TDialogs.h"
#include "TMessages.h"
#include "TResultExport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

namespace {

// The window has a fixed size, so places are plain pixels: the two boxes share the top band (545 +
// 159 = 704), and the result list gets 475 - 73 - 27 = 375 in height.
constexpr int Width = 704;
constexpr int Height = 475;
constexpr int TopBand = 73;
constexpr int BottomBand = 27;
constexpr int RunBoxWidth = 159;
constexpr int ControlHeight = 21;

QComboBox* DropDownList(QWidget* parent, const char* name, int left, int top, int width)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(left, top, width, ControlHeight);
    box->setMaxVisibleItems(16);
    return box;
}

// A caption standing left of its control, ending just before it.
void CaptionFor(QWidget* control, const QString& text, int left)
{
    auto* label = new QLabel(text, control->parentWidget());
    label->setBuddy(control);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The control must have its place before its caption is made. Both share a parent and so the
    // same coordinates: a control at 104 with left 4 gets a label 100 wide.
    const QRect r = control->geometry();
    label->setGeometry(left, r.top(), r.left() - left, r.height());
}

// A flat button; its picture tells it from the captions around it on the white window.
QToolButton* FlatButton(QWidget* parent, const char* name, const QString& caption,
                        QStyle::StandardPixmap picture, int left)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setIcon(parent->style()->standardIcon(picture));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    button->setGeometry(left, 22, 64, 36);
    return button;
}

} // namespace

TFormQuery::TFormQuery(const QString& programFolder, const TSystemList& systems,
                       const QString& viewRecFlag, TDBDataModule& db, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      query_(programFolder, systems, viewRecFlag, db), result_(new TQueryResultModel(this))
{
    setObjectName(QStringLiteral("FormQuery"));
    setWindowTitle(QStringLiteral("数据查询"));
    setModal(true);
    setFixedSize(Width, Height);
    DressBlueOnWhite(*this);
    // On white the style's own group frames all but vanish.
    setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid #9db3d6; margin-top: 6px; }"
                                 "QGroupBox::title { subcontrol-origin: margin; left: 8px;"
                                 " padding: 0 2px; }"));

    GroupBoxOptions = new QGroupBox(QStringLiteral("查询选项"), this);
    GroupBoxOptions->setObjectName(QStringLiteral("GroupBoxOptions"));
    GroupBoxOptions->setGeometry(0, 0, Width - RunBoxWidth, TopBand);
    ComboBoxSystem = DropDownList(GroupBoxOptions, "ComboBoxSystem", 104, 16, 145);
    ComboBoxTable = DropDownList(GroupBoxOptions, "ComboBoxTable", 336, 16, 185);
    ComboBoxField = DropDownList(GroupBoxOptions, "ComboBoxField", 104, 40, 145);
    ComboBoxCondi = DropDownList(GroupBoxOptions, "ComboBoxCondi", 256, 40, 41);
    ComboBoxCondi->addItems(TDataQuery::Operators());
    // The box keeps its narrow place; its list opens wide enough for "开头是".
    ComboBoxCondi->view()->setMinimumWidth(
        ComboBoxCondi->fontMetrics().horizontalAdvance(QStringLiteral("开头是")) + 24);
    EditValue = new QLineEdit(GroupBoxOptions);
    EditValue->setObjectName(QStringLiteral("EditValue"));
    EditValue->setGeometry(304, 40, 217, ControlHeight);
    CaptionFor(ComboBoxSystem, QStringLiteral("请选择系统："), 4);
    CaptionFor(ComboBoxTable, QStringLiteral("请选择数据表："), 250);
    CaptionFor(ComboBoxField, QStringLiteral("请选择查询条件："), 4);

    GroupBoxRun = new QGroupBox(QStringLiteral("执行选项"), this);
    GroupBoxRun->setObjectName(QStringLiteral("GroupBoxRun"));
    GroupBoxRun->setGeometry(Width - RunBoxWidth, 0, RunBoxWidth, TopBand);
    SpeedButton1 = FlatButton(GroupBoxRun, "SpeedButton1", QStringLiteral("查询"),
                              QStyle::SP_FileDialogContentsView, 12);
    SpeedButton2 = FlatButton(GroupBoxRun, "SpeedButton2", QStringLiteral("关闭"),
                              QStyle::SP_DialogCloseButton, 82);

    ListviewDetail = new QTreeView(this);
    ListviewDetail->setObjectName(QStringLiteral("ListviewDetail"));
    ListviewDetail->setGeometry(0, TopBand, Width, Height - TopBand - BottomBand);
    ListviewDetail->setModel(result_);
    ListviewDetail->setRootIsDecorated(false);
    ListviewDetail->setItemsExpandable(false);
    ListviewDetail->setUniformRowHeights(true); // rows are laid out without measuring each
    ListviewDetail->setAllColumnsShowFocus(true);
    ListviewDetail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListviewDetail->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListviewDetail->setSelectionMode(QAbstractItemView::ExtendedSelection); // rows to copy
    // A stretched last column would run to the edge and ignore the width that ShowResult gives it.
    ListviewDetail->header()->setStretchLastSection(false);
    ListviewDetail->header()->setSectionResizeMode(QHeaderView::Interactive);
    // The header sends sectionClicked only when its sections are clickable, and sorting by column
    // hangs on that signal.
    ListviewDetail->header()->setSectionsClickable(true);

    auto* bottom = new QWidget(this);
    bottom->setGeometry(0, Height - BottomBand, Width, BottomBand);
    LabelSum = new QLabel(bottom);
    LabelSum->setObjectName(QStringLiteral("LabelSum"));
    LabelSum->setGeometry(40, 0, Width - 160, BottomBand);
    SpeedButtonExport = new QToolButton(bottom);
    SpeedButtonExport->setObjectName(QStringLiteral("SpeedButtonExport"));
    SpeedButtonExport->setText(QStringLiteral("导出..."));
    SpeedButtonExport->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    SpeedButtonExport->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpeedButtonExport->setAutoRaise(true);
    SpeedButtonExport->setGeometry(Width - 100, 1, 80, BottomBand - 2);
    SpeedButtonExport->setEnabled(false); // until a query has a result

    auto* copy = new QAction(ListviewDetail);
    copy->setShortcut(QKeySequence::Copy);
    // Bound to the list's own focus, so the copy key in the value box still copies from that box.
    copy->setShortcutContext(Qt::WidgetShortcut);
    ListviewDetail->addAction(copy);
    connect(copy, &QAction::triggered, this, &TFormQuery::ListviewDetailCopy);

    connect(ComboBoxSystem, &QComboBox::currentIndexChanged, this,
            &TFormQuery::ComboBoxSystemChange);
    connect(ComboBoxTable, &QComboBox::currentIndexChanged, this, &TFormQuery::ComboBoxTableChange);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFormQuery::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFormQuery::SpeedButton2Click);
    connect(ListviewDetail->header(), &QHeaderView::sectionClicked, this,
            &TFormQuery::ListviewDetailColumnClick);
    connect(SpeedButtonExport, &QToolButton::clicked, this, &TFormQuery::SpeedButtonExportClick);
    connect(ListviewDetail, &QTreeView::doubleClicked, this, &TFormQuery::ListviewDetailDblClick);
    // Enter in the value runs the query, as the button does.
    connect(EditValue, &QLineEdit::returnPressed, this, &TFormQuery::SpeedButton1Click);

    FormCreate();
}

void TFormQuery::Run(const QString& programFolder, const TSystemList& systems,
                     const QString& viewRecFlag, TDBDataModule& db, QWidget* parent,
                     const RecordChosen& chosen)
{
    // The form lives on the stack and exec returns once it is closed. query_ keeps systems and db
    // by reference, so both must outlive this call. The handler is set before exec, since double
    // clicks arrive while exec runs.
    TFormQuery form(programFolder, systems, viewRecFlag, db, parent);
    form.OnRecordChosen = chosen;
    form.exec();
}

void TFormQuery::showEvent(QShowEvent* event)
{
    CentreOnScreen(*this);
    QDialog::showEvent(event);
}

void TFormQuery::FormCreate()
{
    ComboBoxCondi->setCurrentIndex(0);
    {
        // Filling an empty box selects its first entry and would signal a change; with signals
        // blocked, the system is loaded once, by the direct call below.
        const QSignalBlocker quiet(ComboBoxSystem);
        ComboBoxSystem->addItems(query_.Systems().SystemNames);
        ComboBoxSystem->setCurrentIndex(ComboBoxSystem->count() > 0 ? 0 : -1);
    }
    ComboBoxSystemChange();
}

void TFormQuery::ComboBoxSystemChange()
{
    // A refused system leaves the table and field lists of the one loaded before.
    // SpeedButton1Click then sees that box and query_ disagree, say index 2 against ChosenSystem()
    // 0, and does nothing.
    if (!query_.ChooseSystem(ComboBoxSystem->currentIndex()))
        return;
    {
        // clear and addItems would each signal a change of table while the list is being refilled.
        // With signals blocked, ComboBoxTableChange is called by hand, once, when the list is
        // complete.
        const QSignalBlocker quiet(ComboBoxTable);
        ComboBoxTable->clear();
        ComboBoxTable->addItems(query_.TableEntries());
        ComboBoxTable->setCurrentIndex(ComboBoxTable->count() > 0 ? 0 : -1);
    }
    ComboBoxTableChange();
}

void TFormQuery::ComboBoxTableChange()
{
    // No table chosen (none, or a blank entry): no field of another table stays.
    ComboBoxField->clear();
    if (!query_.ChooseTable(ComboBoxTable->currentIndex()))
        return;
    // The captions stand in the order of the listed fields, so the box's index serves as the field
    // position that Query takes.
    ComboBoxField->addItems(query_.FieldCaptions());
    ComboBoxField->setCurrentIndex(ComboBoxField->count() > 0 ? 0 : -1);
}

// The tests for a negative index matter because the chosen system and table start at -1, which
// would equal the -1 of an empty box and let the query through.
void TFormQuery::SpeedButton1Click()
{
    // A blank system or table entry loads nothing, and leaves nothing to ask.
    if (ComboBoxSystem->currentIndex() < 0 ||
        ComboBoxSystem->currentIndex() != query_.ChosenSystem() ||
        ComboBoxTable->currentIndex() < 0 || ComboBoxTable->currentIndex() != query_.ChosenTable())
        return;
    TQueryResult result;
    const TDataQuery::Outcome outcome = query_.Query(
        ComboBoxField->currentIndex(), ComboBoxCondi->currentText(), EditValue->text(), result);
    // A wrong value or a missing choice leaves the old result on screen, together with the system,
    // table and key field it came from. A failed statement replaces it with headers and no rows.
    if (outcome == TDataQuery::Ran || outcome == TDataQuery::Failed) {
        resultSystem_ = query_.ChosenSystem();
        resultTable_ = query_.ChosenTable();
        resultKeyField_ = query_.KeyField();
        ShowResult(std::move(result));
    }
}

void TFormQuery::ShowResult(TQueryResult result)
{
    ListviewDetail->setUpdatesEnabled(false);
    // The sum text and the widths are taken first, as nothing may be read from the local result
    // once it has moved into the model.
    LabelSum->setText(result.SumText());
    const QList<int> widths = result.Widths;
    result_->SetResult(std::move(result));
    // The header has sections for the new columns only after SetResult, so the widths follow it. A
    // result without rows has no widths, and this loop then changes nothing.
    for (qsizetype c = 0; c < widths.size(); ++c)
        ListviewDetail->header()->resizeSection(int(c), widths[c]);
    ListviewDetail->header()->setSortIndicatorShown(false); // the query's own order
    SpeedButtonExport->setEnabled(true);
    ListviewDetail->setUpdatesEnabled(true);
}

void TFormQuery::ListviewDetailColumnClick(int column)
{
    // ClickOrder judges by the present order, so it is asked before sort records the new one. The
    // model reset inside sort also clears the selection.
    const Qt::SortOrder order = result_->Result().ClickOrder(column);
    result_->sort(column, order);
    // The view's own sorting is not switched on, so this only draws the arrow and does not sort a
    // second time.
    ListviewDetail->header()->setSortIndicator(column, order);
    ListviewDetail->header()->setSortIndicatorShown(true);
}

void TFormQuery::SpeedButtonExportClick()
{
    const std::optional<QString> chosen =
        TDialogs::Instance().AskFile({true, ComboBoxTable->currentText() + QStringLiteral(".xlsx"),
                                      ResultExport::DialogFilter()},
                                     this);
    if (!chosen)
        return;
    // A name without a spreadsheet's suffix becomes a workbook.
    QString path = *chosen;
    // "report" becomes "report.xlsx" and "report.txt" becomes "report.txt.xlsx", while
    // "report.CSV" is kept and written as CSV.
    if (ResultExport::KindOf(path) == ResultExport::FileKind::None)
        path += QStringLiteral(".xlsx");
    QString error;
    if (!ResultExport::Save(result_->Result(), path, error)) {
        qCInfo(lcQuery).noquote() << "the result of" << ComboBoxTable->currentText()
                                  << "was not exported to" << path << "--" << error;
        TMessages::Instance().Error(error);
    }
}

void TFormQuery::ListviewDetailCopy()
{
    QList<int> rows;
    for (const QModelIndex& index : ListviewDetail->selectionModel()->selectedRows())
        rows.append(index.row());
    // With nothing selected the clipboard keeps what it held.
    if (rows.isEmpty())
        return;
    // selectedRows need not follow the list's order, as rows can be picked one by one; sorting
    // gives the copy the order seen on screen.
    std::sort(rows.begin(), rows.end());
    QGuiApplication::clipboard()->setText(ResultExport::Tsv(result_->Result(), rows));
}

void TFormQuery::ListviewDetailDblClick(const QModelIndex& index)
{
    // The result belongs to the system and table of the last query, which
    // the lists may have left since.
    const int key = resultKeyField_;
    // A key field that is not listed (-1) has no cell to read, and without a handler the double
    // click has no effect.
    if (!index.isValid() || key < 0 || !OnRecordChosen)
        return;
    // The + 1 steps over the number column: key field 0 is cell 1. The row is the one shown, which
    // holds after a sort too, because the cells themselves were moved.
    OnRecordChosen(resultSystem_, resultTable_, result_->Result().Cell(index.row(), key + 1));
}

void TFormQuery::SpeedButton2Click()
{
    close();
}
