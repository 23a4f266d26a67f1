#pragma once

#include <QLoggingCategory>

// The log of Skiff's sending side: each piece's connection and how it ended,
// and for each failure what the window leaves out (the peer or proxy with its
// port, the system's error, the code the peer answered). Never a proxy
// password. Writes only warnings unless QT_LOGGING_RULES turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcSkiffSend)
