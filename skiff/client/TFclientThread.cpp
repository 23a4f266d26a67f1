/*
 * Runs one piece as two blocking calls into the main thread, first the runner, then the end
 * handler.
 */
#include "TFclientThread.h"

TFclientThread::TFclientThread(const TPieceSettings& settings, TPieceRunner& runner,
                               QObject* mainContext, TEndHandler ended)
    : settings_(settings), runner_(runner), mainContext_(mainContext), ended_(std::move(ended))
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TFclientThread::run()
{
    // Both lambdas capture this local by reference, which works because run() waits for each.
    TPieceEnd end;
    QMetaObject::invokeMethod(
        mainContext_, [&] { end = runner_.RunPiece(settings_); }, Qt::BlockingQueuedConnection);
    const int index = PieceIndexOf(settings_.PiecePath);
    QMetaObject::invokeMethod(
        mainContext_, [&] { ended_(index, end); }, Qt::BlockingQueuedConnection);
}
