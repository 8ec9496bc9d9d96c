/*
 * Influence pairs are read from comma text and from JSON arrays, taking two accepted items at a
 * time as (source, destination) and dropping a trailing odd item. resolveInfluencePairs turns the
 * pairs into source and output column indices and may add output columns, and mapRow then sums
 * weighted source rows into those output columns along the pairs. Resolution is decided before any
 * output column is added, so mirroring in place only moves influences that already had values. The
 * last test installs a recording event sink to check when scripts are asked for pairs, then
 * removes it.
 */
#include "engine/host_interfaces.h"
#include "engine/skin_layer_manager.h"
#include "mirror/influence_pairs.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace velane;

namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;

// Reduces pairs to (source, destination) so whole lists compare with one EXPECT_EQ.
Pairs plain(const std::vector<InfluencePair>& pairs) {
    Pairs out;
    for (const InfluencePair& p : pairs)
        out.emplace_back(p.source, p.destination);
    return out;
}

// Items are filtered before pairing: "1,x,2,,3.5,4" keeps 1, 2 and 4, which pairs as (1, 2) with
// the 4 left over and dropped.
TEST(InfluencePairs, FromText) {
    struct Case {
        const char* text;
        Pairs expected;
    } cases[] = {
        {"3,4,4,3,0,0", {{3, 4}, {4, 3}, {0, 0}}},
        {"1,2,5", {{1, 2}}},
        {"", {}},
        {"7", {}},
        {" 1 , 2 ", {{1, 2}}},
        {"1,x,2,,3.5,4", {{1, 2}}},   // items that are not whole integers are skipped
        {"1,-1", {{1, -1}}},          // read as given; resolving drops it
        {"1,99999999999,2", {{1, 2}}} // out of range for 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(plain(influencePairsFromText(c.text)), c.expected) << '"' << c.text << '"';
}

// The command's reading: the same pairs, and whether every item was an integer.
TEST(InfluencePairs, FromTextReportsTheFirstBadItem) {
    // The return value is false once any item is not an integer, and the first such item is
    // reported, empty when it is a trailing empty item as in "1,2,". Blank text and tab or CR LF
    // padding still count as all read.
    struct Case {
        const char* text;
        bool allRead;
        const char* badItem;
    } cases[] = {
        {"3,4,4,3", true, ""},   {"", true, ""},      {"  ", true, ""},        {"1,2,5", true, ""},
        {"1,x,2,y", false, "x"}, {"1,2,", false, ""}, {"1,3.5", false, "3.5"}, {"1,\t2\r\n", true, ""},
    };
    for (const Case& c : cases) {
        std::vector<InfluencePair> pairs;
        std::string bad = "unset";
        EXPECT_EQ(readInfluencePairsText(c.text, pairs, &bad), c.allRead) << '"' << c.text << '"';
        // On success the output string is left alone, so it still reads "unset".
        EXPECT_EQ(bad, c.allRead ? "unset" : c.badItem) << '"' << c.text << '"';
        EXPECT_EQ(plain(pairs), plain(influencePairsFromText(c.text))) << '"' << c.text << '"';
    }
}

// Unlike text, negative values are skipped here, while 3.0 is read as 3; strings, null, booleans,
// fractions and values beyond 32 bits are dropped before pairing, and a non-array gives no pairs.
TEST(InfluencePairs, FromJson) {
    struct Case {
        const char* json;
        Pairs expected;
    } cases[] = {
        {"[1, -1, 2.5, 2]", {{1, 2}}},
        {"[0, 0, 5, \"6\", 6, null, true]", {{0, 0}, {5, 6}}},
        {"[3.0, 4]", {{3, 4}}},
        {"[1, 2, 3]", {{1, 2}}},
        {"[4294967295, 1, 2]", {{1, 2}}},
        {"{\"a\": 1}", {}},
        {"[]", {}},
    };
    for (const Case& c : cases) {
        rapidjson::Document d;
        ASSERT_FALSE(d.Parse(c.json).HasParseError()) << c.json;
        EXPECT_EQ(plain(influencePairsFromJson(d)), c.expected) << c.json;
    }
}

TEST(InfluencePairs, MappedRowsMoveWeightsAlongThePairs) {
    // Source rows for influences 1, 2, 3; the output vertex draws 0.25 of
    // vertex 0 and 0.75 of vertex 1.
    LayerWeights source;
    // The test treats columns 0, 1 and 2 as influences 1, 2 and 3, as weighted(column) shows.
    source.resize(2, 3, false);
    for (int32_t influence : {1, 2, 3})
        source.ensureColumn(influence);
    const float rows[2][3] = {{0.4f, 0.6f, 0.0f}, {0.2f, 0.0f, 0.8f}};
    for (uint32_t v = 0; v < 2; ++v)
        for (uint32_t c = 0; c < 3; ++c)
            source.row(v)[c] = rows[v][c];
    const std::vector<std::pair<uint32_t, float>> sources{{0, 0.25f}, {1, 0.75f}};
    // Worked values: weighted(0) = 0.25 * 0.4 + 0.75 * 0.2 = 0.25, weighted(1) = 0.15, weighted(2)
    // = 0.6.
    auto weighted = [&](int column) { return 0.25f * rows[0][column] + 0.75f * rows[1][column]; };

    struct Case {
        const char* what;
        std::vector<InfluencePair> pairs;
        std::map<int32_t, float> expected; // every other output influence is 0
    } cases[] = {
        {"swap 1 and 2, keep 3", {{1, 2}, {2, 1}, {3, 3}}, {{1, weighted(1)}, {2, weighted(0)}, {3, weighted(2)}}},
        {"an influence in no pair contributes nothing", {{1, 1}}, {{1, weighted(0)}}},
        {"two sources onto one destination add up", {{1, 7}, {2, 7}}, {{7, weighted(0) + weighted(1)}}},
        {"one source feeds two destinations in full", {{3, 5}, {3, 6}}, {{5, weighted(2)}, {6, weighted(2)}}},
        {"a source without a column is dropped", {{9, 1}, {2, 2}}, {{2, weighted(1)}}},
        {"a negative destination is dropped", {{1, -1}, {2, 2}}, {{2, weighted(1)}}},
    };
    for (const Case& c : cases) {
        LayerWeights out;
        // The output starts with one row and one column; resolving adds destination columns, so
        // out.columns is read only after it.
        out.resize(1, 1, false);
        std::vector<ResolvedPair> resolved = resolveInfluencePairs(c.pairs, source, out);
        // Prefilled with -1 so any column mapRow fails to write shows up as an extra nonzero entry
        // and breaks the size check.
        std::vector<float> mapped(out.columns, -1.0f);
        SourceRows from;
        from.weights = &source;
        mapRow(sources, from, resolved, mapped.data(), out.columns);
        std::map<int32_t, float> got;
        // Only used columns are scanned, and each value is keyed by its influence through
        // columnInfluences.
        for (uint32_t j = 0; j < out.usedColumns(); ++j)
            if (mapped[j] != 0.0f)
                got[out.columnInfluences[j]] = mapped[j];
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        for (const auto& e : c.expected)
            EXPECT_NEAR(got[e.first], e.second, 1e-7) << c.what << " influence " << e.first;
    }
}

TEST(InfluencePairs, PairsAreChosenBeforeTheOutputGainsColumns) {
    // Mirroring in place: the output is the source. (1, 2) creates column 2, which must not make (2, 1)
    // count: influence 2 had no values to move.
    LayerWeights weights;
    weights.resize(1, 1, false);
    weights.ensureColumn(1);
    weights.row(0)[0] = 0.5f;
    // The same LayerWeights is passed as source and output, as in mirroring in place.
    const std::vector<ResolvedPair> resolved = resolveInfluencePairs({{1, 2}, {2, 1}}, weights, weights);
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_EQ(resolved[0].sourceColumn, 0);
    // The single kept pair reads column 0 (influence 1) and writes the column created for
    // influence 2.
    EXPECT_EQ(resolved[0].outputColumn, weights.columnOf(2));
}

// Records every fired event with its argument, in order.
class RecordingSink : public ScriptEventSink {
public:
    std::vector<std::pair<std::string, std::string>> events;
    void fireEvent(const std::string& event, const std::string& argument) override {
        events.emplace_back(event, argument);
    }
};

TEST(InfluencePairs, ScriptsAreAskedOnlyForABoundManagerWithoutPairs) {
    RecordingSink sink;
    setScriptEventSink(&sink);
    SerialRunner serial;
    SkinLayerManager manager(nullptr, &serial);

    // With no skinCluster bound the request returns false and fires nothing.
    EXPECT_FALSE(requestInfluencesMirrorMapping(manager, "skinCluster1")) << "no skinCluster bound";
    // Any non-null skinCluster pointer counts as bound here.
    manager.skinCluster = std::make_shared<int>(1);
    // The argument is the given name in double quotes, path and namespace kept.
    EXPECT_TRUE(requestInfluencesMirrorMapping(manager, "|ns:skinCluster1"));
    manager.mirrorSettings.influencesMapping = {{1, 2}};
    // An existing mapping stops the request, so no second event fires.
    EXPECT_FALSE(requestInfluencesMirrorMapping(manager, "skinCluster1")) << "pairs already there";
    // The global sink is cleared before the local sink goes out of scope.
    setScriptEventSink(nullptr);

    // Only the one request that had a bound manager and no pairs fired an event.
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].first, "initializeInfluencesMirrorMapping");
    EXPECT_EQ(sink.events[0].second, "\"|ns:skinCluster1\"");
}

} // namespace
