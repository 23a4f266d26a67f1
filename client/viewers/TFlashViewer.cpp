/*
 * Plays an animation file in a label, with a strip of buttons, a step box and a position bar below
 * it. LoadFlashViewer and the open button pass a path to SetMovie, which swaps in a new QMovie;
 * the other buttons go through Play, Stop and SetFrameNum. playing_ holds what the user asked for,
 * while run() and the show and hide events decide whether the QMovie really moves. A timer copies
 * the frame position and the length into the bar and the step box.
 */
#include "TFlashViewer.h"

#include "TDialogs.h"
#include "TFrameCommands.h"
#include "TMessages.h"
#include "TStatusStrip.h"
#include "TViewerFiles.h"
#include "ViewersLog.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMovie>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

// The formats the player plays come first; Flash files are offered beside them.
// (No APNG: the toolkit's image plugins here read only a PNG's first picture.)
const QString TFlashViewer::Filter =
    QStringLiteral("动画文件(*.gif;*.webp;*.mng)|*.gif;*.webp;*.mng|Flash文件(*.swf)|*.swf");

namespace {
const QString invalid = QStringLiteral("无效的Flash格式！");
}

TFlashViewer::TFlashViewer(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FlashPlayerPanel = new QWidget(this);
    FlashPlayerPanel->setObjectName(QStringLiteral("FlashPlayerPanel"));
    // The panel has no layout of its own, so the label gets its size through eventFilter.
    FlashPlayerPanel->installEventFilter(this);
    ShockwaveFlash = new QLabel(FlashPlayerPanel);
    ShockwaveFlash->setObjectName(QStringLiteral("ShockwaveFlash"));
    ShockwaveFlash->setAlignment(Qt::AlignCenter);
    layout->addWidget(FlashPlayerPanel, 1);

    FlashStatPanel = new TStatusStrip(QStringLiteral("FlashStatPanel"), this);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    FlashStatPanel->Row->addLayout(rows, 1);
    TrackBar = new QSlider(Qt::Horizontal, FlashStatPanel);
    TrackBar->setObjectName(QStringLiteral("TrackBar"));
    TrackBar->setTickPosition(QSlider::NoTicks);
    TrackBar->setRange(0, 0);
    rows->addWidget(TrackBar);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    rows->addLayout(buttons);
    const auto add = [this, buttons](const char* name, const char* caption,
                                     void (TFlashViewer::*slot)()) {
        connect(FlashStatPanel->AddButton(QLatin1String(name), QString::fromUtf8(caption), buttons),
                &QToolButton::clicked, this, slot);
    };
    add("SpeedButton21", "打开", &TFlashViewer::SpeedButton21Click);
    add("SpeedButton32", "另存为", &TFlashViewer::SpeedButton32Click);
    add("SpeedButton23", "播放", &TFlashViewer::SpeedButton23Click);
    add("SpeedButton24", "停止", &TFlashViewer::SpeedButton24Click);
    add("ReloadSBtn", "起点", &TFlashViewer::ReloadSBtnClick);
    add("SpeedButton25", "后退", &TFlashViewer::SpeedButton25Click);
    SpinEditFlash = new QSpinBox(FlashStatPanel);
    SpinEditFlash->setObjectName(QStringLiteral("SpinEditFlash"));
    SpinEditFlash->setToolTip(QStringLiteral("后退/前进步长"));
    // The step is fixed at 1 until TimerFlashTimer learns the length of a movie and raises the
    // maximum.
    SpinEditFlash->setRange(1, 1);
    SpinEditFlash->setValue(1);
    buttons->addWidget(SpinEditFlash);
    add("SpeedButton26", "前进", &TFlashViewer::SpeedButton26Click);
    add("SpeedButton27", "终点", &TFlashViewer::SpeedButton27Click);
    buttons->addStretch(1);
    layout->addWidget(FlashStatPanel);

    TimerFlash = new QTimer(this);
    TimerFlash->setObjectName(QStringLiteral("TimerFlash"));
    // Only set up here; LoadFlashViewer starts it after its first successful load.
    TimerFlash->setInterval(1000);
    connect(TimerFlash, &QTimer::timeout, this, &TFlashViewer::TimerFlashTimer);
}

