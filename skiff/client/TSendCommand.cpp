#include "TSendCommand.h"

#include "TMessages.h"
#include "uPieces.h"

#include <QStringList>

const QString TSendCommand::LogSplitting = QStringLiteral("正在分解文件...");
const QString TSendCommand::LogSplit = QStringLiteral("分解成功");
const QString TSendCommand::LogSending = QStringLiteral("正在发送文件...");
const QString TSendCommand::LogSent = QStringLiteral("发送成功");

TSendCommand::TSendCommand(TPieceRunner& runner, QObject* parent) : QObject(parent), runner_(runner)
{
}

TSendCommand::~TSendCommand()
{
    // A worker whose end was handled only returns from its thread; one still
    // waiting for its hand-over cannot be waited for here, in the thread it
    // waits on, and finds its hand-over dropped with this object.
    for (const QPointer<TFclientThread>& worker : std::as_const(workers_)) {
        if (worker && endedPieces_ == sendPieces_)
            worker->wait();
    }
}

bool TSendCommand::Start(const QString& file, const TSendSettings& settings)
{
    if (sending_)
        return false;
    endedPieces_ = 0;
    sendPieces_ = settings.Pieces;
    SetSending(true);
    auto stop = [this](const QString& reason) {
        TMessages::Instance().Error(reason, QStringLiteral("发送文件"));
        SetSending(false);
        return false;
    };
    if (const std::optional<QString> wrong = CheckSendSettings(settings))
        return stop(*wrong);

    sendFile_ = file;
    emit Log(LogSplitting);
    if (const std::optional<QString> error = SplitFile(sendFile_, sendPieces_)) {
        DeletePieces(sendFile_, sendPieces_);
        return stop(*error);
    }
    emit Log(LogSplit);
    emit Log(LogSending);

    outcomes_ = QList<TPieceOutcome>(sendPieces_, TPieceOutcome::Open);
    workers_.clear();
    for (int k = 0; k < sendPieces_; ++k) {
        auto* worker = new TFclientThread(
            MakePieceSettings(settings, sendFile_, k), runner_, this,
            [this](int index, TPieceOutcome outcome) { PieceEnded(index, outcome); });
        workers_.append(worker);
        worker->start();
    }
    return true;
}

void TSendCommand::PieceEnded(int index, TPieceOutcome outcome)
{
    if (index >= 0 && index < outcomes_.size())
        outcomes_[index] = outcome;
    ++endedPieces_;
    if (endedPieces_ != sendPieces_)
        return;
    SetSending(false);
    if (sendPieces_ > 0)
        DeletePieces(sendFile_, sendPieces_);
    const QString line = ResultLine(outcomes_);
    emit Log(line);
    emit SendEnded(line == LogSent);
}

QString TSendCommand::ResultLine(const QList<TPieceOutcome>& outcomes)
{
    QStringList failed;
    QStringList cancelled;
    for (qsizetype k = 0; k < outcomes.size(); ++k) {
        if (outcomes[k] == TPieceOutcome::Cancelled)
            cancelled << QString::number(k);
        else if (outcomes[k] != TPieceOutcome::Succeeded)
            failed << QString::number(k);
    }
    if (failed.isEmpty() && cancelled.isEmpty())
        return LogSent;
    QStringList parts;
    if (!failed.isEmpty())
        parts << QStringLiteral("第%1块失败").arg(failed.join(u'、'));
    if (!cancelled.isEmpty())
        parts << QStringLiteral("第%1块已取消").arg(cancelled.join(u'、'));
    return QStringLiteral("发送未完成：") + parts.join(u'，');
}

void TSendCommand::SetSending(bool sending)
{
    if (sending == sending_)
        return;
    sending_ = sending;
    emit SendingChanged(sending_);
}
