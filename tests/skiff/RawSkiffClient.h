#pragma once

#include <QByteArray>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QTcpServer;
class QTcpSocket;

// A sender of one piece written from the wire bytes alone, with blocking
// sockets, so it can run on a thread of its own while the server's thread
// runs its event loop.
enum class TRawEnd {
    Whole,  // every block, then the client closes after 1010
    Cancel, // 9001 after the first block
    Fail,   // 9003 after the first block
    Close,  // the client drops the connection after the first block
};

struct TRawPiece {
    quint16 port = 0;
    QString source; // the client's own address on loopback: "127.0.0.2" is another peer
    // When set, the piece stops after its first block until the flag turns
    // true; `holding` turns true when it stops.
    const std::atomic<bool>* holdUntil = nullptr;
    std::atomic<bool>* holding = nullptr;
    QByteArray name; // as it goes on the wire, e.g. "x.txt1"
    int count = 1;
    QByteArray bytes;
    TRawEnd end = TRawEnd::Whole;
};

struct TRawResult {
    QStringList answers;           // "PorxyOK", "1002", ... in order
    bool closedByReceiver = false; // the receiver closed after the last answer
    QString error;                 // empty when the exchange went as planned
};

TRawResult SendRawPiece(const TRawPiece& piece);

// Connects, writes `bytes` (possibly nothing) and waits for the receiver to
// close. False when it does not within `deadlineMs`.
bool ConnectWriteAndWaitForClose(quint16 port, const QByteArray& bytes, int deadlineMs);
// Sends each of `answered` and reads its answer, then writes `last` and
// waits for the receiver to close.
bool ExchangeThenWaitForClose(quint16 port, const QList<QByteArray>& answered,
                              const QByteArray& last, int deadlineMs);

// A TCP relay that passes bytes both ways, cut into small writes each sent
// on its own (no Nagle), as a proxy or a link with tiny segments would.
class TCuttingRelay : public QObject {
public:
    // `chunk` gives the size of each next write.
    TCuttingRelay(quint16 targetPort, std::function<int()> chunk);
    quint16 Port() const;
    // Writes made towards the target so far.
    int WritesToTarget() const { return writesToTarget_; }

private:
    void Accept();
    void Pass(QTcpSocket* from, QTcpSocket* to, bool towardsTarget);

    QTcpServer* server_;
    quint16 targetPort_;
    std::function<int()> chunk_;
    int writesToTarget_ = 0;
};
