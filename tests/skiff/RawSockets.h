#pragma once

#include <QtGlobal>

// Plain blocking TCP sockets on loopback, for tests of many or slow peers.

// A connection to 127.0.0.1:port, from the loopback address `source` when
// one is given (another peer, "127.0.0.2"); -1 when it cannot be made.
int ConnectRaw(quint16 port, const char* source = nullptr);
// True once the other side has closed; what it sent is read and dropped.
bool ClosedByPeer(int fd);
