#include "TNavigationHistory.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using NodeId = TNavigationHistory::NodeId;
constexpr NodeId None = TTreeModel::None;

// The filled entries from the oldest to the newest, and the cursor's index.
std::vector<NodeId> Filled(const TNavigationHistory& h)
{
    std::vector<NodeId> nodes;
    for (int i = 0; i < TNavigationHistory::Size; ++i)
        if (h.Entry(i) != None)
            nodes.push_back(h.Entry(i));
    return nodes;
}

TNavigationHistory Visited(const std::vector<NodeId>& nodes)
{
    TNavigationHistory h;
    for (NodeId node : nodes)
        h.Record(node);
    return h;
}

TEST(NavigationHistory, StartsBlankWithNothingToGoTo)
{
    TNavigationHistory h;
    EXPECT_EQ(h.HistoryCursor(), 999);
    EXPECT_TRUE(Filled(h).empty());
    EXPECT_FALSE(h.CanBack());
    EXPECT_FALSE(h.CanForward());
    EXPECT_EQ(h.Back(), None);
    EXPECT_EQ(h.Forward(), None);
    EXPECT_EQ(h.HistoryCursor(), 999);

    // One visit: the entry before it is blank, so Back stays off.
    h.Record(7);
    EXPECT_EQ(h.Entry(999), 7);
    EXPECT_FALSE(h.CanBack());
}

TEST(NavigationHistory, BackAndForwardWalkTheVisits)
{
    // A, B, C, Back, Back, Forward.
    TNavigationHistory h = Visited({1, 2, 3});
    EXPECT_EQ(h.Back(), 2);
    EXPECT_EQ(h.Back(), 1);
    EXPECT_EQ(h.HistoryCursor(), 997);
    EXPECT_FALSE(h.CanBack());
    EXPECT_EQ(h.Back(), None);
    EXPECT_EQ(h.HistoryCursor(), 997);
    EXPECT_TRUE(h.CanForward());
    EXPECT_EQ(h.Forward(), 2);
    EXPECT_EQ(h.Forward(), 3);
    EXPECT_FALSE(h.CanForward());
    EXPECT_EQ(h.Forward(), None);
    EXPECT_EQ(Filled(h), std::vector<NodeId>({1, 2, 3}));
}

TEST(NavigationHistory, AVisitAfterBackIsAppendedAndKeepsTheRest)
{
    // A, B, C, Back (to B), D: the log holds A, B, C, D; Back from D gives C.
    TNavigationHistory h = Visited({1, 2, 3});
    EXPECT_EQ(h.Back(), 2);
    h.Record(4);
    EXPECT_EQ(h.HistoryCursor(), 999);
    EXPECT_FALSE(h.CanForward());
    EXPECT_EQ(Filled(h), std::vector<NodeId>({1, 2, 3, 4}));
    EXPECT_EQ(h.Back(), 3);
}

TEST(NavigationHistory, KeepsTheNewestThousandVisits)
{
    for (int visits : {999, 1000, 1001, 2500}) {
        TNavigationHistory h;
        for (int v = 0; v < visits; ++v)
            h.Record(v);
        const int kept = std::min(visits, 1000);
        const std::vector<NodeId> filled = Filled(h);
        ASSERT_EQ(int(filled.size()), kept) << visits;
        EXPECT_EQ(filled.front(), visits - kept) << visits;
        EXPECT_EQ(filled.back(), visits - 1) << visits;
        int steps = 0;
        while (h.Back() != None)
            ++steps;
        // Back reaches index 0 and no further when the log is full.
        EXPECT_EQ(steps, kept - 1) << visits;
        EXPECT_EQ(h.HistoryCursor(), 1000 - kept) << visits;
        EXPECT_EQ(h.Entry(h.HistoryCursor()), visits - kept) << visits;
        EXPECT_FALSE(h.CanBack());
    }
}

TEST(NavigationHistory, ResetBlanksEverything)
{
    TNavigationHistory h = Visited({1, 2, 3});
    h.Back();
    h.Reset();
    EXPECT_TRUE(Filled(h).empty());
    EXPECT_EQ(h.HistoryCursor(), 999);
    EXPECT_FALSE(h.CanForward());
}

TEST(NavigationHistory, PurgeDropsRemovedNodesAndTheCursorStaysOnItsEntry)
{
    const struct {
        const char* name;
        std::vector<NodeId> visits;
        int backs;                // Back commands before the removal
        std::set<NodeId> removed; // nodes that left the tree
        std::vector<NodeId> left;
        NodeId atCursor; // None: the cursor rests on a blank
        int cursor;
    } cases[] = {
        // The cursor's entry survives: it keeps pointing at it.
        {"newer entry goes", {1, 2, 3, 4}, 2, {4}, {1, 2, 3}, 2, 998},
        {"older entry goes", {1, 2, 3, 4}, 2, {1}, {2, 3, 4}, 2, 997},
        {"both sides go", {1, 2, 3, 4, 5}, 2, {1, 4}, {2, 3, 5}, 3, 998},
        {"a node visited twice goes twice", {1, 2, 1, 3}, 0, {1}, {2, 3}, 3, 999},
        // The cursor's own entry goes: the nearest older one is taken.
        {"cursor entry goes", {1, 2, 3, 4}, 1, {3}, {1, 2, 4}, 2, 998},
        {"newest entry goes", {1, 2, 3}, 0, {3}, {1, 2}, 2, 999},
        {"all older go too", {1, 2, 3, 4}, 2, {1, 2}, {3, 4}, None, 997},
        {"everything goes", {1, 2}, 0, {1, 2}, {}, None, 999},
        {"nothing goes", {1, 2, 3}, 1, {9}, {1, 2, 3}, 2, 998},
    };
    for (const auto& c : cases) {
        TNavigationHistory h = Visited(c.visits);
        for (int b = 0; b < c.backs; ++b)
            h.Back();
        h.Purge([&](NodeId node) { return c.removed.count(node) > 0; });
        EXPECT_EQ(Filled(h), c.left) << c.name;
        EXPECT_EQ(h.HistoryCursor(), c.cursor) << c.name;
        EXPECT_EQ(h.Entry(h.HistoryCursor()), c.atCursor) << c.name;
        // No walk reaches a removed node.
        while (h.Back() != None)
            EXPECT_EQ(c.removed.count(h.Entry(h.HistoryCursor())), 0u) << c.name;
        for (NodeId node = h.Forward(); node != None; node = h.Forward())
            EXPECT_EQ(c.removed.count(node), 0u) << c.name;
    }
}

TEST(NavigationHistory, PurgeOfAFullLogLeavesBlanksAtTheOldEnd)
{
    TNavigationHistory h;
    for (int v = 0; v < 1500; ++v)
        h.Record(v % 3);
    h.Purge([](NodeId node) { return node == 1; });
    const std::vector<NodeId> filled = Filled(h);
    ASSERT_EQ(filled.size(), 667u);
    EXPECT_EQ(h.Entry(332), None);
    EXPECT_NE(h.Entry(333), None);
    EXPECT_EQ(filled.back(), 2); // visit 1499
    int steps = 0;
    while (h.Back() != None)
        ++steps;
    EXPECT_EQ(steps, 666);
    // Later visits go on filling the log from the new end.
    h.Record(5);
    EXPECT_EQ(h.Entry(999), 5);
    EXPECT_EQ(Filled(h).size(), 668u);
}

} // namespace
