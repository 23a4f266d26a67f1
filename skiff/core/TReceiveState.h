#pragma once

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <optional>

// The piece a receiving connection carries: which file, which piece of it,
// and the round of that file it was announced in.
struct TPieceTicket {
    QString MergedName;
    int ExpectedPieces = 0;
    int Index = -1; // -1: the piece name ends in no index that fits the count
    quint64 Round = 0;
};

enum class TMergeVerdict {
    None,     // not all connections of the file have ended yet
    Merge,    // every piece arrived whole: merge them
    NotWhole, // the connections ended, but not every piece arrived whole
};

struct TMergeDecision {
    TMergeVerdict verdict = TMergeVerdict::None;
    QString MergedName;
    int ExpectedPieces = 0;
    int WholePieces = 0;
};

// Transfer-wide receive state, shared by the connection threads and the main
// thread under one lock. Connections count towards the file they carry, so a
// stray connection or another sender's file never starts a merge; a file is
// merged only when each of its pieces arrived whole.
//
// A round of a file is one attempt to send it. A piece index announced a
// second time, or another piece count, starts a new round: what is left of an
// earlier attempt that never finished does not mix into the new one.
class TReceiveState {
public:
    // A connection announces the piece it carries. Refused (no ticket) while
    // that file is being merged, so that no piece of it is rewritten under the
    // merge.
    std::optional<TPieceTicket> Announce(const QString& mergedName, int expectedPieces, int index);

    // A connection thread has ended. Tickets of a round that is over count for nothing.
    void ConnectionEnded(const TPieceTicket& ticket, bool whole);

    // The merge check of a file (main thread). Once as many of its connections
    // have ended as it has pieces, the round is over: Merge when every piece
    // arrived whole (the file is then marked as being merged until
    // MergeFinished), NotWhole otherwise.
    TMergeDecision TakeMergeDecision(const QString& mergedName);
    void MergeFinished(const QString& mergedName);

    // Listening has begun anew: nothing is under way.
    void Clear();

    // Connections of the file's current round that have ended (0 when none is under way).
    int FinishedConnections(const QString& mergedName) const;

private:
    struct TIncomingFile {
        int ExpectedPieces = 0;
        int FinishedConnections = 0;
        QSet<int> Announced;
        QSet<int> Whole;
        quint64 Round = 0;
    };

    mutable QMutex mutex_;
    QHash<QString, TIncomingFile> files_;
    QSet<QString> merging_;
    quint64 nextRound_ = 1;
};
