#include "uSocketCommon.h"

#include "Gbk.h"

#include <QDir>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray HeaderBytes(int code)
{
    Q_ASSERT(code >= 1000 && code <= 9999);
    // Room for a block behind it: most headers start a message with a payload.
    QByteArray header;
    header.reserve(MaxMessageSize);
    header.append(Marker.data(), Marker.size());
    const char digits[4] = {char('0' + code / 1000), char('0' + code / 100 % 10),
                            char('0' + code / 10 % 10), char('0' + code % 10)};
    header.append(digits, sizeof digits);
    return header;
}

// A field of the information text: up to the next "|", which is removed with
// it; with no "|" left the field is empty and the text stays as it is.
QString TakeField(QString& text)
{
    const qsizetype bar = text.indexOf(u'|');
    if (bar < 0)
        return {};
    QString field = text.left(bar);
    text.remove(0, bar + 1);
    return field;
}

// The index digit a piece name ends with, when it names one of `count` pieces.
int PieceIndex(const QString& pieceName, int count)
{
    if (pieceName.isEmpty())
        return -1;
    const QChar last = pieceName.back();
    if (last < u'0' || last > u'9')
        return -1;
    const int index = last.unicode() - u'0';
    return index < count ? index : -1;
}

// Writes the block to the open piece file; false when not all of it went in.
bool WriteBlock(TSocketData& data, QByteArrayView block)
{
    if (block.isEmpty())
        return true;
    const qint64 written = data.PieceFile->write(block.data(), block.size());
    if (written > 0)
        data.Written += written;
    return written == block.size();
}

QByteArray ReceiverFileInfo(QByteArrayView payload, TReceiverConnection& c)
{
    TSocketData& data = *c.Data;
    const std::optional<TFileInfo> info = ParseFileInfo(payload, data);
    if (!info)
        return Header(CodeInfoTaken);
    const QString piece = LastNameComponent(data.PieceName);
    // One piece per connection; a piece must name a file that can be merged.
    if (c.Ticket || !c.State) {
        c.Refusal = QStringLiteral("一个连接只能发送一个文件块");
        return Header(CodeReceiverFailed);
    }
    if (!IsUsableFileName(piece) || !IsUsableFileName(info->MergedName)) {
        c.Refusal = QStringLiteral("文件名不可用");
        return Header(CodeReceiverFailed);
    }
    c.PieceWhole = false;
    c.Ticket = c.State->Announce(c.Peer, info->MergedName, info->ExpectedPieces,
                                 PieceIndex(piece, info->ExpectedPieces), &c.Refusal);
    if (!c.Ticket)
        return Header(CodeReceiverFailed);
    c.TicketTarget = c.Folder + u'/' + c.Ticket->PieceFile;
    c.TicketSize = data.Size;
    return Header(CodeInfoTaken);
}

// Bytes of the announced piece not yet written. A block beyond them is
// refused unwritten: a peer gets no more room on disk than it announced.
qint64 RoomLeft(const TReceiverConnection& c)
{
    return qint64(c.TicketSize) - c.Data->Written;
}

QByteArray ReceiverFirstBlock(QByteArrayView payload, TReceiverConnection& c)
{
    TSocketData& data = *c.Data;
    if (data.FileOpen || !c.Ticket || payload.size() > c.TicketSize)
        return Header(CodeReceiverFailed);
    data.PieceName = c.TicketTarget;
    // A new file or none: nothing already in the folder is ever written over.
    auto file = std::make_unique<QFile>(c.TicketTarget);
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Header(CodeReceiverFailed);
    data.PieceFile = std::move(file);
    data.FileOpen = true;
    data.Written = 0;
    return Header(WriteBlock(data, payload) ? CodeFirstWritten : CodeReceiverFailed);
}

// A further block is always a whole one, so it needs a block's room.
QByteArray ReceiverBlock(QByteArrayView payload, TReceiverConnection& c)
{
    TSocketData& data = *c.Data;
    if (!data.FileOpen || RoomLeft(c) < BlockSize || payload.size() > RoomLeft(c))
        return Header(CodeReceiverFailed);
    return Header(WriteBlock(data, payload) ? CodeBlockWritten : CodeReceiverFailed);
}

