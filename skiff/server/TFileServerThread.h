#pragma once

#include "TReceiveState.h"

#include <QMutex>
#include <QThread>

#include <optional>

// One accepted connection of the receiving server, served on a thread of its
// own with blocking reads: each whole message is answered through the
// receiver's step, and the piece is written into the received-files folder.
// The connection ends on a final code, when the peer closes, when a send
// fails, after waiting `waitMs` for data, when a message is not whole `waitMs`
// after its first byte, or when no piece data came for DataWaits waits.
class TFileServerThread : public QThread {
    Q_OBJECT
public:
    static constexpr int DataWaits = 10;

    // `peer`: the sending peer's address, which its rounds are kept under;
    // `peerPort` its port, for the log.
    TFileServerThread(qintptr descriptor, const QString& peer, quint16 peerPort,
                      const QString& folder, TReceiveState* state, int waitMs,
                      QObject* parent = nullptr);
    ~TFileServerThread() override;

    // Cuts the connection off from any thread: a blocked wait returns at once
    // and the loop ends.
    void CutOff();

    // After the thread has ended: the piece the connection announced, if any.
    std::optional<TPieceTicket> Ticket() const { return ticket_; }
    // After the thread has ended: why its announcement was refused, if it was.
    QString Refusal() const { return refusal_; }
    QString Peer() const { return peer_; }

protected:
    void run() override;

private:
    const qintptr descriptor_;
    const QString peer_;
    const quint16 peerPort_;
    const QString folder_;
    TReceiveState* const state_;
    const int waitMs_;

    QMutex cutMutex_;
    bool socketOpen_ = false;
    bool cutOff_ = false;

    std::optional<TPieceTicket> ticket_;
    QString refusal_;
};
