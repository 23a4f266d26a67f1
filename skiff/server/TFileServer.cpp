#include "TFileServer.h"

#include "TFileServerThread.h"
#include "uPieces.h"

#include <QTcpServer>

#include <functional>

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

TFileServer::TFileServer(QObject* parent) : QObject(parent) {}

TFileServer::~TFileServer()
{
    Stop();
}

bool TFileServer::Start(const QString& folder, quint16 port, const QHostAddress& address)
{
    Stop();
    folder_ = folder;
    auto* listener = new TListeningSocket(
        [this](qintptr descriptor) { ServerSocketFileSvrGetThread(descriptor); }, this);
    if (!listener->listen(address, port)) {
        delete listener;
        return false;
    }
    listener_ = listener;
    ServerSocketFileSvrListen();
    return true;
}

void TFileServer::Stop()
{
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
    const quint64 id = nextId_++;
    auto* thread = new TFileServerThread(descriptor, folder_, &state_, waitMs_);
    threads_.insert(id, thread);
    connect(thread, &QThread::finished, this, [this, id] { ServerSocketFileSvrThreadEnd(id); });
    thread->start();
}

void TFileServer::ServerSocketFileSvrThreadEnd(quint64 id)
{
    TFileServerThread* thread = threads_.take(id);
    if (!thread)
        return;
    thread->wait();
    const std::optional<TPieceTicket> ticket = thread->Ticket();
    delete thread;
    if (ticket)
        MergeCheck(ticket->MergedName);
    emit ConnectionEnded();
}

void TFileServer::MergeCheck(const QString& mergedName)
{
    const TMergeDecision decision = state_.TakeMergeDecision(mergedName);
    switch (decision.verdict) {
    case TMergeVerdict::None:
        return;
    case TMergeVerdict::NotWhole:
        emit ReceiveLog(QStringLiteral("文件“%1”未完整接收：%2块中只有%3块完整到达，未合并；"
                                       "已收到的文件块留在MyFiles目录中")
                            .arg(decision.MergedName)
                            .arg(decision.ExpectedPieces)
                            .arg(decision.WholePieces));
        emit FileEnded(decision.MergedName, false);
        return;
    case TMergeVerdict::Merge:
        break;
    }
    emit ReceiveLog(QStringLiteral("成功接收"));
    emit ReceiveLog(QStringLiteral("正在合并文件..."));
    const QString target = folder_ + u'/' + decision.MergedName;
    const std::optional<QString> error = MergePieces(target, decision.ExpectedPieces);
    if (error) {
        // The pieces stay, so nothing received is lost.
        emit ReceiveLog(QStringLiteral("合并失败：") + *error);
    } else {
        DeletePieces(target, decision.ExpectedPieces);
        emit ReceiveLog(QStringLiteral("合并成功"));
    }
    state_.MergeFinished(decision.MergedName);
    emit FileEnded(decision.MergedName, !error);
}
