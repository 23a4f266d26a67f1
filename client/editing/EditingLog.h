#pragma once

#include <QLoggingCategory>

// The log of saving records: which table, key and columns a refused save was about. Writes only
// warnings unless QT_LOGGING_RULES turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcEditing)
