/*
 * Keeps a list of online machines from short UDP announcements and makes this machine known to the
 * others. Once Activate() has bound the socket, readyRead leads to ReadPending(), which passes
 * each datagram from an IPv4 sender to TOnlineList::Read(). The list only decides; the endpoint
 * carries out the returned reaction by sending the answer and emitting the signals. Both work from
 * the same address sets, which Local() renews and copies into the list before an "Add" or "Del" is
 * judged.
 */
#include "TPresence.h"

#include "PresenceLog.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>

TDatagramKind DatagramKind(QByteArrayView datagram)
{
    // first(3) needs at least three bytes, so shorter datagrams, empty ones included, leave here.
    if (datagram.size() < 3)
        return TDatagramKind::Other;
    const QByteArrayView head = datagram.first(3);
    if (head == PresenceAdd)
        return TDatagramKind::Add;
    if (head == PresenceDel)
        return TDatagramKind::Del;
    return TDatagramKind::Other;
}

TLocalAddresses LocalAddresses()
{
    TLocalAddresses local;
    // Added before the interfaces are walked, so the limited broadcast address is known even when
    // no interface reports one.
    local.broadcasts.insert(QHostAddress(QHostAddress::Broadcast).toIPv4Address());
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            bool ok = false;
            const quint32 ip = entry.ip().toIPv4Address(&ok);
            if (ok)
                local.own.insert(ip);
            const quint32 broadcast = entry.broadcast().toIPv4Address(&ok);
            if (ok && !entry.broadcast().isNull())
                local.broadcasts.insert(broadcast);
        }
    }
    return local;
}

bool IsBroadcastAddress(const QHostAddress& address)
{
    bool ok = false;
    const quint32 ip = address.toIPv4Address(&ok);
    // Walks all interfaces on each call; ReadPending() uses the cached set instead.
    return ok && LocalAddresses().broadcasts.contains(ip);
}

bool TOnlineList::MayAnswer(const QString& sender, quint32 ip)
{
    // Our own broadcast can come back to this socket, and it may carry any of the machine's
    // addresses, not just ownAddress_.
    if (sender == ownAddress_ || local_.own.contains(ip))
        return false;
    const auto it = answered_.constFind(sender);
    if (it != answered_.cend() && !it->hasExpired(answerIntervalMs_))
        return false;
    // Expired timers are dropped only when the table is full, so a normal call costs one lookup.
    // If all 1024 are still running, the sender is refused but not recorded, and a later "Add" may
    // succeed.
    if (answered_.size() >= MaxAnswered) {
        for (auto at = answered_.begin(); at != answered_.end();)
            at = at->hasExpired(answerIntervalMs_) ? answered_.erase(at) : std::next(at);
        if (answered_.size() >= MaxAnswered)
            return false;
    }
    // Only an answer starts the interval. With 5000 ms, an "Add" answered at 0 is refused at 3000
    // and answered again at 6000.
    answered_[sender].start();
    return true;
}

TOnlineList::TReaction TOnlineList::Read(QByteArrayView datagram, const QString& sender,
                                         bool broadcast)
{
    TReaction reaction;
    const TDatagramKind kind = DatagramKind(datagram);
    if (kind == TDatagramKind::Other)
        return reaction;
    const QHostAddress from(sender);
    bool ok = false;
    const quint32 ip = from.toIPv4Address(&ok);
    // No machine sends from these: only a forged datagram does.
    if (!ok || ip == 0 || local_.broadcasts.contains(ip) || ip == 0xFFFFFFFF)
        return reaction;
    switch (kind) {
    case TDatagramKind::Add:
        // A repeated "Add" keeps its place in the list. When the list is full the sender is not
        // added, yet it may still be answered below.
        if (!entries_.contains(sender) && entries_.size() < MaxEntries) {
            entries_.append(sender);
            reaction.changed = true;
        }
        // The order matters: MayAnswer() records the sender, so a unicast "Add" must not reach it
        // and use up the interval.
        reaction.answer = broadcast && MayAnswer(sender, ip);
        break;
    case TDatagramKind::Del:
        // This machine stays listed when its own "Del" comes back. Removal leaves answered_ alone,
        // so "Add", "Del", "Add" within one interval lists the sender again without a second
        // answer.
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
    if (socket_.bind(QHostAddress::AnyIPv4, PresencePort))
        return true;
    // Info lies below the category's default warning level, so normally only the return value
    // tells of the failure.
    qCInfo(lcSkiffPresence).noquote()
        << "cannot bind UDP port" << PresencePort << "--" << socket_.errorString();
    return false;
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
    // Goes to PresencePort even for an answer, whatever port the sender used. A failed write
    // returns -1 and so never equals the size.
    if (socket_.writeDatagram(datagram.data(), datagram.size(), to, PresencePort) ==
        datagram.size())
        return true;
    qCInfo(lcSkiffPresence).noquote() << "cannot send" << datagram.toByteArray() << "to"
                                      << to.toString() << "--" << socket_.errorString();
    return false;
}

const TLocalAddresses& TPresenceEndpoint::Local()
{
    // The timer is invalid until its first start, which forces a lookup on the first call.
    if (!localChecked_.isValid() || localChecked_.hasExpired(LocalAddressesMs)) {
        local_ = LocalAddresses();
        list_.SetLocalAddresses(local_);
        localChecked_.start();
    }
    return local_;
}

// At most MaxDatagramsPerTurn each time. Reading re-arms the socket's
// notifier, so what is left raises readyRead again in the next turn, after
// the window's own events; a drain of our own would instead leave a
// readyRead with nothing to read, after which the socket stops notifying.
void TPresenceEndpoint::ReadPending()
{
    for (int n = 0; n < MaxDatagramsPerTurn && socket_.hasPendingDatagrams(); ++n) {
        const QNetworkDatagram datagram = socket_.receiveDatagram(ReceiveBufferSize);
        bool ok = false;
        // Rebuilt from the IPv4 number so that a sender has one spelling; the list compares
        // addresses as text.
        const QHostAddress from(datagram.senderAddress().toIPv4Address(&ok));
        if (!ok)
            continue;
        const QString sender = from.toString();
        const QByteArray data = datagram.data();
        // Only an "Add" asks whether it came by broadcast, from the cached addresses.
        const TDatagramKind kind = DatagramKind(data);
        bool broadcast = false;
        if (kind == TDatagramKind::Add) {
            const quint32 to = datagram.destinationAddress().toIPv4Address(&ok);
            broadcast = ok && Local().broadcasts.contains(to);
        } else if (kind == TDatagramKind::Del) {
            // Called only to refresh the list's address sets before Read() checks the source
            // against them.
            Local();
        }
        const TOnlineList::TReaction reaction = list_.Read(data, sender, broadcast);
        qCDebug(lcSkiffPresence).noquote()
            << data.size() << "bytes from" << sender + (broadcast ? " by broadcast:" : ":")
            << (kind == TDatagramKind::Add   ? "Add,"
                : kind == TDatagramKind::Del ? "Del,"
                                             : "nothing,")
            << (reaction.changed ? "list changed," : "list unchanged,")
            << (reaction.answer ? "answered" : "not answered");
        if (reaction.answer)
            Send(PresenceAdd, from);
        if (reaction.changed)
            emit ListChanged(list_.Entries());
        // Also emitted for datagrams of no known kind, and after ListChanged, so receivers see the
        // updated list first.
        emit DatagramRead(sender, data);
    }
}