bool TFlashViewer::eventFilter(QObject* watched, QEvent* event)
{
    // FlashPlayerPanelResize: the control fills the panel.
    if (watched == FlashPlayerPanel && event->type() == QEvent::Resize)
        ShockwaveFlash->resize(FlashPlayerPanel->size());
    return QWidget::eventFilter(watched, event);
}

QString TFlashViewer::CurrentPath() const
{
    // The strip's tool tip is the store for the path last loaded by LoadFlashViewer. Movie() tells
    // which file is in the player, and that one also changes with the open button.
    return FlashStatPanel->toolTip();
}

QString TFlashViewer::Movie() const
{
    return movie_ ? moviePath_ : QString();
}

// The new movie is built and tested completely before any member changes, so each early return
// leaves the old movie, its path and its play state as they were.
bool TFlashViewer::SetMovie(const QString& path)
{
    QString error;
    std::unique_ptr<QFile> file = ViewerFiles::OpenRegular(path, error);
    if (!file) {
        qCInfo(lcViewers).noquote() << "no movie from" << path << "--" << error;
        return false;
    }
    // Played frames stay in memory, so stepping back does not read the file
    // again, as long as all of them fit a bound; a longer movie keeps only the
    // frame shown. Decided before the first frame, which the cache must hold.
    bool keepAll = false;
    {
        // The probe reads from the same QFile that the movie will use. Its block ends before the
        // movie is made, and an unknown image count of 0 leads to no caching.
        QImageReader probe(file.get());
        const QSize size = probe.size();
        keepAll = FrameCommands::KeepAllFrames(probe.imageCount(), size.width(), size.height());
    }
    // Probing has moved the read position, and the movie must begin at the head of the file.
    if (!file->seek(0))
        return false;
    auto* movie = new QMovie(file.get(), QByteArray(), this);
    // QMovie does not own its device. As a child of the movie, the file stays open as long as the
    // movie needs it and is deleted with it.
    file.release()->setParent(movie);
    movie->setCacheMode(keepAll ? QMovie::CacheAll : QMovie::CacheNone);
    // Jumping to frame 0 decodes it, so a file with a good header but an unreadable first picture
    // is refused too, and the label has a picture before Play.
    if (!movie->isValid() || !movie->jumpToFrame(0)) {
        qCInfo(lcViewers).noquote() << "no movie from" << path << "--" << movie->lastErrorString();
        delete movie;
        return false;
    }
    // The label turns to the new movie before the old one is deleted. At the first load movie_ is
    // null and the delete does nothing.
    ShockwaveFlash->setMovie(movie);
    delete movie_;
    movie_ = movie;
    playing_ = false;
    moviePath_ = path;
    return true;
}

void TFlashViewer::Play()
{
    if (!movie_)
        return;
    // Set even while the viewer is hidden: run() then returns at once, and showEvent calls it
    // again.
    playing_ = true;
    run();
}

void TFlashViewer::Stop()
{
    playing_ = false;
    if (movie_ && movie_->state() == QMovie::Running)
        movie_->setPaused(true);
}

void TFlashViewer::run()
{
    if (!movie_ || !playing_ || !isVisible())
        return;
    // A paused movie is resumed; one just loaded, or ended by itself, is NotRunning and needs
    // start().
    if (movie_->state() == QMovie::Paused)
        movie_->setPaused(false);
    else if (movie_->state() == QMovie::NotRunning)
        movie_->start();
}

void TFlashViewer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    run();
}

void TFlashViewer::hideEvent(QHideEvent* event)
{
    // Behind another tab the movie waits; it is still playing for the commands.
    if (movie_ && movie_->state() == QMovie::Running)
        movie_->setPaused(true);
    QWidget::hideEvent(event);
}

void TFlashViewer::Rewind()
{
    SetFrameNum(0);
}

bool TFlashViewer::IsPlaying() const
{
    // A movie at its end has stopped by itself.
    return movie_ && playing_ && (!isVisible() || movie_->state() == QMovie::Running);
}

