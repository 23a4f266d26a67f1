/*
 * Shows one record as a window of labelled edits and hands their texts to the record editor when
 * OK is pressed. The edits hold the working values: the choosers, pickers and file buttons laid
 * over or beside them write into their edit, and saving reads the edits back by name. Names,
 * rectangles and companions come from the editor's plan, which is fetched once, at the first show.
 * While the window exists it filters the application's events, so that Enter moves the focus
 * instead of pressing a button.
 */
#include "PropertyUnit.h"

#include "TArtwork.h"
#include "TColourBox.h"
#include "TColourTable.h"
#include "TDialogs.h"
#include "TLauncher.h"
#include "TRecordEditor.h"
#include "TSystemDate.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include <limits>

namespace {

constexpr int PanelTopHeight = 41;
const QString Blue = QStringLiteral("color: blue;");

QPixmap HeaderPicture(int width)
{
    // A pixmap of zero width is null and cannot be painted on, so one pixel is the least.
    QPixmap pixmap(std::max(1, width), PanelTopHeight);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    gradient.setColorAt(1, QColor(0xE8, 0xE0, 0xC0));
    painter.fillRect(pixmap.rect(), gradient);
    return pixmap;
}

// The eleven glyphs of the launch and file buttons, by role: mail, SMS,
// home page, QQ, ICQ, date, calculator, colour, sex, file, network.
QList<QIcon> Glyphs(const QStyle* style)
{
    // The position in this array is the number a companion carries as its Glyph: 9, the file
    // button, gives the open-folder icon. A changed order swaps the pictures on the buttons.
    const QStyle::StandardPixmap pixmaps[] = {
        QStyle::SP_MessageBoxInformation, QStyle::SP_DialogApplyButton,
        QStyle::SP_DriveNetIcon,          QStyle::SP_DialogHelpButton,
        QStyle::SP_MessageBoxQuestion,    QStyle::SP_FileDialogDetailedView,
        QStyle::SP_FileDialogListView,    QStyle::SP_DialogResetButton,
        QStyle::SP_DialogSaveButton,      QStyle::SP_DirOpenIcon,
        QStyle::SP_ComputerIcon};
    QList<QIcon> glyphs;
    for (QStyle::StandardPixmap pixmap : pixmaps)
        glyphs.append(QIcon(style->standardIcon(pixmap).pixmap(16, 16)));
    return glyphs;
}

} // namespace

// The label is a sibling of the edit, since a child would be clipped to the edit's own rectangle.
// The common parent owns and deletes both.
TLabeledEdit::TLabeledEdit(QWidget* parent) : QLineEdit(parent), EditLabel(new QLabel(parent))
{
    // A line edit cuts its text at 32 767 characters; a stored text of any
    // length must reach the save whole. The database refuses what is too long.
    setMaxLength(std::numeric_limits<int>::max());
}

// Qt's show() and hide() also come through here, so the label never stays behind without its edit.
void TLabeledEdit::setVisible(bool visible)
{
    QLineEdit::setVisible(visible);
    EditLabel->setVisible(visible);
}

void TLabeledEdit::PlaceLabel()
{
    const QSize size = EditLabel->sizeHint();
    // An edit at x 75, 22 high, with a label of 40 by 16 puts the label at x 32, three pixels
    // below the edit's top.
    EditLabel->setGeometry(x() - 3 - size.width(), y() + (height() - size.height()) / 2,
                           size.width(), size.height());
}

// As a sibling, the label does not move along by itself and has to be placed again.
void TLabeledEdit::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    PlaceLabel();
}

void TLabeledEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    PlaceLabel();
}

