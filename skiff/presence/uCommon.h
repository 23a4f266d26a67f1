#pragma once

#include <QString>

// This machine's address as its peers see it: the first IPv4 address the
// local host name resolves to, dotted ("192.0.2.7"); empty when the name
// does not resolve.
QString OwnAddress();
