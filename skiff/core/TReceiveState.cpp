/*
 * Tracks the pieces arriving for each file and decides, once per round, whether they can be
 * merged. Announce joins or opens a round and returns a ticket; ConnectionEnded books the end of
 * that connection, and must come before TakeMergeDecision, which closes the round when enough
 * connections have finished. A name being merged stays blocked until MergeFinished. Rounds that
 * stall are collected by TakeAbandoned. The public methods take mutex_; the helpers do not.
 */
#include "TReceiveState.h"

#include "uPieces.h"

#include <QDateTime>
#include <QMutexLocker>

// Round numbers go into the names of pieces, which outlive a run when a file
// does not arrive whole: starting from the clock keeps a later run's names
// apart from an earlier one's.
TReceiveState::TReceiveState() : nextRound_(quint64(QDateTime::currentMSecsSinceEpoch())) {}

QString TReceiveState::Key(const QString& peer, const QString& mergedName)
{
    return peer + u'\n' + mergedName;
}

QString TReceiveState::PieceFile(const TRound& round, int index)
{
    // The round number in the name keeps two rounds of the same file from writing to the same
    // piece files.
    return PrivatePieceName(FitFileName(round.MergedName), round.Peer, round.Round, index);
}

TMergeDecision TReceiveState::Ended(const TRound& round, TMergeVerdict verdict)
{
    TMergeDecision decision;
    decision.verdict = verdict;
    decision.Peer = round.Peer;
    decision.MergedName = round.MergedName;
    decision.FileName = FitFileName(round.MergedName);
    decision.ExpectedPieces = round.ExpectedPieces;
    decision.WholePieces = static_cast<int>(round.Whole.size());
    // Lists a path for every expected index in order, arrived or not: with 3 of 5 pieces whole
    // there are still five paths.
    for (int k = 0; k < round.ExpectedPieces; ++k)
        decision.PieceFiles << PieceFile(round, k);
    return decision;
}

// The caller must hold mutex_. Merging files count too, and none counts twice, because a key moves
// from rounds_ to merging_ under one lock.
int TReceiveState::PeerRounds(const QString& peer) const
{
    const QString prefix = Key(peer, {});
    int n = 0;
    for (const TRound& round : rounds_)
        n += round.Peer == peer;
    for (const QString& key : merging_)
        n += key.startsWith(prefix);
    return n;
}

std::optional<TPieceTicket> TReceiveState::Announce(const QString& peer, const QString& mergedName,
                                                    int expectedPieces, int index, QString* why)
{
    const auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (expectedPieces < 1 || expectedPieces > MaxPieces || index < 0 || index >= expectedPieces)
        return refuse(QStringLiteral("块号或块数不对"));
    QMutexLocker lock(&mutex_);
    const QString key = Key(peer, mergedName);
    if (merging_.contains(key))
        return refuse(QStringLiteral("同名文件正在合并"));
    auto it = rounds_.find(key);
    // A different piece count or a repeated index cannot belong to this round. If the round is
    // idle and unfinished, it gives way to a new one: with 3 pieces expected, piece 0 ended and
    // nothing running, a second piece 0 starts afresh.
    if (it != rounds_.end() &&
        (it->ExpectedPieces != expectedPieces || it->Announced.contains(index))) {
        // Still running, or whole and about to be merged.
        if (it->RunningConnections > 0 || it->FinishedConnections >= it->ExpectedPieces)
            return refuse(QStringLiteral("不属于正在接收的同名文件"));
        // Kept for the next TakeAbandoned, since this call can only return a ticket.
        abandoned_ << Ended(*it, TMergeVerdict::NotWhole);
        rounds_.erase(it);
        it = rounds_.end();
    }
    if (it == rounds_.end()) {
        // The limits apply only to opening a round; a further piece of a round already open is not
        // held to them.
        if (PeerRounds(peer) >= MaxRoundsPerPeer)
            return refuse(QStringLiteral("该地址同时最多发送%1个文件").arg(MaxRoundsPerPeer));
        if (rounds_.size() + merging_.size() >= MaxRounds)
            return refuse(QStringLiteral("同时最多接收%1个文件").arg(MaxRounds));
        TRound round;
        round.Peer = peer;
        round.MergedName = mergedName;
        round.ExpectedPieces = expectedPieces;
        round.Round = nextRound_++;
        it = rounds_.insert(key, round);
    }
    it->Announced.insert(index);
    ++it->RunningConnections;
    return TPieceTicket{peer, mergedName, expectedPieces, index, it->Round, PieceFile(*it, index)};
}

