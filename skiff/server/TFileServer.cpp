/*
 * Accepts connections, gives each one a worker thread, and joins the received pieces of a file on
 * another thread once the shared receive state decides so. An accepted descriptor passes the
 * limits and goes to a TFileServerThread; its finished signal comes back to this object's thread,
 * where the ticket leads to a merge, a report of an incomplete file, or nothing. The hashes are
 * touched only in that thread and need no lock, while state_ is also used by the workers. Start
 * begins with Stop, and Stop joins every thread before it returns.
 */
#include "TFileServer.h"

#include "SkiffServerLog.h"
#include "TFileServerThread.h"
#include "uPieces.h"

#include <QFileInfo>
#include <QTcpServer>
#include <QThread>

#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Hands each accepted descriptor on untouched, so that its socket is made in
// the connection's own thread.
class TListeningSocket : public QTcpServer {
public:
    explicit TListeningSocket(std::function<void(qintptr)> accepted, QObject* parent)
        : QTcpServer(parent), accepted_(std::move(accepted))
    {
    }

protected:
    // The base class's version is not called, so no QTcpSocket is created and nothing enters the
    // pending queue; whoever receives the descriptor must close it.
    void incomingConnection(qintptr descriptor) override { accepted_(descriptor); }

private:
    std::function<void(qintptr)> accepted_;
};

struct TPeer {
    QString address; // an IPv4 address in dotted form
    quint16 port = 0;
};

// Yields an empty address and port 0 when getpeername fails; such connections then share the empty
// key in the per-peer count.
TPeer PeerOf(qintptr descriptor)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    QHostAddress peer(reinterpret_cast<sockaddr*>(&address));
    const in_port_t port = address.ss_family == AF_INET6
                               ? reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port
                               : reinterpret_cast<const sockaddr_in*>(&address)->sin_port;
    bool ok = false;
    const quint32 ipv4 = peer.toIPv4Address(&ok);
    return {ok ? QHostAddress(ipv4).toString() : peer.toString(), ntohs(port)};
}

} // namespace

// With an interval of 60000 ms, a key's first refusal returns 1, ten more within the minute return
// nothing, and the next one after it returns 11, itself included.
std::optional<int> TPeerReports::Due(const QString& key)
{
    // Forget peers not heard of for a while, so that many addresses cannot
    // make the list grow for ever.
    if (reports_.size() > MaxPeers) {
        for (auto it = reports_.begin(); it != reports_.end();)
            it = it->reported.hasExpired(intervalMs_) ? reports_.erase(it) : std::next(it);
    }
    TReport& report = reports_[key];
    ++report.since;
    if (report.reported.isValid() && !report.reported.hasExpired(intervalMs_))
        return std::nullopt;
    report.reported.start();
    return std::exchange(report.since, 0);
}

TFileServer::TFileServer(QObject* parent)
    : QObject(parent), abandonedCheck_(new QTimer(this)), sweep_(new QTimer(this))
{
    abandonedCheck_->setInterval(waitMs_);
    connect(abandonedCheck_, &QTimer::timeout, this, &TFileServer::ReportAbandoned);
    sweep_->setInterval(SweepIntervalMs);
    connect(sweep_, &QTimer::timeout, this, [this] { SweepLeftovers(folder_); });
}

TFileServer::~TFileServer()
{
    // Workers hold a pointer to state_ and merge threads post to this object, so they must end
    // before the members go.
    Stop();
}

void TFileServer::SetWaitMs(int ms)
{
    waitMs_ = ms;
    abandonedCheck_->setInterval(std::max(ms, 1));
}

// A second call restarts the server: the old run is ended first, so a failed listen leaves the
// server stopped, not on its earlier port.
bool TFileServer::Start(const QString& folder, quint16 port, const QHostAddress& address)
{
    Stop();
    folder_ = folder;
    auto* listener = new TListeningSocket(
        [this](qintptr descriptor) { ServerSocketFileSvrGetThread(descriptor); }, this);
    // Room in the queue for as many connections as are served at once.
    listener->setListenBacklogSize(MaxConnections);
    if (!listener->listen(address, port)) {
        qCInfo(lcSkiffServer).noquote() << "cannot listen on" << address.toString() << "port"
                                        << port << "--" << listener->errorString();
        delete listener;
        return false;
    }
    // Set only after listen has succeeded. Connections are accepted from the event loop, so the
    // state is cleared before the first one is handed on.
    listener_ = listener;
    ServerSocketFileSvrListen();
    abandonedCheck_->start();
    SweepLeftovers(folder_);
    sweep_->start();
    return true;
}

