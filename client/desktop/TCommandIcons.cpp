/*
 * Draws tool-bar glyphs and scheme swatches from code. Icon picks a drawing function by glyph and
 * Scheme makes one from a skin number; both pass it to painted, which runs it once per icon size
 * on a transparent pixmap. Drawings work in 16-unit coordinates and start with a dark one-unit pen
 * and no brush, so they set whatever else they need. Nothing is cached here: each call draws
 * again.
 */
#include "TCommandIcons.h"

#include "TSkins.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include <functional>

namespace CommandIcons {

namespace {

// Draws `draw` in a 16-unit square at 16 and at 32 pixels.
QIcon painted(const std::function<void(QPainter&)>& draw)
{
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the 16 units onto the pixmap: factor 1 at 16 pixels and 2 at 32, where the one-unit
        // pen becomes two pixels wide.
        p.scale(size / 16.0, size / 16.0);
        p.setPen(QPen(QColor(40, 40, 40), 1.0));
        draw(p);
        icon.addPixmap(pixmap);
    }
    return icon;
}

const QColor ink(40, 40, 40);
const QColor blue(60, 110, 200);
const QColor pale(235, 240, 250);

// A window frame with a title strip, the common ground of the bar glyphs.
void window(QPainter& p)
{
    p.setBrush(pale);
    // Outlines sit on half units so that the one-unit pen covers whole pixels: an edge at 1.5
    // fills 1 to 2. That leaves 2 to 14 across and 3 to 13 down for fills that must not touch the
    // frame.
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.fillRect(QRectF(2, 3, 12, 2), blue);
}

} // namespace

QIcon Icon(Glyph glyph)
{
    switch (glyph) {
    case LargeIcons:
        return painted([](QPainter& p) {
            p.setBrush(blue);
            // With the pen the squares cover 1 to 7 and 9 to 15, which leaves a gap of two units.
            for (int x : {1, 9})
                for (int y : {1, 9})
                    p.drawRect(QRectF(x + 0.5, y + 0.5, 5, 5));
        });
    case SmallIcons:
        return painted([](QPainter& p) {
            p.setBrush(blue);
            // The outlined squares cover 1 to 5, 6 to 10 and 11 to 15, one unit apart.
            for (int x : {1, 6, 11})
                for (int y : {1, 6, 11})
                    p.drawRect(QRectF(x + 0.5, y + 0.5, 3, 3));
        });
    case List:
        return painted([](QPainter& p) {
            for (int y : {2, 6, 10, 14}) {
                // The bullet is centred on its line: for y 2 it spans 1 to 4, and the line runs at
                // 2.5.
                p.fillRect(QRectF(1, y - 1, 3, 3), blue);
                p.drawLine(QPointF(6, y + 0.5), QPointF(15, y + 0.5));
            }
        });
    case Details:
        return painted([](QPainter& p) {
            p.setBrush(Qt::white);
            p.drawRect(QRectF(0.5, 1.5, 15, 13));
            p.fillRect(QRectF(1, 2, 14, 3), blue);
            for (int y : {7, 10, 13})
                p.drawLine(QPointF(2, y + 0.5), QPointF(14, y + 0.5));
            p.drawLine(QPointF(6.5, 2), QPointF(6.5, 14));
        });
    case RowSelect:
        return painted([](QPainter& p) {
            p.setBrush(Qt::white);
            p.drawRect(QRectF(0.5, 1.5, 15, 13));
            p.fillRect(QRectF(1, 6, 14, 4), blue);
            for (int y : {4, 12})
                p.drawLine(QPointF(2, y + 0.5), QPointF(14, y + 0.5));
        });
    case Grid:
        return painted([](QPainter& p) {
            p.setBrush(Qt::white);
            p.drawRect(QRectF(0.5, 0.5, 15, 15));
            // Together with the frame at 0.5 and 15.5, these lines make three equal cells of 5
            // units each way.
            for (double at : {5.5, 10.5}) {
                p.drawLine(QPointF(at, 1), QPointF(at, 15));
                p.drawLine(QPointF(1, at), QPointF(15, at));
            }
        });
    case BackColour:
        return painted([](QPainter& p) {
            const QColor colours[] = {QColor(230, 60, 50), QColor(250, 200, 40),
                                      QColor(60, 170, 80), blue};
            // The remainder gives the column and the quotient the row, so i = 2 lands at (1, 8)
            // and i = 3 at (8, 8).
            for (int i = 0; i < 4; ++i)
                p.fillRect(QRectF(1 + (i % 2) * 7, 1 + (i / 2) * 7, 7, 7), colours[i]);
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(0.5, 0.5, 15, 15));
        });
    case Font:
        return painted([](QPainter& p) {
            QFont face(QStringLiteral("Serif"));
            face.setPixelSize(15);
            face.setBold(true);
            p.setFont(face);
            p.setPen(QColor(180, 30, 30));
            p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("A"));
        });
    case ToolBar:
        return painted([](QPainter& p) {
            window(p);
            for (int x : {3, 7, 11})
                p.fillRect(QRectF(x, 6, 2.5, 2.5), QColor(230, 140, 30));
        });
    case StatusBar:
        return painted([](QPainter& p) {
            window(p);
            p.fillRect(QRectF(2, 11, 12, 2), QColor(230, 140, 30));
        });
    case BrowseBar:
        return painted([](QPainter& p) {
            window(p);
            // Starts at y 5, where the title strip ends, and runs down to the inner edge of the
            // frame at 13.
            p.fillRect(QRectF(2, 5, 4, 8), QColor(230, 140, 30));
        });
    case Mail:
        return painted([](QPainter& p) {
            p.setBrush(QColor(250, 245, 225));
            p.drawRect(QRectF(0.5, 3.5, 15, 10));
            p.drawLine(QPointF(0.5, 3.5), QPointF(8, 9.5));
            p.drawLine(QPointF(15.5, 3.5), QPointF(8, 9.5));
        });
    }
    // Reached only by a value that has no case above; the caller then gets a null icon. A new
    // Glyph needs its own case.
    return {};
}

QIcon Scheme(int skin)
{
    return painted([skin](QPainter& p) {
        QLinearGradient fill(0, 1, 0, 15);
        // The range check keeps BackgroundGradient to indexes from 0 to Count - 1. Every other
        // number, negative ones included, gets the fixed greys below.
        if (skin >= 0 && skin < TSkins::Count) {
            const TSkins::Gradient g = TSkins::BackgroundGradient(skin);
            fill.setColorAt(0, g.top);
            fill.setColorAt(1, g.bottom);
        } else {
            fill.setColorAt(0, QColor(240, 240, 240));
            fill.setColorAt(1, QColor(200, 200, 200));
        }
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
    });
}

} // namespace CommandIcons
