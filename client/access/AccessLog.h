#pragma once

#include <QLoggingCategory>

// The log of the login: why the password store could not be written (never a password). Writes only
// warnings unless QT_LOGGING_RULES turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcAccess)
