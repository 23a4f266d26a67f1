/*
 * Checks the demo data beside the built program: the MediaArchive project is loaded into a
 * catalogue, and the sample picture, animation, video and text files are read to show that they
 * are usable. A second test reads system.ini and compares the project names and the titles shown
 * for them. Both take their files from BinDir(), so the demo has to be in place there before they
 * run.
 */
#include "TINIParams.h"
#include "TSystemList.h"
#include "TestFiles.h"

#include <QFile>
#include <QGuiApplication>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

TEST(Demo, EveryFileRoleOfTheMediaArchivePointsAtAReadableSample)
{
    int argc = 1;
    char name[] = "test_demo";
    char* argv[] = {name};
    // The application keeps references to argc and argv, so both are locals that outlive it.
    QGuiApplication app(argc, argv);

    TINIParams c;
    ResetCatalogue(c);
    LoadProject(c, ProjectFilePath(BinDir(), "MediaArchive"));
    // Stops the test here on a wrong count, since index 2 is read next.
    ASSERT_EQ(c.TableCount, 3);
    const QStringList files = SplitPlusList(c.FILEOptions[2]);
    int fileFields = 0;
    // A comparison adds 1 or 0, so the sum is the number of entries that are exactly "1".
    for (qsizetype i = 0; i < files.size(); ++i)
        fileFields += files[i] == "1";
    EXPECT_EQ(fileFields, 5);

    QImageReader picture(BinDir() + "Media/sample.png");
    EXPECT_FALSE(picture.read().isNull()) << picture.errorString().toStdString();

    // The animation is our own GIF encoder's work: every frame must decode,
    // and the sky must come out blue at the top.
    QImageReader gif(BinDir() + "Media/sample.gif");
    EXPECT_EQ(gif.imageCount(), 16);
    for (int frame = 0; frame < 16; ++frame) {
        // Each read() moves on to the next frame, so 16 calls on the same reader walk through the
        // whole animation.
        const QImage image = gif.read();
        ASSERT_FALSE(image.isNull()) << "frame " << frame << gif.errorString().toStdString();
        const QColor top = image.pixelColor(0, 0);
        EXPECT_GT(top.blue(), top.red()) << "frame " << frame;
    }

    const QByteArray video = ReadAll(BinDir() + "Media/sample.avi");
    ASSERT_GT(video.size(), 1000);
    EXPECT_TRUE(video.startsWith("RIFF"));
    // In a RIFF file bytes 0 to 3 are the mark, 4 to 7 the size and 8 to 11 the kind of content.
    EXPECT_EQ(video.mid(8, 4), "AVI ");
    EXPECT_TRUE(video.contains("MJPG"));
    EXPECT_EQ(ReadAll(BinDir() + "Media/sample.txt").isEmpty(), false);
    EXPECT_TRUE(ReadAll(BinDir() + "Media/sample.html").contains("<html"));
}

TEST(Demo, SystemListNamesBothSystems)
{
    TSystemList systems;
    systems.ReadSystemList(BinDir() + "system.ini");
    EXPECT_EQ(systems.SystemProjects, (QStringList{"AddressBook", "MediaArchive"}));
    EXPECT_EQ(systems.SystemNames, (QStringList{u"通讯录"_qs, u"媒体档案馆"_qs}));
}

} // namespace
