/*
 * Defines the lcData logging category, with debug and info off by default.
 */
#include "DataLog.h"

Q_LOGGING_CATEGORY(lcData, "shell.data", QtWarningMsg)
