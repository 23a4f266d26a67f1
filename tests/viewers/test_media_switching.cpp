// The media player switching between files: Qt 6.4's GStreamer player could
// hang for ever inside setSource (see TMediaSource.h).
#include "TLogCapture.h"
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

#include <glib-object.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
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

// The file decoder last put into a pipeline on the main thread: the player
// makes one inside setSource. Watched from the first player on (GStreamer is
// loaded with it).
std::atomic<GObject*> lastDecoder = nullptr;

gboolean noteDecoder(GSignalInvocationHint*, guint, const GValue* params, gpointer)
{
    auto* element = static_cast<GObject*>(g_value_get_object(&params[1]));
    if (element && std::strcmp(G_OBJECT_TYPE_NAME(element), "GstURIDecodeBin") == 0 &&
        QThread::currentThread() == qApp->thread())
        lastDecoder = element;
    return TRUE;
}

void watchDecoders()
{
    static const bool watching = [] {
        const GType bin = g_type_from_name("GstBin");
        const guint added = bin ? g_signal_lookup("element-added", bin) : 0;
        if (added != 0)
            g_signal_add_emission_hook(added, 0, noteDecoder, nullptr, nullptr);
        return added != 0;
    }();
    ASSERT_TRUE(watching) << "the media player does not run on GStreamer";
}

// Loads the clip into the player through MediaSource and, inside setSource,
// once the decoder has announced a stream that waits at the gate, runs
// whileHeld on the main thread. A load that meets no held announcement is
// made again, a few times at most. False when no stream was held.
bool WhileHeld(QMediaPlayer& player, const QString& clip, const std::function<void()>& whileHeld)
{
    bool held = false;
    bool inside = false;
    int before = 0;
    const QMetaObject::Connection connection =
        QObject::connect(&player, &QMediaPlayer::sourceChanged, [&] {
            if (!inside)
                return;
            QDeadlineTimer deadline(6000);
            while (MediaSource::HeldAnnouncements() == before && !deadline.hasExpired())
                QThread::msleep(10);
            held = MediaSource::HeldAnnouncements() > before;
            if (held)
                whileHeld();
        });
    for (int attempt = 0; attempt < 5 && !held; ++attempt) {
        if (attempt > 0)
            player.setSource(QUrl());
        inside = true;
        before = MediaSource::HeldAnnouncements();
        MediaSource::Set(&player, QUrl::fromLocalFile(clip));
        inside = false;
    }
    QObject::disconnect(connection);
    return held;
}

// Waits on the calling thread, without running its events, until done() or
// the seconds have passed.
bool SpinUntil(const std::function<bool()>& done, int seconds)
{
    QDeadlineTimer deadline(std::chrono::seconds{seconds});
    while (!done() && !deadline.hasExpired())
        QThread::msleep(20);
    return done();
}

// Ends the run with a failure when the scope has not been left after the
// given seconds: a wait that never ends would otherwise stall it.
class THangGuard {
public:
    THangGuard(int seconds, const char* what)
        : watcher([this, seconds, what] {
              std::unique_lock lock(mutex);
              if (!left.wait_for(lock, std::chrono::seconds{seconds}, [this] { return done; })) {
                  std::fprintf(stderr, "FAILED: still waiting after %d s: %s\n", seconds, what);
                  std::_Exit(1);
              }
          })
    {
    }
    ~THangGuard()
    {
        {
            const std::lock_guard lock(mutex);
            done = true;
        }
        left.notify_all();
        watcher.join();
    }

private:
    std::mutex mutex;
    std::condition_variable left;
    bool done = false;
    std::thread watcher;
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
    if (!MediaSource::WrittenFor(qVersion()))
        GTEST_SKIP() << "no hold on Qt " << qVersion();
    TwoClips clips;
    QMediaPlayer player;
    QVideoWidget video;
    player.setVideoOutput(&video);
    bool inside = false;
    int heldUp = 0;
    bool announcedWhileHeld = false;
    bool videoWhileInside = false;
    // Counted from before the call: the stream may be announced, and held,
    // before setSource reports the new source.
    int before = 0;
    QObject::connect(&player, &QMediaPlayer::sourceChanged, [&] {
        if (!inside)
            return;
        ++heldUp;
        QDeadlineTimer deadline(6000);
        while (MediaSource::HeldAnnouncements() == before && !deadline.hasExpired())
            QThread::msleep(10);
        announcedWhileHeld = MediaSource::HeldAnnouncements() > before;
        // A moment for an output linked in spite of the hold to show.
        QThread::msleep(300);
        videoWhileInside = player.hasVideo();
    });
    for (const QString& clip : {clips.a, clips.b}) {
        // A load that meets no held announcement tests nothing: the file is
        // loaded again until an announcement was held, a few times at most.
        announcedWhileHeld = false;
        for (int attempt = 0; attempt < 5 && !announcedWhileHeld; ++attempt) {
            if (attempt > 0)
                player.setSource(QUrl());
            inside = true;
            heldUp = 0;
            before = MediaSource::HeldAnnouncements();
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

// The thread that closed the gate (the one inside setSource) never waits at
// it, as it would wait for itself for ever: the player's decoder announcing a
// stream on that thread, from a slot run while setSource holds the gate, goes
// through at once. The player's own handlers are kept out of the announcement,
// whose pad carries no stream.
TEST(MediaSource, AStreamAnnouncedOnTheThreadThatClosedTheGateGoesThroughAtOnce)
{
    if (!MediaSource::WrittenFor(qVersion()))
        GTEST_SKIP() << "no hold on Qt " << qVersion();
    TwoClips clips;
    QMediaPlayer player;
    QVideoWidget video;
    player.setVideoOutput(&video);
    watchDecoders();
    lastDecoder = nullptr;
    GObject* decoder = nullptr;
    bool through = false;
    ASSERT_TRUE(WhileHeld(player, clips.a, [&] {
        decoder = lastDecoder;
        if (!decoder)
            return;
        const guint padAdded = g_signal_lookup("pad-added", G_OBJECT_TYPE(decoder));
        GObject* pad = G_OBJECT(g_object_ref_sink(g_object_new(
            g_type_from_name("GstPad"), "name", "test", "direction", 1 /* source */, nullptr)));
        std::vector<gulong> blocked;
        while (const gulong handler = g_signal_handler_find(
                   decoder, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED),
                   padAdded, 0, nullptr, nullptr, nullptr)) {
            g_signal_handler_block(decoder, handler);
            blocked.push_back(handler);
        }
        {
            const THangGuard guard(20, "a stream announced on the thread inside setSource");
            g_signal_emit(decoder, padAdded, 0, pad);
        }
        for (const gulong handler : blocked)
            g_signal_handler_unblock(decoder, handler);
        g_object_unref(pad);
        through = true;
    })) << "no stream announced while setSource was held up";
    ASSERT_NE(decoder, nullptr) << "the player made no file decoder inside setSource";
    EXPECT_TRUE(through);
    player.play();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return player.hasVideo() && player.playbackState() == QMediaPlayer::PlayingState; },
        15000));
}

