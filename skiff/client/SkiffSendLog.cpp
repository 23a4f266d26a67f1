/*
 * Defines the category once; the header only declares it for its users.
 */
#include "SkiffSendLog.h"

Q_LOGGING_CATEGORY(lcSkiffSend, "shell.skiff.send", QtWarningMsg)
