/*
 * Dresses widgets in a skin and draws the status panel's picture and text. ApplyScheme first
 * strips bands and pictures, then, for a valid index, stores a tile on the bands and puts the
 * background into the labels. A band's tile lives in a dynamic property, and one shared event
 * filter reads it at paint time, so the bands need no subclass of their own.
 */
#include "TSchemePainter.h"

#include "TSkins.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace {

// A skinned band carries its tile in this property; the painter below
// draws it instead of the band's own background. A palette brush would not
// do: styles paint tool bars with their own gradients over it.
const char* const TileProperty = "schemeTile";

class TTilePainter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning false lets the event go on to the band; only painting is taken over.
        if (event->type() != QEvent::Paint)
            return false;
        // The static cast relies on the filter being installed on widgets only, as SetTile does.
        auto* band = static_cast<QWidget*>(watched);
        const QVariant tile = band->property(TileProperty);
        if (!tile.isValid())
            return false;
        // The band's controls paint themselves over it, as usual.
        QPainter painter(band);
        painter.drawTiledPixmap(band->rect(), tile.value<QPixmap>());
        // Returning true stops the band's own paint handler, which would otherwise draw over the
        // tile.
        return true;
    }
};

TTilePainter& TilePainter()
{
    // The application owns the painter and deletes it. The QPointer then turns null, so a later
    // application object gets a fresh painter instead of a dangling one.
    static QPointer<TTilePainter> painter;
    if (!painter)
        painter = new TTilePainter(QCoreApplication::instance());
    return *painter;
}

void RemoveTile(QWidget* band)
{
    band->removeEventFilter(&TilePainter());
    // Setting an invalid QVariant removes the dynamic property.
    band->setProperty(TileProperty, QVariant());
}

void SetTile(QWidget* band, const QPixmap& tile)
{
    band->setProperty(TileProperty, QVariant::fromValue(tile));
    band->installEventFilter(&TilePainter());
}

void RepaintAll(const TSchemeTargets& targets)
{
    for (QWidget* band : targets.bands)
        band->update();
    for (QWidget* widget : targets.repaint)
        widget->update();
}

} // namespace

void ApplyScheme(int index, const TSchemeTargets& targets)
{
    for (QWidget* band : targets.bands)
        RemoveTile(band);
    for (QLabel* image : targets.images)
        image->clear();
    // Needed for the early return below: with no skin to put on, this is what makes the system's
    // colours reappear.
    RepaintAll(targets);
    if (index < 0 || index >= TSkins::Count)
        return;

    const QPixmap tile = QPixmap::fromImage(TSkins::BarTile(index));
    for (QWidget* band : targets.bands)
        SetTile(band, tile);
    const QPixmap background = QPixmap::fromImage(TSkins::Background(index));
    for (QLabel* image : targets.images) {
        image->setScaledContents(true);
        image->setPixmap(background);
    }
    RepaintAll(targets);
}

void PaintStatusPanel(QPainter& painter, const QRect& rect, const QPixmap& picture,
                      const QString& text)
{
    if (!picture.isNull())
        painter.drawPixmap(rect, picture);
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    // Only the left and top edges move: a panel at (0, 0) gets its text at (2, 3), while the right
    // and bottom edges stay.
    painter.drawText(rect.adjusted(2, 3, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     text);
    painter.restore();
}
