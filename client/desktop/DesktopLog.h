#pragma once

#include <QLoggingCategory>

// The log of launching: which command could not be started, and with what code. Writes only
// warnings unless QT_LOGGING_RULES turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)
