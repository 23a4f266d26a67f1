#include "TFileServer.h"

#include "TFileServerThread.h"
#include "uPieces.h"

#include <QTcpServer>
#include <QThread>

#include <functional>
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
    void incomingConnection(qintptr descriptor) override { accepted_(descriptor); }

private:
    std::function<void(qintptr)> accepted_;
};

} // namespace

TFileServer::TFileServer(QObject* parent) : QObject(parent), abandonedCheck_(new QTimer(this))
{
    abandonedCheck_->setInterval(waitMs_);
    connect(abandonedCheck_, &QTimer::timeout, this, &TFileServer::ReportAbandoned);
}

TFileServer::~TFileServer()
{
    Stop();
}

void TFileServer::SetWaitMs(int ms)
{
    waitMs_ = ms;
    abandonedCheck_->setInterval(std::max(ms, 1));
}

bool TFileServer::Start(const QString& folder, quint16 port, const QHostAddress& address)
{
    Stop();
    folder_ = folder;
    auto* listener = new TListeningSocket(
        [this](qintptr descriptor) { ServerSocketFileSvrGetThread(descriptor); }, this);
    // Room in the queue for as many connections as are served at once.
    listener->setListenBacklogSize(MaxConnections);
    if (!listener->listen(address, port)) {
        delete listener;
        return false;
    }
    listener_ = listener;
    ServerSocketFileSvrListen();
    abandonedCheck_->start();
    return true;
}

void TFileServer::Stop()
{
    abandonedCheck_->stop();
    if (listener_) {
        listener_->close();
        delete listener_;
        listener_ = nullptr;
    }
    // Transfers still running are cut off; their end handlers, possibly
    // queued already, find no thread by their id and do nothing.
    const QHash<quint64, TFileServerThread*> threads = std::exchange(threads_, {});
    for (TFileServerThread* thread : threads)
        thread->CutOff();
    for (TFileServerThread* thread : threads) {
        thread->wait();
        delete thread;
    }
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
    if (threads_.size() >= MaxConnections) {
        Refuse(descriptor);
        return;
    }
    const quint64 id = nextId_++;
    auto* thread = new TFileServerThread(descriptor, folder_, &state_, waitMs_);
    threads_.insert(id, thread);
    connect(thread, &QThread::finished, this, [this, id] { ServerSocketFileSvrThreadEnd(id); });
    thread->start();
}

void TFileServer::Refuse(qintptr descriptor)
{
    ::close(static_cast<int>(descriptor));
    ++refusedSinceReport_;
    if (refusalReported_.isValid() && !refusalReported_.hasExpired(RefusalReportMs))
        return;
    emit ReceiveLog(
        QStringLiteral("连接过多：同时最多%1个连接，新连接被立即关闭（自上次报告以来%2个）")
            .arg(MaxConnections)
            .arg(refusedSinceReport_));
    refusalReported_.start();
    refusedSinceReport_ = 0;
}

void TFileServer::ServerSocketFileSvrThreadEnd(quint64 id)
{
    TFileServerThread* thread = threads_.take(id);
    if (!thread)
        return;
    thread->wait();
    const std::optional<TPieceTicket> ticket = thread->Ticket();
    delete thread;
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

void TFileServer::NotWhole(const TMergeDecision& decision)
{
    emit ReceiveLog(QStringLiteral("来自%1的文件“%2”未完整接收：%3块中只有%4块完整到达，未合并；"
                                   "已收到的文件块以隐藏文件留在接收目录中")
                        .arg(decision.Peer, decision.MergedName)
                        .arg(decision.ExpectedPieces)
                        .arg(decision.WholePieces));
    emit FileEnded(decision.MergedName, false);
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
    QStringList pieces;
    for (const QString& piece : decision.PieceFiles)
        pieces << folder_ + u'/' + piece;
    const quint64 id = nextId_++;
    TMerge merge;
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
    it->thread->wait();
    delete it->thread;
    merges_.erase(it);
    state_.MergeFinished(decision);
    if (!result.error.isEmpty()) {
        // The pieces stay, so nothing received is lost.
        emit ReceiveLog(QStringLiteral("合并失败：") + result.error +
                        QStringLiteral("；文件块以隐藏文件留在接收目录中"));
        emit FileEnded(decision.MergedName, false);
        return;
    }
    emit ReceiveLog(QStringLiteral("合并成功"));
    if (result.storedName != decision.MergedName) {
        const QString why = decision.FileName != decision.MergedName
                                ? QStringLiteral("名称过长，")
                                : QStringLiteral("同名文件已存在，");
        emit ReceiveLog(QStringLiteral("%1文件“%2”保存为“%3”")
                            .arg(why, decision.MergedName, result.storedName));
    }
    emit FileEnded(decision.MergedName, true);
}
