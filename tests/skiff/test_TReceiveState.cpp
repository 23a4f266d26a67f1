// The transfer-wide receive state: rounds per peer and file name, which
// connections count towards which round, and when a file is merged.
#include "TReceiveState.h"

#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Both addresses come from the range reserved for documentation. The tests open no socket, so here
// they only serve as keys that tell one sender from another.
const QString A = "192.0.2.1";
const QString B = "192.0.2.2";

// EXPECT_TRUE does not stop the test, so a refused announce is reported with peer, name and index,
// and value_or hands back an empty ticket where value() would throw.
TPieceTicket Announce(TReceiveState& state, const QString& peer, const QString& name, int count,
                      int index)
{
    const std::optional<TPieceTicket> ticket = state.Announce(peer, name, count, index);
    EXPECT_TRUE(ticket) << peer.toStdString() << " " << name.toStdString() << index;
    return ticket.value_or(TPieceTicket{});
}

TEST(TReceiveState, MergesOnlyWhenEveryPieceEndedWhole)
{
    struct TCase {
        const char* name;
        std::vector<bool> whole;
        TMergeVerdict verdict;
        int wholePieces;
    };
    const TCase cases[] = {
        {"all whole", {true, true, true}, TMergeVerdict::Merge, 3},
        {"one cut off", {true, false, true}, TMergeVerdict::NotWhole, 2},
        {"none whole", {false, false, false}, TMergeVerdict::NotWhole, 0},
        {"one piece", {true}, TMergeVerdict::Merge, 1},
    };
    for (const TCase& c : cases) {
        TReceiveState state;
        const int n = static_cast<int>(c.whole.size());
        std::vector<TPieceTicket> tickets;
        for (int k = 0; k < n; ++k)
            tickets.push_back(Announce(state, A, "x.txt", n, k));
        // Before each end at least one connection is still open, so the verdict must be None. A
        // connection counts as finished whether or not its piece came whole: for {true, false,
        // true} the finished count goes 1, 2, 3 while the whole pieces go 1, 1, 2, which gives
        // NotWhole with 2 of 3.
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(state.TakeMergeDecision(tickets[k]).verdict, TMergeVerdict::None) << c.name;
            state.ConnectionEnded(tickets[k], c.whole[k]);
            EXPECT_EQ(state.FinishedConnections(A, "x.txt"), k + 1) << c.name;
        }
        // Any ticket of the round will do: the decision belongs to the round, not to the piece
        // that ended last.
        const TMergeDecision decision = state.TakeMergeDecision(tickets[0]);
        EXPECT_EQ(decision.verdict, c.verdict) << c.name;
        EXPECT_EQ(decision.ExpectedPieces, n) << c.name;
        EXPECT_EQ(decision.WholePieces, c.wholePieces) << c.name;
        EXPECT_EQ(decision.Peer, A) << c.name;
        EXPECT_EQ(decision.FileName, "x.txt") << c.name;
        // Fatal on purpose, because the loop below indexes PieceFiles up to n - 1. The files must
        // stand in piece order, since that is the order they are joined in.
        ASSERT_EQ(decision.PieceFiles.size(), n) << c.name;
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(decision.PieceFiles[k], tickets[k].PieceFile) << c.name;
        // Taken once: the next check finds nothing under way.
        EXPECT_EQ(state.TakeMergeDecision(tickets[0]).verdict, TMergeVerdict::None) << c.name;
        EXPECT_EQ(state.FinishedConnections(A, "x.txt"), 0) << c.name;
    }
}

TEST(TReceiveState, PiecesGoUnderPrivateNamesOfTheirPeerAndRound)
{
    TReceiveState state;
    // Both tickets carry the same name, count and index, so only the peer and the round are left
    // to keep the two piece files apart.
    const TPieceTicket a = Announce(state, A, "notes", 2, 1);
    const TPieceTicket b = Announce(state, B, "notes", 2, 1);
    for (const TPieceTicket& t : {a, b}) {
        EXPECT_TRUE(t.PieceFile.startsWith(".notes.")) << t.PieceFile.toStdString();
        EXPECT_TRUE(t.PieceFile.contains(t.Peer)) << t.PieceFile.toStdString();
        // The bare name plus index would be the same string for both peers, and their pieces would
        // overwrite each other.
        EXPECT_NE(t.PieceFile, "notes1");
    }
    EXPECT_NE(a.PieceFile, b.PieceFile);
    EXPECT_NE(a.Round, b.Round);
    // A later round of the same peer and name writes under other names.
    state.ConnectionEnded(a, false);
    // With piece 1 ended and piece 0 never announced, no connection is open, so announcing piece 1
    // again starts a new round instead of being refused as a duplicate.
    const TPieceTicket again = Announce(state, A, "notes", 2, 1);
    EXPECT_NE(again.PieceFile, a.PieceFile);
}

