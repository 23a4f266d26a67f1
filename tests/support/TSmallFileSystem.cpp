/*
 * Mounts a size-limited tmpfs over a folder and detaches it on destruction, leaving the reason in
 * problem_ when a step fails.
 */
#include "TSmallFileSystem.h"

#include "TUnwritable.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

TSmallFileSystem::TSmallFileSystem(const QString& folder, qint64 bytes)
    : path_(QFile::encodeName(folder))
{
    if (::geteuid() != 0) {
        problem_ = QStringLiteral("only root can mount a small file system");
        return;
    }
    problem_ = EnterOwnMountNamespace();
    if (!problem_.isEmpty())
        return;
    // For 65536 bytes this gives "size=65536,mode=0755".
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", path_.constData(), "tmpfs", 0, options.constData()) != 0) {
        problem_ = QStringLiteral("tmpfs mount: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    mounted_ = true;
}

TSmallFileSystem::~TSmallFileSystem()
{
    // MNT_DETACH lets the unmount succeed even while files there are still open.
    if (mounted_)
        ::umount2(path_.constData(), MNT_DETACH);
}
