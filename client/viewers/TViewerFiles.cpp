#include "TViewerFiles.h"

#include "TSafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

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
    return Resolve(value, programFolder);
}

bool CopyReplacing(const QString& from, const QString& to)
{
    QString error;
    return TSafeFile::Copy(from, to, error);
}

} // namespace ViewerFiles
