// The five viewers under the offscreen platform: loads with good, missing,
// unreadable and blank values, their status-strip commands and dialogs.
#include "Gbk.h"
#include "TDialogs.h"
#include "TFlashViewer.h"
#include "TLogCapture.h"
#include "TMediaViewer.h"
#include "TMessages.h"
#include "TNotepadViewer.h"
#include "TPictureFit.h"
#include "TPictureViewer.h"
#include "TStatusStrip.h"
#include "TTextEditor.h"
#include "TViewerPages.h"
#include "TWebViewer.h"
#include "TestFiles.h"

#include "TVideoDisplay.h"
#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QMovie>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

const QString sample = QStringLiteral("Media/sample.");

QString Demo(const char* suffix)
{
    return BinDir() + sample + QLatin1String(suffix);
}

QList<QToolButton*> Buttons(const TStatusStrip* strip)
{
    return strip->findChildren<QToolButton*>(Qt::FindChildrenRecursively);
}

QStringList Captions(const TStatusStrip* strip)
{
    QStringList captions;
    for (const QToolButton* button : Buttons(strip))
        if (!button->text().isEmpty())
            captions.append(button->text());
    return captions;
}

} // namespace

TEST(Viewers, StatusStripsCarryTheirCaptions)
{
    TMediaViewer media;
    TFlashViewer flash;
    TPictureViewer picture;
    TWebViewer web;
    TNotepadViewer notepad;
    EXPECT_EQ(Captions(media.MovieStatPanel), QStringList({"打开", "另存为"}));
    EXPECT_EQ(Captions(flash.FlashStatPanel),
              QStringList({"打开", "另存为", "播放", "停止", "起点", "后退", "前进", "终点"}));
    EXPECT_EQ(flash.SpinEditFlash->toolTip(), "后退/前进步长");
    EXPECT_EQ(flash.SpinEditFlash->value(), 1);
    EXPECT_EQ(flash.SpinEditFlash->minimum(), 1);
    EXPECT_EQ(flash.TimerFlash->interval(), 1000);
    EXPECT_FALSE(flash.TimerFlash->isActive());
    EXPECT_EQ(Captions(picture.PicStatPanel),
              QStringList({"打开图象", "保存图象", "设为透明", "满画布显示", "实际比例显示"}));
    EXPECT_EQ(Captions(web.WebStatPanel), QStringList({"打开网页"}));
    EXPECT_EQ(web.EditWeb->text(), "http://");
    EXPECT_EQ(Captions(notepad.NotePadStatPanel), QStringList({"打开文件", "保存文件"}));
}

