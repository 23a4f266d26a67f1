/*
 * Paints the product's pictures with QPainter into fresh QImages, so each call returns a new image
 * that the caller owns. DrawSign supplies the shared emblem: the splash and both icons pass it a
 * box in their own coordinates, and it scales the discs to fit. The reading picture draws its
 * hourglass separately. All coordinates are fixed to the image sizes, so changing a size means
 * changing the drawing too.
 */
#include "TArtwork.h"

#include "SongFont.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

// A stack of three discs: the product's sign, a database of records.
void DrawSign(QPainter& p, const QRectF& box, const QColor& body, const QColor& rim)
{
    // Three steps and one disc height fill the box exactly. For the splash's box, 88 high from y
    // 36, both are 22: the lids start at 36, 58 and 80, and the lowest drum ends at 80 + 22 + 22 =
    // 124, the box's bottom.
    const qreal discHeight = box.height() / 4;
    const qreal step = (box.height() - discHeight) / 3;
    // Goes from the bottom disc up, so each drum covers the lid of the one below; the other order
    // would paint lower lids over upper drums.
    for (int i = 2; i >= 0; --i) {
        const QRectF top(box.left(), box.top() + i * step, box.width(), discHeight);
        QPainterPath drum;
        drum.moveTo(top.left(), top.center().y());
        drum.lineTo(top.left(), top.center().y() + step);
        // Qt counts angles counter-clockwise, so 180 degrees from 180 runs from the left edge
        // through the bottom to the right: the drum's front curve.
        drum.arcTo(top.translated(0, step), 180, 180);
        drum.lineTo(top.right(), top.center().y());
        drum.closeSubpath();
        p.setPen(QPen(rim, 1));
        p.setBrush(body.darker(110 + 10 * i));
        p.drawPath(drum);
        p.setBrush(body.lighter(125));
        p.drawEllipse(top);
    }
}

} // namespace

namespace TArtwork {

QImage SplashPicture()
{
    QImage image(480, 320, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, 200);
    sky.setColorAt(0, QColor(18, 52, 110));
    sky.setColorAt(1, QColor(46, 120, 180));
    p.fillRect(QRect(0, 0, 480, 200), sky);
    QLinearGradient paper(0, 200, 0, 320);
    paper.setColorAt(0, QColor(236, 244, 252));
    paper.setColorAt(1, QColor(255, 255, 255));
    p.fillRect(QRect(0, 200, 480, 120), paper);
    // A river of light across the top: the "clear stream" of the name.
    QPainterPath river;
    river.moveTo(0, 150);
    river.cubicTo(140, 90, 300, 210, 480, 120);
    river.lineTo(480, 200);
    river.lineTo(0, 200);
    river.closeSubpath();
    QLinearGradient water(0, 100, 0, 200);
    water.setColorAt(0, QColor(120, 190, 235, 180));
    // At y 200 the water reaches the colour the paper starts with, so the river meets the lower
    // part without a visible edge.
    water.setColorAt(1, QColor(236, 244, 252));
    p.fillPath(river, water);
    p.setPen(QPen(QColor(18, 52, 110), 2));
    p.drawLine(8, 212, 472, 212);

    DrawSign(p, QRectF(36, 36, 88, 88), QColor(240, 170, 40), QColor(120, 70, 0));

    QFont title(QStringLiteral("黑体"));
    title.setPixelSize(40);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(150, 40, 320, 56), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("澄川管理专家"));
    QFont subtitle = SongFont();
    subtitle.setPixelSize(14);
    p.setFont(subtitle);
    p.setPen(QColor(210, 230, 250));
    p.drawText(QRect(152, 98, 320, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("数据管理, 无需编程"));
    // Painting must finish before the image is handed back, because the painter's destructor would
    // run only after the return value is made.
    p.end();
    return image;
}

QImage ProductIcon()
{
    QImage image(57, 49, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the background has to be cleared first.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawSign(p, QRectF(12, 3, 33, 43), QColor(240, 170, 40), QColor(120, 70, 0));
    p.end();
    return image;
}

QImage ProductIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 64-unit square, the sign as tall as the square allows.
    p.scale(size / 64.0, size / 64.0);
    // Margins of 10 at the sides and 3 above and below centre the sign in the 64 units. At size 32
    // the scale is 0.5, so it becomes 22 by 29 pixels.
    DrawSign(p, QRectF(10, 3, 44, 58), QColor(240, 170, 40), QColor(120, 70, 0));
    p.end();
    return image;
}

QImage ReadingPicture()
{
    QImage image(343, 78, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient field(0, 0, 343, 0);
    field.setColorAt(0, QColor(255, 214, 90));
    field.setColorAt(0.4, QColor(255, 240, 170));
    field.setColorAt(1, QColor(255, 250, 220));
    p.fillRect(image.rect(), field);

    // An hourglass.
    const QColor glass(0, 0, 128);
    p.setPen(QPen(glass, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(52, 14, 92, 14);
    p.drawLine(52, 64, 92, 64);
    // The outline mirrors about x 72, narrowing to a neck from 70 to 74 at y 39; the sand below
    // uses the same axis.
    QPainterPath bulbs;
    bulbs.moveTo(56, 16);
    bulbs.cubicTo(56, 34, 70, 36, 70, 39);
    bulbs.cubicTo(70, 42, 56, 44, 56, 62);
    bulbs.lineTo(88, 62);
    bulbs.cubicTo(88, 44, 74, 42, 74, 39);
    bulbs.cubicTo(74, 36, 88, 34, 88, 16);
    bulbs.closeSubpath();
    p.setPen(QPen(glass, 1.5));
    p.setBrush(QColor(255, 255, 255, 160));
    p.drawPath(bulbs);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 150, 30));
    p.drawPolygon(QPolygonF({QPointF(62, 24), QPointF(82, 24), QPointF(72, 36)}));
    p.drawPolygon(QPolygonF({QPointF(60, 60), QPointF(84, 60), QPointF(72, 50)}));
    p.end();
    return image;
}

} // namespace TArtwork
