#pragma once

#include <QByteArray>
#include <QObject>

#include <memory>

class QSocketNotifier;

// The event-driven TCP client of one piece: a non-blocking socket watched by
// the main thread's event loop, reporting connecting, connected, data arrived,
// disconnected and errors as events. Everything a piece sends is small and
// lockstep, so each read and each write is one system call on the socket,
// without a buffering layer between.
class TPieceConnection : public QObject {
    Q_OBJECT
public:
    explicit TPieceConnection(QObject* parent = nullptr);
    ~TPieceConnection() override;

    // Starts connecting to the IPv4 address; the outcome comes as Connected or
    // Failed. False when no socket could be made at all.
    bool Open(quint32 address, quint16 port);
    // Sends the message with one write; what the socket cannot take at once
    // goes as soon as it can.
    void Write(const QByteArray& message);
    // Closes the connection; the peer reads its end after what was written.
    void Close();
    // After Failed or Disconnected: the system's error number, 0 when the
    // peer closed the connection.
    int SystemError() const { return error_; }

signals:
    void Connecting();
    void Connected();
    void Arrived(const QByteArray& bytes);
    // The peer closed the connection, or it broke, after it was made.
    void Disconnected();
    // The connection could not be made.
    void Failed();

private:
    enum class TState { Closed, Connecting, Connected };
    void Writable();
    // Sends what the socket takes now; the rest waits for it to become writable.
    void Flush();
    void Readable();
    void Drop(bool failed);
    void Release();

    int fd_ = -1;
    int error_ = 0;
    TState state_ = TState::Closed;
    QByteArray unsent_;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
};
