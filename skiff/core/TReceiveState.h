#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The piece a receiving connection carries: which file from which peer, which
// piece of it, the round it belongs to and the private name it is written under.
struct TPieceTicket {
    QString Peer;
    QString MergedName; // as the peer named it
    int ExpectedPieces = 0;
    int Index = 0;
    quint64 Round = 0;
    QString PieceFile; // file name inside the received-files folder
};

enum class TMergeVerdict {
    None,     // not all connections of the round have ended yet
    Merge,    // every piece arrived whole: merge them
    NotWhole, // the round is over, but not every piece arrived whole
};

// How a round ended.
struct TMergeDecision {
    TMergeVerdict verdict = TMergeVerdict::None;
    QString Peer;
    QString MergedName; // as the peer named it
    QString FileName;   // the name to store it under: MergedName, shortened to fit
    int ExpectedPieces = 0;
    int WholePieces = 0;
    QStringList PieceFiles; // the private names of pieces 0 .. ExpectedPieces-1
};

// Transfer-wide receive state, shared by the connection threads and the main
// thread under one lock.
//
// A round is one attempt of one peer to send one file: rounds are kept per
// sending peer and file name, so two peers sending files of the same name at
// once never mix. A connection counts towards the round it announced, so a
// stray connection never starts a merge; a round is merged only when each of
// its pieces arrived whole.
class TReceiveState {
public:
    // Rounds under way (merges included) at most: a peer cannot make the
    // receiver keep state for ever more names.
    static constexpr int MaxRounds = 32;
    // Rounds of one peer at most, well below MaxRounds, so that one host can
    // never take every place and keep the others out.
    static constexpr int MaxRoundsPerPeer = 8;

    TReceiveState();

    // A connection from `peer` announces piece `index` of `expectedPieces`.
    // It joins that peer's round for the name, or starts one. Refused (no
    // ticket) when the index does not fit the count, when the peer's round
    // for the name is still running and the piece does not belong to it (its
    // index came already, or another count), while that round is being
    // merged, when MaxRounds rounds are under way, and when the peer has
    // MaxRoundsPerPeer of them. A round whose connections have all ended
    // gives way to a new one; it is reported by TakeAbandoned. `why`, when
    // given, takes the reason of a refusal in words for the log.
    std::optional<TPieceTicket> Announce(const QString& peer, const QString& mergedName,
                                         int expectedPieces, int index, QString* why = nullptr);

    // A connection thread has ended. Tickets of a round that is over count for nothing.
    void ConnectionEnded(const TPieceTicket& ticket, bool whole);

    // The merge check of a ticket's round (main thread). Once as many of its
    // connections have ended as it has pieces, the round is over: Merge when
    // every piece arrived whole (the round then counts as being merged until
    // MergeFinished), NotWhole otherwise.
    TMergeDecision TakeMergeDecision(const TPieceTicket& ticket);
    void MergeFinished(const TMergeDecision& decision);

    // Rounds that gave way to a new one of the same peer and name, and rounds
    // whose connections all ended more than `idleMs` ago without the rest of
    // their pieces coming: both are over, not whole.
    QList<TMergeDecision> TakeAbandoned(qint64 idleMs);

    // Listening has begun anew: nothing is under way.
    void Clear();

    // Connections of the peer's current round for the name that have ended
    // (0 when none is under way).
    int FinishedConnections(const QString& peer, const QString& mergedName) const;
    // Rounds under way, merges included.
    int Rounds() const;

private:
    struct TRound {
        QString Peer;
        QString MergedName;
        int ExpectedPieces = 0;
        int FinishedConnections = 0;
        int RunningConnections = 0;
        QSet<int> Announced;
        QSet<int> Whole;
        quint64 Round = 0;
        QElapsedTimer idle; // since its last connection ended
    };
    static QString Key(const QString& peer, const QString& mergedName);
    static TMergeDecision Ended(const TRound& round, TMergeVerdict verdict);
    static QString PieceFile(const TRound& round, int index);
    int PeerRounds(const QString& peer) const;

    mutable QMutex mutex_;
    QHash<QString, TRound> rounds_;
    QSet<QString> merging_;
    QList<TMergeDecision> abandoned_;
    quint64 nextRound_;
};