// Each load with a good file, a missing file, an unreadable file and a blank
// value: the message, once, and the current path.
TEST(Viewers, LoadsReportTheirMessageOnceAndSetTheCurrentPath)
{
    TTestFolder folder;
    const QString garbage =
        folder.WriteBytes(QStringLiteral("garbage.bin"), QByteArray(600, '\x07'));
    const QString swf = folder.WriteBytes(QStringLiteral("movie.swf"),
                                          QByteArray("FWS\x06") + QByteArray(60, '\0'));
    const QString missing = folder.Path(QStringLiteral("missing.file"));
    // A folder cannot be read as a file by any viewer.
    const QString unreadableText = folder.Path();

    TFlashViewer flash;
    TPictureViewer picture;
    TNotepadViewer notepad;
    const struct {
        const char* viewer;
        std::function<void(const QString&)> load;
        std::function<QString()> path;
        QString good, unreadable, message;
    } cases[] = {
        {"flash", [&](const QString& v) { flash.LoadFlashViewer(v); },
         [&] { return flash.CurrentPath(); }, Demo("gif"), swf, "无效的Flash格式！"},
        {"picture", [&](const QString& v) { picture.LoadPictureViewer(v); },
         [&] { return picture.CurrentPath(); }, Demo("png"), garbage, "无效的图象格式！"},
        {"notepad", [&](const QString& v) { notepad.LoadNotepadViewer(v); },
         [&] { return notepad.CurrentPath(); }, Demo("txt"), unreadableText, "无效的文件！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewer);
        TScopedMessageRecorder messages;
        c.load(c.good);
        EXPECT_TRUE(messages.entries.isEmpty()) << messages.Texts().join(' ').toStdString();
        EXPECT_EQ(c.path(), c.good);
        for (const QString& bad : {missing, c.unreadable}) {
            messages.Clear();
            TLogCapture log;
            c.load(bad);
            ASSERT_EQ(messages.entries.size(), 1) << bad.toStdString();
            EXPECT_EQ(messages.entries[0].kind, TMessages::Kind::Error);
            EXPECT_EQ(messages.entries[0].text, c.message);
            EXPECT_EQ(c.path(), QString());
            // The log names the file, which the message does not.
            const QStringList lines = log.Texts("shell.viewers", QtInfoMsg);
            ASSERT_EQ(lines.size(), 1) << log.Dump().toStdString();
            EXPECT_TRUE(lines[0].contains(bad)) << lines[0].toStdString();
        }
        c.load(c.good);
        messages.Clear();
        c.load(QStringLiteral("  "));
        EXPECT_TRUE(messages.entries.isEmpty());
        EXPECT_EQ(c.path(), QString()) << "a blank value empties the current path";
    }
    EXPECT_TRUE(picture.Picture().isNull());
    EXPECT_TRUE(notepad.RichEdit->Text().isEmpty());
    EXPECT_FALSE(flash.IsPlaying());
}

TEST(MediaViewer, PlaysTheDemoClipAndReportsBadFilesOnce)
{
    TMediaViewer media;
    media.resize(400, 300);
    media.show();
    TScopedMessageRecorder messages;
    media.LoadMediaViewer(Demo("avi"));
    EXPECT_EQ(media.CurrentPath(), Demo("avi"));
    QMediaPlayer* player = media.Player();
    media.ButtonPlay->click();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return player->playbackState() == QMediaPlayer::PlayingState && player->duration() > 0;
        },
        15000))
        << "state " << player->playbackState() << " status " << player->mediaStatus() << " error "
        << player->errorString().toStdString();
    EXPECT_GT(player->duration(), 500);
    EXPECT_EQ(media.SeekBar->maximum(), int(player->duration()));
    EXPECT_TRUE(messages.entries.isEmpty()) << messages.Texts().join(' ').toStdString();

    // The button row: pause, play, stop.
    media.ButtonPause->click();
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PausedState);
    media.ButtonStop->click();
    EXPECT_EQ(player->playbackState(), QMediaPlayer::StoppedState);

    TTestFolder folder;
    const QString garbage =
        folder.WriteBytes(QStringLiteral("garbage.avi"), QByteArray(4096, '\x05'));
    for (const QString& bad : {folder.Path(QStringLiteral("missing.avi")), garbage}) {
        messages.Clear();
        media.LoadMediaViewer(bad);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.entries.isEmpty(); }, 10000));
        QTest::qWait(300);
        EXPECT_EQ(messages.Texts(), QStringList{"无效的视频格式！"}) << bad.toStdString();
    }
    EXPECT_EQ(media.CurrentPath(), Demo("avi")) << "a failed open keeps the path";

    // A blank value closes the player and keeps the path.
    media.LoadMediaViewer(Demo("avi"));
    messages.Clear();
    media.LoadMediaViewer(QString());
    EXPECT_EQ(player->source(), QUrl());
    EXPECT_EQ(media.CurrentPath(), Demo("avi"));
    EXPECT_TRUE(messages.entries.isEmpty());
}

// Selecting a record opens its clip paused at the first frame, also when the
// same record is shown again: playing, with its sound, is the user's button.
TEST(MediaViewer, LoadsPausedAtTheFirstFrameAndPlaysOnlyOnTheButton)
{
    TMediaViewer media;
    media.resize(400, 300);
    media.show();
    TScopedMessageRecorder messages;
    QMediaPlayer* player = media.Player();
    int frames = 0;
    QObject::connect(media.Display->videoSink(), &QVideoSink::videoFrameChanged,
                     [&](const QVideoFrame& frame) { frames += frame.isValid(); });
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        frames = 0;
        bool played = false;
        const QMetaObject::Connection watch = QObject::connect(
            player, &QMediaPlayer::playbackStateChanged, [&](QMediaPlayer::PlaybackState s) {
                played = played || s == QMediaPlayer::PlayingState;
            });
        media.LoadMediaViewer(Demo("avi"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return frames > 0; }, 15000))
            << "the first frame is shown; status " << player->mediaStatus();
        QTest::qWait(500);
        QObject::disconnect(watch);
        EXPECT_FALSE(played);
        EXPECT_NE(player->playbackState(), QMediaPlayer::PlayingState);
        EXPECT_EQ(player->position(), 0);
    }
    media.ButtonPlay->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return player->position() > 0; }, 15000));
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PlayingState);
    EXPECT_TRUE(messages.entries.isEmpty()) << messages.Texts().join(' ').toStdString();
}

