#include "TUnwritable.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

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
        if (!QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner))
            problem_ = QStringLiteral("cannot change the mode of ") + folder;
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
