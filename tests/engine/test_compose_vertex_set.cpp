/*
 * Tests VertexSet in three ways: unionWith across range and list modes with flag merging, the
 * cached sorted list following later inserts, and the members container checked against std::set.
 * The union cases show that flags combine by OR (1 | 4 = 5, 1 | 2 = 3) and that rangeEnd is
 * exclusive. A range absorbing list members widens to cover them, while a list absorbing a range
 * adds the range's members.
 */
#include "engine/vertex_set.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace velane;

TEST(VertexSetUnion, ModesAndFlags) {
    struct Case {
        const char* what;
        VertexSet a, b;
        bool range;
        uint32_t start, end;
        std::vector<uint32_t> members; // list mode result
        uint32_t flags;
    };
    const std::vector<Case> cases = {
        {"empty takes the other's range", VertexSet(), VertexSet::range(3, 8, 4), true, 3, 8, {}, 4},
        {"empty takes the other's list", VertexSet(), VertexSet::list({9, 2}, 1), false, 0, 0, {2, 9}, 1},
        {"range widens to a range", VertexSet::range(5, 8, 1), VertexSet::range(2, 6, 4), true, 2, 8, {}, 5},
        {"range widens over list members", VertexSet::range(5, 8, 1), VertexSet::list({11, 1}, 2), true, 1, 12, {}, 3},
        {"list takes range members",
         VertexSet::list({0, 7}, 4),
         VertexSet::range(2, 4, 1),
         false,
         0,
         0,
         {0, 2, 3, 7},
         5},
        {"list takes list members", VertexSet::list({5}, 1), VertexSet::list({5, 6}, 1), false, 0, 0, {5, 6}, 1},
    };
    // Each Case is copied, so every union runs on a fresh pair.
    for (Case c : cases) {
        c.a.unionWith(c.b);
        EXPECT_EQ(c.a.isRange(), c.range) << c.what;
        EXPECT_EQ(c.a.flags, c.flags) << c.what;
        if (c.range) {
            EXPECT_EQ(c.a.rangeStart, c.start) << c.what;
            EXPECT_EQ(c.a.rangeEnd, c.end) << c.what;
            // A range counts end - start members; for example, 1..12 after absorbing {11, 1}
            // counts 11.
            EXPECT_EQ(c.a.count(), c.end - c.start) << c.what;
        } else {
            EXPECT_EQ(c.a.sortedList(), c.members) << c.what;
            EXPECT_EQ(c.a.count(), c.members.size()) << c.what;
            // In list mode, at(p) follows sorted order.
            for (uint32_t p = 0; p < c.a.count(); ++p)
                EXPECT_EQ(c.a.at(p), c.members[p]) << c.what;
        }
    }
}

// The union clears sortedValid, so the next sortedList call rebuilds the list and includes 0.
TEST(VertexSetUnion, SortedListFollowsLaterInserts) {
    VertexSet s = VertexSet::list({4, 1});
    EXPECT_EQ(s.sortedList(), (std::vector<uint32_t>{1, 4}));
    s.unionWith(VertexSet::list({0}));
    EXPECT_FALSE(s.sortedValid);
    EXPECT_EQ(s.sortedList(), (std::vector<uint32_t>{0, 1, 4}));
    s.clear();
    EXPECT_TRUE(s.isEmpty());
    EXPECT_EQ(s.count(), 0u);
}

// Listed members against std::set over sets of different shapes: small, clustered (a stamp's rows, sorted
// through their span), spread over the whole index range, with repeats and with the largest index.
TEST(VertexSetMembers, MatchAnOrderedSet) {
    struct Case {
        const char* what;
        uint32_t count, spread, base;
    };
    const Case cases[] = {
        {"small", 40, 100, 0},
        {"clustered", 5000, 12000, 700000},
        {"spread", 3000, 0xfffffff0u, 0},
        {"dense run at the top", 600, 600, 0xffffffffu - 599},
    };
    uint64_t seed = 12345;
    // A 64-bit linear congruential step that returns the high 32 bits, which makes every run draw
    // the same values.
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(seed >> 32);
    };
    for (const Case& c : cases) {
        VertexSet set;
        std::set<uint32_t> want;
        for (uint32_t k = 0; k < c.count; ++k) {
            // In "dense run at the top", base + 599 reaches 0xffffffff, the largest index.
            const uint32_t v = c.base + next() % c.spread;
            // insert reports true only for a new member, matching std::set's second.
            EXPECT_EQ(set.members.insert(v), want.insert(v).second) << c.what;
            if (k % 3 == 0) // a repeat
                EXPECT_FALSE(set.members.insert(v)) << c.what;
        }
        ASSERT_EQ(set.count(), want.size()) << c.what;
        EXPECT_EQ(set.sortedList(), std::vector<uint32_t>(want.begin(), want.end())) << c.what;
        // Probes come from the same distribution, so they mix hits and misses.
        for (uint32_t probe = 0; probe < 200; ++probe) {
            const uint32_t v = c.base + next() % c.spread;
            EXPECT_EQ(set.contains(v), want.count(v) == 1) << c.what << " " << v;
        }
        // A copy answers alike; removing the odd vertices leaves the even ones in order.
        VertexSet copy = set;
        // eraseIf works on members directly, so the test clears sortedValid itself before asking
        // for the sorted list.
        copy.members.eraseIf([](uint32_t v) { return v % 2 == 1; });
        copy.sortedValid = false;
        std::vector<uint32_t> even;
        for (uint32_t v : want)
            if (v % 2 == 0)
                even.push_back(v);
        EXPECT_EQ(copy.sortedList(), even) << c.what;
        for (uint32_t v : want)
            ASSERT_EQ(copy.contains(v), v % 2 == 0) << c.what << " " << v;
        // Cleared, the set is empty and takes new members again.
        set.clear();
        EXPECT_TRUE(set.isEmpty()) << c.what;
        EXPECT_FALSE(set.contains(*want.begin())) << c.what;
        // After clear, the former largest member inserts as new again.
        EXPECT_TRUE(set.members.insert(*want.rbegin())) << c.what;
        EXPECT_EQ(set.sortedList(), std::vector<uint32_t>{*want.rbegin()}) << c.what;
    }
}
