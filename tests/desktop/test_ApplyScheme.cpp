/*
 * Tests how colour schemes are put on and taken off widgets, by comparing what the widgets show
 * with the pictures from TSkins. Surfaces builds the widgets and hands them to ApplyScheme as its
 * targets, ExpectSkin checks that one skin is on, and ExpectNoSkin that none is left. The latter
 * needs pictures of the bands grabbed before the first scheme is applied. The last test paints a
 * status panel into an image of its own, without any of these widgets.
 */
#include "TSchemePainter.h"

#include "TSkins.h"
#include "UnitABOUT.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A stand-in for the main window's skinned surfaces: seven bands, the
// pictures, the tree and the status bar, and the about window.
struct Surfaces {
    QWidget window;
    QList<QToolBar*> bands;
    QList<QLabel*> images;
    // Belongs to window, which deletes it, so window has to be declared first. The same holds for
    // the status bar.
    QTreeView* tree = new QTreeView(&window);
    QWidget* statusBar = new QWidget(&window);
    TAboutBox about{TDesktopSettings()};
    TSchemeTargets targets;

    Surfaces()
    {
        window.resize(600, 400);
        for (int i = 0; i < 7; ++i) {
            auto* band = new QToolBar(&window);
            // The bands all lie at the same place, which does no harm because each is grabbed by
            // itself. The height of 55 leaves room for the rows 1 and 53 that are compared later.
            band->setGeometry(0, 0, 160, 55);
            band->addAction(QStringLiteral("按钮"));
            bands.append(band);
        }
        for (int i = 0; i < 8; ++i) {
            auto* image = new QLabel(&window);
            image->setGeometry(0, 60, 100, 200);
            images.append(image);
        }
        // Has to come before the list is copied into the targets, or the about window's picture
        // would get no skin.
        images.append(about.ImageAbout);
        for (QToolBar* band : bands)
            targets.bands.append(band);
        targets.images = images;
        targets.repaint = {tree, statusBar};
        window.show();
        about.show();
    }
};

QColor TopOf(const QImage& image)
{
    return image.pixelColor(0, 0);
}
QColor BottomOf(const QImage& image)
{
    return image.pixelColor(0, image.height() - 1);
}

// Within a few steps of rounding, per channel.
bool Near(const QColor& a, const QColor& b, int tolerance = 6)
{
    // The limit is included: with a tolerance of 6, channel values of 100 and 106 are near and 100
    // and 107 are not.
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string Text(const QColor& c)
{
    return c.name().toStdString();
}

// Works for a single skin index at a time. Pictures must equal the background exactly, while the
// bands are compared with a tolerance, since they are drawn by the toolbar.
void ExpectSkin(const Surfaces& s, int index)
{
    const QImage tile = TSkins::BarTile(index);
    const QImage background = TSkins::Background(index);
    for (const QLabel* image : s.images) {
        SCOPED_TRACE(image->objectName().toStdString());
        ASSERT_FALSE(image->pixmap().isNull());
        EXPECT_TRUE(image->hasScaledContents());
        // Both sides are brought to the same format, so that a difference in how the pixels are
        // stored does not count.
        EXPECT_EQ(image->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
                  background.convertToFormat(QImage::Format_RGB32));
    }
    for (QToolBar* band : s.bands) {
        // What the band shows: the tile, top row and bottom row, right of
        // its button.
        const QImage shown = band->grab().toImage();
        // Ten pixels from the right edge, clear of the button on the left. The tile is read in its
        // column 0, so the check expects each of its rows to have one colour throughout.
        const int x = shown.width() - 10;
        EXPECT_TRUE(Near(shown.pixelColor(x, 1), tile.pixelColor(0, 1)))
            << Text(shown.pixelColor(x, 1)) << " " << Text(tile.pixelColor(0, 1));
        EXPECT_TRUE(Near(shown.pixelColor(x, 53), tile.pixelColor(0, 53)))
            << Text(shown.pixelColor(x, 53)) << " " << Text(tile.pixelColor(0, 53));
        // The button paints over the tile.
        const QRect button = band->actionGeometry(band->actions().first());
        ASSERT_TRUE(button.isValid());
        int differing = 0;
        for (int y = button.top(); y <= button.bottom(); ++y) {
            // Counts the pixels in the button's area that are not the tile's colour for that row.
            // With none the tile would have covered the button.
            for (int bx = button.left(); bx <= button.right(); ++bx)
                differing += !Near(shown.pixelColor(bx, y), tile.pixelColor(0, y), 2);
        }
        EXPECT_GT(differing, 10) << "the button's caption shows";
    }
}

QList<QImage> Grabs(const Surfaces& s)
{
    QList<QImage> images;
    for (QToolBar* band : s.bands)
        images.append(band->grab().toImage());
    return images;
}

// No skin left: no pictures, and the bands look as before any scheme.
void ExpectNoSkin(const Surfaces& s, const QList<QImage>& plainBands)
{
    for (const QLabel* image : s.images)
        EXPECT_TRUE(image->pixmap().isNull()) << image->objectName().toStdString();
    // Compares pixel by pixel and band by band, so both lists must be in the order of the bands.
    EXPECT_TRUE(Grabs(s) == plainBands);
}

} // namespace

