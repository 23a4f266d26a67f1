#pragma once

#include <QLoggingCategory>

// The log of the viewer tabs: which file or address could not be shown, with the reader's or
// player's own words. Writes only warnings unless QT_LOGGING_RULES turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcViewers)
