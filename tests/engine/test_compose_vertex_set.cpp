#include "engine/vertex_set.h"

#include <gtest/gtest.h>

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
    for (Case c : cases) {
        c.a.unionWith(c.b);
        EXPECT_EQ(c.a.isRange(), c.range) << c.what;
        EXPECT_EQ(c.a.flags, c.flags) << c.what;
        if (c.range) {
            EXPECT_EQ(c.a.rangeStart, c.start) << c.what;
            EXPECT_EQ(c.a.rangeEnd, c.end) << c.what;
            EXPECT_EQ(c.a.count(), c.end - c.start) << c.what;
        } else {
            EXPECT_EQ(c.a.sortedList(), c.members) << c.what;
            EXPECT_EQ(c.a.count(), c.members.size()) << c.what;
            for (uint32_t p = 0; p < c.a.count(); ++p)
                EXPECT_EQ(c.a.at(p), c.members[p]) << c.what;
        }
    }
}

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
