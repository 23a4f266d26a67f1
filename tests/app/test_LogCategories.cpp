// Every log category of Client: named "shell.<subsystem>", writing only
// warnings by default, and all of it once the rules turn "shell.*" on, as
// the README tells an administrator to.
#include "TLogCapture.h"

#include "AccessLog.h"
#include "BrowserLog.h"
#include "DataLog.h"
#include "DesktopLog.h"
#include "EditingLog.h"
#include "QueryLog.h"
#include "ReportsLog.h"
#include "ViewersLog.h"

#include <gtest/gtest.h>

namespace {

const struct {
    const QLoggingCategory& (*category)();
    const char* name;
} Categories[] = {
    {&lcData, "shell.data"},       {&lcBrowser, "shell.browser"}, {&lcEditing, "shell.editing"},
    {&lcReports, "shell.reports"}, {&lcQuery, "shell.query"},     {&lcViewers, "shell.viewers"},
    {&lcDesktop, "shell.desktop"}, {&lcAccess, "shell.access"},
};

TEST(LogCategories, OffBelowWarningsUntilTheRulesTurnThemOn)
{
    if (TLogCapture::RulesFromEnvironment())
        GTEST_SKIP() << "QT_LOGGING_RULES or QT_LOGGING_CONF is set";
    for (const auto& c : Categories) {
        const QLoggingCategory& category = c.category();
        EXPECT_STREQ(category.categoryName(), c.name);
        EXPECT_TRUE(category.isWarningEnabled()) << c.name;
        EXPECT_FALSE(category.isInfoEnabled()) << c.name;
        EXPECT_FALSE(category.isDebugEnabled()) << c.name;
    }
    {
        TLogCapture rulesOn;
        for (const auto& c : Categories) {
            EXPECT_TRUE(c.category().isInfoEnabled()) << c.name;
            EXPECT_TRUE(c.category().isDebugEnabled()) << c.name;
        }
    }
    for (const auto& c : Categories)
        EXPECT_FALSE(c.category().isInfoEnabled()) << c.name << " after the rules went";
}

} // namespace
