// The media player switching between files: Qt 6.4's GStreamer player could
// hang for ever inside setSource (see TMediaSource.h).
#include "TMediaSource.h"
#include "TMediaViewer.h"
#include "TMessages.h"
#include "TestFiles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QVideoWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

struct TwoClips {
    TTestFolder folder;
    QString a, b;
    TwoClips()
    {
        const QByteArray clip = ReadAll(BinDir() + "Media/sample.avi");
        a = folder.WriteBytes(QStringLiteral("a.avi"), clip);
        b = folder.WriteBytes(QStringLiteral("b.avi"), clip);
    }
};

} // namespace

// The hang needed the main thread to be held up inside setSource just after the
// new pipeline had started (a busy machine does that now and then) while the
// pipeline's thread announced the file's video stream. Here the main thread is
// held up there on purpose: the announcement, and with it the linking of the
// video output, must wait until setSource has returned, for a first file and
// for one that replaces it.
TEST(MediaSource, HoldsTheNewFilesStreamsUntilSetSourceHasReturned)
{
    TwoClips clips;
    QMediaPlayer player;
    QVideoWidget video;
    player.setVideoOutput(&video);
    bool inside = false;
    int heldUp = 0;
    bool videoWhileInside = false;
    QObject::connect(&player, &QMediaPlayer::sourceChanged, [&] {
        if (!inside)
            return;
        ++heldUp;
        QThread::msleep(1500);
        videoWhileInside = videoWhileInside || player.hasVideo();
    });
    for (const QString& clip : {clips.a, clips.b}) {
        inside = true;
        heldUp = 0;
        MediaSource::Set(&player, QUrl::fromLocalFile(clip));
        inside = false;
        ASSERT_GT(heldUp, 0) << "setSource no longer reports the new source before it returns";
        EXPECT_FALSE(videoWhileInside) << clip.toStdString();
        player.play();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return player.hasVideo() && player.playbackState() == QMediaPlayer::PlayingState &&
                       player.duration() > 0;
            },
            15000))
            << clip.toStdString() << " status " << player.mediaStatus();
    }
}

// Long: the viewer switching between two clips every 30 ms, as the viewers'
// benchmark does between two records; MEDIA_SWITCHES sets how many times
// (1000 by default). Run by hand, offscreen, with --gtest_also_run_disabled_tests
// and --gtest_filter=MediaViewer.DISABLED_SwitchesBetweenTwoClipsManyTimes;
// a hang shows as the progress lines stopping.
TEST(MediaViewer, DISABLED_SwitchesBetweenTwoClipsManyTimes)
{
    TwoClips clips;
    bool ok = false;
    const int switches = qEnvironmentVariableIntValue("MEDIA_SWITCHES", &ok);
    QTabWidget pages;
    pages.resize(800, 600);
    TMediaViewer media(&pages);
    pages.addTab(&media, QStringLiteral("视频播放器"));
    pages.show();
    TScopedMessageRecorder messages;
    double slowest = 0;
    const int count = ok ? switches : 1000;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer load;
        load.start();
        media.LoadMediaViewer(i % 2 ? clips.b : clips.a);
        slowest = std::max(slowest, load.nsecsElapsed() / 1e6);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 30)
            QApplication::processEvents();
        if ((i + 1) % 50 == 0)
            std::fprintf(stderr, "%d switches, slowest load %.0f ms\n", i + 1, slowest);
    }
    EXPECT_TRUE(messages.entries.isEmpty()) << messages.Texts().join(' ').toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return media.Player()->playbackState() == QMediaPlayer::PlayingState; }, 15000));
}
