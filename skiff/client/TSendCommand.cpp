/*
 * Runs the send of one file: Start checks the settings and the file, then starts a worker per
 * piece. The workers come back through RunPiece, which passes the piece to the runner, and through
 * PieceEnded, which records each outcome. The last piece to end clears the sending state and
 * produces the result line. Once closing_ is set, both calls stop reaching the runner and the
 * listeners.
 */
#include "TSendCommand.h"

#include "SkiffSendLog.h"
#include "TMessages.h"
#include "uPieces.h"

#include <QCoreApplication>
#include <QFile>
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
    // The hand-overs still queued are run here, each ending at once as
    // cancelled, until every worker has returned from its thread.
    closing_ = true;
    for (const QPointer<TFclientThread>& worker : std::as_const(workers_)) {
        // The wait is cut into 10 ms slices because a worker may be blocked on a queued call that
        // only this loop delivers; an unlimited wait would then hang. The QPointer turns null when
        // a worker frees itself, which also ends the loop.
        while (worker && !worker->wait(10))
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
}

bool TSendCommand::Start(const QString& file, const TSendSettings& settings)
{
    if (sending_)
        return false;
    endedPieces_ = 0;
    sendPieces_ = settings.Pieces;
    SetSending(true);
    // Every refusal after SetSending(true) must leave through here, or sending_ stays set and
    // later sends are refused.
    auto stop = [&](const QString& reason) {
        qCInfo(lcSkiffSend).noquote() << "sending" << file << "to" << settings.PeerAddress << "in"
                                      << settings.Pieces << "pieces not begun:" << reason;
        TMessages::Instance().Error(reason, QStringLiteral("发送文件"));
        SetSending(false);
        return false;
    };
    if (const std::optional<QString> wrong = CheckSendSettings(settings))
        return stop(*wrong);

    sendFile_ = file;
    // The split is only a look at the file's size: each piece reads its own
    // range of the file as it goes, and nothing is written beside the file.
    emit Log(LogSplitting);
    QFile source(sendFile_);
    if (!source.open(QIODevice::ReadOnly))
        return stop(QStringLiteral("无法打开文件“%1”：%2").arg(sendFile_, source.errorString()));
    const qint64 size = source.size();
    source.close();
    if (const std::optional<QString> refused = CheckPieceCount(sendFile_, size, sendPieces_))
        return stop(*refused);
    emit Log(LogSplit);
    emit Log(LogSending);

    // Filled before any worker starts, since PieceEnded writes into it. A slot still Open at the
    // end is reported as failed.
    outcomes_ = QList<TPieceOutcome>(sendPieces_, TPieceOutcome::Open);
    workers_.clear();
    for (int k = 0; k < sendPieces_; ++k) {
        auto* worker =
            new TFclientThread(MakePieceSettings(settings, sendFile_, size, k), *this, this,
                               [this](int index, const TPieceEnd& end) { PieceEnded(index, end); });
        workers_.append(worker);
        worker->start();
    }
    return true;
}

TPieceEnd TSendCommand::RunPiece(const TPieceSettings& settings)
{
    if (closing_)
        return {TPieceOutcome::Cancelled, {}};
    return runner_.RunPiece(settings);
}

void TSendCommand::PieceEnded(int index, const TPieceEnd& end)
{
    // Nothing is told of a send whose owner is going.
    if (closing_)
        return;
    // A bad index records no outcome but still counts below, so the send can finish.
    if (index >= 0 && index < outcomes_.size())
        outcomes_[index] = end.Outcome;
    if (!end.Note.isEmpty())
        emit Log(NoteLine(index, end.Note));
    ++endedPieces_;
    if (endedPieces_ != sendPieces_)
        return;
    // Cleared before SendEnded goes out, so that its handler can call Start again.
    SetSending(false);
    const QString line = ResultLine(outcomes_);
    emit Log(line);
    emit SendEnded(line == LogSent);
}

QString TSendCommand::NoteLine(int index, const QString& note)
{
    // The note is inserted last, so a percent sign and digit inside it are not taken for a
    // placeholder.
    return QStringLiteral("第%1块：%2").arg(index).arg(note);
}

QString TSendCommand::ResultLine(const QList<TPieceOutcome>& outcomes)
{
    QStringList failed;
    QStringList cancelled;
    // Succeeded, Failed, Cancelled, Open gives “发送未完成：第1、3块失败，第2块已取消”: whatever is neither
    // succeeded nor cancelled counts as failed.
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
