/*
 * Defines the launch log's category once, with debug and info messages off by default.
 */
#include "DesktopLog.h"

Q_LOGGING_CATEGORY(lcDesktop, "shell.desktop", QtWarningMsg)
