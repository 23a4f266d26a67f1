/*
 * Resolves the local host name with a blocking lookup and writes the first address that converts
 * to IPv4 byte by byte: 0xC0000207 becomes 192.0.2.7.
 */
#include "uCommon.h"

#include <QHostAddress>
#include <QHostInfo>

QString OwnAddress()
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    for (const QHostAddress& address : info.addresses()) {
        bool ok = false;
        const quint32 ip = address.toIPv4Address(&ok);
        if (ok)
            return QStringLiteral("%1.%2.%3.%4")
                .arg(ip >> 24)
                .arg((ip >> 16) & 0xFF)
                .arg((ip >> 8) & 0xFF)
                .arg(ip & 0xFF);
    }
    return {};
}
