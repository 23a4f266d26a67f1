#include "uPieces.h"

#include "uMessage.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        // A short write (a disk filling up) is no error yet: the rest is
        // written again, and a write that takes nothing says why.
        for (qint64 at = 0; at < n;) {
            const qint64 written = to.write(buffer.constData() + at, n - at);
            if (written <= 0)
                return -1;
            at += written;
        }
        done += n;
    }
    return done;
}

} // namespace

QString PiecePath(const QString& file, int index)
{
    return file + QString::number(index);
}

TPieceRange PieceRange(qint64 size, int count, int index)
{
    const qint64 q = size / count;
    const qint64 r = size % count;
    return {index * q + std::min<qint64>(index, r), q + (index < r ? 1 : 0)};
}

qint64 MaxSendSize()
{
    return MaxPieces * MaxPieceSize;
}

std::optional<QString> CheckPieceCount(const QString& file, qint64 size, int count)
{
    if (count < 1 || count > MaxPieces)
        return CountError(count);
    // The first piece is the largest.
    if (PieceRange(size, count, 0).Length <= MaxPieceSize)
        return std::nullopt;
    if (size > MaxSendSize()) {
        return QStringLiteral("文件“%1”有%2字节，太大了：每块必须小于%3字节，最多%4块，"
                              "最多能发送%5字节。")
            .arg(file)
            .arg(size)
            .arg(MaxPieceSize + 1)
            .arg(MaxPieces)
            .arg(MaxSendSize());
    }
    const qint64 needed = (size + MaxPieceSize - 1) / MaxPieceSize;
    return QStringLiteral("文件“%1”有%2字节：每块必须小于%3字节，请至少分成%4块，而不是%5块。")
        .arg(file)
        .arg(size)
        .arg(MaxPieceSize + 1)
        .arg(needed)
        .arg(count);
}

namespace {

qsizetype Utf8Length(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            n += 4;
            ++i;
        } else {
            n += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        }
    }
    return n;
}

// The longest start of `text` that takes at most `maxBytes` UTF-8 bytes and
// splits no character.
QString LeftUtf8(QStringView text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype width =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const qsizetype more = Utf8Length(text.sliced(i, width));
        if (bytes + more > maxBytes)
            break;
        bytes += more;
        i += width;
    }
    return text.first(i).toString();
}

// Where a name's extension begins: its last ".", unless that is its first character.
qsizetype ExtensionAt(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? dot : name.size();
}

// Makes the names in `folder` durable: a rename is on disk only once its folder is.
void SyncFolder(const QString& folder)
{
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Gives `from` the name `to` unless `to` exists already; errno tells why not.
bool RenameWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link fails as well on a taken name.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
}

} // namespace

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

QString FitFileName(const QString& name, qsizetype maxBytes)
{
    if (Utf8Length(name) <= maxBytes)
        return name;
    const qsizetype dot = ExtensionAt(name);
    const QString extension = name.mid(dot);
    const qsizetype extensionBytes = Utf8Length(extension);
    if (extensionBytes > maxBytes / 2)
        return LeftUtf8(name, maxBytes);
    return LeftUtf8(QStringView(name).first(dot), maxBytes - extensionBytes) + extension;
}

QString NumberedName(const QString& name, int n)
{
    const qsizetype dot = ExtensionAt(name);
    const QString mark = QStringLiteral(" (%1)").arg(n);
    const QString extension = name.mid(dot);
    const QString stem =
        LeftUtf8(QStringView(name).first(dot),
                 MaxFileNameBytes - Utf8Length(mark) -
                     std::min<qsizetype>(Utf8Length(extension), MaxFileNameBytes / 2));
    return FitFileName(stem + mark + extension);
}

QString PrivatePieceName(const QString& name, const QString& peer, quint64 round, int index)
{
    const QString mark =
        QStringLiteral(".%1-%2.piece%3").arg(peer, QString::number(round, 36)).arg(index);
    return u'.' + LeftUtf8(name, MaxFileNameBytes - 1 - Utf8Length(mark)) + mark;
}

bool IsLeftoverName(const QString& name)
{
    static const QRegularExpression leftover(
        QStringLiteral(R"(^\..+-[0-9a-z]+\.piece[0-9]$|^\..+\.[0-9a-z]+\.merging$)"));
    return leftover.match(name).hasMatch();
}

int SweepLeftovers(const QString& folder, qint64 keepSecs)
{
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-keepSecs);
    int removed = 0;
    const QFileInfoList files = QDir(folder).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QFileInfo& file : files) {
        if (IsLeftoverName(file.fileName()) && file.lastModified().toUTC() < before &&
            QFile::remove(file.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

TMergeResult MergePieces(const QStringList& pieces, const QString& folder, const QString& name,
                         const std::atomic<bool>* cancel)
{
    TMergeResult result;
    const auto fail = [&](const QString& text) {
        result.error = text;
        return result;
    };
    if (pieces.isEmpty())
        return fail(QStringLiteral("没有文件块"));
    QFile merged;
    // A fresh hidden name, created only if it is new.
    for (int attempt = 0; attempt < 16 && !merged.isOpen(); ++attempt) {
        const QString mark = u'.' + QString::number(QRandomGenerator::global()->generate(), 36) +
                             QStringLiteral(".merging");
        merged.setFileName(folder + QStringLiteral("/.") +
                           LeftUtf8(name, MaxFileNameBytes - 1 - Utf8Length(mark)) + mark);
        merged.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
    }
    if (!merged.isOpen())
        return fail(QStringLiteral("无法在“%1”中创建文件：%2").arg(folder, merged.errorString()));
    const auto failMerge = [&](const QString& reason) {
        merged.close();
        merged.remove();
        return fail(QStringLiteral("合并文件“%1”失败：%2").arg(name, reason));
    };
    QByteArray buffer(CopyBlockSize, Qt::Uninitialized);
    for (const QString& path : pieces) {
        // A link in place of a piece would copy whatever it points at.
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            return failMerge(QStringLiteral("无法打开文件“%1”：%2")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        QFile piece;
        piece.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
        for (;;) {
            if (cancel && cancel->load())
                return failMerge(QStringLiteral("已停止"));
            const qint64 copied = CopyBytes(piece, merged, CopyBlockSize, buffer);
            if (copied < 0) {
                return failMerge(merged.error() != QFileDevice::NoError ? merged.errorString()
                                                                        : piece.errorString());
            }
            if (copied < CopyBlockSize)
                break;
        }
    }
    // "合并成功" means the bytes are on disk: the file is synced before it
    // takes its name, and the folder after, before the pieces go.
    if (::fsync(merged.handle()) != 0)
        return failMerge(QString::fromLocal8Bit(std::strerror(errno)));
    merged.close();
    if (merged.error() != QFileDevice::NoError)
        return failMerge(merged.errorString());
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = n == 1 ? FitFileName(name) : NumberedName(name, n);
        if (RenameWithoutReplacing(merged.fileName(), folder + u'/' + candidate)) {
            result.storedName = candidate;
            SyncFolder(folder);
            return result;
        }
        if (errno != EEXIST)
            return failMerge(QString::fromLocal8Bit(std::strerror(errno)));
    }
    return failMerge(QStringLiteral("同名文件太多"));
}

void DeletePieces(const QString& file, int count)
{
    for (int k = 0; k < count; ++k)
        QFile::remove(PiecePath(file, k));
}

void DeletePieces(const QStringList& pieces)
{
    for (const QString& piece : pieces)
        QFile::remove(piece);
}
