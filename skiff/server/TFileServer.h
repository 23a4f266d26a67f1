#pragma once

#include "TReceiveState.h"
#include "uSocketCommon.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QTcpServer;
class TFileServerThread;

// Skiff's receiving server. It listens on the Skiff port and serves each
// accepted connection on a thread of its own (TFileServerThread). When all
// connections of a file have ended, the merge check joins its pieces, in the
// thread this object lives in (the main thread), and reports through
// ReceiveLog there. No widget is involved: the window only shows the lines.
//
// Connections count towards the file they carry, so a stray connection or
// another sender's file never starts a merge early; a file is merged only
// when every one of its pieces arrived whole, and the log says plainly when
// one did not.
class TFileServer : public QObject {
    Q_OBJECT
public:
    explicit TFileServer(QObject* parent = nullptr);
    ~TFileServer() override;

    // Begins listening on `port` (0: any free port) and writes the pieces
    // into `folder`. False when the port cannot be opened; the program then
    // runs without receiving.
    bool Start(const QString& folder, quint16 port = SkiffPort,
               const QHostAddress& address = QHostAddress::Any);
    // Stops listening and cuts off the connections still running; returns
    // once their threads have ended. No merge check runs for them.
    void Stop();

    bool IsListening() const;
    quint16 Port() const;
    int RunningConnections() const { return static_cast<int>(threads_.size()); }

    // How long a connection waits for data before it is closed: ReceiveWaitMs
    // unless shortened (tests). Applies to connections accepted afterwards.
    void SetWaitMs(int ms) { waitMs_ = ms; }

signals:
    // A line for the receive log, emitted in the main thread.
    void ReceiveLog(const QString& line);
    // A connection has ended and its merge check has run.
    void ConnectionEnded();
    // A file's connections have all ended: merged whole, or not received
    // whole (a piece missing or cut short, or the merge failed).
    void FileEnded(const QString& mergedName, bool whole);

private:
    void ServerSocketFileSvrListen();
    void ServerSocketFileSvrGetThread(qintptr descriptor);
    void ServerSocketFileSvrThreadEnd(quint64 id);
    void MergeCheck(const QString& mergedName);

    QTcpServer* listener_ = nullptr;
    QString folder_;
    int waitMs_ = ReceiveWaitMs;
    TReceiveState state_;
    quint64 nextId_ = 1;
    QHash<quint64, TFileServerThread*> threads_;
};
