#include "TFileServerThread.h"

#include "SkiffServerLog.h"
#include "uSocketCommon.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

TFileServerThread::TFileServerThread(qintptr descriptor, const QString& peer, quint16 peerPort,
                                     const QString& folder, TReceiveState* state, int waitMs,
                                     QObject* parent)
    : QThread(parent), descriptor_(descriptor), peer_(peer), peerPort_(peerPort), folder_(folder),
      state_(state), waitMs_(waitMs)
{
}

TFileServerThread::~TFileServerThread()
{
    CutOff();
    wait();
}

void TFileServerThread::CutOff()
{
    requestInterruption();
    QMutexLocker lock(&cutMutex_);
    cutOff_ = true;
    // Shutting the socket down wakes the thread's blocked wait; the thread
    // itself still closes it, so the descriptor is never closed twice.
    if (socketOpen_)
        ::shutdown(static_cast<int>(descriptor_), SHUT_RDWR);
}

namespace {

// The answer says that a block of the piece went into its file.
bool IsPieceDataWritten(QByteArrayView answer)
{
    if (answer.size() != HeaderSize)
        return false;
    const int code = ParseHeader(answer);
    return code == CodeFirstWritten || code == CodeBlockWritten || code == CodePieceComplete;
}

// Sends all of the answer; false when the socket broke or stayed full for the
// send time-out.
bool SendAll(int fd, QByteArrayView answer)
{
    qsizetype at = 0;
    while (at < answer.size()) {
        const ssize_t n = ::send(fd, answer.data() + at, size_t(answer.size() - at), MSG_NOSIGNAL);
        if (n >= 0)
            at += n;
        else if (errno != EINTR)
            return false;
    }
    return true;
}

} // namespace

void TFileServerThread::run()
{
    const int fd = static_cast<int>(descriptor_);
    {
        QMutexLocker lock(&cutMutex_);
        if (cutOff_) {
            ::close(fd);
            return;
        }
        socketOpen_ = true;
    }
    // One write per message and no Nagle delay: the exchange is lockstep.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Blocking calls bounded by the wait: one system call per read and per
    // answer, which is what sets the pace of a lockstep exchange.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const int waitMs = std::max(waitMs_, 1); // a zero time-out would mean none
    const timeval wait{waitMs / 1000, (waitMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);

    const QString from = peer_ + u':' + QString::number(peerPort_);
    qCDebug(lcSkiffServer).noquote() << "connection from" << from;
    const std::unique_ptr<TSocketData> data = NewSocketData();
    TReceiverConnection connection;
    connection.Data = data.get();
    connection.Folder = folder_;
    connection.State = state_;
    connection.Peer = peer_;

    // Each read waits at most the wait, but a peer that sends now and then
    // must not hold the connection for ever: a message must be whole within
    // the wait after its first byte, and piece data must come at least once
    // in ten waits.
    QElapsedTimer sinceData;
    sinceData.start();
    QElapsedTimer sincePartStarted;
    QByteArray pending;
    std::vector<char> buffer(65536);
    bool open = true;
    bool refused = false;
    QString ended = QStringLiteral("after the final code");
    while (open && !isInterruptionRequested()) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // The peer closed, nothing came within the wait, or the connection
        // was cut off or broke.
        if (n <= 0) {
            ended = n == 0 ? QStringLiteral("closed by the peer")
                    : errno == EAGAIN || errno == EWOULDBLOCK
                        ? QStringLiteral("silent for the wait")
                        : qt_error_string(errno);
            break;
        }
        if (pending.isEmpty())
            sincePartStarted.start();
        pending.append(buffer.data(), n);
        qsizetype length;
        while (open && (length = ReceiverMessageLength(pending, connection)) > 0) {
            const TReceiverReply reply =
                ReceiverHandle(QByteArrayView(pending).first(length), connection);
            pending.remove(0, length);
            sincePartStarted.start();
            if (IsPieceDataWritten(reply.answer))
                sinceData.start();
            // The first refusal of a connection, with what the receive log
            // leaves out: the port, the code refused, the name on the wire,
            // and why: the announcement's refusal or the piece file's error.
            if (!refused && reply.answer.size() == HeaderSize &&
                ParseHeader(reply.answer) == CodeReceiverFailed) {
                refused = true;
                QString why = connection.Refusal;
                if (why.isEmpty() && data->PieceFile &&
                    data->PieceFile->error() != QFileDevice::NoError)
                    why = data->PieceFile->errorString();
                if (why.isEmpty())
                    why = QStringLiteral("data not announced or beyond the size announced");
                qCInfo(lcSkiffServer).noquote()
                    << "answered" << int(CodeReceiverFailed) << "to" << reply.code << "from" << from
                    << "piece" << SafeText(data->PieceName) << "--" << why;
            }
            // A failed send marks the connection closed; nothing is raised.
            if (!reply.answer.isEmpty() && !SendAll(fd, reply.answer)) {
                open = false;
                ended = QStringLiteral("sending failed: ") + qt_error_string(errno);
            }
            if (reply.final)
                open = false;
        }
        if ((!pending.isEmpty() && sincePartStarted.hasExpired(waitMs)) ||
            sinceData.hasExpired(qint64(DataWaits) * waitMs)) {
            ended = QStringLiteral("too slow");
            break;
        }
        // Half a message: acknowledge it at once. A relay that cuts messages
        // into parts holds the rest back until the first part is acknowledged,
        // and a delayed acknowledgement would cost every message tens of ms.
        if (open && !pending.isEmpty())
            ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    }
    qCDebug(lcSkiffServer).noquote()
        << "connection from" << from << "ended:" << (isInterruptionRequested() ? "cut off" : ended);
    ResetSocketData(*data);
    {
        QMutexLocker lock(&cutMutex_);
        ::close(fd);
        socketOpen_ = false;
    }
    ticket_ = connection.Ticket;
    refusal_ = connection.Refusal;
    // Counted here, under the state's lock, so that connections ending
    // together are all counted; the merge check follows in the main thread.
    if (state_ && ticket_)
        state_->ConnectionEnded(*ticket_, connection.PieceWhole);
}
