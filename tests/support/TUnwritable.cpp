#include "TUnwritable.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

TUnwritable::TUnwritable(const QString& folder) : folder_(folder), path_(QFile::encodeName(folder))
{
    if (::geteuid() != 0) {
        if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner))
            problem_ = QStringLiteral("cannot change the mode of ") + folder;
        return;
    }
    static bool ownNamespace = false;
    if (!ownNamespace) {
        if (::unshare(CLONE_NEWNS) != 0) {
            fail("unshare(CLONE_NEWNS)");
            return;
        }
        // Nothing mounted here may reach the machine's own mount table.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            fail("making / private");
            return;
        }
        ownNamespace = true;
    }
    if (::mount(path_.constData(), path_.constData(), nullptr, MS_BIND, nullptr) != 0) {
        fail("bind mount");
        return;
    }
    mounted_ = true;
    if (::mount(nullptr, path_.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) !=
        0) {
        fail("read-only remount");
        return;
    }
}

TUnwritable::~TUnwritable()
{
    if (mounted_)
        ::umount(path_.constData());
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TUnwritable::fail(const char* what)
{
    problem_ = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
}
