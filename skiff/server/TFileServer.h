#pragma once

#include "TReceiveState.h"
#include "uPieces.h"
#include "uSocketCommon.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>

class QTcpServer;
class QThread;
class TFileServerThread;

// Reports of refusals, at most one per key (a peer and what it was refused)
// and interval: a host that keeps knocking cannot flood the log.
class TPeerReports {
public:
    static constexpr int MaxPeers = 1024;
    explicit TPeerReports(qint64 intervalMs) : intervalMs_(intervalMs) {}
    // Counts one refusal; when a report is due, the refusals since the last one.
    std::optional<int> Due(const QString& key);

private:
    struct TReport {
        QElapsedTimer reported;
        int since = 0;
    };
    qint64 intervalMs_;
    QHash<QString, TReport> reports_;
};

// Skiff's receiving server. It listens on the Skiff port and serves each
// accepted connection on a thread of its own (TFileServerThread). When all
// connections of a file have ended, the merge check joins its pieces, in the
// thread this object lives in (the main thread), and reports through
// ReceiveLog there. No widget is involved: the window only shows the lines.
//
// Connections count towards the round of the peer and file they carry, so a
// stray connection or another sender's file never starts a merge early; a
// file is merged only when every one of its pieces arrived whole, and the log
// says plainly when one did not. The merge runs on a thread of its own, so
// the window, new connections and sends go on while a large file is joined.
//
// A hostile or broken peer is bounded: at most MaxConnections connections at
// once and MaxConnectionsPerPeer from one address (further ones are closed
// at once and reported at most once a minute per peer), at most
// TReceiveState::MaxRounds rounds and MaxRoundsPerPeer of one address
// (refused announcements are reported the same way), and a round whose
// connections have all ended is forgotten after the wait. A round that ended
// not whole leaves nothing behind; the pieces of a failed merge are kept for
// a day.
class TFileServer : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxConnections = 64;
    // Well below the total: one host cannot keep every other sender out.
    static constexpr int MaxConnectionsPerPeer = 16;
    static constexpr qint64 RefusalReportMs = 60000;
    // Leftovers of failed merges are looked for at start and then this often.
    static constexpr int SweepIntervalMs = 60 * 60 * 1000;

    explicit TFileServer(QObject* parent = nullptr);
    ~TFileServer() override;

    // Begins listening on `port` (0: any free port) and writes the pieces
    // into `folder`. False when the port cannot be opened; the program then
    // runs without receiving.
    bool Start(const QString& folder, quint16 port = SkiffPort,
               const QHostAddress& address = QHostAddress::Any);
    // Stops listening, cuts off the connections still running and stops the
    // merges; returns once their threads have ended. No merge check runs for
    // the connections, and a stopped merge leaves its pieces.
    void Stop();

    bool IsListening() const;
    quint16 Port() const;
    int RunningConnections() const { return static_cast<int>(threads_.size()); }
    int RunningMerges() const { return static_cast<int>(merges_.size()); }
    // Files under way (merges included), from every peer.
    int RoundsUnderWay() const { return state_.Rounds(); }

    // How long a connection waits for data before it is closed: ReceiveWaitMs
    // unless shortened (tests). Applies to connections accepted afterwards
    // and to rounds waiting for the rest of their pieces.
    void SetWaitMs(int ms);

signals:
    // A line for the receive log, emitted in the main thread.
    void ReceiveLog(const QString& line);
    // A connection has ended and its merge check has run.
    void ConnectionEnded();
    // A file's connections have all ended: merged whole, or not received
    // whole (a piece missing or cut short, or the merge failed).
    void FileEnded(const QString& mergedName, bool whole, const QString& peer);

private:
    void ServerSocketFileSvrListen();
    void ServerSocketFileSvrGetThread(qintptr descriptor);
    void ServerSocketFileSvrThreadEnd(quint64 id);
    void MergeCheck(const TPieceTicket& ticket);
    QStringList PiecePaths(const TMergeDecision& decision) const;
    void NotWhole(const TMergeDecision& decision);
    void Merge(const TMergeDecision& decision);
    void Merged(quint64 id, const TMergeDecision& decision, const TMergeResult& result);
    void ReportAbandoned();
    void Refuse(qintptr descriptor, const QString& peer, quint16 port);
    void ReportRefusal(const QString& peer, const QString& why);

    struct TMerge {
        QThread* thread = nullptr;
        std::shared_ptr<std::atomic<bool>> cancel;
    };

    QTcpServer* listener_ = nullptr;
    QString folder_;
    int waitMs_ = ReceiveWaitMs;
    TReceiveState state_;
    quint64 nextId_ = 1;
    QHash<quint64, TFileServerThread*> threads_;
    QHash<quint64, TMerge> merges_;
    QTimer* abandonedCheck_;
    QTimer* sweep_;
    QHash<QString, int> peerConnections_;
    TPeerReports reports_{RefusalReportMs};
};