// A hold that is never released (the thread inside setSource does not come
// back) lets the stream go after a few seconds and says so: the video output
// is linked while setSource is still held up.
TEST(MediaSource, AHoldNeverReleasedLetsGoAfterItsDeadlineAndSaysSo)
{
    if (!MediaSource::WrittenFor(qVersion()))
        GTEST_SKIP() << "no hold on Qt " << qVersion();
    TwoClips clips;
    QMediaPlayer player;
    QVideoWidget video;
    player.setVideoOutput(&video);
    const TLogCapture log(TLogCapture::Rules::Default);
    const auto warnings = [&] { return log.Texts(QStringLiteral("shell.viewers"), QtWarningMsg); };
    bool heldAtFirst = false;
    bool said = false;
    bool linked = false;
    ASSERT_TRUE(WhileHeld(player, clips.a, [&] {
        QThread::msleep(300);
        heldAtFirst = !player.hasVideo();
        said = SpinUntil([&] { return !warnings().filter(QStringLiteral("setSource")).isEmpty(); },
                         30);
        linked = SpinUntil([&] { return player.hasVideo(); }, 15);
    })) << "no stream announced while setSource was held up";
    EXPECT_TRUE(heldAtFirst);
    EXPECT_TRUE(said) << log.Dump().toStdString();
    EXPECT_TRUE(linked);
}

// One player's hold leaves another player's streams alone: a second player
// loaded while the first one's gate is closed gets its video.
TEST(MediaSource, OnePlayersHoldLeavesAnotherPlayersStreamsAlone)
{
    if (!MediaSource::WrittenFor(qVersion()))
        GTEST_SKIP() << "no hold on Qt " << qVersion();
    TwoClips clips;
    QMediaPlayer first, second;
    QVideoWidget firstVideo, secondVideo;
    first.setVideoOutput(&firstVideo);
    second.setVideoOutput(&secondVideo);
    bool secondLinked = false;
    ASSERT_TRUE(WhileHeld(first, clips.a, [&] {
        MediaSource::Set(&second, QUrl::fromLocalFile(clips.b));
        secondLinked = SpinUntil([&] { return second.hasVideo(); }, 15);
    })) << "no stream announced while setSource was held up";
    EXPECT_TRUE(secondLinked);
    second.play();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return second.playbackState() == QMediaPlayer::PlayingState; }, 15000));
}

// The hold follows one Qt version's player; with any other the source is
// set as it is.
TEST(MediaSource, HoldsOnlyOnTheQtVersionItWasWrittenFor)
{
    const struct {
        const char* version;
        bool holds;
    } cases[] = {{"6.4.0", true},   {"6.4.2", true},   {"6.4.3", true},
                 {"6.5.0", false},  {"6.3.2", false},  {"7.4.0", false},
                 {"6.40.1", false}, {"5.15.8", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(MediaSource::WrittenFor(c.version), c.holds) << c.version;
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
