/*
 * Runs a piece by waiting in a nested event loop until its sender reports the end.
 */
#include "THeadlessRunner.h"

#include "TPieceSender.h"

#include <QEventLoop>

TPieceEnd THeadlessRunner::RunPiece(const TPieceSettings& settings)
{
    // A piece whose turn comes after the cancel never connects.
    if (cancelled_)
        return {TPieceOutcome::Cancelled, {}};
    TProgressValues progress;
    TPieceSender sender(settings, &progress, &progress);
    sender.SetFailWhenConnectionLost(true);
    if (!sender.Open())
        return {sender.Outcome(), sender.Note()};
    QEventLoop loop;
    QObject::connect(&sender, &TPieceSender::PieceEnded, &loop, &QEventLoop::quit);
    running_.append(&sender);
    if (!sender.Ended())
        loop.exec();
    // The sender is a local, so it must leave the list before this returns.
    running_.removeOne(&sender);
    return {sender.Outcome(), sender.Note()};
}

void THeadlessRunner::CancelAll()
{
    cancelled_ = true;
    // A copy, so that changes to running_ during Cancel cannot upset the loop.
    const QList<TPieceSender*> running = running_;
    for (TPieceSender* sender : running)
        sender->Cancel();
}