TEST(TReceiveState, TwoPeersSendingTheSameNameAtOnceCountApart)
{
    TReceiveState state;
    const TPieceTicket a0 = Announce(state, A, "same.bin", 2, 0);
    const TPieceTicket b0 = Announce(state, B, "same.bin", 2, 0);
    const TPieceTicket a1 = Announce(state, A, "same.bin", 2, 1);
    const TPieceTicket b1 = Announce(state, B, "same.bin", 2, 1);
    // Three connections for "same.bin" have now ended, two from A and one from B. A count kept by
    // file name alone would pass 2 and let B's half-received file through.
    state.ConnectionEnded(a0, true);
    state.ConnectionEnded(b0, true);
    state.ConnectionEnded(a1, true);
    EXPECT_EQ(state.TakeMergeDecision(b0).verdict, TMergeVerdict::None);
    const TMergeDecision fromA = state.TakeMergeDecision(a1);
    EXPECT_EQ(fromA.verdict, TMergeVerdict::Merge);
    EXPECT_EQ(fromA.Peer, A);
    state.ConnectionEnded(b1, true);
    const TMergeDecision fromB = state.TakeMergeDecision(b1);
    EXPECT_EQ(fromB.verdict, TMergeVerdict::Merge);
    EXPECT_EQ(fromB.Peer, B);
}

TEST(TReceiveState, ARunningRoundRefusesWhatDoesNotBelongToIt)
{
    struct TCase {
        const char* name;
        int count;
        int index;
        bool taken;
    };
    // The round of A for "r" runs with piece 0 of 3 announced and its connection open.
    const TCase cases[] = {
        {"piece 0 again", 3, 0, false}, {"another count", 2, 1, false},
        {"another piece", 3, 1, true},  {"index beyond the count", 3, 3, false},
        {"no index", 3, -1, false},     {"count 0", 0, 0, false},
        {"count 11", 11, 1, false},
    };
    // A fresh state per case keeps an accepted piece, such as "another piece", from changing what
    // the next case is measured against.
    for (const TCase& c : cases) {
        TReceiveState state;
        const TPieceTicket first = Announce(state, A, "r", 3, 0);
        const std::optional<TPieceTicket> t = state.Announce(A, "r", c.count, c.index);
        EXPECT_EQ(t.has_value(), c.taken) << c.name;
        if (t) {
            // An accepted piece must join the running round, not open a second one beside it.
            EXPECT_EQ(t->Round, first.Round) << c.name;
        }
        // Another peer starts a round of its own all the same.
        EXPECT_TRUE(state.Announce(B, "r", 3, 0)) << c.name;
        // Even with a wait of 0 nothing may be reported: the first connection is still open, and a
        // refused announce must not push its round out.
        EXPECT_TRUE(state.TakeAbandoned(0).isEmpty()) << c.name;
    }
}

TEST(TReceiveState, ARoundWhoseConnectionsEndedGivesWayAndIsReported)
{
    TReceiveState state;
    // The sender died after piece 0 and sends the file again.
    const TPieceTicket first0 = Announce(state, A, "f", 2, 0);
    state.ConnectionEnded(first0, true);
    const TPieceTicket second0 = Announce(state, A, "f", 2, 0);
    EXPECT_NE(second0.Round, first0.Round);
    // The long wait shows that the replaced round is handed over at once, because it was displaced
    // and not because it grew old.
    const QList<TMergeDecision> abandoned = state.TakeAbandoned(60000);
    ASSERT_EQ(abandoned.size(), 1);
    EXPECT_EQ(abandoned[0].verdict, TMergeVerdict::NotWhole);
    EXPECT_EQ(abandoned[0].WholePieces, 1);
    // value() gives an empty string when there is no entry for piece 0, so a missing name shows up
    // as a failed comparison.
    EXPECT_EQ(abandoned[0].PieceFiles.value(0), first0.PieceFile);
    // The old ticket counts for nothing; the new round merges on its own.
    state.ConnectionEnded(first0, true);
    // The new round has piece 0 still open, so a count of 1 here would mean the stale ticket was
    // matched by peer and name without regard to its round.
    EXPECT_EQ(state.FinishedConnections(A, "f"), 0);
    const TPieceTicket second1 = Announce(state, A, "f", 2, 1);
    state.ConnectionEnded(second0, true);
    state.ConnectionEnded(second1, true);
    EXPECT_EQ(state.TakeMergeDecision(second1).verdict, TMergeVerdict::Merge);
}