namespace {

// Whether the display has a frame from its player.
bool HasFrame(const TMediaViewer& media)
{
    return media.Display->Frame().isValid();
}

// Whether the display, as drawn, shows its frame: the frame's colours, on a
// grid over the frame fitted into the display in proportion.
bool ShowsItsFrame(TMediaViewer& media)
{
    const QImage frame = media.Display->Frame().toImage();
    const QImage shot = media.Display->grab().toImage();
    if (frame.isNull() || shot.isNull())
        return false;
    const QSize fitted = frame.size().scaled(shot.size(), Qt::KeepAspectRatio);
    const QPoint origin((shot.width() - fitted.width()) / 2, (shot.height() - fitted.height()) / 2);
    int points = 0, alike = 0;
    for (int i = 1; i < 8; ++i)
        for (int j = 1; j < 8; ++j) {
            const QColor want = frame.pixelColor(frame.width() * i / 8, frame.height() * j / 8);
            const QColor got = shot.pixelColor(origin.x() + fitted.width() * i / 8,
                                               origin.y() + fitted.height() * j / 8);
            ++points;
            alike += qAbs(want.red() - got.red()) < 40 && qAbs(want.green() - got.green()) < 40 &&
                     qAbs(want.blue() - got.blue()) < 40;
        }
    return alike * 10 >= points * 9;
}

} // namespace

// A clip opened, paused, behind another tab shows its first frame as soon as
// its tab comes to the front.
TEST(MediaViewer, AClipOpenedBehindAnotherTabShowsItsFirstFrameWhenItsTabComesToTheFront)
{
    QTabWidget pages;
    pages.resize(640, 480);
    pages.addTab(new QWidget, QStringLiteral("基本信息"));
    auto* media = new TMediaViewer;
    pages.addTab(media, QStringLiteral("视频播放器"));
    pages.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
    TScopedMessageRecorder messages;
    media->LoadMediaViewer(Demo("avi"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return HasFrame(*media); }, 15000))
        << "status " << media->Player()->mediaStatus();
    pages.setCurrentWidget(media);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsItsFrame(*media); }, 5000));
    EXPECT_NE(media->Player()->playbackState(), QMediaPlayer::PlayingState);
    EXPECT_TRUE(messages.entries.isEmpty()) << messages.Texts().join(' ').toStdString();
}

// The player's video output starts only when the main thread answers it
// within a second: a main thread held up longer just after the load, as the
// first web page's engine holds it, must not leave the clip black.
TEST(MediaViewer, ShowsTheFirstFrameAfterTheMainThreadWasHeldUpJustAfterTheLoad)
{
    TMediaViewer media;
    media.resize(400, 300);
    media.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&media));
    TScopedMessageRecorder messages;
    media.LoadMediaViewer(Demo("avi"));
    QThread::msleep(1500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsItsFrame(media); }, 15000))
        << "status " << media.Player()->mediaStatus();
    EXPECT_NE(media.Player()->playbackState(), QMediaPlayer::PlayingState);
    EXPECT_EQ(media.Player()->position(), 0);
    EXPECT_TRUE(messages.entries.isEmpty()) << messages.Texts().join(' ').toStdString();
}

// A clip taken away before its first frame came (a record without one, a
// blank value) stays away: it is not opened again.
TEST(MediaViewer, AClipTakenAwayBeforeItsFirstFrameIsNotOpenedAgain)
{
    TMediaViewer media;
    media.LoadMediaViewer(Demo("avi"));
    media.LoadMediaViewer(QString());
    QTest::qWait(3500);
    EXPECT_EQ(media.Player()->source().toString(), QString());
}

// The clip in front while the first web page loads beside it: the toolkit
// then makes the window's native window anew, for the page's OpenGL drawing.
// The display lives through it: the panes still move and resize, and the
// display still shows the clip's first frame.
TEST(MediaViewer, KeepsItsFrameWhenTheFirstWebPageLoadsBesideIt)
{
    QSplitter window;
    window.resize(900, 600);
    window.addWidget(new QWidget);
    auto* pageControl = new QTabWidget;
    window.addWidget(pageControl);
    pageControl->addTab(new QWidget, QStringLiteral("基本信息"));
    TViewerPages pages(pageControl);
    pageControl->setCurrentWidget(pages.Media);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TScopedMessageRecorder messages;
    bool loaded = false;
    QObject::connect(pages.Web->WebBrowser(), &QWebEngineView::loadFinished,
                     [&] { loaded = true; });
    pages.ProgramFolder = BinDir();
    pages.Load({{TViewerLoad::Media, sample + "avi"}, {TViewerLoad::Web, sample + "html"}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded; }, 30000));
    window.setSizes({150, 750});
    QTest::qWait(100);
    window.resize(1000, 650);
    QTest::qWait(100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShowsItsFrame(*pages.Media); }, 10000))
        << "status " << pages.Media->Player()->mediaStatus() << ", a frame "
        << HasFrame(*pages.Media);
    EXPECT_TRUE(messages.entries.isEmpty()) << messages.Texts().join(' ').toStdString();
}

