#pragma once

#include "TSocketData.h"
#include "uMessage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The sending side of one connection: where the answers it reads end, and
// what it sends next. Nothing here knows sockets; the sending windows move
// the bytes.

struct TSenderConnection {
    TSocketData* Data = nullptr;
    quint32 PeerAddress = 0; // the receiver's IPv4 address
    quint16 PeerPort = SkiffPort;
    bool Authenticate = false;
    QByteArray UserName; // GBK bytes, 1 to 255 of each
    QByteArray Password;
    int StartCode = CodeStart;
    // Where the piece's bytes are: PieceLength bytes from PieceOffset of
    // SourceFile, the file being sent. The piece has no file of its own;
    // PiecePath only names it to the receiver.
    QString SourceFile;
    qint64 PieceOffset = 0;
    qint64 PieceLength = 0;
    // CONNECT requests sent so far; tells a proxy's CONNECT reply from its
    // method choice when the bytes arrive in parts.
    int ConnectRequests = 0;
    // The proxy asked for a password and was given one: its next 01 xx is the
    // verdict on them, not another request.
    bool CredentialsSent = false;
    // Set when the piece could not be opened for sending (nothing is answered then).
    QString Error;
};

// Framing (see ReceiverMessageLength): every answer the sender reads is a
// 20-byte header, "PorxyOK" or a proxy's reply of known shape. The length of
// the whole message at the start of `pending`, or 0 while more bytes are
// needed; bytes that can start none of them are one whole message as they are.
qsizetype SenderMessageLength(QByteArrayView pending, const TSenderConnection& connection);

// The sender's answer to one protocol code (empty: none).
QByteArray SenderStep(int code, TSenderConnection& connection);

enum class TPieceOutcome { Open, Succeeded, Cancelled, Failed };

struct TSenderReaction {
    QByteArray answer;
    TPieceOutcome outcome = TPieceOutcome::Open;
    int code = 0;             // the protocol code handled, 0 for the opening exchange
    bool opened = false;      // "PorxyOK" arrived: the opening exchange is done
    bool recordReset = false; // a final code reset the record
};
// The sender's handling of one whole message it read: a protocol message, a
// proxy's reply, the receiver's "PorxyOK", or anything else (the piece fails).
TSenderReaction SenderDispatch(QByteArrayView received, TSenderConnection& connection);
// Cancel: 9001 while connected, else the piece ends cancelled at once.
TSenderReaction SenderCancel(TSenderConnection& connection);
