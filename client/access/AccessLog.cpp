/*
 * Defines the login's log category, with warnings as its default threshold.
 */
#include "AccessLog.h"

Q_LOGGING_CATEGORY(lcAccess, "shell.access", QtWarningMsg)