// The player ignores a source it already has: each open of the same invalid
// file, by a record or by "打开", still says so once.
TEST(MediaViewer, TheSameInvalidFileChosenAgainIsReportedAgain)
{
    TTestFolder folder;
    const QString garbage =
        folder.WriteBytes(QStringLiteral("garbage.avi"), QByteArray(4096, '\x05'));
    TMediaViewer media;
    TScopedMessageRecorder messages;
    TScopedDialogAnswers dialogs;
    const std::function<void()> opens[] = {
        [&] { media.LoadMediaViewer(garbage); },
        [&] { media.LoadMediaViewer(garbage); },
        [&] {
            dialogs.files = {garbage};
            media.SpeedButton33Click();
        },
    };
    for (const auto& open : opens) {
        messages.Clear();
        open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.entries.isEmpty(); }, 10000));
        QTest::qWait(300);
        EXPECT_EQ(messages.Texts(), QStringList{"无效的视频格式！"});
    }
}

TEST(MediaViewer, OpenAndSaveAsCopyTheOpenedFileWhileTheDialogsStartAtTheRecordsPath)
{
    TTestFolder folder;
    const QString other = folder.WriteBytes(QStringLiteral("other.avi"), ReadAll(Demo("avi")));
    const QString target = folder.WriteBytes(QStringLiteral("copy.avi"), "old");
    TMediaViewer media;
    TScopedMessageRecorder messages;
    media.LoadMediaViewer(Demo("avi"));
    TScopedDialogAnswers dialogs;
    dialogs.files = {other, target};
    media.SpeedButton33Click();
    media.SpeedButton34Click();
    ASSERT_EQ(dialogs.asked.size(), 2);
    EXPECT_EQ(dialogs.asked[0], (TDialogs::FileQuestion{false, Demo("avi"), TMediaViewer::Filter}));
    EXPECT_EQ(dialogs.asked[1], (TDialogs::FileQuestion{true, Demo("avi"), TMediaViewer::Filter}));
    EXPECT_EQ(media.CurrentPath(), Demo("avi"));
    EXPECT_EQ(ReadAll(target), ReadAll(other));
    EXPECT_TRUE(TMediaViewer::Filter.startsWith("CD音频文件(*.cda)|*.cda|Midi文件"));
    EXPECT_TRUE(TMediaViewer::Filter.endsWith("|所有文件(*.*)|*.*"));

    // Cancelled dialogs open and copy nothing.
    const QByteArray before = ReadAll(target);
    media.SpeedButton33Click();
    media.SpeedButton34Click();
    EXPECT_EQ(media.FileName, other);
    EXPECT_EQ(ReadAll(target), before);
}

TEST(FlashViewer, FrameCommandsPlayStopAndTheTimer)
{
    TFlashViewer flash;
    flash.resize(300, 200);
    TScopedMessageRecorder messages;
    flash.LoadFlashViewer(Demo("gif"));
    EXPECT_TRUE(flash.TimerFlash->isActive());
    EXPECT_TRUE(flash.IsPlaying());
    const int total = flash.TotalFrames();
    ASSERT_GT(total, 3);

    flash.SpeedButton24Click();
    EXPECT_FALSE(flash.IsPlaying());
    flash.SpeedButton27Click(); // 终点: the last frame, still stopped
    EXPECT_EQ(flash.FrameNum(), total - 1);
    EXPECT_FALSE(flash.IsPlaying());
    flash.SpinEditFlash->setMaximum(total);
    flash.SpinEditFlash->setValue(2);
    flash.SpeedButton26Click(); // 前进 at the last frame: stops and plays on
    EXPECT_EQ(flash.FrameNum(), total - 1);
    EXPECT_TRUE(flash.IsPlaying());
    flash.SpeedButton24Click();
    flash.SetFrameNum(1);
    flash.SpeedButton25Click(); // 后退 with a step larger than the frame
    EXPECT_EQ(flash.FrameNum(), 1);
    EXPECT_TRUE(flash.IsPlaying());
    flash.SpeedButton24Click();
    flash.SetFrameNum(3);
    flash.SpeedButton25Click();
    EXPECT_EQ(flash.FrameNum(), 1);
    flash.SpeedButton24Click();
    flash.SpeedButton26Click();
    EXPECT_EQ(flash.FrameNum(), 3);
    flash.ReloadSBtnClick(); // 起点
    EXPECT_EQ(flash.FrameNum(), 0);
    EXPECT_TRUE(flash.IsPlaying());

    // The tick shows progress and bounds the step box; the bar is no control.
    flash.SpeedButton24Click();
    flash.SetFrameNum(2);
    flash.TimerFlashTimer();
    EXPECT_EQ(flash.TrackBar->maximum(), total);
    EXPECT_EQ(flash.TrackBar->value(), 2);
    EXPECT_EQ(flash.SpinEditFlash->maximum(), total);
    flash.TrackBar->setValue(0);
    EXPECT_EQ(flash.FrameNum(), 2);

    // "打开" cancelled still rewinds and plays; confirmed, it changes the
    // movie but not the current path.
    TScopedDialogAnswers dialogs;
    flash.SpeedButton21Click();
    EXPECT_EQ(flash.FrameNum(), 0);
    EXPECT_TRUE(flash.IsPlaying());
    TTestFolder folder;
    const QString copy = folder.WriteBytes(QStringLiteral("copy.gif"), ReadAll(Demo("gif")));
    dialogs.files = {copy};
    flash.SpeedButton21Click();
    EXPECT_EQ(flash.Movie(), copy);
    EXPECT_EQ(flash.CurrentPath(), Demo("gif"));
    EXPECT_EQ(dialogs.asked[0], (TDialogs::FileQuestion{false, Demo("gif"), TFlashViewer::Filter}));
    const QString saved = folder.Path(QStringLiteral("saved.gif"));
    dialogs.files = {saved};
    flash.SpeedButton32Click();
    EXPECT_EQ(dialogs.asked[2].Filter, QString());
    EXPECT_EQ(ReadAll(saved), ReadAll(Demo("gif")));
    EXPECT_TRUE(messages.entries.isEmpty());

    // "打开" of a file the player cannot read keeps the movie and says so.
    dialogs.files = {folder.WriteBytes(QStringLiteral("movie.swf"), "FWS\x06")};
    flash.SpeedButton21Click();
    EXPECT_EQ(messages.Texts(), QStringList{"无效的Flash格式！"});
    EXPECT_EQ(flash.Movie(), copy);
    EXPECT_TRUE(flash.IsPlaying());
    messages.Clear();

    // A blank value stops the movie and empties the path.
    flash.LoadFlashViewer(QString());
    EXPECT_FALSE(flash.IsPlaying());
    EXPECT_EQ(flash.CurrentPath(), QString());
}

