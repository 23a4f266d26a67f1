/*
 * Holds the single definition behind the category that the header declares.
 */
#include "ViewersLog.h"

Q_LOGGING_CATEGORY(lcViewers, "shell.viewers", QtWarningMsg)
