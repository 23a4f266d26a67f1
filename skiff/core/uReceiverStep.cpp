/*
 * Works out the receiver's half of a piece transfer: it finds where each incoming message ends and
 * produces the answer to it. ReceiverMessageLength only measures the bytes at hand; a whole
 * message then goes to ReceiverHandle, which deals with the proxy opening itself and passes
 * readable codes to ReceiverStep. An announcement must win a ticket before blocks are accepted,
 * and the blocks then follow as first, further and last. TReceiverConnection carries the state
 * between messages: the ticket bounds what is written, while Unsent sizes the next message.
 */
#include "uReceiverStep.h"

#include "Gbk.h"
#include "uFileInfo.h"
#include "uMessage.h"
#include "uPieceIO.h"
#include "uSocksOpening.h"

#include <algorithm>

namespace {

// The index digit a piece name ends with, when it names one of `count` pieces.
int PieceIndex(const QString& pieceName, int count)
{
    if (pieceName.isEmpty())
        return -1;
    const QChar last = pieceName.back();
    if (last < u'0' || last > u'9')
        return -1;
    const int index = last.unicode() - u'0';
    // With count 3, "report.doc2" gives 2; with count 2 it gives -1, since the pieces are numbered
    // 0 and 1.
    return index < count ? index : -1;
}

QByteArray ReceiverFileInfo(QByteArrayView payload, TReceiverConnection& c)
{
    TSocketData& data = *c.Data;
    const std::optional<TFileInfo> info = ParseFileInfo(payload, data);
    // Unparsable text still gets the normal answer, but no ticket is taken, so the first block
    // that follows is refused.
    if (!info)
        return Header(CodeInfoTaken);
    const QString piece = LastNameComponent(data.PieceName);
    // One piece per connection; a piece must name a file that can be merged.
    if (c.Ticket || !c.State) {
        c.Refusal = QStringLiteral("一个连接只能发送一个文件块");
        return Header(CodeReceiverFailed);
    }
    // Both names need checking because the merged one is a character shorter: a piece named "2"
    // passes, yet leaves an empty file name.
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
    // Kept apart from data.Size, which a second announcement overwrites before it is refused.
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
    // A negative announced size refuses even an empty block.
    if (data.FileOpen || !c.Ticket || payload.size() > c.TicketSize)
        return Header(CodeReceiverFailed);
    data.PieceName = c.TicketTarget;
    if (!CreatePieceFile(data, c.TicketTarget))
        return Header(CodeReceiverFailed);
    return Header(WriteBlock(data, payload) ? CodeFirstWritten : CodeReceiverFailed);
}

// A further block is always a whole one, so it needs a block's room.
QByteArray ReceiverBlock(QByteArrayView payload, TReceiverConnection& c)
{
    TSocketData& data = *c.Data;
    // For 2500 bytes, the first block leaves 1476, so one further block of 1024 fits; the
    // remaining 452 can only come as a last block.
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
    // Closes even after a failed write, so the file does not stay open.
    const bool closed = ClosePieceFile(data);
    if (!written || !closed)
        return Header(CodeReceiverFailed);
    // A piece that ends short is still answered as complete; only this flag tells the difference.
    // The name comparison also fails if a later announcement replaced PieceName.
    c.PieceWhole = c.Ticket && data.PieceName == c.TicketTarget && data.Size == c.TicketSize &&
                   data.Written == c.TicketSize;
    return Header(CodePieceComplete);
}

} // namespace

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

qsizetype ReceiverMessageLength(QByteArrayView pending, const TReceiverConnection& connection)
{
    if (pending.isEmpty())
        return 0;
    // When only 05 01 00 of a CONNECT request has come, it is measured as a greeting; the tail is
    // 01, four address bytes and two port bytes.
    if (connection.ConnectTailPossible && pending.front() == 0x01)
        return WholeLength(pending, ConnectTailSize);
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
        // Bars are counted after decoding because the second byte of a GBK character can itself be
        // 7C, the code of "|".
        const bool ended = payload.size() == BlockSize || payload.contains('\0') ||
                           Gbk::decode(payload).count(u'|') >= 4;
        return ended ? HeaderSize + payload.size() : 0;
    }
    return WholeLength(pending, HeaderSize + DataLength(code, connection.Unsent));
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
        // Unsent counts bytes taken off the wire, even when the step refused to write them, so
        // message boundaries stay aligned.
        if (reply.code == CodeFileInfo && connection.Data)
            connection.Unsent = connection.Data->Size;
        else if (reply.code == CodeFirstBlock || reply.code == CodeBlock ||
                 reply.code == CodeLastBlock)
            connection.Unsent -= payload.size();
    }
    // Judged by the peer's code, not by the answer: refusing a block does not end the connection
    // here. The reset must follow the step, which still needs the record.
    reply.final = IsFinalCode(reply.code);
    if (reply.final && connection.Data)
        ResetSocketData(*connection.Data);
    return reply;
}