// A movie loaded behind another tab waits at its first frame; it runs while
// its tab is in front and waits again while the tab is behind.
TEST(FlashViewer, PlaysOnlyWhileItsTabIsShown)
{
    QTabWidget pages;
    pages.resize(400, 300);
    auto* front = new QWidget;
    pages.addTab(front, QStringLiteral("基本信息"));
    auto* flash = new TFlashViewer;
    pages.addTab(flash, QStringLiteral("Flash播放器"));
    pages.show();
    TScopedMessageRecorder messages;
    flash->LoadFlashViewer(Demo("gif"));
    ASSERT_GT(flash->TotalFrames(), 3);
    EXPECT_TRUE(flash->IsPlaying()) << "playing, as the control says, once it is shown";
    QTest::qWait(600);
    EXPECT_EQ(flash->FrameNum(), 0) << "no frames run behind another tab";

    pages.setCurrentWidget(flash);
    EXPECT_TRUE(QTest::qWaitFor([&] { return flash->FrameNum() > 0; }, 5000));
    pages.setCurrentWidget(front);
    const int at = flash->FrameNum();
    QTest::qWait(600);
    EXPECT_EQ(flash->FrameNum(), at);
    EXPECT_TRUE(flash->IsPlaying());
    flash->SpeedButton24Click();
    pages.setCurrentWidget(flash);
    QTest::qWait(600);
    EXPECT_EQ(flash->FrameNum(), at) << "stopped stays stopped when shown";
    EXPECT_FALSE(flash->IsPlaying());
    EXPECT_TRUE(messages.entries.isEmpty());
}

// "打开" offers the formats the player plays beside the Flash files.
TEST(FlashViewer, OpenOffersThePlayableFormatsBesideFlashFiles)
{
    const QStringList pairs = TFlashViewer::Filter.split(QLatin1Char('|'));
    ASSERT_EQ(pairs.size() % 2, 0);
    QStringList patterns;
    for (int i = 1; i < pairs.size(); i += 2)
        patterns += pairs[i].split(QLatin1Char(';'));
    for (const char* pattern : {"*.gif", "*.webp", "*.mng", "*.swf"})
        EXPECT_TRUE(patterns.contains(QLatin1String(pattern))) << pattern;
    EXPECT_TRUE(TFlashViewer::Filter.contains(QStringLiteral("Flash文件(*.swf)|*.swf")));
    // Each pattern besides *.swf names a format the player reads here.
    const QList<QByteArray> readable = QMovie::supportedFormats();
    for (const QString& pattern : patterns) {
        if (pattern != QStringLiteral("*.swf")) {
            EXPECT_TRUE(readable.contains(pattern.mid(2).toLatin1())) << pattern.toStdString();
        }
    }
}