// Nothing new may start while the running threads are collected, so the timers and the listener go
// first. Also works on a server that was never started.
void TFileServer::Stop()
{
    abandonedCheck_->stop();
    sweep_->stop();
    if (listener_) {
        listener_->close();
        delete listener_;
        listener_ = nullptr;
    }
    // Transfers still running are cut off; their end handlers, possibly
    // queued already, find no thread by their id and do nothing.
    peerConnections_.clear();
    const QHash<quint64, TFileServerThread*> threads = std::exchange(threads_, {});
    // Every thread is told to end before the first wait, so the waits overlap instead of adding
    // up.
    for (TFileServerThread* thread : threads)
        thread->CutOff();
    for (TFileServerThread* thread : threads) {
        thread->wait();
        delete thread;
    }
    // A merge that has already posted its result finds its id gone in Merged. nextId_ is not
    // reset, so an old id cannot match a later run's merge.
    const QHash<quint64, TMerge> merges = std::exchange(merges_, {});
    for (const TMerge& merge : merges)
        merge.cancel->store(true);
    for (const TMerge& merge : merges) {
        merge.thread->wait();
        delete merge.thread;
    }
}

bool TFileServer::IsListening() const
{
    return listener_ && listener_->isListening();
}

quint16 TFileServer::Port() const
{
    return listener_ ? listener_->serverPort() : 0;
}

void TFileServer::ServerSocketFileSvrListen()
{
    state_.Clear();
}

void TFileServer::ServerSocketFileSvrGetThread(qintptr descriptor)
{
    const TPeer peer = PeerOf(descriptor);
    // value() returns 0 for an unknown peer without inserting it. With 16 connections open from
    // one address, its 17th is refused even if the total is far below 64.
    if (threads_.size() >= MaxConnections ||
        peerConnections_.value(peer.address) >= MaxConnectionsPerPeer) {
        Refuse(descriptor, peer.address, peer.port);
        return;
    }
    const quint64 id = nextId_++;
    auto* thread =
        new TFileServerThread(descriptor, peer.address, peer.port, folder_, &state_, waitMs_);
    // Entered and counted before the start, so the end handler finds both however soon the thread
    // ends.
    threads_.insert(id, thread);
    ++peerConnections_[peer.address];
    // Emitted in the worker, the signal is queued to this object's thread, because this is the
    // context object.
    connect(thread, &QThread::finished, this, [this, id] { ServerSocketFileSvrThreadEnd(id); });
    thread->start();
}

// "（自上次报告以来N个）" after the first report of a run of refusals.
static QString RefusedSince(int refused, const QString& unit)
{
    return refused > 1 ? QStringLiteral("（自上次报告以来%1%2）").arg(refused).arg(unit)
                       : QString();
}

void TFileServer::Refuse(qintptr descriptor, const QString& peer, quint16 port)
{
    ::close(static_cast<int>(descriptor));
    // The prefix keeps refused connections apart from refused announcements, so one kind does not
    // silence the other for the same peer.
    const std::optional<int> refused = reports_.Due(QStringLiteral("connect ") + peer);
    if (!refused)
        return;
    qCInfo(lcSkiffServer).noquote()
        << "closed a connection from" << peer + u':' + QString::number(port)
        << "at once:" << threads_.size() << "connections running," << peerConnections_.value(peer)
        << "of them from" << peer << "-- refused since the last report:" << *refused;
    emit ReceiveLog(QStringLiteral("连接过多：同时最多%1个连接，每个地址最多%2个；来自%3的新连接被"
                                   "立即关闭")
                        .arg(MaxConnections)
                        .arg(MaxConnectionsPerPeer)
                        .arg(peer) +
                    RefusedSince(*refused, QStringLiteral("个")));
}

void TFileServer::ReportRefusal(const QString& peer, const QString& why)
{
    const std::optional<int> refused = reports_.Due(QStringLiteral("announce ") + peer);
    if (!refused)
        return;
    emit ReceiveLog(QStringLiteral("拒绝来自%1的文件块：%2").arg(peer, why) +
                    RefusedSince(*refused, QStringLiteral("次")));
}

void TFileServer::ServerSocketFileSvrThreadEnd(quint64 id)
{
    TFileServerThread* thread = threads_.take(id);
    if (!thread)
        return;
    // finished is emitted before the thread has quite ended, so wait first; what is needed
    // afterwards is copied out before the delete.
    thread->wait();
    const std::optional<TPieceTicket> ticket = thread->Ticket();
    const QString peer = thread->Peer();
    const QString refusal = thread->Refusal();
    delete thread;
    if (--peerConnections_[peer] <= 0)
        peerConnections_.remove(peer);
    if (!refusal.isEmpty())
        ReportRefusal(peer, refusal);
    ReportAbandoned();
    if (ticket)
        MergeCheck(*ticket);
    emit ConnectionEnded();
}

