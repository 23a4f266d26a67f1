/*
 * Fills a combo box from the colour table, keeping each colour value as item data and drawing its
 * swatch as the icon. The custom entry is the one whose value changes later: SetSelected puts an
 * unlisted value there, and Choose puts the colour picked in the dialog there. Both remember the
 * settled entry in previous_, to which a cancelled dialog returns. Choose alone reports through
 * ColourChosen; SetSelected changes the display silently.
 */
#include "TColourBox.h"

#include "TColourTable.h"
#include "TDialogs.h"

#include <QPainter>
#include <QPixmap>

namespace {

// Windows system colour indices to the palette roles that play their part here.
QColor SystemColour(int index, const QPalette& p)
{
    // Several indices share a role: 13 and 29 both give the active highlight.
    switch (index) {
    case 1:  // background
    case 12: // application workspace
        return p.color(QPalette::Dark);
    case 2:  // active caption
    case 13: // highlight
    case 27: // gradient active caption
    case 29: // menu highlight
        return p.color(QPalette::Active, QPalette::Highlight);
    case 3:  // inactive caption
    case 28: // gradient inactive caption
        return p.color(QPalette::Inactive, QPalette::Highlight);
    case 5: // window
        return p.color(QPalette::Base);
    case 6:  // window frame
    case 21: // 3D dark shadow
        return p.color(QPalette::Shadow);
    case 7: // menu text
    case 8: // window text
        return p.color(QPalette::WindowText);
    case 9:  // caption text
    case 14: // highlight text
        return p.color(QPalette::HighlightedText);
    case 16: // button shadow
        return p.color(QPalette::Mid);
    case 17: // gray text
    case 19: // inactive caption text
        return p.color(QPalette::Disabled, QPalette::Text);
    case 18: // button text
        return p.color(QPalette::ButtonText);
    case 20: // button highlight
        return p.color(QPalette::Light);
    case 22: // 3D light
        return p.color(QPalette::Midlight);
    case 23: // info text
        return p.color(QPalette::ToolTipText);
    case 24: // info background
        return p.color(QPalette::ToolTipBase);
    case 26: // hot light
        return p.color(QPalette::Link);
    // An index without a case, such as 25 or 255, ends here too.
    default: // scroll bar, menu, borders, button face, menu bar
        return p.color(QPalette::Button);
    }
}

QIcon SwatchIcon(const QColor& colour)
{
    QPixmap pixmap(16, 12);
    // A new pixmap has undefined content. With a transparent colour only the black frame remains.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(colour);
    // The pen adds one pixel to each side length, so 15 by 11 fills the 16 by 12 pixmap.
    painter.drawRect(0, 0, 15, 11);
    return QIcon(pixmap);
}

} // namespace

TColourBox::TColourBox(QWidget* parent) : QComboBox(parent)
{
    const QList<TColourTable::TEntry>& entries = TColourTable::Entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        addItem(entries[i].name);
        setItemColour(int(i), entries[i].value);
        if (entries[i].kind == TColourTable::TEntry::Custom)
            customIndex_ = int(i);
    }
    // Adding the first item made it current; the box starts without a choice instead.
    setCurrentIndex(-1);
    // activated comes from the user's choices only, so setting the index in code does not run
    // Choose.
    connect(this, &QComboBox::activated, this, &TColourBox::Choose);
}

QColor TColourBox::Swatch(qint32 value, const QPalette& palette)
{
    // The two marks are tested before the colour bytes are read: decoded as plain colours, None
    // would come out white and Default black.
    if (value == TColourTable::None)
        return Qt::transparent;
    if (value == TColourTable::Default)
        return palette.color(QPalette::Base);
    if (TColourTable::IsSystem(value))
        return SystemColour(TColourTable::SystemIndex(value), palette);
    return QColor(TColourTable::Red(value), TColourTable::Green(value), TColourTable::Blue(value));
}

void TColourBox::setItemColour(int index, qint32 value)
{
    setItemData(index, value);
    setItemIcon(index, SwatchIcon(Swatch(value, palette())));
}

// Looks for the value among the fixed entries, the first match winning, and falls back to the
// custom entry.
void TColourBox::SetSelected(qint32 value)
{
    for (int i = 0; i < count(); ++i) {
        // The custom entry starts with the value 0 and may hold an earlier colour. Skipping it
        // lets 0 find black by name.
        if (i != customIndex_ && itemData(i).toInt() == value) {
            setCurrentIndex(i);
            previous_ = i;
            return;
        }
    }
    setItemColour(customIndex_, value);
    setCurrentIndex(customIndex_);
    previous_ = customIndex_;
}

qint32 TColourBox::Selected() const
{
    // No choice reads as 0, the same value as black.
    return currentIndex() < 0 ? 0 : itemData(currentIndex()).toInt();
}

void TColourBox::Choose(int index)
{
    if (index < 0 || index >= count())
        return;
    if (index == customIndex_) {
        const qint32 current = itemData(customIndex_).toInt();
        const std::optional<QColor> colour =
            TDialogs::Instance().ChooseColour(Swatch(current, palette()), this);
        if (!colour) {
            // The user's click has already moved the box to the custom entry, so a cancel has to
            // move it back. Nothing is emitted and the old custom colour stays.
            setCurrentIndex(previous_);
            return;
        }
        setItemColour(customIndex_,
                      TColourTable::FromRgb(colour->red(), colour->green(), colour->blue()));
    }
    // Needed when Choose is called directly; after a click the index is already set.
    setCurrentIndex(index);
    previous_ = index;
    emit ColourChosen(itemData(index).toInt());
}
