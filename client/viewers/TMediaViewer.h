#pragma once

#include <QElapsedTimer>
#include <QUrl>
#include <QWidget>

#include <optional>

class QMediaPlayer;
class QSlider;
class QTimer;
class QToolButton;
class TStatusStrip;
class TVideoDisplay;

// "视频播放器": the media player on its black panel, with "打开", "另存为" and
// the player's button row on the status strip.
class TMediaViewer : public QWidget {
    Q_OBJECT
public:
    explicit TMediaViewer(QWidget* parent = nullptr);

    static const QString Filter;

    void LoadMediaViewer(const QString& value);
    void SpeedButton33Click();
    void SpeedButton34Click();

    QString CurrentPath() const;
    // The player's file name: what "另存为" copies.
    QString FileName;
    // The player, made when the first file is opened.
    QMediaPlayer* Player();

    QWidget* MoviePlayerPanel;
    TVideoDisplay* Display;
    TStatusStrip* MovieStatPanel;
    QWidget* MediaPlayer;
    QToolButton *ButtonPlay, *ButtonPause, *ButtonStop;
    QSlider* SeekBar;
    // Watches a file while it loads (see watchLoad).
    QTimer* LoadWatch;

private:
    // Closing the player: it stops; release() takes its file away.
    void close();
    void release();
    // Opens FileName, paused at its first frame; false when it cannot be opened. A format
    // the player turns down is reported when the player says so.
    bool open();
    // Sets the file going, paused, and watches it load.
    void load(const QUrl& url);
    void watchLoad();

    QMediaPlayer* player_ = nullptr;
    bool reportFormat_ = false;
    // The path before a load whose file the player has not accepted yet: a
    // format it turns down leaves the path as it was.
    std::optional<QString> pathBeforeLoad_;
    QUrl loading_;
    QElapsedTimer sinceTick_;
    int freeTicks_ = 0;
    int reopens_ = 0;
};