QByteArray ReceiverLastBlock(QByteArrayView payload, TReceiverConnection& c)
{
    TSocketData& data = *c.Data;
    if (!data.FileOpen || payload.size() > RoomLeft(c))
        return Header(CodeReceiverFailed);
    const bool written = WriteBlock(data, payload);
    const bool flushed = data.PieceFile->flush();
    data.PieceFile->close();
    const bool closed = data.PieceFile->error() == QFileDevice::NoError;
    data.PieceFile.reset();
    data.FileOpen = false;
    if (!written || !flushed || !closed)
        return Header(CodeReceiverFailed);
    c.PieceWhole = c.Ticket && data.PieceName == c.TicketTarget && data.Size == c.TicketSize &&
                   data.Written == c.TicketSize;
    return Header(CodePieceComplete);
}

// Bytes a data message carries, known from what is left of the piece.
qsizetype DataLength(int code, qint64 unsent)
{
    switch (code) {
    case CodeFirstBlock:
        return unsent >= 0 && unsent <= BlockSize ? unsent : BlockSize;
    case CodeBlock:
        return BlockSize;
    case CodeLastBlock:
        return std::clamp<qint64>(unsent, 0, BlockSize);
    default:
        return 0;
    }
}

QByteArray SenderBlock(int code, TSocketData& data)
{
    if (!data.StreamOpen)
        return Header(CodeSenderFailed);
    // Past the first block the sender takes what is left, up to one block:
    // the size the receiver expects of a last block.
    const auto n =
        qint32(DataLength(code == CodeInfoTaken ? CodeFirstBlock : CodeLastBlock, data.Remaining));
    int answer = CodeFirstBlock;
    if (code != CodeInfoTaken)
        answer = data.Remaining - n == 0 ? CodeLastBlock : CodeBlock;
    // The block is read straight behind the header: one buffer per message.
    QByteArray message = Header(answer);
    message.resize(HeaderSize + n);
    if (n > 0 && data.Stream->read(message.data() + HeaderSize, n) != n)
        return Header(CodeSenderFailed);
    data.Remaining -= n;
    if (data.ProgressBar)
        data.ProgressBar->SetPosition(data.ProgressBar->Position() + n);
    ShowProgress(data);
    return message;
}

QByteArray SenderOpenPiece(TSenderConnection& c)
{
    TSocketData& data = *c.Data;
    if (data.Stream)
        data.Stream->close();
    data.StreamOpen = false;
    auto stream = std::make_unique<QFile>(c.SourceFile);
    if (!stream->open(QIODevice::ReadOnly)) {
        c.Error = QStringLiteral("无法打开文件“%1”：%2").arg(c.SourceFile, stream->errorString());
        return {};
    }
    if (c.PieceLength < 0 || c.PieceLength > MaxPieceSize) {
        c.Error =
            QStringLiteral("文件块“%1”太大：每块必须小于2147483648字节。").arg(data.PiecePath);
        return {};
    }
    // The file may have shrunk since the send began.
    if (c.PieceOffset < 0 || stream->size() < c.PieceOffset + c.PieceLength ||
        !stream->seek(c.PieceOffset)) {
        c.Error = QStringLiteral("文件“%1”已不足%2字节，无法发送文件块“%3”。")
                      .arg(c.SourceFile)
                      .arg(c.PieceOffset + c.PieceLength)
                      .arg(data.PiecePath);
        return {};
    }
    data.Stream = std::move(stream);
    data.StreamOpen = true;
    data.Size = data.Remaining = static_cast<qint32>(c.PieceLength);
    if (data.ProgressBar) {
        data.ProgressBar->SetMinimum(0);
        data.ProgressBar->SetMaximum(data.Size);
        data.ProgressBar->SetPosition(0);
    }
    QByteArray message;
    MakeFileInfo(data, message);
    return message;
}

qsizetype Whole(QByteArrayView pending, qsizetype length)
{
    return pending.size() >= length ? length : 0;
}

