#include "TMediaViewer.h"

#include "TDialogs.h"
#include "TMediaSource.h"
#include "TMessages.h"
#include "TStatusStrip.h"
#include "TVideoDisplay.h"
#include "TViewerFiles.h"
#include "ViewersLog.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMediaPlayer>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

const QString TMediaViewer::Filter = QStringLiteral(
    "CD音频文件(*.cda)|*.cda|Midi文件(*.mid;*.midi;*.rmi)|*.mid;*.midi;*.rmi|Windows "
    "Media文件(*.asf;*.wm;*.wma)|*.asf;*.wm;*.wma|电影文件(*.mpeg;*.mpg;*.mp2;*.m1v)|*.mpeg;*."
    "mpg;*.mp2;*.m1v|视频文件(*.avi;*.wmv)|*.avi;*.wmv|音频文件(*.wav;*.snd;*.au;*.aif;*.aifc)|*"
    ".wav;*.snd;*.au;*.aif;*.aifc|所有文件(*.*)|*.*");

namespace {
const QString invalid = QStringLiteral("无效的视频格式！");
}

TMediaViewer::TMediaViewer(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MoviePlayerPanel = new QWidget(this);
    MoviePlayerPanel->setObjectName(QStringLiteral("MoviePlayerPanel"));
    MoviePlayerPanel->setStyleSheet(QStringLiteral("#MoviePlayerPanel { background: black; }"));
    MoviePlayerPanel->setAttribute(Qt::WA_StyledBackground);
    auto* panelLayout = new QVBoxLayout(MoviePlayerPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    // The display rectangle is the whole panel.
    Display = new TVideoDisplay(MoviePlayerPanel);
    panelLayout->addWidget(Display);
    layout->addWidget(MoviePlayerPanel, 1);

    MovieStatPanel = new TStatusStrip(QStringLiteral("MovieStatPanel"), this);
    connect(MovieStatPanel->AddButton(QStringLiteral("SpeedButton33"), QStringLiteral("打开")),
            &QToolButton::clicked, this, &TMediaViewer::SpeedButton33Click);
    connect(MovieStatPanel->AddButton(QStringLiteral("SpeedButton34"), QStringLiteral("另存为")),
            &QToolButton::clicked, this, &TMediaViewer::SpeedButton34Click);
    MovieStatPanel->Row->addStretch(1);
    MediaPlayer = new QWidget(MovieStatPanel);
    MediaPlayer->setObjectName(QStringLiteral("MediaPlayer"));
    // A light control on the dark strip, so that its dark pictures show.
    MediaPlayer->setAutoFillBackground(true);
    MediaPlayer->setBackgroundRole(QPalette::Button);
    auto* row = new QHBoxLayout(MediaPlayer);
    row->setContentsMargins(0, 0, 0, 0);
    const auto button = [this, row](const char* name, QStyle::StandardPixmap icon,
                                    const QString& hint) {
        auto* b = new QToolButton(MediaPlayer);
        b->setObjectName(QLatin1String(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    ButtonPlay = button("ButtonPlay", QStyle::SP_MediaPlay, QStringLiteral("播放"));
    ButtonPause = button("ButtonPause", QStyle::SP_MediaPause, QStringLiteral("暂停"));
    ButtonStop = button("ButtonStop", QStyle::SP_MediaStop, QStringLiteral("停止"));
    SeekBar = new QSlider(Qt::Horizontal, MediaPlayer);
    SeekBar->setObjectName(QStringLiteral("SeekBar"));
    SeekBar->setFixedWidth(160);
    row->addWidget(SeekBar);
    // The user's buttons take the player over from the watch on a loading file.
    connect(ButtonPlay, &QToolButton::clicked, this, [this] {
        LoadWatch->stop();
        Player()->play();
    });
    connect(ButtonPause, &QToolButton::clicked, this, [this] {
        LoadWatch->stop();
        Player()->pause();
    });
    connect(ButtonStop, &QToolButton::clicked, this, [this] {
        LoadWatch->stop();
        Player()->stop();
    });
    connect(SeekBar, &QSlider::sliderMoved, this, [this](int at) { Player()->setPosition(at); });
    MovieStatPanel->Row->addWidget(MediaPlayer);
    layout->addWidget(MovieStatPanel);
    LoadWatch = new QTimer(this);
    LoadWatch->setInterval(250);
    connect(LoadWatch, &QTimer::timeout, this, &TMediaViewer::watchLoad);
}

QString TMediaViewer::CurrentPath() const
{
    return MovieStatPanel->toolTip();
}

QMediaPlayer* TMediaViewer::Player()
{
    if (player_)
        return player_;
    player_ = new QMediaPlayer(this);
    player_->setAudioOutput(new QAudioOutput(player_));
    player_->setVideoSink(Display->videoSink());
    connect(player_, &QMediaPlayer::durationChanged, SeekBar,
            [this](qint64 duration) { SeekBar->setRange(0, int(duration)); });
    connect(player_, &QMediaPlayer::positionChanged, SeekBar, [this](qint64 position) {
        if (!SeekBar->isSliderDown())
            SeekBar->setValue(int(position));
    });
    connect(player_, &QMediaPlayer::errorOccurred, this, [this] {
        // One message per file opened, however many errors the player sends.
        if (!reportFormat_)
            return;
        reportFormat_ = false;
        qCInfo(lcViewers).noquote()
            << "the player cannot play" << FileName << "--" << player_->errorString();
        if (pathBeforeLoad_)
            MovieStatPanel->setToolTip(*pathBeforeLoad_);
        pathBeforeLoad_.reset();
        TMessages::Instance().Error(invalid);
    });
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia) {
            reportFormat_ = false;
            pathBeforeLoad_.reset();
        }
    });
    return player_;
}

void TMediaViewer::close()
{
    LoadWatch->stop();
    reportFormat_ = false;
    pathBeforeLoad_.reset();
    if (player_)
        player_->stop();
}

void TMediaViewer::release()
{
    // Only when no other file follows: a new file replaces the old one in the
    // player directly.
    if (player_ && !player_->source().isEmpty())
        player_->setSource(QUrl());
}

bool TMediaViewer::open()
{
    const QFileInfo file(FileName);
    if (!ViewerFiles::IsRegularFile(FileName) || !file.isReadable()) {
        qCInfo(lcViewers).noquote() << "no media from" << FileName << "-- not a readable file";
        return false;
    }
    reportFormat_ = true;
    const QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
    // The player ignores the source it already has: the file is opened again,
    // so that an invalid one is reported again and a good one shows its first
    // frame again.
    reopens_ = 0;
    load(url);
    return true;
}

void TMediaViewer::load(const QUrl& url)
{
    if (Player()->source() == url)
        Player()->setSource(QUrl());
    // Opened, not played: the pipeline shows the first frame and waits for
    // the play button.
    MediaSource::Set(Player(), url);
    Player()->pause();
    loading_ = url;
    freeTicks_ = 0;
    sinceTick_.start();
    LoadWatch->start();
}

// The player's video output (Qt 6.4) starts only when the main thread answers
// it within a second. A main thread held up longer just after a file was
// opened (the first web page's engine holds it for about two seconds) can
// leave the output unstarted: the clip loads, but its first frame never comes
// and the display stays black. A clip with video whose first frame has not
// come once the main thread has been free for two seconds is opened again,
// twice at most.
void TMediaViewer::watchLoad()
{
    const QMediaPlayer::MediaStatus status = Player()->mediaStatus();
    const bool loaded = status != QMediaPlayer::NoMedia && status != QMediaPlayer::LoadingMedia;
    if (Display->Frame().isValid() || status == QMediaPlayer::InvalidMedia ||
        (loaded && !Player()->hasVideo())) {
        LoadWatch->stop();
        return;
    }
    const bool onTime = sinceTick_.restart() < 2 * LoadWatch->interval();
    freeTicks_ = onTime ? freeTicks_ + 1 : 0;
    if (freeTicks_ * LoadWatch->interval() < 2000)
        return;
    LoadWatch->stop();
    if (reopens_ < 2) {
        ++reopens_;
        load(loading_);
    }
}

void TMediaViewer::LoadMediaViewer(const QString& value)
{
    close();
    if (ViewerFiles::IsBlank(value)) {
        release();
        return;
    }
    FileName = value;
    if (!open()) {
        release();
        TMessages::Instance().Error(invalid);
        return;
    }
    pathBeforeLoad_ = CurrentPath();
    MovieStatPanel->setToolTip(value);
}

void TMediaViewer::SpeedButton33Click()
{
    const std::optional<QString> chosen =
        TDialogs::Instance().AskFile({false, CurrentPath(), Filter}, this);
    if (!chosen)
        return;
    close();
    FileName = *chosen;
    if (ViewerFiles::IsBlank(FileName)) {
        release();
    } else if (!open()) {
        release();
        TMessages::Instance().Error(invalid);
    }
}

void TMediaViewer::SpeedButton34Click()
{
    const std::optional<QString> chosen =
        TDialogs::Instance().AskFile({true, CurrentPath(), Filter}, this);
    if (chosen)
        ViewerFiles::CopyReplacing(FileName, *chosen);
}