// Builds the fixed parts only; the edits wait for the first show. The record editor is kept by
// reference and must outlive the window.
TPropertyForm::TPropertyForm(TRecordEditor& editor, QWidget* parent)
    : TCommonPrptyForm(parent), editor_(editor)
{
    setObjectName(QStringLiteral("PropertyForm"));
    setWindowTitle(QStringLiteral("属性"));
    AppImageList = Glyphs(style());

    PanelTop = new QWidget(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    PanelTop->setGeometry(0, 0, width(), PanelTopHeight);
    headerPicture_ = new QLabel(PanelTop);
    // The gradient is painted once, at the design width; scaling stretches it when FormShow widens
    // the window for more columns.
    headerPicture_->setScaledContents(true);
    headerPicture_->setPixmap(HeaderPicture(width()));
    headerPicture_->setGeometry(0, 0, width(), PanelTopHeight);
    auto* icon = new QLabel(PanelTop);
    icon->setPixmap(QPixmap::fromImage(TArtwork::ProductIcon())
                        .scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon->setGeometry(6, 4, 32, 32);
    Label1 = new QLabel(QStringLiteral("下面为记录详细信息,按\"确定\"键确定操作,按\"取消\"键取消"),
                        PanelTop);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(44, 0, width() - 44, PanelTopHeight);

    GroupBox = new QGroupBox(this);
    GroupBox->setObjectName(QStringLiteral("GroupBox"));
    GroupBox->setStyleSheet(QStringLiteral("QGroupBox#GroupBox { background: white; }"));
    // 395 - 41 makes the box 354 high and leaves 40 of ClientHeight below it.
    GroupBox->setGeometry(0, PanelTopHeight, width(), 395 - PanelTopHeight);

    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->hide();

    connect(ButtonOk, &QToolButton::clicked, this, &TPropertyForm::ButtonOKClick);
    // The window sees key strokes before its controls.
    qApp->installEventFilter(this);
    FormCreate();
}

TPropertyForm::~TPropertyForm()
{
    // Taken off first, so that no key stroke reaches the filter while the window is being torn
    // down.
    qApp->removeEventFilter(this);
    FormDestroy();
}

void TPropertyForm::FormCreate()
{
    FieldEditors.clear();
    // Records of the recycle bin can be looked at but not saved.
    ButtonOk->setEnabled(!editor_.RecycleBinInstance());
}

void TPropertyForm::FormDestroy()
{
    FieldEditors.clear();
}

void TPropertyForm::showEvent(QShowEvent* event)
{
    // A window can be hidden and shown again. Building twice would add a second set of edits under
    // the same names, and Edit() could then find the wrong one. Centring follows the build because
    // the plan may change the width.
    if (!built_) {
        built_ = true;
        FormShow();
        CentreOnScreen();
    }
    TCommonPrptyForm::showEvent(event);
}

// Turns the plan into widgets. A plan without a record has no fields and leaves the group box
// empty; one with two columns makes the window 774 wide (2 * 387).
void TPropertyForm::FormShow()
{
    const TPropertyPlan plan = editor_.Plan(DesignWidth);
    resize(plan.Width, height());
    PanelTop->setFixedWidth(plan.Width);
    headerPicture_->setGeometry(0, 0, plan.Width, PanelTopHeight);
    GroupBox->setFixedWidth(plan.Width);

    for (const TFieldEditor& field : plan.Fields) {
        auto* edit = new TLabeledEdit(GroupBox);
        edit->setObjectName(field.Name);
        edit->setText(field.Value);
        edit->setToolTip(field.Value);
        edit->setFrame(false);
        edit->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: white; "
                                           "color: blue; }"));
        edit->EditLabel->setText(field.Caption);
        edit->EditLabel->setBuddy(edit);
        // Already the size that a date picker over it gives it.
        edit->setGeometry(field.Geometry);
        // Qt holds back the move and resize events of a hidden widget until it is shown, so the
        // label is placed directly.
        edit->PlaceLabel();
        // A hidden edit stays in the group box, where Edit() still finds its text for the save.
        edit->setVisible(field.Visible);
        for (const TCompanion& companion : field.Companions)
            createCompanion(companion, edit);
    }
    FieldEditors = plan.FieldEditors;
    TreeNameEditor = plan.TreeNameEditor;
    ButtonOk->setVisible(plan.OkVisible);
    update();
}

