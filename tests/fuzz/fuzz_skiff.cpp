// Feeds arbitrary bytes to Skiff's protocol: the header and information-text
// parsers, the receiver's framing and step over the bytes as one incoming
// stream (piece files go into a temporary folder), and the sender's framing
// and dispatch over them as the answers it reads. Traps when a message length
// leaves the bytes it was given or a file lands outside the received-files
// folder.
#include "TReceiveState.h"
#include "uSocketCommon.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Hands the stream over one byte at a time, the finest cut TCP can make, and
// handles every whole message as soon as it is there.
template <typename Length, typename Handle>
void Drain(QByteArrayView stream, Length length, Handle handle)
{
    QByteArray pending;
    for (qsizetype at = 0; at < stream.size();) {
        pending.append(stream[at++]);
        qsizetype whole;
        while ((whole = length(pending)) > 0) {
            Require(whole <= pending.size());
            if (!handle(QByteArrayView(pending).first(whole)))
                return;
            pending.remove(0, whole);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    static const QString received = [] {
        QDir().mkpath(dir.filePath("MyFiles"));
        return dir.filePath("MyFiles");
    }();
    static const QString piece = [] {
        const QString path = dir.filePath("send/piece0");
        QDir().mkpath(dir.filePath("send"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(3000, 'p'));
        return path;
    }();
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    ParseHeader(bytes);
    TSocketData parsed;
    ParseFileInfo(bytes, parsed);

    {
        TReceiveState state;
        const std::unique_ptr<TSocketData> record = NewSocketData();
        TReceiverConnection connection;
        connection.Data = record.get();
        connection.Folder = received;
        connection.State = &state;
        Drain(
            bytes, [&](QByteArrayView p) { return ReceiverMessageLength(p, connection); },
            [&](QByteArrayView message) { return !ReceiverHandle(message, connection).final; });
        ResetSocketData(*record);
    }
    // Nothing but the two folders may exist beside the received files.
    Require(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) ==
            QStringList({"MyFiles", "send"}));
    QDir folder(received);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(name);

    {
        const std::unique_ptr<TSocketData> record = NewSocketData();
        record->PieceCount = 1;
        record->PiecePath = piece;
        record->PieceName = "piece0";
        TProgressValues progress;
        record->ProgressBar = &progress;
        record->ProgressLabel = &progress;
        TSenderConnection connection;
        connection.Data = record.get();
        connection.PeerAddress = 0x7F000001; // 127.0.0.1
        connection.SourceFile = piece;
        connection.PieceLength = 3000;
        connection.Authenticate = size % 2 == 1;
        connection.UserName = "user";
        connection.Password = "password";
        Drain(
            bytes, [&](QByteArrayView p) { return SenderMessageLength(p, connection); },
            [&](QByteArrayView message) {
                return SenderDispatch(message, connection).outcome == TPieceOutcome::Open;
            });
    }
    return 0;
}
