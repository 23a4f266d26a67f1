#pragma once

#include "TReceiveState.h"
#include "TSocketData.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The receiving side of one connection: where its messages end, and the
// answer to each. Nothing here knows sockets; the receiving server moves the
// bytes.

// Receiving side of one connection: its record, where pieces go, and the
// transfer-wide state its pieces are counted in.
struct TReceiverConnection {
    TSocketData* Data = nullptr;
    QString Folder;
    TReceiveState* State = nullptr;
    // The sending peer's address: rounds are kept per peer.
    QString Peer;
    // The piece this connection announced, and whether it arrived whole: the
    // connection answered 1010 after writing exactly the size announced. A
    // piece is written only under its ticket's private name, so a piece with
    // no ticket is refused.
    std::optional<TPieceTicket> Ticket;
    QString TicketTarget;
    qint32 TicketSize = 0;
    bool PieceWhole = false;
    // Why an announcement (1003) was answered 9005, in words for the log.
    QString Refusal;
    // Framing: bytes of the announced piece that have not come yet, which
    // sizes the next data message.
    qint64 Unsent = 0;
    // The last message was the greeting 05 01 00; a proxy's relayed CONNECT
    // request starts the same way, and its 7 remaining bytes may come later.
    bool ConnectTailPossible = false;
};

// The receiver's answer to one message with a readable code (empty: none).
QByteArray ReceiverStep(int code, QByteArrayView payload, TReceiverConnection& connection);

struct TReceiverReply {
    QByteArray answer;
    int code = 0;       // 0 for an opening-exchange message
    bool final = false; // the connection is to be closed
};

// Framing. The wire carries no lengths, and TCP may cut one message into
// several reads (behind a proxy, on a link with small segments). The
// receiver knows the length of what it waits for from the piece size of the
// information text (1005 carries min(size, 1024) bytes, 1007 always 1024,
// 1009 the rest). A peer that sends every message whole sees no difference.
//
// The length of the whole message at the start of `pending`, or 0 while more
// bytes are needed. Bytes that can start no message are one whole
// (unreadable) message as they are.
qsizetype ReceiverMessageLength(QByteArrayView pending, const TReceiverConnection& connection);
// The receiver's handling of one whole message: the opening exchange, the
// step, and the reset after a final code.
TReceiverReply ReceiverHandle(QByteArrayView message, TReceiverConnection& connection);
