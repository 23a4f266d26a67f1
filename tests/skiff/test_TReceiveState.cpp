// The transfer-wide receive state: which connections count towards which
// file, and when a file is merged.
#include "TReceiveState.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TPieceTicket Announce(TReceiveState& state, const QString& name, int count, int index)
{
    const std::optional<TPieceTicket> ticket = state.Announce(name, count, index);
    EXPECT_TRUE(ticket) << name.toStdString() << index;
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
            tickets.push_back(Announce(state, "x.txt", n, k));
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(state.TakeMergeDecision("x.txt").verdict, TMergeVerdict::None) << c.name;
            state.ConnectionEnded(tickets[k], c.whole[k]);
            EXPECT_EQ(state.FinishedConnections("x.txt"), k + 1 < n ? k + 1 : n) << c.name;
        }
        const TMergeDecision decision = state.TakeMergeDecision("x.txt");
        EXPECT_EQ(decision.verdict, c.verdict) << c.name;
        EXPECT_EQ(decision.ExpectedPieces, n) << c.name;
        EXPECT_EQ(decision.WholePieces, c.wholePieces) << c.name;
        // Taken once: the next check finds nothing under way.
        EXPECT_EQ(state.TakeMergeDecision("x.txt").verdict, TMergeVerdict::None) << c.name;
        EXPECT_EQ(state.FinishedConnections("x.txt"), 0) << c.name;
    }
}

TEST(TReceiveState, TwoFilesAtOnceCountApart)
{
    TReceiveState state;
    const TPieceTicket a0 = Announce(state, "a", 2, 0);
    const TPieceTicket b0 = Announce(state, "b", 1, 0);
    const TPieceTicket a1 = Announce(state, "a", 2, 1);
    state.ConnectionEnded(a0, true);
    state.ConnectionEnded(b0, true);
    EXPECT_EQ(state.TakeMergeDecision("a").verdict, TMergeVerdict::None);
    EXPECT_EQ(state.TakeMergeDecision("b").verdict, TMergeVerdict::Merge);
    state.MergeFinished("b");
    state.ConnectionEnded(a1, true);
    EXPECT_EQ(state.TakeMergeDecision("a").verdict, TMergeVerdict::Merge);
}

TEST(TReceiveState, AFileBeingMergedTakesNoNewPiece)
{
    TReceiveState state;
    state.ConnectionEnded(Announce(state, "m", 1, 0), true);
    ASSERT_EQ(state.TakeMergeDecision("m").verdict, TMergeVerdict::Merge);
    EXPECT_FALSE(state.Announce("m", 1, 0));
    EXPECT_TRUE(state.Announce("other", 1, 0));
    state.MergeFinished("m");
    EXPECT_TRUE(state.Announce("m", 1, 0));
}

TEST(TReceiveState, ASecondAttemptLeavesTheUnfinishedFirstBehind)
{
    TReceiveState state;
    // The first attempt: piece 0 ended whole, piece 1 still hangs.
    const TPieceTicket first0 = Announce(state, "f", 2, 0);
    const TPieceTicket first1 = Announce(state, "f", 2, 1);
    state.ConnectionEnded(first0, true);
    // The file is sent again: piece 0 a second time starts a new round.
    const TPieceTicket second0 = Announce(state, "f", 2, 0);
    const TPieceTicket second1 = Announce(state, "f", 2, 1);
    state.ConnectionEnded(first1, false); // the old connection gives up: counts for nothing
    EXPECT_EQ(state.FinishedConnections("f"), 0);
    state.ConnectionEnded(second0, true);
    state.ConnectionEnded(second1, true);
    EXPECT_EQ(state.TakeMergeDecision("f").verdict, TMergeVerdict::Merge);

    // Another piece count for the same name is another file, too.
    const TPieceTicket three = Announce(state, "g", 3, 0);
    const TPieceTicket two = Announce(state, "g", 2, 0);
    state.ConnectionEnded(three, true);
    state.ConnectionEnded(two, true);
    EXPECT_EQ(state.FinishedConnections("g"), 1);
}

TEST(TReceiveState, APieceWithoutAFittingIndexNeverMakesTheFileWhole)
{
    TReceiveState state;
    const TPieceTicket good = Announce(state, "h", 2, 0);
    const TPieceTicket odd = Announce(state, "h", 2, -1);
    state.ConnectionEnded(good, true);
    state.ConnectionEnded(odd, true);
    const TMergeDecision decision = state.TakeMergeDecision("h");
    EXPECT_EQ(decision.verdict, TMergeVerdict::NotWhole);
    EXPECT_EQ(decision.WholePieces, 1);
}

TEST(TReceiveState, ConnectionsEndingTogetherAreAllCounted)
{
    for (int round = 0; round < 20; ++round) {
        TReceiveState state;
        std::vector<TPieceTicket> tickets;
        for (int k = 0; k < 10; ++k)
            tickets.push_back(Announce(state, "c", 10, k));
        std::vector<std::thread> threads;
        for (int k = 0; k < 10; ++k)
            threads.emplace_back(
                [&state, &tickets, k] { state.ConnectionEnded(tickets[k], true); });
        for (std::thread& t : threads)
            t.join();
        const TMergeDecision decision = state.TakeMergeDecision("c");
        ASSERT_EQ(decision.verdict, TMergeVerdict::Merge) << "round " << round;
        EXPECT_EQ(decision.WholePieces, 10);
    }
}

TEST(TReceiveState, ClearForgetsWhatWasUnderWay)
{
    TReceiveState state;
    const TPieceTicket t = Announce(state, "z", 2, 0);
    state.Clear();
    state.ConnectionEnded(t, true);
    EXPECT_EQ(state.FinishedConnections("z"), 0);
}

} // namespace