unsigned char ByteAt(QByteArrayView bytes, qsizetype at)
{
    return static_cast<unsigned char>(bytes[at]);
}

bool StartsLikeMarker(QByteArrayView pending)
{
    const qsizetype n = std::min(pending.size(), Marker.size());
    return pending.first(n) == Marker.first(n);
}

// SOCKS5 address part after the address type at `at`: IPv4, IPv6 or a name
// with its length byte; 0 while the length is not known yet, -1 for an
// unknown type.
qsizetype SocksAddressEnd(QByteArrayView p, qsizetype at)
{
    switch (ByteAt(p, at)) {
    case 0x01:
        return at + 1 + 4 + 2;
    case 0x04:
        return at + 1 + 16 + 2;
    case 0x03:
        return p.size() > at + 1 ? at + 2 + ByteAt(p, at + 1) + 2 : 0;
    default:
        return -1;
    }
}

// What reaches the receiver starting with the SOCKS version byte: the
// greeting of a direct sender (05, n, n methods) or the CONNECT request a
// proxy relays (05 01 00, address type, address, port).
qsizetype SocksRequestLength(QByteArrayView p)
{
    if (p.size() < 2)
        return 0;
    if (p.size() >= 4 && ByteAt(p, 1) == 0x01 && ByteAt(p, 2) == 0x00) {
        const qsizetype end = SocksAddressEnd(p, 3);
        if (end >= 0)
            return end == 0 ? 0 : Whole(p, end);
    }
    return Whole(p, 2 + ByteAt(p, 1));
}

// The greeting a direct sender sends; a relayed CONNECT request starts with
// the same three bytes and goes on with 7 more (address type 01, address, port).
constexpr QByteArrayView PlainGreeting("\x05\x01\x00", 3);
constexpr qsizetype ConnectTailSize = 7;

} // namespace

qsizetype ReceiverMessageLength(QByteArrayView pending, const TReceiverConnection& connection)
{
    if (pending.isEmpty())
        return 0;
    if (connection.ConnectTailPossible && pending.front() == 0x01)
        return Whole(pending, ConnectTailSize);
    if (pending.front() == SocksVersion)
        return SocksRequestLength(pending);
    if (!StartsLikeMarker(pending))
        return pending.size();
    if (pending.size() < HeaderSize)
        return 0;
    const int code = ParseHeader(pending.first(HeaderSize));
    if (code == CodeUnreadable)
        return pending.size();
    if (code == CodeFileInfo) {
        // The text ends with its fourth "|". The sender sends nothing more
        // before it has the answer, so whatever came with it belongs to it.
        const QByteArrayView payload =
            pending.sliced(HeaderSize).first(std::min(pending.size() - HeaderSize, BlockSize));
        const bool ended = payload.size() == BlockSize || payload.contains('\0') ||
                           Gbk::decode(payload).count(u'|') >= 4;
        return ended ? HeaderSize + payload.size() : 0;
    }
    return Whole(pending, HeaderSize + DataLength(code, connection.Unsent));
}

qsizetype SenderMessageLength(QByteArrayView pending, const TSenderConnection& connection)
{
    if (pending.isEmpty())
        return 0;
    if (StartsLikeMarker(pending))
        return Whole(pending, HeaderSize);
    const qsizetype n = std::min(pending.size(), ProxyOK.size());
    if (pending.first(n) == ProxyOK.first(n))
        return Whole(pending, ProxyOK.size());
    if (pending.front() == SocksVersion) {
        if (pending.size() < 2)
            return 0;
        // Before any CONNECT request, 05 xx is the proxy's choice of method;
        // after one, 05 00 begins its success reply with the bound address.
        if (ByteAt(pending, 1) != 0x00 || connection.ConnectRequests == 0)
            return 2;
        if (pending.size() < 4)
            return 0;
        const qsizetype end = SocksAddressEnd(pending, 3);
        if (end < 0)
            return 4;
        return end == 0 ? 0 : Whole(pending, end);
    }
    if (pending.front() == 0x01) // the proxy's answer to user name and password
        return Whole(pending, 2);
    return pending.size();
}

