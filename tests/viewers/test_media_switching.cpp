// The media player switching between files: Qt 6.4's GStreamer player could
// hang for ever inside setSource (see TMediaSource.h).
#include "TMediaSource.h"
#include "TMediaViewer.h"
#include "TMessages.h"
#include "TestFiles.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMediaPlayer>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QUrl>
#include <QVideoWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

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
// held up there on purpose until the decoder has announced a stream, which
// must then wait: the video output is not linked until setSource has
// returned, for a first file and for one that replaces it.
TEST(MediaSource, HoldsTheNewFilesStreamsUntilSetSourceHasReturned)
{
    TwoClips clips;
    QMediaPlayer player;
    QVideoWidget video;
    player.setVideoOutput(&video);
    bool inside = false;
    int heldUp = 0;
    bool announcedWhileHeld = false;
    bool videoWhileInside = false;
    QObject::connect(&player, &QMediaPlayer::sourceChanged, [&] {
        if (!inside)
            return;
        ++heldUp;
        const int before = MediaSource::HeldAnnouncements();
        QDeadlineTimer deadline(6000);
        while (MediaSource::HeldAnnouncements() == before && !deadline.hasExpired())
            QThread::msleep(10);
        announcedWhileHeld = MediaSource::HeldAnnouncements() > before;
        // A moment for an output linked in spite of the hold to show.
        QThread::msleep(300);
        videoWhileInside = videoWhileInside || player.hasVideo();
    });
    for (const QString& clip : {clips.a, clips.b}) {
        // Now and then the decoder announces its stream before the hold has
        // begun, and such a load tests nothing: the file is loaded again until
        // an announcement was held, a few times at most.
        announcedWhileHeld = false;
        for (int attempt = 0; attempt < 5 && !announcedWhileHeld; ++attempt) {
            if (attempt > 0)
                player.setSource(QUrl());
            inside = true;
            heldUp = 0;
            MediaSource::Set(&player, QUrl::fromLocalFile(clip));
            inside = false;
            ASSERT_GT(heldUp, 0) << "setSource no longer reports the new source before it returns";
        }
        ASSERT_TRUE(announcedWhileHeld)
            << clip.toStdString() << ": no stream announced while setSource was held up";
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
// benchmark does between two records. Run by hand, offscreen, with
// --gtest_also_run_disabled_tests and
// --gtest_filter=MediaViewer.DISABLED_SwitchesBetweenTwoClipsManyTimes.
// MEDIA_SWITCHES: how many switches (1000 by default); MEDIA_SPIN: busy threads
// beside it, so that the player's threads and the main thread are interrupted
// more often, as the web engine's processes do in the benchmark (best with the
// run pinned to one core: taskset -c 0). A hang shows as the lines stopping.
TEST(MediaViewer, DISABLED_SwitchesBetweenTwoClipsManyTimes)
{
    TwoClips clips;
    bool given = false;
    const int switches = qEnvironmentVariableIntValue("MEDIA_SWITCHES", &given);
    const int count = given ? switches : 1000;
    QTabWidget pages;
    pages.resize(800, 600);
    TMediaViewer media(&pages);
    pages.addTab(&media, QStringLiteral("视频播放器"));
    pages.show();
    TScopedMessageRecorder messages;
    std::atomic<bool> spinning = true;
    std::vector<std::thread> spinners;
    for (int i = 0; i < qEnvironmentVariableIntValue("MEDIA_SPIN"); ++i)
        spinners.emplace_back([&spinning] {
            volatile unsigned long n = 0;
            while (spinning)
                n = n + 1;
        });
    double slowest = 0;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer load;
        load.start();
        media.LoadMediaViewer(i % 2 ? clips.b : clips.a);
        const double ms = load.nsecsElapsed() / 1e6;
        slowest = std::max(slowest, ms);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 30)
            QApplication::processEvents();
        std::fprintf(stderr, "switch %d: %.0f ms\n", i + 1, ms);
    }
    spinning = false;
    for (std::thread& spinner : spinners)
        spinner.join();
    std::fprintf(stderr, "done: %d switches, slowest load %.0f ms\n", count, slowest);
    EXPECT_TRUE(messages.entries.isEmpty()) << messages.Texts().join(' ').toStdString();
    media.ButtonPlay->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return media.Player()->playbackState() == QMediaPlayer::PlayingState; }, 15000));
}
