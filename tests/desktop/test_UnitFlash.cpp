/*
 * Checks the borderless start window: the system count and addresses it takes at construction, its
 * layout, and its reactions to the mouse. Clicks on the two link labels go to the launcher and
 * leave the window open, while a click on the picture closes it. Recorders take the place of the
 * real launcher and message boxes, so that no browser or mail program starts. ShowFor is tested
 * apart, as it blocks until the window has been hidden again.
 */
#include "UnitFlash.h"

#include "TClickLabel.h"
#include "TLauncher.h"
#include "TMessages.h"
#include "TSystemList.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Keeps SystemCount equal to the length of both lists, as a hand-built list has nothing else to do
// so. Systems(2) holds P0 and P1 with the names 系统0 and 系统1.
TSystemList Systems(int count)
{
    TSystemList list;
    for (int i = 0; i < count; ++i) {
        list.SystemProjects.append(QStringLiteral("P%1").arg(i));
        list.SystemNames.append(QStringLiteral("系统%1").arg(i));
    }
    list.SystemCount = count;
    return list;
}

// Addresses that differ from the defaults, so that a label showing them must have read the
// settings.
TDesktopSettings Settings()
{
    TDesktopSettings settings;
    settings.SupportSiteAddress = QStringLiteral("https://help.example.org/shell/");
    settings.SupportMailAddress = QStringLiteral("help@example.org");
    return settings;
}

} // namespace

TEST(TFormFlash, CountsTheSystemsWhenCreated)
{
    for (int count : {0, 1, 3}) {
        SCOPED_TRACE(count);
        TSystemList list = Systems(count);
        TFormFlash flash(list, Settings());
        EXPECT_EQ(flash.LabelSysCount->text(), QStringLiteral("子系统数目:%1").arg(count));
        // Read once: a later change of the list is not shown.
        list = Systems(count + 5);
        EXPECT_EQ(flash.LabelSysCount->text(), QStringLiteral("子系统数目:%1").arg(count));
    }
}

TEST(TFormFlash, LaysOutPictureAndLabels)
{
    TFormFlash flash(Systems(2), Settings());
    EXPECT_EQ(flash.size(), QSize(480, 320));
    EXPECT_TRUE(flash.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(flash.Image1->geometry(), QRect(0, 0, 480, 320));
    EXPECT_TRUE(flash.Image1->hasScaledContents());
    EXPECT_FALSE(flash.Image1->pixmap().isNull());

    struct Place {
        QLabel* label;
        QPoint position;
        QString text;
    };
    const Place places[] = {
        {flash.LabelSysCount, {8, 224}, QStringLiteral("子系统数目:2")},
        {flash.Label2, {8, 256}, QStringLiteral("软件版本:2003.1.9")},
        {flash.Label3, {168, 224}, QStringLiteral("支持网站:")},
        {flash.Label4, {232, 224}, QStringLiteral("https://help.example.org/shell/")},
        {flash.Label5, {168, 256}, QStringLiteral("联系Email:")},
        {flash.Label6, {232, 256}, QStringLiteral("help@example.org")},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.text.toStdString());
        EXPECT_EQ(p.label->pos(), p.position);
        EXPECT_EQ(p.label->text(), p.text);
        EXPECT_EQ(p.label->font().pixelSize(), 12);
        EXPECT_FALSE(p.label->autoFillBackground()) << "the picture shows through";
    }
    // The placeholder addresses fit in the window.
    TFormFlash plain(Systems(0), TDesktopSettings());
    // right() is the label's last pixel column. A limit of 476 in a window whose last column is
    // 479 keeps at least three columns free.
    for (const QLabel* link : {plain.Label4, plain.Label6})
        EXPECT_LE(link->geometry().right(), 480 - 4) << link->text().toStdString();
    for (const QLabel* link : {flash.Label4, flash.Label6}) {
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
    }
}

TEST(TFormFlash, LinksOpenTheSiteAndANewMailWithoutReportingFailures)
{
    TScopedLauncherRecorder launcher;
    TScopedMessageRecorder messages;
    launcher.result = 2; // opening fails: nothing is reported
    TFormFlash flash(Systems(1), Settings());
    flash.show();
    QTest::mouseClick(flash.Label4, Qt::LeftButton);
    QTest::mouseClick(flash.Label6, Qt::LeftButton);
    // The site address is passed on unchanged, while the mail address gets a mailto: prefix. The
    // order is that of the clicks.
    const QList<TLauncherRecorder::Entry> expected = {
        {QStringLiteral("https://help.example.org/shell/"), QString()},
        {QStringLiteral("mailto:help@example.org"), QString()},
    };
    EXPECT_EQ(launcher.entries, expected);
    EXPECT_TRUE(messages.entries.isEmpty());
    EXPECT_TRUE(flash.isVisible()) << "a link click does not close the window";
}

TEST(TFormFlash, HandCursorOverTheLinks)
{
    TFormFlash flash(Systems(1), Settings());
    flash.show();
    for (QWidget* link :
         {static_cast<QWidget*>(flash.Label4), static_cast<QWidget*>(flash.Label6)}) {
        // The events are sent by hand, so the test does not depend on where the real pointer is.
        // The cursor is read from the window, not from the label, because that is where the change
        // is expected.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QApplication::sendEvent(link, &enter);
        EXPECT_EQ(flash.cursor().shape(), Qt::PointingHandCursor);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        EXPECT_EQ(flash.cursor().shape(), Qt::ArrowCursor);
    }
}

TEST(TFormFlash, ClickOnThePictureCloses)
{
    TScopedLauncherRecorder launcher;
    TFormFlash flash(Systems(1), Settings());
    flash.show();
    // The point is clear of the labels, which start at y = 224, so the click lands on the picture
    // itself.
    QTest::mouseClick(flash.Image1, Qt::LeftButton, {}, QPoint(400, 40));
    EXPECT_FALSE(flash.isVisible());
    EXPECT_TRUE(launcher.entries.isEmpty());
}

TEST(TFormFlash, ShowForShowsThenHides)
{
    TFormFlash flash(Systems(1), Settings());
    bool visibleMeanwhile = false;
    // Queued before ShowFor, whose event loop has to run it. Afterwards it would be too late to
    // see the window open.
    QTimer::singleShot(0, &flash, [&] { visibleMeanwhile = flash.isVisible(); });
    flash.ShowFor(50);
    EXPECT_TRUE(visibleMeanwhile);
    EXPECT_FALSE(flash.isVisible());
}
