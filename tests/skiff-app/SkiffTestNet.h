#pragma once

#include "uSocketCommon.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Network helpers for tests that run inside a network namespace of their own.

// True once something accepts connections on 127.0.0.1:port (waits while it starts).
bool WaitForListener(quint16 port);

// A real SOCKS5 proxy on 127.0.0.1, started by the test and stopped with it.
class TProxy {
public:
    static std::unique_ptr<TProxy> Microsocks(quint16 port, const QString& user = {},
                                              const QString& password = {});
    static std::unique_ptr<TProxy> Dante(quint16 port, const QString& folder);
    ~TProxy();
    quint16 Port() const { return port_; }
    bool Running() const;

private:
    TProxy() = default;
    bool Start(const QString& program, const QStringList& arguments);
    QProcess process_;
    quint16 port_ = 0;
};

// Forwards every connection made to 127.0.0.1:listenPort to 127.0.0.1:targetPort
// and keeps what went each way. With `chunk` > 0 it writes what it forwards
// towards the sender in writes of at most that many bytes, so that the
// sender's reads come in parts.
class TRelay {
public:
    TRelay(quint16 listenPort, quint16 targetPort, int chunk = 0);
    ~TRelay();
    bool Listening() const { return listenFd_ >= 0; }
    int Connections() const;
    // What the sender wrote on connection i (held back or not), in order of acceptance.
    QByteArray FromSender(int i) const;
    // Closes every forwarded connection at once, as a broken network would.
    void CutAll();
    // Forwards at most `bytes` of what senders write, summed over all
    // connections, until Release.
    void HoldAfter(qint64 bytes);
    void Release();
    qint64 Forwarded() const;

private:
    struct TLink {
        int client = -1;
        int target = -1;
        QByteArray fromSender;
    };
    void AcceptLoop();
    void Forward(TLink* link, int from, int to, bool fromSender);

    quint16 targetPort_;
    int chunk_;
    int listenFd_ = -1;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::condition_variable released_;
    qint64 holdAfter_ = -1;
    qint64 forwarded_ = 0;
    std::vector<std::unique_ptr<TLink>> links_;
    std::vector<std::thread> threads_;
    std::thread acceptThread_;
};

// A scripted receiver for the sender's failure paths: it answers each whole
// message through `answer` (the code read, 0 for opening bytes, and the
// message), and closes after a final code. Every code it read is kept.
class TScriptedPeer {
public:
    using TAnswer = std::function<QByteArray(int code, const QByteArray& message)>;
    TScriptedPeer(quint16 port, TAnswer answer);
    ~TScriptedPeer();
    QList<int> Codes() const;
    // Connections whose sender closed them or that the peer closed after a final code.
    int EndedConnections() const;

private:
    void Serve(int fd);
    int ended_ = 0;
    TAnswer answer_;
    int listenFd_ = -1;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    QList<int> codes_;
    std::vector<int> fds_;
    std::vector<std::thread> threads_;
    std::thread acceptThread_;
};

// A Skiff program started as a process of its own (`skiff`, the command
// line, or `Skiff`, the window program; or any program named by its full
// path), its output kept line by line. It is killed if it still runs when
// this goes.
class TSkiff {
public:
    explicit TSkiff(const QStringList& arguments, const QString& program = "skiff");
    ~TSkiff();
    // Waits until the process has printed `line` on its output.
    bool WaitForLine(const QString& line);
    // Waits until the process has written `text` on its error output.
    bool WaitForError(const QString& text);
    // The exit status once the process has ended within `waitMs`; -1 when it
    // crashed or was killed, -2 when it still runs.
    int Exit(int waitMs = 300000);
    void Signal(int signal);
    // SIGSTOP, returning once every thread of the process has stopped: kill()
    // only asks, and on a loaded machine a thread may still answer a message
    // after it has returned. False when they had not stopped within 10 s.
    bool Stop();
    QStringList Out();
    QString Err();

private:
    QProcess process_;
    QString out_;
    QString err_;
};

// The answers of a well-behaved receiver that writes nothing.
QByteArray PlainReceiverAnswer(int code, const QByteArray& message);

// Bytes that look like a file: reproducible, and different at every offset.
QByteArray PatternBytes(qint64 size, quint32 seed = 1);

// What a folder holds, hidden files included: each file's name with its size,
// time of last change and, up to 1 MiB, its bytes (a larger file is told by
// size and time alone). Equal states mean nothing was made, changed or removed.
using TFolderState = QMap<QString, QByteArray>;
TFolderState FolderState(const QString& folder);
