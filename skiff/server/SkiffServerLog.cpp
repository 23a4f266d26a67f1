/*
 * Defines the logging category, with warnings as its default threshold.
 */
#include "SkiffServerLog.h"

Q_LOGGING_CATEGORY(lcSkiffServer, "shell.skiff.server", QtWarningMsg)
