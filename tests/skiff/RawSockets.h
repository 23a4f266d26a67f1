#pragma once

#include <QtGlobal>

// Plain blocking TCP sockets on loopback, for tests of many or slow peers.

// A connection to 127.0.0.1:port; -1 when it cannot be made.
int ConnectRaw(quint16 port);
// True once the other side has closed; what it sent is read and dropped.
bool ClosedByPeer(int fd);