void TFileServer::ReportAbandoned()
{
    for (const TMergeDecision& decision : state_.TakeAbandoned(waitMs_)) {
        NotWhole(decision);
    }
}

// folder_ changes only in Start, after Stop has emptied merges_, so a merge and its later report
// build the same paths.
QStringList TFileServer::PiecePaths(const TMergeDecision& decision) const
{
    QStringList pieces;
    for (const QString& piece : decision.PieceFiles)
        pieces << folder_ + u'/' + piece;
    return pieces;
}

void TFileServer::NotWhole(const TMergeDecision& decision)
{
    // A new attempt is always a new round, so these pieces can never be used:
    // kept, they would only fill the disk with files the user does not see.
    DeletePieces(PiecePaths(decision));
    qCInfo(lcSkiffServer).noquote()
        << "file" << SafeText(decision.FileName) << "from" << decision.Peer << "not whole; deleted"
        << SafeText(decision.PieceFiles.join(QStringLiteral(", ")));
    emit ReceiveLog(QStringLiteral("来自%1的文件“%2”未完整接收：%3块中只有%4块完整到达，未合并；"
                                   "已收到的文件块已删除")
                        .arg(decision.Peer, decision.MergedName)
                        .arg(decision.ExpectedPieces)
                        .arg(decision.WholePieces));
    emit FileEnded(decision.MergedName, false, decision.Peer);
}

void TFileServer::MergeCheck(const TPieceTicket& ticket)
{
    const TMergeDecision decision = state_.TakeMergeDecision(ticket);
    switch (decision.verdict) {
    case TMergeVerdict::None:
        return;
    case TMergeVerdict::NotWhole:
        NotWhole(decision);
        return;
    case TMergeVerdict::Merge:
        Merge(decision);
        return;
    }
}

void TFileServer::Merge(const TMergeDecision& decision)
{
    emit ReceiveLog(QStringLiteral("成功接收"));
    emit ReceiveLog(QStringLiteral("正在合并文件..."));
    const QStringList pieces = PiecePaths(decision);
    const quint64 id = nextId_++;
    TMerge merge;
    // Shared by the map and the worker: Stop sets the flag through the map's copy, while the
    // worker's own copy keeps the flag alive as long as it runs.
    merge.cancel = std::make_shared<std::atomic<bool>>(false);
    merge.thread = QThread::create([this, id, decision, pieces, folder = folder_,
                                    cancel = merge.cancel] {
        const TMergeResult result = MergePieces(pieces, folder, decision.FileName, cancel.get());
        if (result.error.isEmpty())
            DeletePieces(pieces);
        // Handed to the server's thread; dropped there when the server stopped meanwhile.
        QMetaObject::invokeMethod(this,
                                  [this, id, decision, result] { Merged(id, decision, result); });
    });
    merges_.insert(id, merge);
    merge.thread->start();
}

void TFileServer::Merged(quint64 id, const TMergeDecision& decision, const TMergeResult& result)
{
    const auto it = merges_.find(id);
    if (it == merges_.end())
        return;
    // The result is posted from inside the thread function, which may not have returned yet;
    // deleting a running QThread would abort the program.
    it->thread->wait();
    delete it->thread;
    merges_.erase(it);
    state_.MergeFinished(decision);
    if (!result.error.isEmpty()) {
        // The pieces stay for a day, so nothing received is lost at once.
        qint64 bytes = 0;
        const QStringList pieces = PiecePaths(decision);
        for (const QString& piece : pieces)
            bytes += QFileInfo(piece).size();
        qCInfo(lcSkiffServer).noquote()
            << "merging" << SafeText(decision.FileName) << "from" << decision.Peer
            << "failed:" << result.error
            << "-- pieces kept:" << SafeText(pieces.join(QStringLiteral(", ")));
        emit ReceiveLog(QStringLiteral("合并失败：%1；%2个文件块共%3字节以隐藏文件留在“%4”中，"
                                       "24小时后删除")
                            .arg(result.error)
                            .arg(pieces.size())
                            .arg(bytes)
                            .arg(folder_));
        emit FileEnded(decision.MergedName, false, decision.Peer);
        return;
    }
    emit ReceiveLog(QStringLiteral("合并成功"));
    if (result.storedName != decision.MergedName) {
        // The names tell two causes apart: if the merge was already asked for a name other than
        // MergedName, length is blamed, even when a file of that name existed too; otherwise it is
        // a clash.
        const QString why = decision.FileName != decision.MergedName
                                ? QStringLiteral("名称过长，")
                                : QStringLiteral("同名文件已存在，");
        emit ReceiveLog(QStringLiteral("%1文件“%2”保存为“%3”")
                            .arg(why, decision.MergedName, result.storedName));
    }
    emit FileEnded(decision.MergedName, true, decision.Peer);
}
