/*
 * Plays the sending side of the transfer with blocking Qt sockets, and adds a relay that cuts the
 * byte stream into small writes. SendRawPiece greets, sends one numbered message at a time and
 * waits for each answer before the next, noting the answers in order for the tests to compare. The
 * two wait-for-close functions serve peers that stop or misbehave, so they take raw bytes and
 * judge only whether the other side closes. The relay is driven by signals, so the thread that
 * owns it must run an event loop.
 */
#include "RawSkiffClient.h"

#include "SkiffBytes.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

// Limit for one wait, not for a whole exchange: a piece of many blocks may take longer in all.
constexpr int DeadlineMs = 20000;

class TRawConnection {
public:
    explicit TRawConnection(quint16 port, const QString& source = {})
    {
        // Binding must come before connecting, since it fixes the address the receiver sees as the
        // peer.
        if (!source.isEmpty())
            socket_.bind(QHostAddress(source));
        socket_.connectToHost(QHostAddress::LocalHost, port);
        ok_ = socket_.waitForConnected(DeadlineMs);
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }
    bool Ok() const { return ok_; }

    bool Send(const QByteArray& bytes)
    {
        return socket_.write(bytes) == bytes.size() && socket_.waitForBytesWritten(DeadlineMs);
    }

    // Reads exactly n bytes; fewer when the receiver closes or nothing comes.
    QByteArray Read(qsizetype n)
    {
        QByteArray got;
        // One deadline covers all n bytes, so an answer that trickles in cannot restart the wait.
        const QDeadlineTimer deadline(DeadlineMs);
        while (got.size() < n) {
            // waitForReadyRead waits for new data, so bytes already buffered must be taken first
            // or the call could block with the answer at hand.
            if (socket_.bytesAvailable() == 0 &&
                !socket_.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                break;
            got += socket_.read(n - got.size());
        }
        return got;
    }

    // Sends a message and reads the 20-byte answer; its code, or "" when none came.
    QString Exchange(const QByteArray& message)
    {
        if (!Send(message))
            return {};
        // An answer is a 16-byte prefix and four digits. Reading exactly 20 leaves anything after
        // it for the next call.
        const QByteArray answer = Read(20);
        return answer.size() == 20 ? SkiffBytes::Describe(answer) : QString();
    }

    bool WaitForClose()
    {
        if (socket_.state() == QAbstractSocket::UnconnectedState)
            return true;
        // Anything still arriving is read and dropped until the receiver closes.
        const QDeadlineTimer deadline(DeadlineMs);
        // A failed wait means either a timeout or a close, and the socket's state tells them
        // apart.
        while (!deadline.hasExpired()) {
            if (!socket_.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                return socket_.state() == QAbstractSocket::UnconnectedState;
            socket_.readAll();
        }
        return false;
    }

    // disconnectFromHost still sends what is buffered, while abort throws it away and cuts the
    // connection at once.
    void Close() { socket_.disconnectFromHost(); }
    void Drop() { socket_.abort(); }

private:
    QTcpSocket socket_;
    bool ok_ = false;
};

} // namespace

TRawResult SendRawPiece(const TRawPiece& piece)
{
    using SkiffBytes::Message;
    TRawResult result;
    TRawConnection c(piece.port, piece.source);
    if (!c.Ok()) {
        result.error = "no connection";
        return result;
    }
    // A missing answer is noted as "(none)", so the later ones keep their place in the list.
    const auto step = [&](const QByteArray& message) {
        const QString answer = c.Exchange(message);
        result.answers << (answer.isEmpty() ? QStringLiteral("(none)") : answer);
        return answer;
    };
    if (!c.Send(SkiffBytes::Raw({5, 1, 0}))) {
        result.error = "greeting not sent";
        return result;
    }
    // The greeting's answer is seven bare bytes without a header, so it is read apart from the
    // numbered ones.
    result.answers << QString::fromLatin1(c.Read(7));
    step(Message(1001));
    step(Message(1003, QByteArray::number(piece.count) + "|C:\\send\\" + piece.name + "|" +
                           piece.name + "|" + QByteArray::number(piece.bytes.size()) + "|"));
    // The first block goes out as 1005 whatever its size; a piece of 1000 bytes is sent whole here
    // and then finished by an empty 1009.
    qsizetype sent = std::min<qsizetype>(piece.bytes.size(), 1024);
    step(Message(1005, piece.bytes.left(sent)));
    if (piece.holding)
        *piece.holding = true;
    while (piece.holdUntil && !piece.holdUntil->load())
        QThread::msleep(5);
    switch (piece.end) {
    case TRawEnd::Whole:
        while (true) {
            // With 2500 bytes, 1024 are gone already: the next 1024 leave 452, so they go as 1007,
            // and the 452 go as 1009. An answer other than 1008 ends the loop early, as after a
            // refusal.
            const qsizetype block = std::min<qsizetype>(piece.bytes.size() - sent, 1024);
            const bool last = piece.bytes.size() - sent - block == 0;
            const QString answer = step(Message(last ? 1009 : 1007, piece.bytes.mid(sent, block)));
            sent += block;
            if (last || answer != "1008")
                break;
        }
        c.Close();
        return result;
    case TRawEnd::Cancel:
        step(Message(9001));
        break;
    case TRawEnd::Fail:
        step(Message(9003));
        break;
    case TRawEnd::Close:
        c.Drop();
        return result;
    }
    result.closedByReceiver = c.WaitForClose();
    return result;
}

bool ExchangeThenWaitForClose(quint16 port, const QList<QByteArray>& answered,
                              const QByteArray& last, int deadlineMs)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(DeadlineMs))
        return false;
    const auto send = [&socket](const QByteArray& bytes) {
        return bytes.isEmpty() ||
               (socket.write(bytes) == bytes.size() && socket.waitForBytesWritten(DeadlineMs));
    };
    for (const QByteArray& message : answered) {
        // Waits for the first bytes of an answer only, whatever they say. deadlineMs does not
        // apply until the last message is out.
        if (!send(message) || !socket.waitForReadyRead(DeadlineMs))
            return false;
        socket.readAll();
    }
    if (!send(last))
        return false;
    const QDeadlineTimer deadline(deadlineMs);
    while (!deadline.hasExpired()) {
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return socket.state() == QAbstractSocket::UnconnectedState;
        socket.readAll();
    }
    return false;
}