int TFlashViewer::FrameNum() const
{
    // QMovie counts -1 before it has read a frame; callers get 0 instead.
    return movie_ ? std::max(movie_->currentFrameNumber(), 0) : 0;
}

void TFlashViewer::SetFrameNum(int frame)
{
    if (!movie_)
        return;
    // Callers may pass numbers beyond the end: with 12 frames, 12 becomes 11.
    const int wanted = FrameCommands::Bound(frame, TotalFrames());
    if (movie_->cacheMode() == QMovie::CacheAll) {
        movie_->jumpToFrame(wanted);
        return;
    }
    // Without the cache the reader goes back only to the start, and forward
    // one frame at a time.
    if (wanted < movie_->currentFrameNumber())
        movie_->jumpToFrame(0);
    // From frame 7 back to 5 this jumps to 0 and then reads 1 to 5. A failed jump ends the loop,
    // so an unreadable frame cannot keep it running.
    while (movie_->currentFrameNumber() < wanted &&
           movie_->jumpToFrame(movie_->currentFrameNumber() + 1)) {
    }
}

int TFlashViewer::TotalFrames() const
{
    // A length the format does not tell is 0 as well, so 0 does not prove that there is no movie.
    return movie_ ? std::max(movie_->frameCount(), 0) : 0;
}

void TFlashViewer::LoadFlashViewer(const QString& value)
{
    // Cleared first, so that CurrentPath() is empty after a blank or unreadable path. The old
    // movie then stays in the label, paused.
    FlashStatPanel->setToolTip(QString());
    Stop();
    if (ViewerFiles::IsBlank(value))
        return;
    if (!SetMovie(value)) {
        TMessages::Instance().Error(invalid);
        return;
    }
    Play();
    FlashStatPanel->setToolTip(value);
    TimerFlash->start();
}

void TFlashViewer::SpeedButton21Click()
{
    // When the dialog is cancelled or the file refused, the old movie is the one that restarts;
    // without a movie both calls at the end do nothing.
    if (const std::optional<QString> chosen =
            TDialogs::Instance().AskFile({false, CurrentPath(), Filter}, this)) {
        if (!SetMovie(*chosen))
            TMessages::Instance().Error(invalid);
    }
    // In any case the movie starts again from its first frame.
    Rewind();
    Play();
}

void TFlashViewer::SpeedButton32Click()
{
    if (const std::optional<QString> chosen =
            TDialogs::Instance().AskFile({true, CurrentPath(), QString()}, this))
        ViewerFiles::CopyReplacing(Movie(), *chosen);
}

void TFlashViewer::SpeedButton23Click()
{
    Play();
}

void TFlashViewer::SpeedButton24Click()
{
    Stop();
}

void TFlashViewer::ReloadSBtnClick()
{
    Stop();
    Rewind();
    Play();
}

void TFlashViewer::SpeedButton25Click()
{
    Stop();
    // From frame 10 with step 3 this goes to 7; from frame 3 there is no target, and play resumes
    // where it was.
    if (const std::optional<int> frame = FrameCommands::Back(FrameNum(), SpinEditFlash->value()))
        SetFrameNum(*frame);
    Play();
}

void TFlashViewer::SpeedButton26Click()
{
    Stop();
    // From frame 8 of 10 with step 5 the target is 13, which SetFrameNum cuts to 9.
    if (const std::optional<int> frame =
            FrameCommands::Forward(FrameNum(), TotalFrames(), SpinEditFlash->value()))
        SetFrameNum(*frame);
    Play();
}

void TFlashViewer::SpeedButton27Click()
{
    // The total is one past the last frame and is bounded in SetFrameNum. playing_ stays as it
    // was.
    SetFrameNum(TotalFrames());
}

void TFlashViewer::TimerFlashTimer()
{
    if (!movie_)
        return;
    // The maximum goes first, because the slider cuts a value to its current range.
    TrackBar->setMaximum(TotalFrames());
    TrackBar->setValue(FrameNum());
    // Never below 1: a maximum of 0 would pull the minimum down with it and allow a step of 0.
    SpinEditFlash->setMaximum(std::max(TotalFrames(), 1));
}
