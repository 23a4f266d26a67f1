#pragma once

#include <QLoggingCategory>

// The log of the query window: why a result could not be exported. Writes only warnings unless
// QT_LOGGING_RULES turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcQuery)
