#include "THeadlessRunner.h"

#include "TPieceSender.h"

#include <QEventLoop>

TPieceOutcome THeadlessRunner::RunPiece(const TPieceSettings& settings)
{
    TProgressValues progress;
    TPieceSender sender(settings, &progress, &progress);
    sender.SetFailWhenConnectionLost(true);
    if (!sender.Open())
        return sender.Outcome();
    QEventLoop loop;
    QObject::connect(&sender, &TPieceSender::PieceEnded, &loop, &QEventLoop::quit);
    running_.append(&sender);
    if (!sender.Ended())
        loop.exec();
    running_.removeOne(&sender);
    return sender.Outcome();
}

void THeadlessRunner::CancelAll()
{
    const QList<TPieceSender*> running = running_;
    for (TPieceSender* sender : running)
        sender->Cancel();
}
