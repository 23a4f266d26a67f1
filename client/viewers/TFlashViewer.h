#pragma once

#include <QWidget>

class QLabel;
class QMovie;
class QSlider;
class QSpinBox;
class QTimer;
class TStatusStrip;

// "Flash播放器": an animation player (animated GIF, WebP, MNG) with the
// commands of the Flash control it stands in for: play, stop, rewind, frame
// number and total frames. A file it cannot read, a .swf included, is an
// invalid Flash file.
class TFlashViewer : public QWidget {
    Q_OBJECT
public:
    explicit TFlashViewer(QWidget* parent = nullptr);

    static const QString Filter;

    void LoadFlashViewer(const QString& value);
    void SpeedButton21Click(); // 打开
    void SpeedButton32Click(); // 另存为
    void SpeedButton23Click(); // 播放
    void SpeedButton24Click(); // 停止
    void ReloadSBtnClick();    // 起点
    void SpeedButton25Click(); // 后退
    void SpeedButton26Click(); // 前进
    void SpeedButton27Click(); // 终点
    void TimerFlashTimer();

    QString CurrentPath() const;

    // The control's commands.
    QString Movie() const;
    // Replaces the movie by `path`; false (the old movie kept) when it cannot be read.
    bool SetMovie(const QString& path);
    void Play();
    void Stop();
    void Rewind();
    bool IsPlaying() const;
    int FrameNum() const;
    void SetFrameNum(int frame);
    int TotalFrames() const;

    QWidget* FlashPlayerPanel;
    QLabel* ShockwaveFlash;
    TStatusStrip* FlashStatPanel;
    QSlider* TrackBar;
    QSpinBox* SpinEditFlash;
    QTimer* TimerFlash;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Runs the movie when it is playing and its tab is shown.
    void run();

    QMovie* movie_ = nullptr;
    // Playing as the commands see it: the movie runs only while shown.
    bool playing_ = false;
    QString moviePath_;
};
