#include "TFileServerThread.h"

#include "uSocketCommon.h"

#include <QMutexLocker>
#include <QTcpSocket>

#include <sys/socket.h>
#include <unistd.h>

TFileServerThread::TFileServerThread(qintptr descriptor, const QString& folder,
                                     TReceiveState* state, int waitMs, QObject* parent)
    : QThread(parent), descriptor_(descriptor), folder_(folder), state_(state), waitMs_(waitMs)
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

void TFileServerThread::run()
{
    QTcpSocket socket;
    {
        QMutexLocker lock(&cutMutex_);
        socketOpen_ = socket.setSocketDescriptor(descriptor_);
        if (!socketOpen_ || cutOff_) {
            lock.unlock();
            socket.abort();
            if (!socketOpen_)
                ::close(static_cast<int>(descriptor_));
            return;
        }
    }
    // One write per message and no Nagle delay: the exchange is lockstep.
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);

    const std::unique_ptr<TSocketData> data = NewSocketData();
    TReceiverConnection connection;
    connection.Data = data.get();
    connection.Folder = folder_;
    connection.State = state_;

    QByteArray pending;
    bool open = true;
    while (open && !isInterruptionRequested()) {
        qsizetype length;
        while (open && (length = ReceiverMessageLength(pending, connection)) > 0) {
            const TReceiverReply reply =
                ReceiverHandle(QByteArrayView(pending).first(length), connection);
            pending.remove(0, length);
            if (!reply.answer.isEmpty()) {
                // A failed send marks the connection closed; nothing is raised.
                open = socket.write(reply.answer) == reply.answer.size() &&
                       socket.waitForBytesWritten(waitMs_);
            }
            if (reply.final)
                open = false;
        }
        if (!open)
            break;
        // The peer closed, nothing came within the wait, or the connection was cut off.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(waitMs_))
            break;
        const QByteArray bytes = socket.readAll();
        if (bytes.isEmpty())
            break;
        pending += bytes;
    }
    ResetSocketData(*data);
    {
        QMutexLocker lock(&cutMutex_);
        socket.abort();
        socketOpen_ = false;
    }
    ticket_ = connection.Ticket;
    pieceWhole_ = connection.PieceWhole;
    // Counted here, under the state's lock, so that connections ending
    // together are all counted; the merge check follows in the main thread.
    if (state_ && ticket_)
        state_->ConnectionEnded(*ticket_, pieceWhole_);
}
