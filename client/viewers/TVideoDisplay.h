#pragma once

#include <QVideoFrame>
#include <QWidget>

class QVideoSink;

// The media player's display rectangle: the frames of its video sink, drawn
// into the widget in proportion, on black.
//
// A plain widget rather than the toolkit's video widget, whose native video
// window (Qt 6.4) dies with the main window's native window when the toolkit
// makes that anew (it does when the first web page loads, to draw the page
// through OpenGL), after which the video widget crashes the program on the
// next move. Kept here, the last frame is also drawn whenever the display is
// shown: a clip opened paused behind another tab shows its first frame when
// its tab comes to the front.
class TVideoDisplay : public QWidget {
    Q_OBJECT
public:
    explicit TVideoDisplay(QWidget* parent = nullptr);
    ~TVideoDisplay() override;

    // The sink the player sends its frames to.
    QVideoSink* videoSink() const { return sink_; }
    // The frame it draws: the sink's last, taken over on the display's thread.
    const QVideoFrame& Frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVideoSink* sink_;
    QVideoFrame frame_;
};
