/*
 * Shows web pages and local files in a browser view that is built on first use. Record values
 * arrive through LoadWebViewer and typed addresses through SpeedButton35Click; both go through
 * Navigate, which turns bad addresses down before it asks for the view, and both report a refusal
 * with the same message. The view's load signals keep busy_ current, and LoadWebViewer reads it to
 * stop a running load first.
 */
#include "TWebViewer.h"

#include "TMessages.h"
#include "TStatusStrip.h"
#include "TViewerFiles.h"
#include "ViewersLog.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <unistd.h>

namespace {
const QString invalid = QStringLiteral("无效的网页！");
}

TWebViewer::TWebViewer(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    WebPlayerPanel = new QWidget(this);
    WebPlayerPanel->setObjectName(QStringLiteral("WebPlayerPanel"));
    panelLayout_ = new QVBoxLayout(WebPlayerPanel);
    panelLayout_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WebPlayerPanel, 1);

    WebStatPanel = new TStatusStrip(QStringLiteral("WebStatPanel"), this);
    EditWeb = new QLineEdit(QStringLiteral("http://"), WebStatPanel);
    EditWeb->setObjectName(QStringLiteral("EditWeb"));
    WebStatPanel->Row->addWidget(EditWeb, 1);
    connect(EditWeb, &QLineEdit::returnPressed, this, &TWebViewer::SpeedButton35Click);
    connect(WebStatPanel->AddButton(QStringLiteral("SpeedButton35"), QStringLiteral("打开网页")),
            &QToolButton::clicked, this, &TWebViewer::SpeedButton35Click);
    layout->addWidget(WebStatPanel);
}

QWebEngineView* TWebViewer::WebBrowser()
{
    if (browser_)
        return browser_;
    // The engine's sandbox refuses to run as root; everyone else keeps it.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The variable set above has to be in place by now, because the engine reads it when it starts
    // up.
    browser_ = new QWebEngineView(WebPlayerPanel);
    browser_->setObjectName(QStringLiteral("WebBrowser"));
    connect(browser_, &QWebEngineView::loadStarted, this, [this] { busy_ = true; });
    connect(browser_, &QWebEngineView::loadFinished, this, [this] { busy_ = false; });
    panelLayout_->addWidget(browser_);
    return browser_;
}

bool TWebViewer::Navigate(const QString& address)
{
    const QUrl url = QUrl::fromUserInput(address);
    if (!url.isValid() || (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isFile())) {
        qCInfo(lcViewers).noquote()
            << "cannot show" << url.toDisplayString(QUrl::RemovePassword) << "--"
            << (url.isValid() ? QStringLiteral("no such file") : url.errorString());
        return false;
    }
    WebBrowser()->load(url);
    return true;
}

void TWebViewer::Stop()
{
    // Tests browser_ instead of calling WebBrowser(), which would create the view just to stop it.
    if (browser_)
        browser_->stop();
    busy_ = false;
}

void TWebViewer::LoadWebViewer(const QString& value)
{
    // Comes before the blank check, so a blank value also ends a running load.
    if (busy_)
        Stop();
    if (ViewerFiles::IsBlank(value))
        return;
    if (!Navigate(value))
        TMessages::Instance().Error(invalid);
}

void TWebViewer::SpeedButton35Click()
{
    const QString address = EditWeb->text().trimmed();
    if (!address.isEmpty() && !Navigate(address))
        TMessages::Instance().Error(invalid);
}
