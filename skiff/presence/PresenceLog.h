#pragma once

#include <QLoggingCategory>

// The log of Skiff's presence: the datagrams read and what they did to the
// online list, and why the port could not be bound or a datagram not sent.
// Writes only warnings unless QT_LOGGING_RULES turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcSkiffPresence)