std::unique_ptr<TSocketData> NewSocketData()
{
    return std::make_unique<TSocketData>();
}

void ResetSocketData(TSocketData& data)
{
    data.PieceCount = QStringLiteral("0");
    data.PiecePath.clear();
    data.PieceName.clear();
    if (data.StreamOpen) {
        data.Stream.reset();
        data.StreamOpen = false;
    }
    if (data.FileOpen) {
        // A piece cut off here stays as far as it was written.
        data.PieceFile.reset();
        data.FileOpen = false;
    }
    data.Size = 0;
    data.Remaining = 0;
    data.Written = 0;
}

void MakeHeader(int code, QByteArray& buffer)
{
    buffer = HeaderBytes(code);
}

QByteArray Header(int code)
{
    return HeaderBytes(code);
}

void AppendPayload(const char* block, qsizetype n, QByteArray& buffer)
{
    buffer.truncate(HeaderSize);
    buffer.append(block, n);
}

void MakeFileInfo(const TSocketData& data, QByteArray& buffer)
{
    MakeHeader(CodeFileInfo, buffer);
    const QByteArray count = Gbk::encode(data.PieceCount);
    const QByteArray name = Gbk::encode(QString(data.PieceName).replace(u'|', u'_'));
    const QByteArray size = QByteArray::number(data.Size);
    // A "|" (allowed in names here) would shift the fields. The receiver keeps
    // the path and uses it for nothing, so a long one is cut to keep the text
    // within one block.
    QByteArray path = Gbk::encode(QString(data.PiecePath).replace(u'|', u'_'));
    const qsizetype room = BlockSize - (count.size() + name.size() + size.size() + 4);
    path = Gbk::leftBytes(path, std::max<qsizetype>(room, 0));
    buffer += count + '|' + path + '|' + name + '|' + size + '|';
}

TSplitMessage SplitMessage(QByteArrayView message)
{
    if (message.size() <= HeaderSize)
        return {message, {}};
    return {message.first(HeaderSize), message.sliced(HeaderSize)};
}

int ParseHeader(QByteArrayView header)
{
    if (header.size() < HeaderSize || header.first(Marker.size()) != Marker)
        return CodeUnreadable;
    const QByteArrayView digits = header.sliced(Marker.size(), 4);
    for (char c : digits) {
        if (c < '0' || c > '9')
            return CodeUnreadable;
    }
    return digits.toInt();
}

bool IsFinalCode(int code)
{
    return code == CodePieceComplete || code == CodeUnreadable ||
           (code >= CodeCancel && code <= CodeReceiverFailed);
}

std::optional<TFileInfo> ParseFileInfo(QByteArrayView payload, TSocketData& data)
{
    const qsizetype zero = payload.indexOf('\0');
    QString text = Gbk::decode(zero < 0 ? payload : payload.first(zero));
    const QString count = TakeField(text);
    const QString path = TakeField(text);
    const QString name = TakeField(text);
    const QString sizeText = TakeField(text);

    bool ok = false;
    const qint32 size = sizeText.toInt(&ok);
    if (!ok)
        return std::nullopt;
    data.PieceCount = count;
    const int expected = count.toInt(&ok);
    if (!ok)
        return std::nullopt;
    data.PiecePath = path;
    data.PieceName = name;
    QString merged = LastNameComponent(name);
    merged.chop(merged.size() >= 2 && merged.back().isLowSurrogate() ? 2 : 1);
    merged = SafeText(merged);
    data.Size = size;
    return TFileInfo{expected, merged};
}

QString LastNameComponent(const QString& name)
{
    qsizetype cut = -1;
    for (QChar separator : {u'\\', u'/', u':'})
        cut = std::max(cut, name.lastIndexOf(separator));
    return name.mid(cut + 1);
}

QString SafeText(const QString& text)
{
    const auto unsafe = [](char16_t c) {
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
               (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    };
    QString safe = text;
    for (QChar& c : safe) {
        if (unsafe(c.unicode()))
            c = u'_';
    }
    return safe;
}

bool IsUsableFileName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u"..";
}

bool MakeSureOfFolder(const QString& folder)
{
    return QDir().mkpath(folder);
}