TEST(TReceiveState, ARoundWithNoConnectionLeftIsForgottenAfterTheWait)
{
    TReceiveState state;
    // Piece 0 of 3 came whole; pieces 1 and 2 never connect.
    const TPieceTicket idle = Announce(state, A, "i", 3, 0);
    state.ConnectionEnded(idle, true);
    // Still running: a connection open, or every piece in and the merge check to come.
    const TPieceTicket open = Announce(state, A, "o", 2, 0);
    const TPieceTicket done = Announce(state, A, "d", 1, 0);
    state.ConnectionEnded(done, true);
    EXPECT_TRUE(state.TakeAbandoned(60000).isEmpty()) << "within the wait";
    // Sleeps well past the wait of 5 used next, so that only the state of each round decides
    // whether it is dropped.
    QThread::msleep(20);
    const QList<TMergeDecision> forgotten = state.TakeAbandoned(5);
    ASSERT_EQ(forgotten.size(), 1);
    EXPECT_EQ(forgotten[0].MergedName, "i");
    EXPECT_EQ(forgotten[0].verdict, TMergeVerdict::NotWhole);
    // "o" stays because its connection is open, and "d" because all of its pieces are in and its
    // decision has not been taken yet.
    EXPECT_EQ(state.Rounds(), 2);
    EXPECT_EQ(state.TakeMergeDecision(done).verdict, TMergeVerdict::Merge);
    state.ConnectionEnded(open, false);
}

TEST(TReceiveState, AtMostMaxRoundsPerPeerAreKept)
{
    TReceiveState state;
    std::vector<TPieceTicket> tickets;
    // Each round expects 2 pieces and gets only piece 0, so it stays open and can still take piece
    // 1 further down.
    for (int i = 0; i < TReceiveState::MaxRoundsPerPeer; ++i)
        tickets.push_back(Announce(state, A, QString::number(i), 2, 0));
    QString why;
    EXPECT_FALSE(state.Announce(A, "one more", 1, 0, &why));
    EXPECT_TRUE(why.contains(QString::number(TReceiveState::MaxRoundsPerPeer)))
        << why.toStdString();
    // Its running rounds still take their pieces, and other peers their own rounds.
    EXPECT_TRUE(state.Announce(A, "0", 2, 1));
    EXPECT_TRUE(state.Announce(B, "one more", 1, 0));
    // A round that is over frees its peer's place.
    state.ConnectionEnded(tickets[2], false);
    QThread::msleep(5);
    // Exactly one round qualifies: the others still have open connections. Dropping it here is
    // what makes room for the announce that follows.
    EXPECT_EQ(state.TakeAbandoned(1).size(), 1);
    EXPECT_TRUE(state.Announce(A, "one more", 1, 0));
}

TEST(TReceiveState, AtMostMaxRoundsAreKept)
{
    TReceiveState state;
    std::vector<TPieceTicket> tickets;
    // Each peer takes its share; together they fill every place.
    const auto peer = [](int i) {
        return QStringLiteral("192.0.2.%1").arg(10 + i / TReceiveState::MaxRoundsPerPeer);
    };
    for (int i = 0; i < TReceiveState::MaxRounds; ++i)
        tickets.push_back(Announce(state, peer(i), QString::number(i), 1, 0));
    EXPECT_FALSE(state.Announce(A, "one more", 1, 0));
    EXPECT_FALSE(state.Announce(B, "one more", 1, 0));
    // A round that is being merged still counts; once merged it frees its place.
    state.ConnectionEnded(tickets[0], true);
    const TMergeDecision merging = state.TakeMergeDecision(tickets[0]);
    ASSERT_EQ(merging.verdict, TMergeVerdict::Merge);
    // Taking the decision does not free the place; MergeFinished does, so a caller that gets Merge
    // has to report back.
    EXPECT_FALSE(state.Announce(A, "one more", 1, 0));
    state.MergeFinished(merging);
    EXPECT_TRUE(state.Announce(A, "one more", 1, 0));
    // Joining a round takes no new place.
    EXPECT_EQ(state.Rounds(), TReceiveState::MaxRounds);
}

