/*
 * Defines the browser's log category, with warnings as its default threshold.
 */
#include "BrowserLog.h"

Q_LOGGING_CATEGORY(lcBrowser, "shell.browser", QtWarningMsg)
