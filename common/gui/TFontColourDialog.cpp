/*
 * Joins Qt's font dialog, a colour button and one pair of OK and Cancel buttons into a single
 * dialog. The embedded QFontDialog keeps the current font and colour_ the colour; Choice() reads
 * the two together. Colour changes go through SetColour(), which keeps the stored colour, the
 * button's swatch and the sample line in step.
 */
#include "TFontColourDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QIcon Swatch(const QColor& colour)
{
    QPixmap pixmap(40, 16);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so 39 by 15 puts
    // the frame on the last column and row of the 40 by 16 pixmap.
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

} // namespace

TFontColourDialog::TFontColourDialog(const TFontChoice& initial, QWidget* parent) : QDialog(parent)
{
    // The toolkit's own dialog, embedded without its buttons.
    FontPart = new QFontDialog(initial.Font, this);
    // The native dialog would have no child widgets to embed or to search below.
    FontPart->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // A QDialog is a window of its own even with a parent; the plain widget flag lets the layout
    // hold it.
    FontPart->setWindowFlags(Qt::Widget);
    setWindowTitle(FontPart->windowTitle());
    // Its sample line is the one edit inside a group box.
    for (QLineEdit* edit : FontPart->findChildren<QLineEdit*>())
        if (qobject_cast<QGroupBox*>(edit->parentWidget()))
            Sample = edit;

    auto* colourLabel = new QLabel(QStringLiteral("颜色(&C)："), this);
    ColourButton = new QToolButton(this);
    ColourButton->setObjectName(QStringLiteral("ColourButton"));
    ColourButton->setIconSize(QSize(40, 16));
    colourLabel->setBuddy(ColourButton);
    connect(ColourButton, &QToolButton::clicked, this, &TFontColourDialog::ColourButtonClick);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(colourLabel);
    colourRow->addWidget(ColourButton);
    colourRow->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FontPart);
    // The colour goes with the other effects (strike-out, underline), where
    // the dialog has such a group; below the font part otherwise.
    QBoxLayout* effects = nullptr;
    // The cast gives null when the group's layout is not a box layout, and the colour row then
    // goes below the font part.
    for (QCheckBox* box : FontPart->findChildren<QCheckBox*>())
        if (auto* group = qobject_cast<QGroupBox*>(box->parentWidget()))
            effects = qobject_cast<QBoxLayout*>(group->layout());
    if (effects)
        effects->addLayout(colourRow);
    else
        layout->addLayout(colourRow);
    layout->addWidget(buttons);
    // Has to come after the button is made and the sample looked up, since SetColour() uses both.
    SetColour(initial.Colour);
}

TFontChoice TFontColourDialog::Choice() const
{
    return {FontPart->currentFont(), colour_};
}

void TFontColourDialog::SetColour(const QColor& colour)
{
    colour_ = colour;
    ColourButton->setIcon(Swatch(colour));
    if (Sample) {
        QPalette palette = Sample->palette();
        palette.setColor(QPalette::Text, colour);
        Sample->setPalette(palette);
    }
}

void TFontColourDialog::ColourButtonClick()
{
    // Asking through Instance() lets a scripted answer replace the colour dialog; an empty answer
    // changes nothing.
    if (const std::optional<QColor> colour = TDialogs::Instance().ChooseColour(colour_, this))
        SetColour(*colour);
}