TEST(TReceiveState, AFileBeingMergedTakesNoNewPieceFromItsPeer)
{
    TReceiveState state;
    const TPieceTicket m = Announce(state, A, "m", 1, 0);
    state.ConnectionEnded(m, true);
    const TMergeDecision decision = state.TakeMergeDecision(m);
    ASSERT_EQ(decision.verdict, TMergeVerdict::Merge);
    // The single piece has ended and its decision is taken, yet the peer and name stay blocked
    // until MergeFinished. The two announces after this one show that the block covers that pair
    // only.
    EXPECT_FALSE(state.Announce(A, "m", 1, 0));
    EXPECT_TRUE(state.Announce(B, "m", 1, 0));
    EXPECT_TRUE(state.Announce(A, "other", 1, 0));
    state.MergeFinished(decision);
    EXPECT_TRUE(state.Announce(A, "m", 1, 0));
}

TEST(TReceiveState, ALongNameIsStoredShortened)
{
    TReceiveState state;
    // The character takes 3 bytes in UTF-8, so the name is 200 * 3 + 4 = 604 bytes. Common file
    // systems allow 255 bytes for one name.
    const QString name = QString(200, QChar(0x6587)) + ".txt"; // 600 bytes and more in UTF-8
    const TPieceTicket t = Announce(state, A, name, 1, 0);
    EXPECT_LE(t.PieceFile.toUtf8().size(), 255);
    state.ConnectionEnded(t, true);
    const TMergeDecision decision = state.TakeMergeDecision(t);
    // MergedName keeps the name as sent, while FileName is the shortened one. At 3 bytes a
    // character, at most 83 fit before ".txt": 83 * 3 + 4 = 253, and 84 would make 256.
    EXPECT_EQ(decision.MergedName, name);
    EXPECT_LE(decision.FileName.toUtf8().size(), 255);
    EXPECT_TRUE(decision.FileName.endsWith(".txt"));
    // Without its 4-character ending, the rest must be a plain prefix of the original. A cut
    // through the middle of a character would leave something that does not match.
    EXPECT_TRUE(name.startsWith(decision.FileName.chopped(4)));
}

TEST(TReceiveState, ConnectionsEndingTogetherAreAllCounted)
{
    // A lost update depends on how the threads happen to be scheduled, so one pass proves little
    // and the race is repeated.
    for (int round = 0; round < 20; ++round) {
        TReceiveState state;
        std::vector<TPieceTicket> tickets;
        for (int k = 0; k < 10; ++k)
            tickets.push_back(Announce(state, A, "c", 10, k));
        std::vector<std::thread> threads;
        // The tickets are all in place before the first thread starts, so the threads only read
        // the vector. k is captured by value because the loop goes on changing it.
        for (int k = 0; k < 10; ++k)
            threads.emplace_back(
                [&state, &tickets, k] { state.ConnectionEnded(tickets[k], true); });
        for (std::thread& t : threads)
            t.join();
        // Needs the joins above: with a connection still to end, or one end lost between threads,
        // the verdict would be None.
        const TMergeDecision decision = state.TakeMergeDecision(tickets[0]);
        ASSERT_EQ(decision.verdict, TMergeVerdict::Merge) << "round " << round;
        EXPECT_EQ(decision.WholePieces, 10);
    }
}

TEST(TReceiveState, ClearForgetsWhatWasUnderWay)
{
    TReceiveState state;
    const TPieceTicket t = Announce(state, A, "z", 2, 0);
    state.Clear();
    // A connection may outlive Clear. Its late end must neither fail nor bring the forgotten round
    // back.
    state.ConnectionEnded(t, true);
    EXPECT_EQ(state.FinishedConnections(A, "z"), 0);
    EXPECT_EQ(state.Rounds(), 0);
}

} // namespace
