/*
 * Checks the about window in two ways: its fixed layout and texts right after construction, and
 * its modal life from exec() to the OK click. The layout test never shows the window, so positions
 * and texts must be set by the constructor.
 */
#include "UnitABOUT.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

TEST(TAboutBox, LaysOutTheWindow)
{
    TDesktopSettings settings;
    settings.SupportSiteAddress = QStringLiteral("http://www.example.net/shell/help.html");
    TAboutBox about(settings);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于..."));
    EXPECT_EQ(about.size(), QSize(296, 211));
    EXPECT_EQ(about.ImageAbout->geometry(), QRect(0, 0, 296, 211));
    EXPECT_TRUE(about.ImageAbout->hasScaledContents());
    EXPECT_TRUE(about.ImageAbout->pixmap().isNull()) << "no scheme applied yet";
    EXPECT_EQ(about.Panel1->geometry(), QRect(8, 8, 281, 161));
    // Compared with the panel's own tooltip colour, not a fixed value, so the check holds under
    // any desktop palette.
    EXPECT_EQ(about.Panel1->palette().color(QPalette::Window),
              about.Panel1->palette().color(QPalette::ToolTipBase));
    EXPECT_EQ(about.Image->geometry(), QRect(16, 8, 57, 49));
    EXPECT_FALSE(about.Image->pixmap().isNull());

    struct Place {
        QLabel* label;
        QPoint position;
        QString text;
    };
    const Place places[] = {
        {about.ProductName, {96, 16}, QStringLiteral("澄川管理专家")},
        {about.Version, {136, 40}, QStringLiteral("v2.10")},
        {about.Label2, {40, 120}, QStringLiteral("请访问我们的网站以获得更多信息:")},
        {about.Label3, {40, 136}, QStringLiteral("http://www.example.net")},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.text.toStdString());
        EXPECT_EQ(p.label->parentWidget(), about.Panel1);
        // Positions are relative to Panel1, which stands at (8, 8): ProductName at (96, 16) is at
        // (104, 24) in the window.
        EXPECT_EQ(p.label->pos(), p.position);
        EXPECT_EQ(p.label->text(), p.text);
    }
    EXPECT_EQ(about.OKButton->text(), QStringLiteral("确定"));
    EXPECT_EQ(about.OKButton->geometry(), QRect(104, 176, 81, 25));
    EXPECT_TRUE(about.OKButton->isFlat());
}

TEST(TAboutBox, ShownModallyUntilOK)
{
    TAboutBox about{TDesktopSettings()};
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        // Queued before exec(), which blocks: the lambda runs inside the dialog's own event loop,
        // and its click is what lets exec() return. The second round shows that the same object
        // can be opened again.
        QTimer::singleShot(0, &about, [&] {
            EXPECT_TRUE(about.isVisible());
            EXPECT_TRUE(about.isModal());
            about.OKButton->click();
        });
        EXPECT_EQ(about.exec(), QDialog::Accepted);
        EXPECT_FALSE(about.isVisible());
    }
}