TEST(PictureViewer, TogglesFlipTwiceAndRescaleWithoutReadingAgain)
{
    TTestFolder folder;
    QImage source(40, 20, QImage::Format_RGB32);
    source.fill(Qt::white);
    QPainter(&source).fillRect(10, 0, 20, 10, Qt::red);
    const QString path = folder.Path(QStringLiteral("p.png"));
    ASSERT_TRUE(source.save(path));

    TPictureViewer picture;
    picture.resize(400, 300);
    picture.show();
    TScopedMessageRecorder messages;
    picture.LoadPictureViewer(path);
    ASSERT_EQ(picture.Image->size(), QSize(40, 20));
    // The file goes: the toggles work on the picture already decoded.
    QFile::remove(path);
    const QSize area = picture.PicPlayerPanel->viewport()->size();

    const struct {
        QToolButton* button;
        QString on, off;
    } toggles[] = {
        {picture.SpeedButton17, "设为不透明", "设为透明"},
        {picture.SpeedButton20, "实际大小显示", "满画布显示"},
        {picture.SpeedButton19, "画布比例显示", "实际比例显示"},
    };
    for (const auto& t : toggles) {
        t.button->click();
        EXPECT_EQ(t.button->text(), t.on);
        t.button->click();
        EXPECT_EQ(t.button->text(), t.off);
    }
    EXPECT_EQ(picture.Image->size(), QSize(40, 20)) << "twice is natural size again";

    picture.SpeedButton20->click();
    EXPECT_EQ(picture.Image->size(), area);
    picture.SpeedButton19->click();
    EXPECT_EQ(picture.Image->size(), QSize(40, 20).scaled(area, Qt::KeepAspectRatio));
    picture.SpeedButton20->click();
    picture.SpeedButton19->click();

    // Transparent: the bottom-left pixel's colour (white) lets the panel through.
    picture.SpeedButton17->click();
    const QImage shown = picture.Image->pixmap().toImage();
    EXPECT_EQ(qAlpha(shown.pixel(0, 19)), 0);
    EXPECT_EQ(qAlpha(shown.pixel(15, 5)), 255);
    EXPECT_TRUE(messages.entries.isEmpty());

    // Save writes the shown picture.
    TScopedDialogAnswers dialogs;
    const QString saved = folder.Path(QStringLiteral("saved.png"));
    dialogs.files = {saved};
    picture.SpeedButton31Click();
    EXPECT_EQ(QImage(saved).size(), QSize(40, 20));
    EXPECT_EQ(dialogs.asked[0],
              (TDialogs::FileQuestion{true, path, PictureFit::DialogFilter(true)}));

    // "打开图象": a cancel changes nothing; a file that is no picture is
    // reported with the reader's own error and the picture stays.
    picture.SpeedButton30Click();
    EXPECT_EQ(picture.Picture().size(), QSize(40, 20));
    const QString notPicture = folder.WriteBytes(QStringLiteral("no.png"), "not a picture");
    QImageReader reader(notPicture);
    ASSERT_TRUE(reader.read().isNull());
    ASSERT_FALSE(reader.errorString().isEmpty());
    dialogs.files = {notPicture};
    picture.SpeedButton30Click();
    EXPECT_EQ(messages.Texts(), QStringList{reader.errorString()});
    EXPECT_EQ(picture.Picture().size(), QSize(40, 20));
    EXPECT_EQ(picture.CurrentPath(), path);

    // A picture larger than the panel shows at natural size with scroll bars.
    TTestFolder large;
    const QString big = large.Path(QStringLiteral("big.png"));
    ASSERT_TRUE(QImage(2000, 1500, QImage::Format_RGB32).save(big));
    picture.SpeedButton17->click();
    picture.LoadPictureViewer(big);
    EXPECT_EQ(picture.Image->size(), QSize(2000, 1500));
    const QScrollArea* panel = picture.PicPlayerPanel;
    EXPECT_GT(panel->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(panel->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return panel->horizontalScrollBar()->isVisible() && panel->verticalScrollBar()->isVisible();
    }));
}