// Makes the control for one companion and connects it so that a choice ends up in the edit. The
// edit must already have its text, since the date picker and colour box take their starting value
// from it.
void TPropertyForm::createCompanion(const TCompanion& companion, TLabeledEdit* edit)
{
    QWidget* control = nullptr;
    switch (companion.kind) {
    case TCompanion::ParentChooser:
    case TCompanion::SexChooser: {
        auto* box = new QComboBox(GroupBox);
        box->setFrame(false);
        box->addItems(companion.Items);
        // Selected before the signal is connected, so showing the stored value writes nothing.
        // With -1, a value not in the list, the box shows no choice and the edit keeps its text.
        box->setCurrentIndex(companion.Selected);
        const bool parent = companion.kind == TCompanion::ParentChooser;
        connect(box, &QComboBox::currentIndexChanged, this,
                [this, values = companion.Values, edit, parent](int index) {
                    // The values run parallel to the items: choosing "12=Tools" writes "12". An
                    // index of -1, sent when the choice is cleared, changes nothing.
                    if (index < 0 || index >= values.size())
                        return;
                    edit->setText(values[index]);
                    if (parent)
                        editor_.ParentKey = values[index];
                });
        control = box;
        break;
    }
    case TCompanion::DatePicker: {
        auto* picker = new QDateEdit(GroupBox);
        // Must be on before calendarWidget() is asked for below, which otherwise returns null.
        picker->setCalendarPopup(true);
        // A date edit's own minimum is in 1752, and an older stored date would be moved up to it.
        picker->setMinimumDate(QDate(100, 1, 1));
        picker->setDisplayFormat(TSystemDate::LongDateFormat());
        // A stored text that is no date shows today and stays in the edit
        // until the user picks a date.
        const std::optional<QDate> stored = TSystemDate::Read(edit->text());
        picker->setDate(stored ? *stored : TSystemDate::Today());
        const auto write = [edit](QDate date) { edit->setText(TSystemDate::Format(date)); };
        connect(picker, &QDateEdit::dateChanged, this, write);
        // Picking the date already shown writes it too.
        connect(picker->calendarWidget(), &QCalendarWidget::clicked, this, write);
        control = picker;
        break;
    }
    case TCompanion::ColourBox: {
        auto* box = new TColourBox(GroupBox);
        box->setFrame(false);
        const std::optional<qint32> stored = TColourTable::Read(edit->text());
        // A text that is no number shows as 0, black. SetSelected sends no ColourChosen, so the
        // edit keeps that text until a colour is chosen.
        box->SetSelected(stored ? *stored : 0);
        connect(box, &TColourBox::ColourChosen, this,
                [edit](qint32 value) { edit->setText(TColourTable::Text(value)); });
        control = box;
        break;
    }
    case TCompanion::FileButton:
    case TCompanion::LaunchButton: {
        auto* button = new QToolButton(GroupBox);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setText(companion.Caption);
        // value() gives an empty icon for a glyph outside the list.
        button->setIcon(AppImageList.value(companion.Glyph));
        if (companion.kind == TCompanion::FileButton) {
            connect(button, &QToolButton::clicked, this, [this, edit] {
                if (const std::optional<QString> file = TDialogs::Instance().OpenFileName(this))
                    edit->setText(QDir::toNativeSeparators(QFileInfo(*file).absoluteFilePath()));
            });
        } else {
            // The companion belongs to the plan, which is gone once FormShow returns; the click
            // handler therefore holds its own strings.
            const QString command = companion.Command;
            const QString parameters = companion.Parameters;
            connect(button, &QToolButton::clicked, this,
                    [command, parameters] { RunProgram(command, parameters); });
        }
        control = button;
        break;
    }
    }
    control->setObjectName(companion.Name);
    control->setStyleSheet(Blue);
    control->setGeometry(companion.Geometry);
    // A child added to a window already being shown stays hidden until told otherwise. Raising it
    // puts it above the edit that lies in the same place.
    control->show();
    control->raise();
}

// Null when no edit has that name. Hidden edits are found too.
TLabeledEdit* TPropertyForm::Edit(const QString& name) const
{
    return GroupBox->findChild<TLabeledEdit*>(name, Qt::FindDirectChildrenOnly);
}

QWidget* TPropertyForm::Control(const QString& name) const
{
    return GroupBox->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

void TPropertyForm::ButtonOKClick()
{
    // The method can also be called without a click, so the button's state is checked here.
    // isHidden() asks whether the button itself was hidden, not whether the window is on screen.
    if (!ButtonOk->isEnabled() || ButtonOk->isHidden())
        return;
    // The record editor gets the field and edit pairs, and a function that turns an edit's name
    // into its current text; an unknown name gives an empty one.
    const bool saved = editor_.Save(FieldEditors, TreeNameEditor, [this](const QString& name) {
        const TLabeledEdit* edit = Edit(name);
        return edit ? edit->text() : QString();
    });
    // A failed save keeps the window open with the edited values.
    if (saved)
        accept();
}

// Takes both the main and the keypad Enter. Returning true swallows the key, so the dialog's
// default button is not pressed.
bool TPropertyForm::FormShortCut(QKeyEvent* key)
{
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    focusNextChild();
    return true;
}

bool TPropertyForm::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees events of the whole application, windows that are not widgets included, so
    // the type is tested before the cast. Drop-down lists and the calendar are windows of their
    // own and fail the window() test: Enter still chooses in them.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this &&
        FormShortCut(static_cast<QKeyEvent*>(event)))
        return true;
    return TCommonPrptyForm::eventFilter(watched, event);
}