void TReceiveState::ConnectionEnded(const TPieceTicket& ticket, bool whole)
{
    QMutexLocker lock(&mutex_);
    const auto it = rounds_.find(Key(ticket.Peer, ticket.MergedName));
    // A ticket from a round since replaced or cleared must not change the counts of its successor.
    if (it == rounds_.end() || it->Round != ticket.Round)
        return;
    // Broken connections count as finished too; only Whole tells which pieces arrived.
    ++it->FinishedConnections;
    // The idle time restarts whenever the last running connection ends.
    if (--it->RunningConnections == 0)
        it->idle.start();
    if (whole)
        it->Whole.insert(ticket.Index);
}

TMergeDecision TReceiveState::TakeMergeDecision(const TPieceTicket& ticket)
{
    QMutexLocker lock(&mutex_);
    const QString key = Key(ticket.Peer, ticket.MergedName);
    const auto it = rounds_.find(key);
    // The first caller after the final connection ends takes the decision and the round is erased,
    // so later callers get an empty one.
    if (it == rounds_.end() || it->Round != ticket.Round ||
        it->FinishedConnections < it->ExpectedPieces)
        return {};
    // Three finished connections with one broken leave Whole at 2 of 3, so the round ends as
    // NotWhole.
    const bool whole = it->Whole.size() == it->ExpectedPieces;
    const TMergeDecision decision =
        Ended(*it, whole ? TMergeVerdict::Merge : TMergeVerdict::NotWhole);
    // Marked under the same lock that erases the round, so no new announcement of the name slips
    // in between. The caller must call MergeFinished afterwards, or the name stays refused.
    if (whole)
        merging_.insert(key);
    rounds_.erase(it);
    return decision;
}

void TReceiveState::MergeFinished(const TMergeDecision& decision)
{
    QMutexLocker lock(&mutex_);
    merging_.remove(Key(decision.Peer, decision.MergedName));
}

QList<TMergeDecision> TReceiveState::TakeAbandoned(qint64 idleMs)
{
    QMutexLocker lock(&mutex_);
    for (auto it = rounds_.begin(); it != rounds_.end();) {
        // A round with all its connections finished is left to TakeMergeDecision, however long it
        // has been idle.
        if (it->RunningConnections == 0 && it->FinishedConnections < it->ExpectedPieces &&
            it->idle.isValid() && it->idle.hasExpired(idleMs)) {
            abandoned_ << Ended(*it, TMergeVerdict::NotWhole);
            it = rounds_.erase(it);
        } else {
            ++it;
        }
    }
    // Hands over each abandoned round once, including those set aside by Announce.
    return std::exchange(abandoned_, {});
}

void TReceiveState::Clear()
{
    // nextRound_ is kept, so tickets issued before the clearing match no later round.
    QMutexLocker lock(&mutex_);
    rounds_.clear();
    merging_.clear();
    abandoned_.clear();
}

int TReceiveState::FinishedConnections(const QString& peer, const QString& mergedName) const
{
    QMutexLocker lock(&mutex_);
    const auto it = rounds_.constFind(Key(peer, mergedName));
    // Also 0 once the merge decision has been taken, as the round is gone by then.
    return it == rounds_.cend() ? 0 : it->FinishedConnections;
}

int TReceiveState::Rounds() const
{
    QMutexLocker lock(&mutex_);
    return static_cast<int>(rounds_.size() + merging_.size());
}
