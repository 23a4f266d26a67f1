/*
 * Sets the shared font and recolours three background and three text roles, leaving the rest of
 * the dialog's palette alone.
 */
#include "BlueOnWhite.h"

#include "SongFont.h"

#include <QPalette>
#include <QWidget>

void DressBlueOnWhite(QWidget& dialog)
{
    dialog.setFont(SongFont());
    QPalette colours = dialog.palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        colours.setColor(role, Qt::white);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colours.setColor(role, QColor(0, 0, 255));
    dialog.setPalette(colours);
    // Without this, a dialog embedded as a child would not paint its white background.
    dialog.setAutoFillBackground(true);
}
