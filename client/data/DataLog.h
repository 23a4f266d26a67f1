#pragma once

#include <QLoggingCategory>

// The log of the data subsystem: connections and statements, and for each
// failure what its message box leaves out (the database's own words, the
// connection string with its passwords masked). Like every "shell.*"
// category it writes only warnings unless QT_LOGGING_RULES turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcData)
