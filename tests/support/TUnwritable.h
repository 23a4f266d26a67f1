#pragma once

#include <QByteArray>
#include <QString>

// Makes a folder unwritable for this process and the programs it starts while
// it lives: for an ordinary user by the modes of it and of every folder below
// it; for root, whom modes do not stop (root of a user namespace too, as
// as-root.sh makes one), by a read-only bind mount in a mount namespace of
// the process's own. Problem() says why it could not.
class TUnwritable {
public:
    explicit TUnwritable(const QString& folder);
    ~TUnwritable();
    TUnwritable(const TUnwritable&) = delete;
    TUnwritable& operator=(const TUnwritable&) = delete;

    const QString& Problem() const { return problem_; }

private:
    void fail(const char* what);

    QString folder_;
    QByteArray path_;
    bool mounted_ = false;
    QString problem_;
};

// Enters a mount namespace of the process's own, once, for the mounts of the
// tests (root only); empty when it is entered, else why not.
QString EnterOwnMountNamespace();
