#pragma once

#include <QLoggingCategory>

// The log of the record tree and its paging: why a level of the tree could not be built from the
// project's lists. Writes only warnings unless QT_LOGGING_RULES turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcBrowser)
