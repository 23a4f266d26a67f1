/*
 * Shows a small modal dialog with two choices and hands the chosen one back as a number. The
 * constructor builds the controls and checks the first choice; the confirm button copies ItemIndex
 * into PrintType and accepts, and the cancel button only rejects. A caller reads PrintType once
 * the dialog has closed.
 */
#include "UnitPrintType.h"

#include "BlueOnWhite.h"
#include "CentreOnScreen.h"

#include <QGroupBox>
#include <QPalette>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// In pixels. The buttons run from 96 to 118, so they lie below the group, which ends at 89, and
// inside the height; the right one ends at 136 + 73 = 209.
constexpr int Width = 223;
constexpr int Height = 124;
constexpr int GroupHeight = 89;

QToolButton* flatButton(QWidget* parent, const char* name, const QString& caption, int left)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setAutoRaise(true);
    b->setGeometry(left, 96, 73, 22);
    return b;
}

} // namespace

TDlgPrint::TDlgPrint(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("DlgPrint"));
    setWindowTitle(QStringLiteral("打印类型选择"));
    setModal(true);
    setFixedSize(Width, Height);
    DressBlueOnWhite(*this);
    // A style sheet sets the text colour of every control itself: the palette
    // alone does not reach the items of the group.
    setStyleSheet(QStringLiteral("* { color: #0000ff; }"
                                 "QGroupBox { border: 1px solid #9db3d6; margin-top: 6px; }"
                                 "QGroupBox::title { subcontrol-origin: margin; left: 8px;"
                                 " padding: 0 2px; }"));

    // The radio buttons get this group as their parent, which makes them exclusive: checking one
    // unchecks the other.
    TypeRadioGroup = new QGroupBox(QStringLiteral("请选择打印类型"), this);
    TypeRadioGroup->setObjectName(QStringLiteral("TypeRadioGroup"));
    TypeRadioGroup->setGeometry(0, 0, Width, GroupHeight);
    auto* items = new QVBoxLayout(TypeRadioGroup);
    const QString captions[] = {QStringLiteral("打印选中条目下所有记录的清单"),
                                QStringLiteral("打印选中条目下的汇总报表")};
    // The place of a caption in the array is the number ItemIndex returns, so swapping the
    // captions would change what PrintType means to its readers.
    for (int i = 0; i < 2; ++i) {
        TypeItems[i] = new QRadioButton(captions[i], TypeRadioGroup);
        TypeItems[i]->setObjectName(QStringLiteral("TypeItem%1").arg(i));
        items->addWidget(TypeItems[i]);
    }
    TypeItems[0]->setChecked(true);

    SpeedButton1 = flatButton(this, "SpeedButton1", QStringLiteral("确定"), 16);
    SpeedButton2 = flatButton(this, "SpeedButton2", QStringLiteral("取消"), 136);
    connect(SpeedButton1, &QToolButton::clicked, this, &TDlgPrint::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TDlgPrint::SpeedButton2Click);
    CentreOnScreen(*this);
}

int TDlgPrint::ItemIndex() const
{
    // Gives -1 only when neither item is checked, which the check made in the constructor prevents
    // in normal use.
    return TypeItems[1]->isChecked() ? 1 : TypeItems[0]->isChecked() ? 0 : -1;
}

void TDlgPrint::SpeedButton1Click()
{
    // Stored before accept(), so that whoever reacts to the dialog's closing already finds the
    // choice.
    PrintType = ItemIndex();
    accept();
}

void TDlgPrint::SpeedButton2Click()
{
    reject();
}
