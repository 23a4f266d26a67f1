/*
 * Builds a frameless splash window of fixed size and puts it on screen without waiting for the
 * caller to return to the event loop. The constructor nests picture and text in one panel, and
 * Qt's parent ownership deletes them with the window.
 */
#include "InitMSGUnit.h"

#include "CentreOnScreen.h"
#include "TArtwork.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>

TInitMSGFORM::TInitMSGFORM(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("InitMSGFORM"));
    setWindowTitle(QStringLiteral("正在初始化数据,请稍侯..."));
    setFixedSize(343, 78);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(rect());
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setAutoFillBackground(true);
    QPalette yellow = Panel1->palette();
    yellow.setColor(QPalette::Window, Qt::yellow);
    Panel1->setPalette(yellow);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(Panel1->rect());
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap::fromImage(TArtwork::ReadingPicture()));

    // Created after Image1 under the same parent, so it stacks above the picture; x 160 clears the
    // hourglass, which ends near 92.
    Label1 = new QLabel(QStringLiteral("正在读取数据,请稍候..."), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont font(QStringLiteral("黑体"));
    font.setPixelSize(14);
    Label1->setFont(font);
    QPalette navy = Label1->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    Label1->setPalette(navy);
    Label1->move(160, 32);
    Label1->adjustSize();
}

void TInitMSGFORM::ShowNow()
{
    CentreOnScreen(*this);
    show();
    raise();
    repaint();
    // Lets pending window-system events through, but leaves clicks and keys queued so they cannot
    // re-enter the caller's work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
