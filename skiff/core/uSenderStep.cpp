#include "uSenderStep.h"

#include "uFileInfo.h"
#include "uPieceIO.h"
#include "uSocksOpening.h"

namespace {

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
    if (!ReadBlock(data, message.data() + HeaderSize, n))
        return Header(CodeSenderFailed);
    if (data.ProgressBar)
        data.ProgressBar->SetPosition(data.ProgressBar->Position() + n);
    ShowProgress(data);
    return message;
}

QByteArray SenderOpenPiece(TSenderConnection& c)
{
    TSocketData& data = *c.Data;
    if (std::optional<QString> error =
            OpenPieceRange(data, c.SourceFile, c.PieceOffset, c.PieceLength)) {
        c.Error = *error;
        return {};
    }
    if (data.ProgressBar) {
        data.ProgressBar->SetMinimum(0);
        data.ProgressBar->SetMaximum(data.Size);
        data.ProgressBar->SetPosition(0);
    }
    QByteArray message;
    MakeFileInfo(data, message);
    return message;
}

// A protocol message: the step's answer and what the code means for the piece.
TSenderReaction SenderProtocol(QByteArrayView received, TSenderConnection& connection)
{
    TSenderReaction reaction;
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

// A message of the opening exchange: a proxy's reply or the receiver's
// "PorxyOK", at least two bytes long.
TSenderReaction SenderOpening(QByteArrayView received, TSenderConnection& connection)
{
    TSenderReaction reaction;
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

} // namespace

qsizetype SenderMessageLength(QByteArrayView pending, const TSenderConnection& connection)
{
    if (pending.isEmpty())
        return 0;
    if (StartsLikeMarker(pending))
        return WholeLength(pending, HeaderSize);
    const qsizetype n = std::min(pending.size(), ProxyOK.size());
    if (pending.first(n) == ProxyOK.first(n))
        return WholeLength(pending, ProxyOK.size());
    if (pending.front() == SocksVersion || pending.front() == 0x01)
        return ProxyReplyLength(pending, connection.ConnectRequests > 0);
    return pending.size();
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
    if (received.size() < 2) {
        TSenderReaction reaction;
        reaction.outcome = TPieceOutcome::Failed;
        return reaction;
    }
    if (received.size() >= Marker.size() && received.first(Marker.size()) == Marker)
        return SenderProtocol(received, connection);
    return SenderOpening(received, connection);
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
