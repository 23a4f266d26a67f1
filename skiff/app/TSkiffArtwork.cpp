/*
 * Paints the banner and the icon with QPainter into new images, with no state kept between calls.
 * Both share PaintBanner for the gradient and stripes; the icon clips it to a rounded square and
 * draws the boat on top.
 */
#include "TSkiffArtwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

void PaintBanner(QPainter& painter, const QRectF& area)
{
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, QColor(0x0A, 0x24, 0x4A));
    gradient.setColorAt(1, QColor(0x02, 0x5A, 0x3C));
    painter.fillRect(area, gradient);
    painter.setPen(QColor(0x20, 0x8A, 0x60));
    const qreal h = area.height();
    // Stripes rise to the right at 45 degrees. Starting one height left of the area lets them
    // cover its upper left corner too; they may run past the right edge, so the caller's clip or
    // image border must cut them.
    for (qreal x = area.left() - h; x < area.right(); x += 12)
        painter.drawLine(QPointF(x, area.bottom()), QPointF(x + h, area.top()));
}

} // namespace

namespace TSkiffArtwork {

QImage Banner(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    PaintBanner(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

QImage Icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // Clears the undefined pixels, so the corners outside the rounded square stay transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 64-unit square, scaled to the size asked for.
    p.scale(size / 64.0, size / 64.0);
    QPainterPath frame;
    frame.addRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.setClipPath(frame);
    PaintBanner(p, QRectF(2, 2, 60, 60));
    p.setClipping(false);

    // A skiff under sail: a white hull and mast, a pale jib, a sail in the logs' green.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x00, 0xFF, 0x00));
    p.drawPolygon(QPolygonF({QPointF(33, 10), QPointF(33, 40), QPointF(50, 40)}));
    p.setBrush(QColor(0xE8, 0xF4, 0xFF));
    p.drawPolygon(QPolygonF({QPointF(30, 16), QPointF(30, 40), QPointF(16, 40)}));
    p.setBrush(Qt::white);
    QPainterPath hull;
    hull.moveTo(10, 43);
    hull.lineTo(54, 43);
    hull.lineTo(46, 52);
    hull.lineTo(18, 52);
    hull.closeSubpath();
    p.drawPath(hull);
    // Drawn last: 2.5 units wide around x = 31.5, the mast fills most of the gap between jib (30)
    // and sail (33).
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(31.5, 8), QPointF(31.5, 43));
    return image;
}

} // namespace TSkiffArtwork
