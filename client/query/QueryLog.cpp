/*
 * Defines the log category that the header only declares.
 */
#include "QueryLog.h"

Q_LOGGING_CATEGORY(lcQuery, "shell.query", QtWarningMsg)
