#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

// The skin images of the interface schemes: for each of the three coloured
// schemes a bar tile (55 x 55) and a background (200 x 400), each a vertical
// gradient from its top colour in the first row to its bottom colour in the
// last.
class TSkins {
public:
    static constexpr int Count = 3;
    // The index of the system's own colours: no skin at all.
    static constexpr int SystemColours = -1;

    // The four interface schemes, in menu order: "金色回忆", "蓝色梦幻",
    // "清溪绿草", "视窗本色".
    struct Scheme {
        QString action;  // ActionColor1 ... ActionColor4
        QString caption; // the action's caption
        QString button;  // the button of Panel0 that chooses it
        QString hint;    // that button's hint ("金色回忆" has none)
        int skin;        // the index ApplyScheme takes
    };
    static const QList<Scheme>& Schemes();
    // The scheme of each instance at start and after a refresh.
    static constexpr int NormalInstanceSkin = 0;
    static constexpr int RecycleBinInstanceSkin = 2;

    static constexpr QSize BarTileSize{55, 55};
    static constexpr QSize BackgroundSize{200, 400};

    struct Gradient {
        QColor top;
        QColor bottom;
    };
    // Index 0 to 2; the plain colours of the system (-1) have none.
    static Gradient BarTileGradient(int index);
    static Gradient BackgroundGradient(int index);

    // Null images for an index outside 0 to 2.
    static QImage BarTile(int index);
    static QImage Background(int index);

    // The image lists, index for index.
    static QList<QImage> ImageListStyle();
    static QList<QImage> ImageListStyle1();

    // A vertical gradient of `size`, first row `top`, last row `bottom`.
    static QImage VerticalGradient(QSize size, const QColor& top, const QColor& bottom);
};