TEST(NotepadViewer, OpensAndSavesGbkAndUtf8ByteForByte)
{
    TTestFolder folder;
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"gbk.txt", Gbk::encode(QStringLiteral("记事本\r\n第二行，GBK。\r\n"))},
        {"utf8.txt", QStringLiteral("记事本\n第二行 UTF-8 \u00a0 ünï\n").toUtf8()},
        {"bom.txt", QByteArray("\xEF\xBB\xBF") + QStringLiteral("带BOM\r\n").toUtf8()},
        // Mixed line breaks: a lone "\r" is a character of its line, kept as it is.
        {"mixed.txt", Gbk::encode(QStringLiteral("一\r\n二\n三\r四\r"))},
    };
    TNotepadViewer notepad;
    TScopedMessageRecorder messages;
    for (const auto& f : files) {
        const QString path = folder.WriteBytes(QLatin1String(f.name), f.bytes);
        notepad.LoadNotepadViewer(path);
        EXPECT_EQ(notepad.CurrentPath(), path);
        // "保存文件" confirmed with the preset name writes back to the record's file.
        TScopedDialogAnswers dialogs;
        dialogs.files = {path};
        notepad.SpeedButton29Click();
        EXPECT_EQ(ReadAll(path), f.bytes) << f.name;
        EXPECT_EQ(dialogs.asked[0], (TDialogs::FileQuestion{true, path, TNotepadViewer::Filter}));
    }
    EXPECT_TRUE(messages.entries.isEmpty());

    // An edited text goes back in its own encoding.
    const QString gbk = folder.Path(QStringLiteral("gbk.txt"));
    notepad.LoadNotepadViewer(gbk);
    notepad.RichEdit->SetCursor(notepad.RichEdit->Lines().End());
    notepad.RichEdit->Insert(QStringLiteral("加一行"));
    TScopedDialogAnswers dialogs;
    dialogs.files = {gbk};
    notepad.SpeedButton29Click();
    EXPECT_EQ(ReadAll(gbk), Gbk::encode(QStringLiteral("记事本\r\n第二行，GBK。\r\n加一行")));

    // "打开文件" replaces the text, not the path; cancel changes nothing.
    const QString utf8 = folder.Path(QStringLiteral("utf8.txt"));
    dialogs.files = {utf8};
    notepad.SpeedButton28Click();
    EXPECT_TRUE(notepad.RichEdit->Text().startsWith(QStringLiteral("记事本\n第二行 UTF-8")));
    EXPECT_EQ(notepad.CurrentPath(), gbk);
    const QString before = notepad.Text();
    notepad.SpeedButton28Click();
    notepad.SpeedButton29Click();
    EXPECT_EQ(notepad.Text(), before);
    EXPECT_TRUE(messages.entries.isEmpty());
    EXPECT_TRUE(
        TNotepadViewer::Filter.startsWith("文本文件(*.txt)|*.txt|网页文件(*.htm,*.html,*.asp)"));

    // A save into a folder that does not exist reports the error.
    dialogs.files = {folder.Path(QStringLiteral("no/such/folder/x.txt"))};
    notepad.SpeedButton29Click();
    EXPECT_EQ(messages.entries.size(), 1);
}

TEST(NotepadViewer, AsksBeforeANewFileReplacesUnsavedEdits)
{
    TTestFolder folder;
    const QString first = folder.WriteGbk(QStringLiteral("first.txt"), QStringLiteral("第一\r\n")),
                  second =
                      folder.WriteGbk(QStringLiteral("second.txt"), QStringLiteral("第二\r\n"));
    TNotepadViewer notepad;
    TScopedMessageRecorder messages;
    TScopedDialogAnswers dialogs;
    using Answer = TMessages::Answer;
    const TMessageRecorder::Entry question{
        TMessages::Kind::Question, QStringLiteral("文件已修改，是否保存？"), {}};
    const auto edit = [&] {
        notepad.RichEdit->SetCursor({0, 0});
        notepad.RichEdit->Insert(QStringLiteral("改"), true);
    };
    notepad.LoadNotepadViewer(first);
    notepad.LoadNotepadViewer(second);
    EXPECT_TRUE(messages.entries.isEmpty()) << "nothing to lose, nothing asked";
    EXPECT_FALSE(notepad.Modified());
    edit();
    EXPECT_TRUE(notepad.Modified());

    // Cancel keeps the edits where they are.
    messages.answersWithCancel = {Answer::Cancel};
    notepad.LoadNotepadViewer(first);
    EXPECT_EQ(messages.entries, QList{question});
    EXPECT_EQ(notepad.Text(), QStringLiteral("改第二\n"));
    EXPECT_EQ(notepad.CurrentPath(), second);
    // Yes saves through the save dialog; cancelling that keeps them too.
    messages.answersWithCancel = {Answer::Yes};
    notepad.LoadNotepadViewer(QString());
    EXPECT_EQ(notepad.Text(), QStringLiteral("改第二\n"));
    // Confirmed, the file is written before the new one shows.
    messages.answersWithCancel = {Answer::Yes};
    dialogs.files = {second};
    notepad.LoadNotepadViewer(first);
    EXPECT_EQ(ReadAll(second), Gbk::encode(QStringLiteral("改第二\r\n")));
    EXPECT_EQ(notepad.Text(), QStringLiteral("第一\n"));
    EXPECT_EQ(notepad.CurrentPath(), first);
    // No drops them, and the file stays as it was.
    edit();
    messages.answersWithCancel = {Answer::No};
    notepad.LoadNotepadViewer(QString());
    EXPECT_EQ(notepad.Text(), QString());
    EXPECT_EQ(ReadAll(first), Gbk::encode(QStringLiteral("第一\r\n")));
    EXPECT_EQ(messages.entries.size(), 4);

    // A save, or undoing the edits, leaves nothing to ask about; "打开文件"
    // asks as a record's load does.
    messages.Clear();
    edit();
    dialogs.files = {second};
    notepad.SpeedButton29Click();
    EXPECT_FALSE(notepad.Modified());
    edit();
    notepad.RichEdit->Undo();
    EXPECT_FALSE(notepad.Modified());
    notepad.LoadNotepadViewer(second);
    EXPECT_TRUE(messages.entries.isEmpty());
    edit();
    messages.answersWithCancel = {Answer::Cancel};
    notepad.SpeedButton28Click();
    EXPECT_EQ(messages.entries, QList{question});
    EXPECT_TRUE(notepad.Modified());
}

