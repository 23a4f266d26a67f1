/*
 * Checks the gradient images and the list of colour schemes that TSkins hands out. Expected
 * colours and texts stand in tables, and SCOPED_TRACE adds the index to a failure so that the row
 * at fault can be found. Indexes 0 to 2 have a bar tile and a background; the other indexes tried
 * give null images. A scheme names its images through its skin number, and the fourth scheme's -1
 * lies outside that range.
 */
#include "TSkins.h"

#include <gtest/gtest.h>

namespace {

QColor Rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

} // namespace

TEST(TSkins, GradientsOfTheThreeSkins)
{
    struct Case {
        int index;
        QColor tileTop, tileBottom, backgroundTop, backgroundBottom;
    };
    const Case cases[] = {
        {0, Rgb(246, 123, 14), Rgb(254, 236, 221), Rgb(255, 255, 255), Rgb(246, 124, 15)},
        {1, Rgb(80, 62, 250), Rgb(217, 213, 254), Rgb(252, 253, 255), Rgb(37, 16, 249)},
        {2, Rgb(45, 227, 26), Rgb(252, 254, 253), Rgb(255, 255, 255), Rgb(46, 227, 27)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const QImage tile = TSkins::BarTile(c.index);
        const QImage background = TSkins::Background(c.index);
        // Both sizes are asserted, not just expected: the pixel reads below use fixed coordinates
        // such as (54, 54) and (199, 399), which would fall outside a smaller image.
        ASSERT_EQ(tile.size(), QSize(55, 55));
        ASSERT_EQ(background.size(), QSize(200, 400));
        // First row the top colour, last row the bottom colour, all across.
        for (int x : {0, 27, 54}) {
            EXPECT_EQ(tile.pixelColor(x, 0), c.tileTop);
            EXPECT_EQ(tile.pixelColor(x, 54), c.tileBottom);
        }
        for (int x : {0, 100, 199}) {
            EXPECT_EQ(background.pixelColor(x, 0), c.backgroundTop);
            EXPECT_EQ(background.pixelColor(x, 399), c.backgroundBottom);
        }
        // In between, each channel moves steadily from top to bottom.
        for (const QImage& image : {tile, background}) {
            const QColor top = image.pixelColor(0, 0);
            const QColor bottom = image.pixelColor(0, image.height() - 1);
            for (int y = 1; y < image.height(); ++y) {
                const QColor above = image.pixelColor(0, y - 1);
                const QColor here = image.pixelColor(0, y);
                // Comparing the last column with the first catches a gradient that also runs
                // sideways.
                EXPECT_EQ(image.pixelColor(image.width() - 1, y), here);
                for (auto channel : {&QColor::red, &QColor::green, &QColor::blue}) {
                    // The factor turns a move towards the bottom colour into a positive step. In
                    // background 0 blue falls from 255 to 15, so the factor is -1 and a drop of 1
                    // counts as +1. A step of 0 passes, since neighbouring rows may round to the
                    // same value.
                    const int step = ((here.*channel)() - (above.*channel)()) *
                                     ((bottom.*channel)() >= (top.*channel)() ? 1 : -1);
                    EXPECT_GE(step, 0) << "row " << y;
                }
            }
        }
        EXPECT_EQ(TSkins::ImageListStyle().at(c.index), tile);
        EXPECT_EQ(TSkins::ImageListStyle1().at(c.index), background);
    }
    EXPECT_EQ(TSkins::ImageListStyle().size(), 3);
    EXPECT_EQ(TSkins::ImageListStyle1().size(), 3);
}

TEST(TSkins, SystemColoursAndOtherIndexesHaveNoImages)
{
    for (int index : {TSkins::SystemColours, 3, 100, -2}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(TSkins::BarTile(index).isNull());
        EXPECT_TRUE(TSkins::Background(index).isNull());
    }
}

TEST(TSkins, TheFourSchemes)
{
    struct Expected {
        const char* action;
        QString caption;
        const char* button;
        QString hint;
        int skin;
    };
    const Expected expected[] = {
        {"ActionColor1", QStringLiteral("金色回忆"), "SpeedButton4", QString(), 0},
        {"ActionColor2", QStringLiteral("蓝色梦幻"), "SpeedButton5", QStringLiteral("蓝色梦幻"), 1},
        {"ActionColor3", QStringLiteral("清溪绿草"), "SpeedButton7", QStringLiteral("清溪绿草"), 2},
        {"ActionColor4", QStringLiteral("视窗本色"), "SpeedButton6", QStringLiteral("视窗本色"),
         -1},
    };
    const QList<TSkins::Scheme>& schemes = TSkins::Schemes();
    // Asserted because the loop below indexes four entries.
    ASSERT_EQ(schemes.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(schemes[i].action, QString::fromLatin1(expected[i].action));
        EXPECT_EQ(schemes[i].caption, expected[i].caption);
        EXPECT_EQ(schemes[i].button, QString::fromLatin1(expected[i].button));
        // A null QString compares equal to an empty one, so the first scheme passes with either.
        EXPECT_EQ(schemes[i].hint, expected[i].hint);
        EXPECT_EQ(schemes[i].skin, expected[i].skin);
    }
    // The two constants are used here as positions in Schemes(), so reordering that list would
    // change what they select.
    EXPECT_EQ(schemes[TSkins::NormalInstanceSkin].caption, QStringLiteral("金色回忆"));
    EXPECT_EQ(schemes[TSkins::RecycleBinInstanceSkin].caption, QStringLiteral("清溪绿草"));
}
