/*
 * Moves a piece between disk and the transfer record. On the receiving side CreatePieceFile must
 * succeed before WriteBlock gets data or ClosePieceFile is called; on the sending side
 * OpenPieceRange must succeed before ReadBlock. Written grows and Remaining shrinks as blocks
 * pass, so the record shows how far the piece has come.
 */
#include "uPieceIO.h"

#include "uMessage.h"

bool CreatePieceFile(TSocketData& data, const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // The record takes the file only once it is open, so a failure leaves the record unchanged.
    data.PieceFile = std::move(file);
    data.FileOpen = true;
    data.Written = 0;
    return true;
}

bool WriteBlock(TSocketData& data, QByteArrayView block)
{
    if (block.isEmpty())
        return true;
    const qint64 written = data.PieceFile->write(block.data(), block.size());
    if (written > 0)
        data.Written += written;
    return written == block.size();
}

bool ClosePieceFile(TSocketData& data)
{
    // QFile buffers writes, so a full disk may show only here or at the close; the error is read
    // before the object goes.
    const bool flushed = data.PieceFile->flush();
    data.PieceFile->close();
    const bool closed = data.PieceFile->error() == QFileDevice::NoError;
    data.PieceFile.reset();
    data.FileOpen = false;
    return flushed && closed;
}

std::optional<QString> OpenPieceRange(TSocketData& data, const QString& file, qint64 offset,
                                      qint64 length)
{
    if (data.Stream)
        data.Stream->close();
    data.StreamOpen = false;
    auto stream = std::make_unique<QFile>(file);
    if (!stream->open(QIODevice::ReadOnly))
        return QStringLiteral("无法打开文件“%1”：%2").arg(file, stream->errorString());
    // Must hold before the length is narrowed to qint32 below.
    if (length < 0 || length > MaxPieceSize)
        return QStringLiteral("文件块“%1”太大：每块必须小于2147483648字节。").arg(data.PiecePath);
    // The file may have shrunk since the send began.
    if (offset < 0 || stream->size() < offset + length || !stream->seek(offset)) {
        return QStringLiteral("文件“%1”已不足%2字节，无法发送文件块“%3”。")
            .arg(file)
            .arg(offset + length)
            .arg(data.PiecePath);
    }
    data.Stream = std::move(stream);
    data.StreamOpen = true;
    data.Size = data.Remaining = static_cast<qint32>(length);
    return std::nullopt;
}

bool ReadBlock(TSocketData& data, char* to, qint32 n)
{
    // After a short read Remaining stays as it was although the stream may have moved on, so
    // repeating the call would not fetch the same bytes.
    if (n > 0 && data.Stream->read(to, n) != n)
        return false;
    data.Remaining -= n;
    return true;
}
