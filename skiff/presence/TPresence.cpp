#include "TPresence.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>

TDatagramKind DatagramKind(QByteArrayView datagram)
{
    if (datagram.size() < 3)
        return TDatagramKind::Other;
    const QByteArrayView head = datagram.first(3);
    if (head == PresenceAdd)
        return TDatagramKind::Add;
    if (head == PresenceDel)
        return TDatagramKind::Del;
    return TDatagramKind::Other;
}

bool IsBroadcastAddress(const QHostAddress& address)
{
    if (address == QHostAddress(QHostAddress::Broadcast))
        return true;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (!entry.broadcast().isNull() && entry.broadcast() == address)
                return true;
        }
    }
    return false;
}

TOnlineList::TReaction TOnlineList::Read(QByteArrayView datagram, const QString& sender,
                                         bool broadcast)
{
    TReaction reaction;
    switch (DatagramKind(datagram)) {
    case TDatagramKind::Add:
        if (!entries_.contains(sender)) {
            entries_.append(sender);
            reaction.changed = true;
        }
        reaction.answer = broadcast && sender != ownAddress_;
        break;
    case TDatagramKind::Del:
        if (sender != ownAddress_)
            reaction.changed = entries_.removeOne(sender);
        break;
    case TDatagramKind::Other:
        break;
    }
    return reaction;
}

TPresenceEndpoint::TPresenceEndpoint(const QString& ownAddress, QObject* parent)
    : QObject(parent), list_(ownAddress)
{
    connect(&socket_, &QUdpSocket::readyRead, this, &TPresenceEndpoint::ReadPending);
}

bool TPresenceEndpoint::Activate()
{
    if (Active())
        return true;
    return socket_.bind(QHostAddress::AnyIPv4, PresencePort);
}

bool TPresenceEndpoint::Active() const
{
    return socket_.state() == QAbstractSocket::BoundState;
}

bool TPresenceEndpoint::AnnounceArrival()
{
    return Send(PresenceAdd, QHostAddress::Broadcast);
}

bool TPresenceEndpoint::AnnounceDeparture()
{
    return Send(PresenceDel, QHostAddress::Broadcast);
}

bool TPresenceEndpoint::Send(QByteArrayView datagram, const QHostAddress& to)
{
    return socket_.writeDatagram(datagram.data(), datagram.size(), to, PresencePort) ==
           datagram.size();
}

void TPresenceEndpoint::ReadPending()
{
    while (socket_.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket_.receiveDatagram(ReceiveBufferSize);
        bool ok = false;
        const QHostAddress from(datagram.senderAddress().toIPv4Address(&ok));
        if (!ok)
            continue;
        const QString sender = from.toString();
        const TOnlineList::TReaction reaction =
            list_.Read(datagram.data(), sender, IsBroadcastAddress(datagram.destinationAddress()));
        if (reaction.answer)
            Send(PresenceAdd, from);
        if (reaction.changed)
            emit ListChanged(list_.Entries());
        emit DatagramRead(sender, datagram.data());
    }
}
