/*
 * Defines the category object behind the logging calls of report code.
 */
#include "ReportsLog.h"

Q_LOGGING_CATEGORY(lcReports, "shell.reports", QtWarningMsg)
