#include "TSafeFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString CannotWrite(const QString& path, int code)
{
    return QStringLiteral("无法写入文件 %1：%2").arg(path, SystemError(code));
}

QString FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

bool WriteAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// A new file beside `target`, named after it and hidden, that nobody else has
// opened: created with the mode a new file gets, or owner-only when it is to
// replace a file whose mode it takes at the end.
int CreateTemporary(const QString& target, bool replacing, QByteArray& name)
{
    const QString folder = FolderOf(target);
    // Room for the suffix within the 255 bytes a name may have.
    const QByteArray base = QFile::encodeName(target.mid(folder.size() + 1)).left(200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = QFile::encodeName(folder) + "/." + base + '.' +
               QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              replacing ? 0600 : 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes what `fill` puts into the open file descriptor (it adds the number
// of bytes it wrote to `written`, and sets `error` when it fails) into a
// temporary file that then replaces `path`.
bool Replace(const QString& path, const std::function<bool(int, qint64&, QString&)>& fill,
             QString& error)
{
    const QString target = TSafeFile::Target(path);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat old {};
    const bool replacing = ::stat(targetName.constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode)) {
        error = QStringLiteral("无法写入文件 %1：不是普通文件").arg(path);
        return false;
    }
    QByteArray temporary;
    const int fd = CreateTemporary(target, replacing, temporary);
    if (fd < 0) {
        error = CannotWrite(path, errno);
        return false;
    }
    const auto fail = [&](const QString& why) {
        ::close(fd);
        ::unlink(temporary.constData());
        error = why;
        return false;
    };
    qint64 written = 0;
    if (!fill(fd, written, error))
        return fail(error);
    if (::fsync(fd) != 0)
        return fail(CannotWrite(path, errno));
    struct stat done {};
    if (::fstat(fd, &done) != 0 || done.st_size != written)
        return fail(QStringLiteral("文件没有写完整：%1").arg(path));
    if (replacing) {
        // The owner matters only when root saves a user's file; a failure
        // leaves the file root's, which is no harm to the content.
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return fail(CannotWrite(path, errno));
    }
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        error = CannotWrite(path, code);
        return false;
    }
    if (::rename(temporary.constData(), targetName.constData()) != 0) {
        const int code = errno;
        ::unlink(temporary.constData());
        error = CannotWrite(path, code);
        return false;
    }
    // The new name itself reaches the disk with the folder.
    const int folder =
        ::open(QFile::encodeName(FolderOf(target)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace

namespace TSafeFile {

QString Target(const QString& path)
{
    QString current = path;
    if (!current.startsWith(u'/'))
        current = QDir::currentPath() + u'/' + current;
    // The system's own limit on links followed in one lookup.
    for (int hops = 0; hops < 40; ++hops) {
        const QByteArray name = QFile::encodeName(current);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        QByteArray link(4096, '\0');
        const ssize_t n = ::readlink(name.constData(), link.data(), size_t(link.size()));
        if (n <= 0)
            break;
        link.truncate(n);
        const QString next = QFile::decodeName(link);
        // Left as the system will read it: "dir/../x" through a linked dir
        // is not "x".
        current = next.startsWith(u'/') ? next : FolderOf(current) + u'/' + next;
    }
    return current;
}

bool Write(const QString& path, const QByteArray& bytes, QString& error)
{
    return Replace(
        path,
        [&](int fd, qint64& written, QString& why) {
            if (!WriteAll(fd, bytes.constData(), bytes.size())) {
                why = CannotWrite(path, errno);
                return false;
            }
            written += bytes.size();
            return true;
        },
        error);
}

bool Copy(const QString& from, const QString& to, QString& error)
{
    // Without waiting for a writer, should `from` be a pipe.
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) {
        error = QStringLiteral("无法读取文件 %1：%2").arg(from, SystemError(errno));
        return false;
    }
    struct stat source {};
    if (::fstat(in, &source) != 0 || !S_ISREG(source.st_mode)) {
        ::close(in);
        error = QStringLiteral("无法读取文件 %1：不是普通文件").arg(from);
        return false;
    }
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
    struct stat target {};
    if (::stat(QFile::encodeName(Target(to)).constData(), &target) == 0 &&
        target.st_dev == source.st_dev && target.st_ino == source.st_ino) {
        ::close(in);
        return true;
    }
    const bool copied = Replace(
        to,
        [&](int fd, qint64& written, QString& why) {
            QByteArray buffer(1 << 20, Qt::Uninitialized);
            for (;;) {
                const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    why = QStringLiteral("无法读取文件 %1：%2").arg(from, SystemError(errno));
                    return false;
                }
                if (n == 0)
                    return true;
                if (!WriteAll(fd, buffer.constData(), n)) {
                    why = CannotWrite(to, errno);
                    return false;
                }
                written += n;
            }
        },
        error);
    ::close(in);
    return copied;
}

} // namespace TSafeFile
