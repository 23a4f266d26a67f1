#pragma once

#include "TReceiveState.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

// The piece-transfer protocol of Skiff: messages, the transfer record of one
// connection, and the step functions that decide each side's answer. Nothing
// here knows sockets or widgets; the receiving server and the sending windows
// move the bytes.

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
// The receiver's answer to anything that starts with the SOCKS version byte.
inline constexpr QByteArrayView ProxyOK = "PorxyOK";
constexpr char SocksVersion = 0x05;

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

// What the protocol sees of a sending window's progress bar and status label.
class TProgressBar {
public:
    virtual ~TProgressBar() = default;
    virtual int Minimum() const = 0;
    virtual int Maximum() const = 0;
    virtual int Position() const = 0;
    virtual void SetMinimum(int value) = 0;
    virtual void SetMaximum(int value) = 0;
    virtual void SetPosition(int value) = 0;
};

class TProgressLabel {
public:
    virtual ~TProgressLabel() = default;
    virtual void SetText(const QString& text) = 0;
};

// Plain values standing for a bar and a label, for code that has no window.
class TProgressValues : public TProgressBar, public TProgressLabel {
public:
    int Minimum() const override { return minimum; }
    int Maximum() const override { return maximum; }
    int Position() const override { return position; }
    void SetMinimum(int value) override { minimum = value; }
    void SetMaximum(int value) override { maximum = value; }
    void SetPosition(int value) override { position = value; }
    void SetText(const QString& value) override { text = value; }

    int minimum = 0;
    int maximum = 100;
    int position = 0;
    QString text;
};

// The transfer record of one connection, on either side.
struct TSocketData {
    bool Connected = false;
    QString PieceCount = "0";
    QString PiecePath;
    QString PieceName;
    std::unique_ptr<QFile> Stream;
    bool StreamOpen = false;
    std::unique_ptr<QFile> PieceFile;
    bool FileOpen = false;
    qint32 Size = 0;
    qint32 Remaining = 0;
    TProgressBar* ProgressBar = nullptr;
    TProgressLabel* ProgressLabel = nullptr;
    // Receiver: bytes written into PieceFile since it was created, so that a
    // piece can be told whole only when it holds every byte announced.
    qint64 Written = 0;
};

std::unique_ptr<TSocketData> NewSocketData();
void ResetSocketData(TSocketData& data);

// Messages. A buffer holds one whole message.
void MakeHeader(int code, QByteArray& buffer);
void AppendPayload(const char* block, qsizetype n, QByteArray& buffer);
void MakeFileInfo(const TSocketData& data, QByteArray& buffer);
QByteArray Header(int code);

struct TSplitMessage {
    QByteArrayView header;
    QByteArrayView payload;
};
TSplitMessage SplitMessage(QByteArrayView message);

// The code of a header, CodeUnreadable unless it starts with the marker and
// its four code bytes are a decimal number.
int ParseHeader(QByteArrayView header);
bool IsFinalCode(int code);

// What an information text says about the file its piece belongs to.
struct TFileInfo {
    int ExpectedPieces = 0;
    QString MergedName;
};
// Reads an information text into the record. Returns the file's piece count
// and merged name only when both numbers of the text are readable; a text
// whose size is no number changes nothing.
std::optional<TFileInfo> ParseFileInfo(QByteArrayView payload, TSocketData& data);

// A name from the wire keeps only what follows its last "\", "/" or ":", so
// that nothing lands outside the received-files folder.
QString LastNameComponent(const QString& name);
// The text with every character that could steer a terminal or turn the
// reading order replaced by "_": C0 and C1 controls, DEL, the line and
// paragraph separators and the bidirectional controls. A name from the wire
// is stored so ("invoice\u202Efdp.exe" would show as "invoiceexe.pdf"), and
// no log line is shown or printed otherwise.
QString SafeText(const QString& text);
// False for names that are no file of their own in a folder: "", ".", "..".
bool IsUsableFileName(const QString& name);

// Makes sure the received-files folder exists (which folder that is, beside
// the program or in the download folder, TProgramFolders decides).
bool MakeSureOfFolder(const QString& folder);
// Why the received-files folder cannot be used, in words for the user: it is
// a symbolic link (peers' files would land wherever it points) or it does
// not belong to the user running Skiff. Nothing when it can, or when it is
// not there yet.
std::optional<QString> CheckReceivedFolder(const QString& folder);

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
// several reads (behind a proxy, on a link with small segments). Each side
// knows the length of what it waits for: the receiver from the piece size of
// the information text (1005 carries min(size, 1024) bytes, 1007 always 1024,
// 1009 the rest), the sender because every answer is a 20-byte header or an
// opening-exchange reply of known shape. A peer that sends every message
// whole sees no difference.
//
// Both return the length of the whole message at the start of `pending`, or
// 0 while more bytes are needed. Bytes that can start no message are one
// whole (unreadable) message as they are.
qsizetype ReceiverMessageLength(QByteArrayView pending, const TReceiverConnection& connection);
// The receiver's handling of one whole message: the opening exchange, the
// step, and the reset after a final code.
TReceiverReply ReceiverHandle(QByteArrayView message, TReceiverConnection& connection);

// Sending side of one connection.
struct TSenderConnection {
    TSocketData* Data = nullptr;
    QString PeerAddress; // dotted IPv4 address of the receiver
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

// Opening exchange bytes of the sender.
// The address of a dotted IPv4 text ("192.0.2.7"); nothing for any other text.
std::optional<quint32> ParseDottedIPv4(const QString& address);
QByteArray MakeGreeting(bool authenticate);
// Empty when the address is no dotted IPv4 address.
QByteArray MakeConnectRequest(const QString& address, quint16 port);
// Empty when the user name or password is not 1 to 255 bytes long.
QByteArray MakeCredentials(const QByteArray& userName, const QByteArray& password);

// Brings the label in line with the bar: "已经完成 42%".
void ShowProgress(TSocketData& data);
// position / maximum * 100 rounded to the nearest integer, halves to even.
int ProgressPercent(qint64 position, qint64 maximum);
