/*
 * Defines the logging category object, whose default threshold lets through warnings.
 */
#include "EditingLog.h"

Q_LOGGING_CATEGORY(lcEditing, "shell.editing", QtWarningMsg)