bool ConnectWriteAndWaitForClose(quint16 port, const QByteArray& bytes, int deadlineMs)
{
    return ExchangeThenWaitForClose(port, {}, bytes, deadlineMs);
}

TCuttingRelay::TCuttingRelay(quint16 targetPort, std::function<int()> chunk)
    : server_(new QTcpServer(this)), targetPort_(targetPort), chunk_(std::move(chunk))
{
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_, &QTcpServer::newConnection, this, &TCuttingRelay::Accept);
}

quint16 TCuttingRelay::Port() const
{
    return server_->serverPort();
}

void TCuttingRelay::Accept()
{
    while (QTcpSocket* client = server_->nextPendingConnection()) {
        auto* target = new QTcpSocket(this);
        // The relay owns both sockets, so they last until it is destroyed.
        client->setParent(this);
        target->connectToHost(QHostAddress::LocalHost, targetPort_);
        // Loopback: the handshake is done at once; cut writes then go out as they are.
        target->waitForConnected(DeadlineMs);
        for (QTcpSocket* s : {client, target})
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connect(client, &QTcpSocket::readyRead, this,
                [this, client, target] { Pass(client, target, true); });
        connect(target, &QTcpSocket::readyRead, this,
                [this, client, target] { Pass(target, client, false); });
        connect(client, &QTcpSocket::disconnected, target, &QTcpSocket::disconnectFromHost);
        connect(target, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        // Bytes may have arrived before readyRead was connected; without this call they would lie
        // there until more came.
        Pass(client, target, true);
    }
}

void TCuttingRelay::Pass(QTcpSocket* from, QTcpSocket* to, bool towardsTarget)
{
    const QByteArray bytes = from->readAll();
    for (qsizetype at = 0; at < bytes.size();) {
        // At least one byte goes out each turn, so a chunk size of 0 cannot stall the loop. Twenty
        // bytes with chunks of 7 go as 7, 7 and 6.
        const qsizetype n = std::min<qsizetype>(std::max(chunk_(), 1), bytes.size() - at);
        to->write(bytes.constData() + at, n);
        // Each piece is handed to the system on its own.
        to->flush();
        if (towardsTarget)
            ++writesToTarget_;
        at += n;
    }
}
