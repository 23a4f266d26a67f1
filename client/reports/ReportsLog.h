#pragma once

#include <QLoggingCategory>

// The log of printed reports: the table and field a report stopped at, and why a report file could
// not be written. Writes only warnings unless QT_LOGGING_RULES turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcReports)
