#pragma once

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUdpSocket>

constexpr quint16 PresencePort = 56506;
inline constexpr QByteArrayView PresenceAdd = "Add";
inline constexpr QByteArrayView PresenceDel = "Del";

enum class TDatagramKind { Other, Add, Del };

// This machine's addresses and the broadcast addresses of its networks
// (the limited broadcast address among them), as IPv4 numbers.
struct TLocalAddresses {
    QSet<quint32> own;
    QSet<quint32> broadcasts;
};
TLocalAddresses LocalAddresses();
// True for the limited broadcast address and the broadcast address of any
// local network.
bool IsBroadcastAddress(const QHostAddress& address);
// Only the first three bytes count, compared exactly: «Addx» is "Add", «add» and «Ad» are nothing.
TDatagramKind DatagramKind(QByteArrayView datagram);

// The online list and what a datagram does to it, without sockets.
//
// A flood from a hostile host is bounded: the list holds at most MaxEntries
// addresses, an unspecified or broadcast source is never listed, and an
// answer goes to a source at most once every `answerIntervalMs`, never to
// this machine itself.
class TOnlineList {
public:
    static constexpr int MaxEntries = 256;
    static constexpr qint64 AnswerIntervalMs = 5000;
    // Sources remembered for the answer interval at most; beyond them no
    // new source is answered until some interval has passed.
    static constexpr int MaxAnswered = 1024;

    explicit TOnlineList(QString ownAddress, qint64 answerIntervalMs = AnswerIntervalMs)
        : ownAddress_(std::move(ownAddress)), answerIntervalMs_(answerIntervalMs)
    {
    }
    // The machine's own and broadcast addresses: never answered, never listed
    // (but for the own address, which lists this machine).
    void SetLocalAddresses(const TLocalAddresses& local) { local_ = local; }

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
    bool MayAnswer(const QString& sender, quint32 ip);

    QString ownAddress_;
    qint64 answerIntervalMs_;
    TLocalAddresses local_;
    QStringList entries_;
    QHash<QString, QElapsedTimer> answered_;
};

// The presence endpoint (IdUDPServer): UDP port 56506 on every local address,
// broadcasting allowed. It lives in the main thread, so every datagram is
// handled there, one after another. Whether a datagram came by broadcast is
// read from its destination address.
class TPresenceEndpoint : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 ReceiveBufferSize = 8912;
    // A flood of datagrams must not stop the window: at most this many are
    // handled per turn of the event loop, the rest in the turns that follow.
    static constexpr int MaxDatagramsPerTurn = 64;
    // The machine's addresses are looked up again after this long, not per datagram.
    static constexpr qint64 LocalAddressesMs = 10000;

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
    const TLocalAddresses& Local();

    QUdpSocket socket_;
    TOnlineList list_;
    TLocalAddresses local_;
    QElapsedTimer localChecked_;
};
