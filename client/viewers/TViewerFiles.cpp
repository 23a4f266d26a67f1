#include "TViewerFiles.h"

#include "TSafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether a value without a scheme reads as a web address (a host name).
bool ReadsAsAddress(const QString& value)
{
    // A host name of dotted labels, the last one letters only, then perhaps a
    // port, path or query. "www." or a third label or something after the host
    // tells it from a bare file name such as "index.htm".
    static const QRegularExpression address(
        QStringLiteral(R"(^(?<host>(?:[A-Za-z0-9-]+\.)+[A-Za-z]+)(?<rest>[:/?#]\S*)?$)"));
    const QRegularExpressionMatch match = address.match(value.trimmed());
    if (!match.hasMatch())
        return false;
    const QString host = match.captured(u"host");
    return host.startsWith(QLatin1String("www."), Qt::CaseInsensitive) || host.count(u'.') >= 2 ||
           match.hasCaptured(u"rest");
}

} // namespace

namespace ViewerFiles {

bool IsBlank(const QString& value)
{
    return value.trimmed().isEmpty();
}

QString Resolve(const QString& value, const QString& programFolder)
{
    if (IsBlank(value) || QFileInfo(value).isAbsolute() || programFolder.isEmpty())
        return value;
    return QDir(programFolder).filePath(value);
}

QString ResolveAddress(const QString& value, const QString& programFolder)
{
    // A one-letter scheme is a Windows drive ("C:\\page.htm"), so a file.
    const QUrl url(value.trimmed());
    if (url.scheme().size() > 1)
        return value;
    const QString file = Resolve(value, programFolder);
    return !QFileInfo::exists(file) && ReadsAsAddress(value) ? value : file;
}

bool IsRegularFile(const QString& path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

std::unique_ptr<QFile> OpenRegular(const QString& path, QString& error)
{
    const QString notRegular = QStringLiteral("不是普通文件：%1").arg(path);
    // Not even opened when the name shows it is no regular file: opening some
    // devices does something.
    if (!IsRegularFile(path)) {
        error = QFileInfo::exists(path) ? notRegular : QStringLiteral("文件不存在：%1").arg(path);
        return nullptr;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = QStringLiteral("%1：%2").arg(QString::fromLocal8Bit(std::strerror(errno)), path);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = notRegular;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>(path);
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = file->errorString();
        return nullptr;
    }
    return file;
}

bool CopyReplacing(const QString& from, const QString& to)
{
    QString error;
    return TSafeFile::Copy(from, to, error);
}

} // namespace ViewerFiles
