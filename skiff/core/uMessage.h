#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Skiff's messages: a 20-byte header (the marker and a four-digit code as
// text) and the payload behind it, their codes and their sizes. The wire
// carries no lengths; what each side reads as one message is decided by the
// framing of the receiver's and the sender's step.

constexpr quint16 SkiffPort = 43981;
// How long a receiving connection waits for data before it gives up.
constexpr int ReceiveWaitMs = 60000;

constexpr qsizetype HeaderSize = 20;
constexpr qsizetype BlockSize = 1024;
constexpr qsizetype MaxMessageSize = HeaderSize + BlockSize;
// Piece sizes travel as 32-bit signed numbers.
constexpr qint64 MaxPieceSize = 0x7FFFFFFF;

// The 16 bytes every protocol message starts with (the last one a blank).
inline constexpr QByteArrayView Marker = "QUILLMER-LINK01 ";

enum TCode : int {
    CodeStart = 1001,
    CodeReady = 1002,
    CodeFileInfo = 1003,
    CodeInfoTaken = 1004,
    CodeFirstBlock = 1005,
    CodeFirstWritten = 1006,
    CodeBlock = 1007,
    CodeBlockWritten = 1008,
    CodeLastBlock = 1009,
    CodePieceComplete = 1010,
    CodeUnreadable = 8000,
    CodeCancel = 9001,
    CodeCancelled = 9002,
    CodeSenderFailed = 9003,
    CodeFailureTaken = 9004,
    CodeReceiverFailed = 9005,
};

// A buffer holds one whole message.
void MakeHeader(int code, QByteArray& buffer);
void AppendPayload(const char* block, qsizetype n, QByteArray& buffer);
QByteArray Header(int code);

struct TSplitMessage {
    QByteArrayView header;
    QByteArrayView payload;
};
TSplitMessage SplitMessage(QByteArrayView message);

// The code of a header, CodeUnreadable unless it starts with the marker and
// its four code bytes are a decimal number.
int ParseHeader(QByteArrayView header);
// The codes after which the piece is over and the connection closes.
bool IsFinalCode(int code);

// Framing helpers of both sides.
// Bytes a data message (1005, 1007, 1009) carries when `unsent` bytes of its
// piece have not been sent yet: 1005 min(unsent, 1024), 1007 always 1024,
// 1009 the rest; 0 for every other code.
qsizetype DataLength(int code, qint64 unsent);
// `length` when `pending` holds that many bytes, else 0 (more are needed).
qsizetype WholeLength(QByteArrayView pending, qsizetype length);
// Whether `pending` is the marker or a start of it.
bool StartsLikeMarker(QByteArrayView pending);
