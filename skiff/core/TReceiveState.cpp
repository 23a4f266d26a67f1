#include "TReceiveState.h"

#include <QMutexLocker>

std::optional<TPieceTicket> TReceiveState::Announce(const QString& mergedName, int expectedPieces,
                                                    int index)
{
    QMutexLocker lock(&mutex_);
    if (merging_.contains(mergedName))
        return std::nullopt;
    auto it = files_.find(mergedName);
    const bool newRound = it == files_.end() || it->ExpectedPieces != expectedPieces ||
                          (index >= 0 && it->Announced.contains(index));
    if (newRound) {
        TIncomingFile file;
        file.ExpectedPieces = expectedPieces;
        file.Round = nextRound_++;
        it = files_.insert(mergedName, file);
    }
    if (index >= 0)
        it->Announced.insert(index);
    return TPieceTicket{mergedName, expectedPieces, index, it->Round};
}

void TReceiveState::ConnectionEnded(const TPieceTicket& ticket, bool whole)
{
    QMutexLocker lock(&mutex_);
    const auto it = files_.find(ticket.MergedName);
    if (it == files_.end() || it->Round != ticket.Round)
        return;
    ++it->FinishedConnections;
    if (whole && ticket.Index >= 0)
        it->Whole.insert(ticket.Index);
}

TMergeDecision TReceiveState::TakeMergeDecision(const QString& mergedName)
{
    QMutexLocker lock(&mutex_);
    TMergeDecision decision;
    decision.MergedName = mergedName;
    const auto it = files_.find(mergedName);
    if (it == files_.end() || it->FinishedConnections < it->ExpectedPieces)
        return decision;
    decision.ExpectedPieces = it->ExpectedPieces;
    decision.WholePieces = static_cast<int>(it->Whole.size());
    if (decision.WholePieces == decision.ExpectedPieces) {
        decision.verdict = TMergeVerdict::Merge;
        merging_.insert(mergedName);
    } else {
        decision.verdict = TMergeVerdict::NotWhole;
    }
    files_.erase(it);
    return decision;
}

void TReceiveState::MergeFinished(const QString& mergedName)
{
    QMutexLocker lock(&mutex_);
    merging_.remove(mergedName);
}

int TReceiveState::FinishedConnections(const QString& mergedName) const
{
    QMutexLocker lock(&mutex_);
    const auto it = files_.constFind(mergedName);
    return it == files_.cend() ? 0 : it->FinishedConnections;
}

void TReceiveState::Clear()
{
    QMutexLocker lock(&mutex_);
    files_.clear();
    merging_.clear();
}