TEST(ApplyScheme, EachSkinDressesEverySurface)
{
    Surfaces s;
    for (int index : {0, 1, 2}) {
        SCOPED_TRACE(index);
        // Each skin goes on over the one before, with no return to the system colours in between.
        ApplyScheme(index, s.targets);
        ExpectSkin(s, index);
    }
}

TEST(ApplyScheme, SystemColoursTakeEverySkinOff)
{
    Surfaces s;
    const QList<QImage> plain = Grabs(s);
    ApplyScheme(TSkins::SystemColours, s.targets);
    ExpectNoSkin(s, plain);
    ApplyScheme(1, s.targets);
    // Shows that a skin does change the bands. Otherwise the next check would pass even if nothing
    // were ever taken off.
    ASSERT_FALSE(Grabs(s) == plain);
    ApplyScheme(TSkins::Schemes()[3].skin, s.targets);
    ExpectNoSkin(s, plain);
    // Out of range acts as the system colours.
    ApplyScheme(0, s.targets);
    // The skins tried above are 0 to 2, so 3 is the first index past them. Skin 0 is put on first
    // to give it something to remove.
    ApplyScheme(3, s.targets);
    ExpectNoSkin(s, plain);
}

TEST(ApplyScheme, BandsKeepTheirOwnPaletteAndFill)
{
    Surfaces s;
    // Band 2 gets a palette of its own and band 3 its own fill, while band 4 stays as made. All
    // three must come back just as they were.
    QPalette own = s.bands[2]->palette();
    own.setColor(QPalette::ButtonText, Qt::red);
    s.bands[2]->setPalette(own);
    s.bands[3]->setAutoFillBackground(true);
    // Grabbed after the changes above, so that the comparison at the end includes them.
    const QList<QImage> plain = Grabs(s);

    ApplyScheme(0, s.targets);
    // A second skin before the return: the settings brought back must be those from before the
    // first skin, not those the first one left.
    ApplyScheme(2, s.targets);
    ApplyScheme(-1, s.targets);
    EXPECT_EQ(s.bands[2]->palette().color(QPalette::ButtonText), QColor(Qt::red));
    EXPECT_TRUE(s.bands[3]->autoFillBackground());
    EXPECT_FALSE(s.bands[4]->autoFillBackground());
    ExpectNoSkin(s, plain);
}

TEST(ApplyScheme, AboutWindowFollowsTheScheme)
{
    Surfaces s;
    ApplyScheme(1, s.targets);
    QImage shown = s.about.grab().toImage();
    // The lower left corner, outside the panel and the button: the blue
    // end of the background, stretched over the window.
    EXPECT_TRUE(Near(shown.pixelColor(2, shown.height() - 2), QColor(37, 16, 249), 12))
        << Text(shown.pixelColor(2, shown.height() - 2));
    EXPECT_TRUE(Near(shown.pixelColor(2, 1), QColor(252, 253, 255), 12))
        << Text(shown.pixelColor(2, 1));

    ApplyScheme(-1, s.targets);
    shown = s.about.grab().toImage();
    // Compared exactly, as without a picture the corner shows the plain window colour.
    EXPECT_EQ(shown.pixelColor(2, shown.height() - 2), s.about.palette().color(QPalette::Window));
}

TEST(PaintStatusPanel, PictureStretchedAndTextOverIt)
{
    const QPixmap picture = QPixmap::fromImage(TSkins::Background(1));
    const QRect panel(0, 0, 350, 20);
    // Paints on white, so that a place the panel leaves alone stays recognisable.
    auto paint = [&](const QPixmap& background, const QString& text) {
        QImage image(panel.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        PaintStatusPanel(painter, panel, background, text);
        painter.end();
        return image;
    };
    const QImage bare = paint(picture, {});
    EXPECT_TRUE(Near(TopOf(bare), QColor(252, 253, 255)));
    EXPECT_TRUE(Near(BottomOf(bare), QColor(37, 16, 249), 12)) << Text(BottomOf(bare));
    // The far corner has the same colour as the left one, so the picture reaches across the full
    // width of 350.
    EXPECT_TRUE(Near(bare.pixelColor(349, 19), QColor(37, 16, 249), 12));

    const QImage written = paint(picture, QStringLiteral("共计 12 条记录"));
    int changed = 0;
    for (int y = 0; y < panel.height(); ++y) {
        for (int x = 0; x < panel.width(); ++x) {
            // The two images differ just in the text, so a pixel that is not the same belongs to
            // it.
            if (written.pixel(x, y) == bare.pixel(x, y))
                continue;
            ++changed;
            // Nothing left of 2 or above 3: the text starts there.
            EXPECT_GE(x, 2);
            EXPECT_GE(y, 3);
        }
    }
    // Without a minimum the loop would also pass if no text were drawn at all.
    EXPECT_GT(changed, 20);

    // Without a picture the panel keeps its own background.
    const QImage plain = paint(QPixmap(), QStringLiteral("x"));
    // White comes from the fill in the lambda, so two opposite corners still white mean that no
    // background was painted there.
    EXPECT_EQ(plain.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(plain.pixelColor(349, 19), QColor(Qt::white));
}