TEST(WebViewer, LoadsALocalPageAndTurnsDownMissingOnes)
{
    TWebViewer web;
    web.resize(500, 400);
    web.show();
    TScopedMessageRecorder messages;
    web.LoadWebViewer(QString());
    EXPECT_TRUE(messages.entries.isEmpty());
    web.LoadWebViewer(Demo("html"));
    QWebEngineView* view = web.WebBrowser();
    bool finished = false, ok = false;
    QObject::connect(view, &QWebEngineView::loadFinished, [&](bool success) {
        finished = true;
        ok = success;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 30000));
    EXPECT_TRUE(ok);
    // The title the page gives itself, decoded as the page says.
    const QRegularExpressionMatch title = QRegularExpression(QStringLiteral("<title>(.+)</title>"))
                                              .match(QString::fromUtf8(ReadAll(Demo("html"))));
    ASSERT_TRUE(title.hasMatch());
    EXPECT_EQ(view->title(), title.captured(1));
    EXPECT_EQ(view->url(), QUrl::fromLocalFile(Demo("html")));
    EXPECT_EQ(web.EditWeb->text(), "http://") << "the address box keeps its text";
    EXPECT_TRUE(messages.entries.isEmpty()) << messages.Texts().join(' ').toStdString();

    web.LoadWebViewer(BinDir() + "Media/missing.html");
    EXPECT_EQ(messages.Texts(), QStringList{"无效的网页！"});
    messages.Clear();
    web.EditWeb->setText(QStringLiteral("  "));
    web.SpeedButton35Click();
    EXPECT_TRUE(messages.entries.isEmpty());
    web.EditWeb->setText(QStringLiteral("file:///no/such/page.html"));
    web.SpeedButton35Click();
    EXPECT_EQ(messages.Texts(), QStringList{"无效的网页！"});
}

// The hand-over: each viewer a record addresses loads its file; a record
// that addresses fewer viewers leaves the others as they were; a missing file
// shows its viewer's message once and the rest go on.
TEST(ViewerPages, LoadTheViewersARecordAddressesAndLeaveTheOthers)
{
    QTabWidget pageControl;
    pageControl.addTab(new QWidget, QStringLiteral("基本信息"));
    TViewerPages pages(&pageControl);
    pages.ProgramFolder = BinDir();
    QStringList captions;
    for (int i = 0; i < pageControl.count(); ++i) {
        captions.append(pageControl.tabText(i));
        EXPECT_FALSE(pageControl.tabIcon(i).isNull() && i > 0) << i;
    }
    EXPECT_EQ(captions, QStringList({"基本信息", "视频播放器", "Flash播放器", "图象显示器",
                                     "网页浏览器", "记事本"}));

    TScopedMessageRecorder messages;
    // Relative values are read against the program folder.
    pages.Load({{TViewerLoad::Media, sample + "avi"},
                {TViewerLoad::Flash, sample + "gif"},
                {TViewerLoad::Picture, sample + "png"},
                {TViewerLoad::Notepad, sample + "txt"}});
    EXPECT_EQ(pages.Media->CurrentPath(), Demo("avi"));
    EXPECT_EQ(pages.Flash->CurrentPath(), Demo("gif"));
    EXPECT_TRUE(pages.Flash->TimerFlash->isActive());
    EXPECT_EQ(pages.Picture->CurrentPath(), Demo("png"));
    EXPECT_EQ(pages.Notepad->CurrentPath(), Demo("txt"));
    EXPECT_TRUE(messages.entries.isEmpty()) << messages.Texts().join(' ').toStdString();

    pages.SelectionChanged();
    EXPECT_FALSE(pages.Flash->TimerFlash->isActive());
    pages.Load({{TViewerLoad::Flash, "Media/missing.gif"}, {TViewerLoad::Picture, sample + "gif"}});
    EXPECT_EQ(messages.Texts(), QStringList{"无效的Flash格式！"});
    EXPECT_EQ(pages.Flash->CurrentPath(), QString());
    EXPECT_EQ(pages.Picture->CurrentPath(), Demo("gif"));
    EXPECT_EQ(pages.Media->CurrentPath(), Demo("avi")) << "not addressed: kept";
    EXPECT_EQ(pages.Notepad->CurrentPath(), Demo("txt"));
    EXPECT_FALSE(pages.Notepad->RichEdit->Text().isEmpty());
}

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
