#include "uSocksOpening.h"

#include "uMessage.h"

#include <QStringList>

namespace {

unsigned char ByteAt(QByteArrayView bytes, qsizetype at)
{
    return static_cast<unsigned char>(bytes[at]);
}

// SOCKS5 address part after the address type at `at`: IPv4, IPv6 or a name
// with its length byte; 0 while the length is not known yet, -1 for an
// unknown type.
qsizetype SocksAddressEnd(QByteArrayView p, qsizetype at)
{
    switch (ByteAt(p, at)) {
    case 0x01:
        return at + 1 + 4 + 2;
    case 0x04:
        return at + 1 + 16 + 2;
    case 0x03:
        return p.size() > at + 1 ? at + 2 + ByteAt(p, at + 1) + 2 : 0;
    default:
        return -1;
    }
}

} // namespace

std::optional<quint32> ParseDottedIPv4(const QString& address)
{
    const QStringList parts = address.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 ip = 0;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        const uint byte = part.toUInt();
        if (byte > 255)
            return std::nullopt;
        ip = (ip << 8) | byte;
    }
    return ip;
}

QByteArray MakeGreeting(bool authenticate)
{
    if (authenticate)
        return QByteArray("\x05\x02\x02\x00", 4);
    return PlainGreeting.toByteArray();
}

QByteArray MakeConnectRequest(quint32 address, quint16 port)
{
    QByteArray request("\x05\x01\x00\x01", 4);
    for (int shift : {24, 16, 8, 0})
        request.append(char((address >> shift) & 0xFF));
    request.append(char(port >> 8));
    request.append(char(port & 0xFF));
    return request;
}

QByteArray MakeCredentials(const QByteArray& userName, const QByteArray& password)
{
    if (userName.isEmpty() || userName.size() > 255 || password.isEmpty() || password.size() > 255)
        return {};
    QByteArray request;
    request.append('\x01');
    request.append(char(userName.size()));
    request.append(userName);
    request.append(char(password.size()));
    request.append(password);
    return request;
}

qsizetype SocksRequestLength(QByteArrayView p)
{
    if (p.size() < 2)
        return 0;
    if (p.size() >= 4 && ByteAt(p, 1) == 0x01 && ByteAt(p, 2) == 0x00) {
        const qsizetype end = SocksAddressEnd(p, 3);
        if (end >= 0)
            return end == 0 ? 0 : WholeLength(p, end);
    }
    return WholeLength(p, 2 + ByteAt(p, 1));
}

qsizetype ProxyReplyLength(QByteArrayView pending, bool connectSent)
{
    if (pending.size() < 2)
        return 0;
    if (ByteAt(pending, 0) == 0x01) // the verdict on user name and password
        return 2;
    // Before any CONNECT request, 05 xx is the proxy's choice of method;
    // after one, 05 00 begins its success reply with the bound address.
    if (ByteAt(pending, 1) != 0x00 || !connectSent)
        return 2;
    if (pending.size() < 4)
        return 0;
    const qsizetype end = SocksAddressEnd(pending, 3);
    if (end < 0)
        return 4;
    return end == 0 ? 0 : WholeLength(pending, end);
}
