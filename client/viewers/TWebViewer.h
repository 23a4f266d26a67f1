#pragma once

#include <QWidget>

class QLineEdit;
class QVBoxLayout;
class QWebEngineView;
class TStatusStrip;

// "网页浏览器": a web view with the address box and "打开网页". The view is
// made when the first page is asked for, so windows that never browse do
// not start the web engine.
class TWebViewer : public QWidget {
    Q_OBJECT
public:
    explicit TWebViewer(QWidget* parent = nullptr);

    void LoadWebViewer(const QString& value);
    void SpeedButton35Click();

    // The browser's commands: navigate (false when the address is turned
    // down), stop, busy.
    bool Navigate(const QString& address);
    void Stop();
    bool Busy() const { return busy_; }
    QWebEngineView* WebBrowser();

    QWidget* WebPlayerPanel;
    TStatusStrip* WebStatPanel;
    QLineEdit* EditWeb;

private:
    QVBoxLayout* panelLayout_;
    QWebEngineView* browser_ = nullptr;
    bool busy_ = false;
};
