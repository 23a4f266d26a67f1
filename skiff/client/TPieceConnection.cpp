/*
 * Runs one non-blocking TCP connection over a raw socket and reports its progress through signals,
 * driven by two socket notifiers. Open starts the connect, and the first write readiness tells how
 * it went. After that Readable passes on bytes in whatever chunks arrive, while Write sends at
 * once and buffers what the kernel does not take. Drop and Close both end in the closed state
 * through Release, but only Drop emits a signal.
 */
#include "TPieceConnection.h"

#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

TPieceConnection::TPieceConnection(QObject* parent) : QObject(parent) {}

TPieceConnection::~TPieceConnection()
{
    Release();
}

// True means that an attempt is under way, not that the peer has answered; false means that no
// socket could be made. Address and port are given in host byte order.
bool TPieceConnection::Open(quint32 address, quint16 port)
{
    Release();
    error_ = 0;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error_ = errno;
        return false;
    }
    // No waiting for acknowledgements before a small write: the exchange is lockstep.
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(address);
    state_ = TState::Connecting;
    emit Connecting();
    writeNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &TPieceConnection::Writable);
    readNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    readNotifier_->setEnabled(false);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &TPieceConnection::Readable);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0 &&
        errno != EINPROGRESS) {
        // Reported from the event loop, like any later outcome.
        error_ = errno;
        writeNotifier_->setEnabled(false);
        QTimer::singleShot(0, this, [this] { Drop(true); });
    }
    return true;
}

void TPieceConnection::Writable()
{
    if (state_ == TState::Connecting) {
        int error = 0;
        socklen_t length = sizeof error;
        // A non-blocking connect leaves its result in SO_ERROR, where 0 means connected.
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            error_ = error != 0 ? error : errno;
            Drop(true);
            return;
        }
        state_ = TState::Connected;
        // A connected socket is writable nearly all the time, so this notifier would keep firing;
        // Flush turns it on only while bytes are left over.
        writeNotifier_->setEnabled(false);
        readNotifier_->setEnabled(true);
        emit Connected();
        return;
    }
    Flush();
}

void TPieceConnection::Write(const QByteArray& message)
{
    if (state_ != TState::Connected)
        return;
    // Onto an empty (null) buffer this shares the message instead of copying it.
    unsent_ += message;
    Flush();
}

// Sends from the front of the buffer until it is empty or the kernel takes no more. If 60,000 of
// 100,000 bytes go out, the other 40,000 stay and the write notifier brings control back here
// through Writable.
void TPieceConnection::Flush()
{
    qsizetype at = 0;
    while (at < unsent_.size()) {
        const ssize_t n =
            ::send(fd_, unsent_.constData() + at, size_t(unsent_.size() - at), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                at = unsent_.size(); // broken: the read side reports it
            break;
        }
        at += n;
    }
    // Cleared, the buffer is null again and takes the next message without a copy.
    if (at == unsent_.size())
        unsent_.clear();
    else
        unsent_.remove(0, at);
    writeNotifier_->setEnabled(!unsent_.isEmpty());
}

// Reads once per activation; the notifier fires again while data remains. A recv of 0 means the
// peer closed its side and leaves error_ at 0.
void TPieceConnection::Readable()
{
    char buffer[65536];
    ssize_t n;
    do {
        n = ::recv(fd_, buffer, sizeof buffer, 0);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
        emit Arrived(QByteArray(buffer, n));
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    error_ = n < 0 ? errno : 0;
    Drop(false);
}

void TPieceConnection::Drop(bool failed)
{
    // Read before Release resets the state. The signal comes last, so its slots find the
    // connection already closed.
    const bool wasConnected = state_ == TState::Connected;
    Release();
    if (failed && !wasConnected)
        emit Failed();
    else
        emit Disconnected();
}

// Makes one last attempt at the unsent bytes without waiting; what the kernel does not take is
// dropped.
void TPieceConnection::Close()
{
    if (state_ == TState::Connected && !unsent_.isEmpty())
        ::send(fd_, unsent_.constData(), size_t(unsent_.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    Release();
}

// The notifiers go before the descriptor is closed, because they watch it by number and the system
// may reuse that number. Calling this on a connection that was never opened is harmless.
void TPieceConnection::Release()
{
    readNotifier_.reset();
    writeNotifier_.reset();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    state_ = TState::Closed;
    unsent_.clear();
}
