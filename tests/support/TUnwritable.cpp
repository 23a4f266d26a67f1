#include "TUnwritable.h"

#include <QDirIterator>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The flags of the mount that holds `path` which a read-only remount of it
// must keep: in a user namespace they are locked, and a remount that would
// drop them (a /tmp mounted nosuid,nodev) is refused.
unsigned long KeptFlags(const char* path)
{
    struct statvfs fs {};
    if (::statvfs(path, &fs) != 0)
        return 0;
    const struct {
        unsigned long has, keep;
    } flags[] = {{ST_NOSUID, MS_NOSUID},         {ST_NODEV, MS_NODEV},
                 {ST_NOEXEC, MS_NOEXEC},         {ST_NOATIME, MS_NOATIME},
                 {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME}};
    unsigned long kept = 0;
    for (const auto& f : flags)
        if (fs.f_flag & f.has)
            kept |= f.keep;
    return kept;
}

// `folder` and every folder below it.
QStringList FoldersFrom(const QString& folder)
{
    QStringList folders{folder};
    QDirIterator below(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (below.hasNext())
        folders << below.next();
    return folders;
}

} // namespace

QString EnterOwnMountNamespace()
{
    static const QString problem = [] {
        const auto failure = [](const char* what) {
            return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
        };
        if (::unshare(CLONE_NEWNS) != 0)
            return failure("unshare(CLONE_NEWNS)");
        // Nothing mounted here may reach the machine's own mount table.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return failure("making / private");
        return QString();
    }();
    return problem;
}

TUnwritable::TUnwritable(const QString& folder) : folder_(folder), path_(QFile::encodeName(folder))
{
    if (::geteuid() != 0) {
        // As a read-only mount would, the mode covers every folder below too.
        for (const QString& each : FoldersFrom(folder))
            if (!QFile::setPermissions(each, QFile::ReadOwner | QFile::ExeOwner))
                problem_ = QStringLiteral("cannot change the mode of ") + each;
        return;
    }
    problem_ = EnterOwnMountNamespace();
    if (!problem_.isEmpty())
        return;
    if (::mount(path_.constData(), path_.constData(), nullptr, MS_BIND, nullptr) != 0) {
        fail("bind mount");
        return;
    }
    mounted_ = true;
    if (::mount(nullptr, path_.constData(), nullptr,
                MS_BIND | MS_REMOUNT | MS_RDONLY | KeptFlags(path_.constData()), nullptr) != 0) {
        fail("read-only remount");
        return;
    }
}

TUnwritable::~TUnwritable()
{
    if (mounted_)
        ::umount(path_.constData());
    for (const QString& each : FoldersFrom(folder_))
        QFile::setPermissions(each, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TUnwritable::fail(const char* what)
{
    problem_ = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}
