#pragma once

#include <QByteArray>
#include <QString>

// Mounts a file system of `bytes` bytes (a tmpfs) on a folder while it lives,
// so that writes there run out of room as on a full disk. Only root can, in a
// mount namespace of the process's own (the one TUnwritable enters); Problem()
// says why it could not, and the test then skips.
class TSmallFileSystem {
public:
    TSmallFileSystem(const QString& folder, qint64 bytes);
    ~TSmallFileSystem();
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

    const QString& Problem() const { return problem_; }

private:
    QByteArray path_;
    bool mounted_ = false;
    QString problem_;
};
