/*
 * Computes the skin images from two small colour tables instead of loading pictures. An index
 * picks a top and bottom colour, and VerticalGradient blends them row by row into an image.
 * Schemes() ties the menu entries to those indices, with SystemColours standing for no skin.
 */
#include "TSkins.h"

#include <algorithm>

namespace {

struct Colours {
    int top[3];
    int bottom[3];
};

// "金色回忆", "蓝色梦幻", "清溪绿草".
constexpr Colours BarTiles[TSkins::Count] = {
    {{246, 123, 14}, {254, 236, 221}},
    {{80, 62, 250}, {217, 213, 254}},
    {{45, 227, 26}, {252, 254, 253}},
};
// Must keep the same order as BarTiles, since one skin index selects from both tables.
constexpr Colours Backgrounds[TSkins::Count] = {
    {{255, 255, 255}, {246, 124, 15}},
    {{252, 253, 255}, {37, 16, 249}},
    {{255, 255, 255}, {46, 227, 27}},
};

// Guards both tables against reading outside them; SystemColours (-1) fails here and so yields no
// skin.
bool InRange(int index)
{
    return index >= 0 && index < TSkins::Count;
}

TSkins::Gradient Of(const Colours& c)
{
    return {QColor(c.top[0], c.top[1], c.top[2]), QColor(c.bottom[0], c.bottom[1], c.bottom[2])};
}

// Rounded linear blend; exact at both ends.
int Blend(int from, int to, int step, int steps)
{
    // An image one row high has no steps: it takes the top colour, and the division by zero is
    // avoided.
    if (steps == 0)
        return from;
    // Adding steps / 2 rounds to nearest for these non-negative values. Green of bar tile 0 goes
    // from 123 to 236 in 54 steps; at row 27 this gives (3321 + 6372 + 27) / 54 = 180, for an
    // exact 179.5.
    return (from * (steps - step) + to * step + steps / 2) / steps;
}

} // namespace

const QList<TSkins::Scheme>& TSkins::Schemes()
{
    static const QList<Scheme> schemes = {
        {QStringLiteral("ActionColor1"), QStringLiteral("金色回忆"), QStringLiteral("SpeedButton4"),
         QString(), 0},
        {QStringLiteral("ActionColor2"), QStringLiteral("蓝色梦幻"), QStringLiteral("SpeedButton5"),
         QStringLiteral("蓝色梦幻"), 1},
        {QStringLiteral("ActionColor3"), QStringLiteral("清溪绿草"), QStringLiteral("SpeedButton7"),
         QStringLiteral("清溪绿草"), 2},
        {QStringLiteral("ActionColor4"), QStringLiteral("视窗本色"), QStringLiteral("SpeedButton6"),
         QStringLiteral("视窗本色"), SystemColours},
    };
    return schemes;
}

TSkins::Gradient TSkins::BarTileGradient(int index)
{
    return InRange(index) ? Of(BarTiles[index]) : Gradient{};
}

TSkins::Gradient TSkins::BackgroundGradient(int index)
{
    return InRange(index) ? Of(Backgrounds[index]) : Gradient{};
}

QImage TSkins::BarTile(int index)
{
    // Without this check the empty Gradient's invalid colours would still fill a 55 x 55 image,
    // and the caller would not get a null one.
    if (!InRange(index))
        return {};
    const Gradient g = BarTileGradient(index);
    return VerticalGradient(BarTileSize, g.top, g.bottom);
}

QImage TSkins::Background(int index)
{
    if (!InRange(index))
        return {};
    const Gradient g = BackgroundGradient(index);
    return VerticalGradient(BackgroundSize, g.top, g.bottom);
}

QList<QImage> TSkins::ImageListStyle()
{
    QList<QImage> images;
    for (int i = 0; i < Count; ++i)
        images.append(BarTile(i));
    return images;
}

QList<QImage> TSkins::ImageListStyle1()
{
    QList<QImage> images;
    for (int i = 0; i < Count; ++i)
        images.append(Background(i));
    return images;
}

QImage TSkins::VerticalGradient(QSize size, const QColor& top, const QColor& bottom)
{
    QImage image(size, QImage::Format_RGB32);
    // One less than the number of rows, so that the last row reaches `bottom` exactly: 55 rows
    // make 54 steps.
    const int steps = size.height() - 1;
    for (int y = 0; y < size.height(); ++y) {
        const QRgb colour = qRgb(Blend(top.red(), bottom.red(), y, steps),
                                 Blend(top.green(), bottom.green(), y, steps),
                                 Blend(top.blue(), bottom.blue(), y, steps));
        // Format_RGB32 stores a pixel as one 32-bit QRgb, which is what makes this cast and the
        // fill by whole pixels valid.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        std::fill(line, line + size.width(), colour);
    }
    return image;
}