std::optional<QString> CheckReceivedFolder(const QString& folder)
{
    struct stat info {};
    // A folder not there yet holds nothing to refuse.
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return std::nullopt;
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("接收目录“%1”是符号链接，不能用来接收文件。").arg(folder);
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("接收目录“%1”不是目录。").arg(folder);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("接收目录“%1”不属于当前用户，不能用来接收文件。").arg(folder);
    return std::nullopt;
}

QByteArray ReceiverStep(int code, QByteArrayView payload, TReceiverConnection& connection)
{
    if (!connection.Data)
        return {};
    switch (code) {
    case CodeStart:
        return Header(CodeReady);
    case CodeFileInfo:
        return ReceiverFileInfo(payload, connection);
    case CodeFirstBlock:
        return ReceiverFirstBlock(payload, connection);
    case CodeBlock:
        return ReceiverBlock(payload, connection);
    case CodeLastBlock:
        return ReceiverLastBlock(payload, connection);
    case CodeCancel:
        return Header(CodeCancelled);
    case CodeSenderFailed:
        return Header(CodeFailureTaken);
    default:
        return {};
    }
}

TReceiverReply ReceiverHandle(QByteArrayView message, TReceiverConnection& connection)
{
    TReceiverReply reply;
    const bool tailPossible = connection.ConnectTailPossible;
    connection.ConnectTailPossible = false;
    // The rest of a relayed CONNECT request whose start was answered already.
    if (tailPossible && message.size() == ConnectTailSize && message.front() == 0x01)
        return reply;
    if (!message.isEmpty() && message.front() == SocksVersion) {
        reply.answer = ProxyOK.toByteArray();
        connection.ConnectTailPossible = message == PlainGreeting;
        return reply;
    }
    reply.code = message.size() < HeaderSize ? CodeUnreadable : ParseHeader(message);
    if (reply.code != CodeUnreadable) {
        const QByteArrayView payload = SplitMessage(message).payload;
        reply.answer = ReceiverStep(reply.code, payload, connection);
        if (reply.code == CodeFileInfo && connection.Data)
            connection.Unsent = connection.Data->Size;
        else if (reply.code == CodeFirstBlock || reply.code == CodeBlock ||
                 reply.code == CodeLastBlock)
            connection.Unsent -= payload.size();
    }
    reply.final = IsFinalCode(reply.code);
    if (reply.final && connection.Data)
        ResetSocketData(*connection.Data);
    return reply;
}

QByteArray SenderStep(int code, TSenderConnection& connection)
{
    if (!connection.Data || !connection.Data->Connected)
        return {};
    switch (code) {
    case CodeReady:
        return SenderOpenPiece(connection);
    case CodeInfoTaken:
    case CodeFirstWritten:
    case CodeBlockWritten:
        return SenderBlock(code, *connection.Data);
    default:
        return {};
    }
}

