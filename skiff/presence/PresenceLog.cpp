/*
 * Defines the logging category behind the messages of the presence endpoint.
 */
#include "PresenceLog.h"

Q_LOGGING_CATEGORY(lcSkiffPresence, "shell.skiff.presence", QtWarningMsg)
