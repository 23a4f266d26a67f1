#include "uPieces.h"

#include "uSocketCommon.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

namespace {

// Large blocks keep the copy at disk speed; the bytes are those of a copy
// in 1024-byte blocks.
constexpr qint64 CopyBlockSize = 1 << 20;

QString CountError(int count)
{
    return QStringLiteral("文件块数必须在1到%1之间，而不是%2。").arg(MaxPieces).arg(count);
}

// Copies `length` bytes from `from` to `to`, or everything up to the end of
// `from` when length is negative. Returns the bytes copied, -1 on an error.
qint64 CopyBytes(QFile& from, QFile& to, qint64 length, QByteArray& buffer)
{
    qint64 done = 0;
    while (length < 0 || done < length) {
        const qint64 want = length < 0 ? CopyBlockSize : std::min(CopyBlockSize, length - done);
        const qint64 n = from.read(buffer.data(), want);
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        if (to.write(buffer.constData(), n) != n)
            return -1;
        done += n;
    }
    return done;
}

} // namespace

QString PiecePath(const QString& file, int index)
{
    return file + QString::number(index);
}

std::optional<QString> SplitFile(const QString& file, int count)
{
    const auto fail = [](const QString& text) { return std::optional<QString>(text); };
    if (count < 1 || count > MaxPieces)
        return fail(CountError(count));
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return fail(QStringLiteral("无法打开文件“%1”：%2").arg(file, source.errorString()));
    const qint64 size = source.size();
    const qint64 q = size / count;
    const qint64 r = size % count;
    if (q + (r > 0 ? 1 : 0) > MaxPieceSize) {
        return fail(QStringLiteral("文件“%1”太大：分成%2块时每块必须小于2147483648字节。")
                        .arg(file)
                        .arg(count));
    }
    QByteArray buffer(CopyBlockSize, Qt::Uninitialized);
    for (int k = 0; k < count; ++k) {
        const qint64 length = q + (k < r ? 1 : 0);
        QFile piece(PiecePath(file, k));
        if (!piece.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            return fail(
                QStringLiteral("无法创建文件“%1”：%2").arg(piece.fileName(), piece.errorString()));
        }
        if (CopyBytes(source, piece, length, buffer) != length) {
            const QString reason =
                piece.error() != QFileDevice::NoError ? piece.errorString() : source.errorString();
            return fail(QStringLiteral("写文件“%1”失败：%2").arg(piece.fileName(), reason));
        }
        piece.close();
        if (piece.error() != QFileDevice::NoError)
            return fail(
                QStringLiteral("写文件“%1”失败：%2").arg(piece.fileName(), piece.errorString()));
    }
    return std::nullopt;
}

std::optional<QString> MergePieces(const QString& file, int count)
{
    const auto fail = [](const QString& text) { return std::optional<QString>(text); };
    if (count < 1 || count > MaxPieces)
        return fail(CountError(count));
    const QFileInfo target(file);
    const QString folder = target.absolutePath();
    QFile merged;
    // A fresh hidden name beside the target, created only if it is new.
    for (int attempt = 0; attempt < 16 && !merged.isOpen(); ++attempt) {
        merged.setFileName(folder + QStringLiteral("/.") + target.fileName() + u'.' +
                           QString::number(QRandomGenerator::global()->generate(), 36));
        merged.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
    }
    if (!merged.isOpen()) {
        return fail(QStringLiteral("无法在“%1”中创建文件：%2").arg(folder, merged.errorString()));
    }
    const auto failMerge = [&](const QString& reason) {
        merged.close();
        merged.remove();
        return fail(QStringLiteral("合并文件“%1”失败：%2").arg(file, reason));
    };
    QByteArray buffer(CopyBlockSize, Qt::Uninitialized);
    for (int k = 0; k < count; ++k) {
        QFile piece(PiecePath(file, k));
        if (!piece.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            return failMerge(
                QStringLiteral("无法打开文件“%1”：%2").arg(piece.fileName(), piece.errorString()));
        }
        if (CopyBytes(piece, merged, -1, buffer) < 0) {
            return failMerge(merged.error() != QFileDevice::NoError ? merged.errorString()
                                                                    : piece.errorString());
        }
    }
    merged.close();
    if (merged.error() != QFileDevice::NoError)
        return failMerge(merged.errorString());
    std::error_code failed;
    std::filesystem::rename(std::filesystem::path(merged.fileName().toStdU16String()),
                            std::filesystem::path(file.toStdU16String()), failed);
    if (failed)
        return failMerge(QString::fromStdString(failed.message()));
    return std::nullopt;
}

void DeletePieces(const QString& file, int count)
{
    for (int k = 0; k < count; ++k)
        QFile::remove(PiecePath(file, k));
}
