#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QScrollArea;
class QToolButton;
class TStatusStrip;

// "图象显示器": a picture read by Qt's image reader, centred at natural size
// (with scroll bars when larger than the panel), with three display toggles
// that rescale the decoded picture and never read the file again.
class TPictureViewer : public QWidget {
    Q_OBJECT
public:
    explicit TPictureViewer(QWidget* parent = nullptr);

    void LoadPictureViewer(const QString& value);
    void SpeedButton30Click(); // 打开图象
    void SpeedButton31Click(); // 保存图象
    void SpeedButton17Click(); // 设为透明
    void SpeedButton20Click(); // 满画布显示
    void SpeedButton19Click(); // 实际比例显示

    QString CurrentPath() const;
    const QImage& Picture() const { return picture_; }
    bool Transparent = false, Stretch = false, Proportional = false;

    QScrollArea* PicPlayerPanel;
    QLabel* Image;
    TStatusStrip* PicStatPanel;
    QToolButton *SpeedButton17, *SpeedButton20, *SpeedButton19;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads `path` into the picture; false (the picture kept) with `error` set.
    bool read(const QString& path, QString& error);
    void display();

    QImage picture_;
    QByteArray format_;
};
