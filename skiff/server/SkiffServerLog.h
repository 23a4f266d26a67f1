#pragma once

#include <QLoggingCategory>

// The log of Skiff's receiving server: connections and what became of them,
// and for each refusal or failure what the receive log leaves out (the
// peer's port, the code answered, the system's error). Writes only warnings
// unless QT_LOGGING_RULES turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcSkiffServer)
