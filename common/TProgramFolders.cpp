#include "TProgramFolders.h"

#include "TSafeFile.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString SystemList = QStringLiteral("system.ini");

QString WithSeparator(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// Copies into `to` every file below `from` that `to` does not hold yet, each
// whole or not at all: what is there is the user's (a database edited, a
// project changed) and stays. "system.ini" at the top comes last, so a copy
// cut short is finished on the next start.
bool CopyTree(const QString& from, const QString& to)
{
    const QDir source(from);
    QStringList files;
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << source.relativeFilePath(it.next());
    files.removeOne(SystemList);
    files << SystemList;
    for (const QString& file : files) {
        const QString target = QDir(to).filePath(file);
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
            continue;
        QString error;
        // A new file gets the user's usual mode, so the copy of a read-only
        // installed database can be edited.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) ||
            !TSafeFile::Copy(source.filePath(file), target, error))
            return false;
    }
    return true;
}

} // namespace

namespace TProgramFolders {

QString InstalledDataFolder(const QString& programFolder)
{
    return QDir::cleanPath(programFolder + QStringLiteral("/../share/shell"));
}

QString UserDataFolder()
{
    return WithSeparator(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                             .filePath(QStringLiteral("Shell")));
}

QString ClientFolder(const QString& programFolder)
{
    if (QFileInfo(QDir(programFolder).filePath(SystemList)).isFile())
        return WithSeparator(QFileInfo(programFolder).absoluteFilePath());
    return UserDataFolder();
}

QString PrepareClientFolder(const QString& programFolder)
{
    const QString folder = ClientFolder(programFolder);
    const QString demo = InstalledDataFolder(programFolder) + QStringLiteral("/demo");
    if (folder == UserDataFolder() && !QFileInfo::exists(folder + SystemList) &&
        QFileInfo(QDir(demo).filePath(SystemList)).isFile())
        CopyTree(demo, folder);
    return folder;
}

QString PrivateFolder(const QString& name)
{
    // What this run writes is newer than this (with room for the coarse
    // clock that stamps files); anything older is an earlier run's.
    static const QDateTime runStart = QDateTime::currentDateTimeUtc().addSecs(-2);
    const QString parent =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
            .filePath(QStringLiteral("Shell"));
    const QString folder = QDir(parent).filePath(name);
    const QByteArray path = QFile::encodeName(folder);
    if (!QDir().mkpath(parent) || (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST))
        return {};
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return {};
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return {};
    const QFileInfoList left =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : left)
        if (file.lastModified().toUTC() < runStart)
            QFile::remove(file.absoluteFilePath());
    return WithSeparator(folder);
}

QString ReceivedFilesFolder(const QString& programFolder)
{
    const QString beside = QDir(programFolder).filePath(QStringLiteral("MyFiles"));
    const QFileInfo folder(beside);
    // The permission checks ask the system (access(2)), so a read-only mount
    // counts as unwritable even for root.
    const bool writable = folder.exists() ? folder.isDir() && folder.isWritable()
                                          : QFileInfo(programFolder).isWritable();
    if (writable)
        return beside;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
        .filePath(QStringLiteral("MyFiles"));
}

} // namespace TProgramFolders
