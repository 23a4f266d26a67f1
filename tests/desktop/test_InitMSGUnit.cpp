/*
 * Builds a TInitMSGFORM unshown, checks its title, size, frameless flag and the text, place and
 * look of its label, then has ShowNow and hide switch its visibility.
 */
#include "InitMSGUnit.h"

#include <QLabel>

#include <gtest/gtest.h>

TEST(TInitMSGFORM, ReadingDataWindow)
{
    TInitMSGFORM form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("正在初始化数据,请稍侯..."));
    EXPECT_EQ(form.size(), QSize(343, 78));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    const auto* label = form.findChild<QLabel*>(QStringLiteral("Label1"));
    // Ends the test when the label is missing, since the checks below dereference it.
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("正在读取数据,请稍候..."));
    EXPECT_EQ(label->mapTo(&form, QPoint(0, 0)), QPoint(160, 32));
    EXPECT_EQ(label->font().pixelSize(), 14);
    EXPECT_EQ(label->font().family(), QStringLiteral("黑体"));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 128));

    form.ShowNow();
    EXPECT_TRUE(form.isVisible());
    form.hide();
    EXPECT_FALSE(form.isVisible());
}
