#include "TVideoDisplay.h"

#include <QPainter>
#include <QVideoSink>

TVideoDisplay::TVideoDisplay(QWidget* parent) : QWidget(parent), sink_(new QVideoSink(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        frame_ = frame;
        update();
    });
}

// The sink goes first: letting go of it stops the player's video, which hands
// the display one more (empty) frame.
TVideoDisplay::~TVideoDisplay()
{
    delete sink_;
}

void TVideoDisplay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (frame_.isValid())
        frame_.paint(&painter, rect(), {Qt::black, Qt::KeepAspectRatio, {}});
}
