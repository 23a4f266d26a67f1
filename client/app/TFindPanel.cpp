/*
 * Builds a panel from two layers that fill the same area: a scaled picture label below and a
 * widget with the search controls on top. The constructor does the whole job and leaves the
 * controls in public pointers, through which the owner connects and reads them. Every widget hangs
 * from the panel by Qt parentage, so the panel deletes them and the pointers die with it.
 */
#include "TFindPanel.h"

#include "TTreeSearch.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TFindPanel::TFindPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelFind"));
    // A plain child widget paints no background of its own, so without this the white palette
    // would not show.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    // The picture lies under the controls, both filling the panel.
    auto* stack = new QStackedLayout(this);
    stack->setStackingMode(QStackedLayout::StackAll);
    ImageTree = new QLabel(this);
    ImageTree->setScaledContents(true);
    // Ignoring the label's size hint keeps a large picture from dictating the panel's size.
    ImageTree->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* controls = new QWidget(this);
    stack->addWidget(ImageTree);
    stack->addWidget(controls);
    // With all layers visible, the current one is raised to the top. The picture was added first
    // and would otherwise stay current, covering the controls.
    stack->setCurrentWidget(controls);

    auto* layout = new QVBoxLayout(controls);
    layout->setContentsMargins(8, 10, 8, 8);
    layout->setSpacing(4);
    Label1 = new QLabel(QStringLiteral("请输入搜索关键字:"), controls);
    EditKeyWord = new QLineEdit(controls);
    Label1->setBuddy(EditKeyWord);
    Label2 = new QLabel(QStringLiteral("搜索范围:"), controls);
    ComboBoxFindRange = new QComboBox(controls);
    ComboBoxFindRange->addItem(QStringLiteral("全部"));
    Label2->setBuddy(ComboBoxFindRange);
    // Flat buttons; their pictures tell them from the labels on the background.
    const auto flat = [controls](const QString& caption, QStyle::StandardPixmap picture) {
        auto* button = new QToolButton(controls);
        button->setText(caption);
        button->setIcon(controls->style()->standardIcon(picture));
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        return button;
    };
    ButtonFind = flat(TTreeSearch::StartCaption, QStyle::SP_FileDialogContentsView);
    SpeedButton16 = flat(QStringLiteral("高级查找..."), QStyle::SP_FileDialogDetailedView);

    layout->addWidget(Label1);
    layout->addWidget(EditKeyWord);
    layout->addSpacing(6);
    layout->addWidget(Label2);
    layout->addWidget(ComboBoxFindRange);
    layout->addSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonFind);
    buttons->addWidget(SpeedButton16);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Takes up the spare height, so the controls stay together at the top.
    layout->addStretch(1);
}
