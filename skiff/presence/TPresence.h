#pragma once

#include <QByteArrayView>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUdpSocket>

constexpr quint16 PresencePort = 56506;
inline constexpr QByteArrayView PresenceAdd = "Add";
inline constexpr QByteArrayView PresenceDel = "Del";

enum class TDatagramKind { Other, Add, Del };

// True for the limited broadcast address and the broadcast address of any
// local network.
bool IsBroadcastAddress(const QHostAddress& address);
// Only the first three bytes count, compared exactly: «Addx» is "Add", «add» and «Ad» are nothing.
TDatagramKind DatagramKind(QByteArrayView datagram);

// The online list and what a datagram does to it, without sockets.
class TOnlineList {
public:
    explicit TOnlineList(QString ownAddress) : ownAddress_(std::move(ownAddress)) {}

    struct TReaction {
        bool changed = false;
        // Answer the sender with a unicast "Add", so that a machine that has
        // just announced itself learns of this one. Every "Add" that came by
        // broadcast from another machine is answered, listed or not: a
        // machine restarted after a crash never said "Del" and is still
        // listed, yet knows nobody. A unicast "Add" is such an answer and is
        // never answered, nor is a "Del", so the exchange ends after one
        // answer each way.
        bool answer = false;
    };
    // IdUDPServerUDPRead: a datagram from address `sender`, sent by broadcast or not.
    TReaction Read(QByteArrayView datagram, const QString& sender, bool broadcast);

    const QStringList& Entries() const { return entries_; }
    const QString& OwnAddress() const { return ownAddress_; }

private:
    QString ownAddress_;
    QStringList entries_;
};

// The presence endpoint (IdUDPServer): UDP port 56506 on every local address,
// broadcasting allowed. It lives in the main thread, so every datagram is
// handled there, one after another. Whether a datagram came by broadcast is
// read from its destination address.
class TPresenceEndpoint : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 ReceiveBufferSize = 8912;

    explicit TPresenceEndpoint(const QString& ownAddress, QObject* parent = nullptr);

    // Binds the port; false when it is taken.
    bool Activate();
    bool Active() const;
    // "Add" / "Del" to 255.255.255.255; false when it could not be sent.
    bool AnnounceArrival();
    bool AnnounceDeparture();

signals:
    void ListChanged(const QStringList& entries);
    // Every datagram read, after the list has taken it.
    void DatagramRead(const QString& sender, const QByteArray& datagram);

private:
    void ReadPending();
    bool Send(QByteArrayView datagram, const QHostAddress& to);

    QUdpSocket socket_;
    TOnlineList list_;
};