TSenderReaction SenderDispatch(QByteArrayView received, TSenderConnection& connection)
{
    TSenderReaction reaction;
    if (received.size() < 2) {
        reaction.outcome = TPieceOutcome::Failed;
        return reaction;
    }
    if (received.size() >= Marker.size() && received.first(Marker.size()) == Marker) {
        reaction.code = received.size() < HeaderSize ? int(CodeUnreadable) : ParseHeader(received);
        reaction.answer = SenderStep(reaction.code, connection);
        switch (reaction.code) {
        case CodePieceComplete:
            reaction.outcome = TPieceOutcome::Succeeded;
            break;
        case CodeCancelled:
            reaction.outcome = TPieceOutcome::Cancelled;
            break;
        case CodeUnreadable:
        case CodeFailureTaken:
        case CodeReceiverFailed:
            reaction.outcome = TPieceOutcome::Failed;
            break;
        default:
            break;
        }
        if (IsFinalCode(reaction.code) && connection.Data) {
            ResetSocketData(*connection.Data);
            reaction.recordReset = true;
        }
        return reaction;
    }
    // RFC 1929's status after the credentials, and the reply to a CONNECT
    // request, refuse with any second byte but 00 (microsocks answers a wrong
    // password with 01 02). Taken for a method choice, such a 02 would send
    // the credentials again and wait for ever.
    const bool exchangeDone = connection.Data && connection.Data->Connected;
    if (!exchangeDone && received[1] != 0x00 &&
        ((received[0] == 0x01 && connection.CredentialsSent) ||
         (received[0] == SocksVersion && connection.ConnectRequests > 0))) {
        reaction.outcome = TPieceOutcome::Failed;
        return reaction;
    }
    if (received[1] == 0x00) {
        reaction.answer = MakeConnectRequest(connection.PeerAddress, connection.PeerPort);
        if (reaction.answer.isEmpty())
            reaction.outcome = TPieceOutcome::Failed;
        else
            ++connection.ConnectRequests;
        return reaction;
    }
    if (received[1] == 0x02) {
        if (connection.Authenticate) {
            reaction.answer = MakeCredentials(connection.UserName, connection.Password);
            if (reaction.answer.isEmpty())
                reaction.outcome = TPieceOutcome::Failed;
            else
                connection.CredentialsSent = true;
        }
        return reaction;
    }
    if (received.size() >= ProxyOK.size() && received.first(ProxyOK.size()) == ProxyOK) {
        reaction.opened = true;
        if (connection.Data) {
            connection.Data->Connected = true;
            reaction.answer = Header(connection.StartCode);
        }
        return reaction;
    }
    reaction.outcome = TPieceOutcome::Failed;
    return reaction;
}

TSenderReaction SenderCancel(TSenderConnection& connection)
{
    TSenderReaction reaction;
    if (connection.Data && connection.Data->Connected)
        reaction.answer = Header(CodeCancel);
    else
        reaction.outcome = TPieceOutcome::Cancelled;
    return reaction;
}

QByteArray MakeGreeting(bool authenticate)
{
    if (authenticate)
        return QByteArray("\x05\x02\x02\x00", 4);
    return QByteArray("\x05\x01\x00", 3);
}

std::optional<quint32> ParseDottedIPv4(const QString& address)
{
    const QStringList parts = address.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 ip = 0;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        for (QChar c : part) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
        }
        const uint byte = part.toUInt();
        if (byte > 255)
            return std::nullopt;
        ip = (ip << 8) | byte;
    }
    return ip;
}

QByteArray MakeConnectRequest(const QString& address, quint16 port)
{
    const std::optional<quint32> ip = ParseDottedIPv4(address);
    if (!ip)
        return {};
    QByteArray request("\x05\x01\x00\x01", 4);
    for (int shift : {24, 16, 8, 0})
        request.append(char((*ip >> shift) & 0xFF));
    request.append(char(port >> 8));
    request.append(char(port & 0xFF));
    return request;
}

QByteArray MakeCredentials(const QByteArray& userName, const QByteArray& password)
{
    if (userName.isEmpty() || userName.size() > 255 || password.isEmpty() || password.size() > 255)
        return {};
    QByteArray request;
    request.append('\x01');
    request.append(char(userName.size()));
    request.append(userName);
    request.append(char(password.size()));
    request.append(password);
    return request;
}

int ProgressPercent(qint64 position, qint64 maximum)
{
    if (maximum <= 0)
        maximum = 1;
    // Exact rational rounding: no float can turn 12.5 into 12.4999.
    const qint64 numerator = position * 100;
    qint64 quotient = numerator / maximum;
    qint64 rest = numerator % maximum;
    if (rest < 0) {
        rest += maximum;
        --quotient;
    }
    if (2 * rest > maximum || (2 * rest == maximum && (quotient & 1)))
        ++quotient;
    return static_cast<int>(quotient);
}

void ShowProgress(TSocketData& data)
{
    if (!data.ProgressBar)
        return;
    if (data.ProgressBar->Maximum() <= 0)
        data.ProgressBar->SetMaximum(1);
    const int percent = ProgressPercent(data.ProgressBar->Position(), data.ProgressBar->Maximum());
    if (data.ProgressLabel)
        data.ProgressLabel->SetText(QStringLiteral("已经完成 %1%").arg(percent));
}
