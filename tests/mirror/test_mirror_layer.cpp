/*
 * Tests how a skin layer's weights, mask and dq are mirrored across a symmetry plane, both as a
 * one-off edit of the whole layer and as live effects that recompute when vertices change. Each
 * fixture test binds a fresh SkinLayerManager to a mesh, which TestMirrorSource also hands out as
 * the mirror mesh. It then fills the layer, sets influence pairs and a seam width, and checks the
 * values before and after against blends computed in the test. The vertex-to-image mapping lives
 * in the manager's mirrorSettings and is built on demand. SetUp installs the mirror effects and
 * registers the source, and TearDown unregisters both, because the source is a fixture member that
 * dies with the test.
 */
#include "engine/layer_backup.h"
#include "engine/skin_layer_manager.h"
#include "mirror/build_mapping.h"
#include "mirror/mirror_layer.h"
#include "mirror/mirror_mapping.h"
#include "mirror_test_meshes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace velane;
using mirror_test::evenSteps;
using mirror_test::hashUnit;
using mirror_test::makeGrid;
using Transfer::MeshSurface;
using Transfer::PlainMesh;

namespace {

// Answers for the mirror mesh from a plain mesh; `reconnect` empties the
// cached mapping at the next refresh, as a reconnected mirror mesh does.
class TestMirrorSource : public MirrorMeshSource {
public:
    // Handed out by mirrorMesh; the tests set it to null or to a mesh without faces to make the
    // mapping fail to build.
    std::shared_ptr<const MeshSurface> mesh;
    // One-shot flag: refresh clears it after use, so only the next refresh drops the cached
    // mapping.
    bool reconnect = false;
    // Collects each displayError message so tests can count them; only the tests clear it.
    std::vector<std::string> errors;

    void refresh(SkinLayerManager& manager) override {
        if (reconnect)
            clearMirrorMapping(manager.mirrorSettings);
        // Reset even when it was already false, so one reconnect causes exactly one rebuild.
        reconnect = false;
    }
    std::shared_ptr<const MeshSurface> mirrorMesh(SkinLayerManager&) override { return mesh; }
    void displayError(const std::string& message) override { errors.push_back(message); }
};

// Two rows of five vertices at x = -0.5, -0.025, 0, 0.025, 0.5: vertex
// j * 5 + i mirrors onto j * 5 + (4 - i).
const std::vector<double> kStripX{-0.5, -0.025, 0.0, 0.025, 0.5};
// Reflects the column within the vertex's row. For example, v = 6 (row 1, column 1) gives 5 + 3 =
// 8. Column 2 maps onto itself, so vertices 2 and 7 are their own images.
uint32_t stripImage(uint32_t v) { return v / 5 * 5 + (4 - v % 5); }

// Moves x and y by 0.02 times hashUnit of 2v and 2v + 1, so grid points no longer sit on each
// other's reflections and the mapping must blend several sources.
void shake(uint32_t v, Transfer::Point3& p) {
    p[0] += 0.02 * hashUnit(2 * v);
    p[1] += 0.02 * hashUnit(2 * v + 1);
}

class MirrorLayerTest : public ::testing::Test {
protected:
    ThreadRunner threads{2};
    TestMirrorSource source;
    // Replaced on every bind, so each case in a loop starts with a fresh manager and an empty
    // mirror mapping.
    std::unique_ptr<SkinLayerManager> m;
    Layer* layer = nullptr;

    void SetUp() override {
        installMirrorEffects();
        setMirrorMeshSource(&source);
    }
    void TearDown() override {
        setMirrorMeshSource(nullptr);
        setMirrorEffectsPreStep(nullptr);
    }
    void bind(std::shared_ptr<PlainMesh> mesh) {
        source.mesh = mesh;
        // Built with no host object and with the fixture's two threads. The vertex count is set
        // before the layer is created.
        m = std::make_unique<SkinLayerManager>(nullptr, &threads);
        m->setVertexCount(mesh->vertexCount());
        layer = m->createLayer();
        // Attached under the root, whose weights hold the composition that the tests read back.
        layer->setParent(m->root, -1);
        m->flush();
    }
    void bindStrip() { bind(makeGrid({kStripX, {0.0, 1.0}})); }
    static void set(LayerWeights& w, uint32_t v, int32_t influence, float value) {
        // ensureColumn yields the column of the influence. Values are stored by column, not by
        // influence number.
        int32_t c = w.ensureColumn(influence);
        w.row(v)[c] = value;
    }
    // Every vertex: influence 0 rises along the strip, influence 1 takes the rest.
    void fillStrip() {
        // Worked values: v = 7 is column 2 of row 1, so influence 0 = 0.3 + 0.02 = 0.32 and
        // influence 1 = 0.68. Every row sums to 1, and the two rows differ by 0.02.
        for (uint32_t v = 0; v < 10; ++v) {
            set(layer->weights, v, 0, 0.1f * (v % 5 + 1) + 0.02f * (v / 5));
            set(layer->weights, v, 1, 1.0f - layer->weights.value(v, 0));
        }
    }
    struct Values {
        // Eight entries per vertex whatever the layer holds, so layers with different column sets
        // still compare row by row.
        std::vector<std::vector<float>> rows; // per vertex, per influence 0 .. 7
        std::vector<float> mask, dq;
        bool operator==(const Values& o) const { return rows == o.rows && mask == o.mask && dq == o.dq; }
    };
    static Values read(const LayerWeights& w, const FloatArray& mask, const FloatArray& dq, uint32_t n) {
        Values out;
        for (uint32_t v = 0; v < n; ++v) {
            std::vector<float> row;
            for (int32_t i = 0; i < 8; ++i)
                row.push_back(w.value(v, i));
            out.rows.push_back(row);
        }
        // A mask or dq that does not exist reads as an empty vector, so two missing arrays compare
        // equal.
        out.mask.assign(mask.data, mask.data + (mask.exists() ? mask.count : 0));
        out.dq.assign(dq.data, dq.data + (dq.exists() ? dq.count : 0));
        return out;
    }
    Values own() const { return read(layer->weights, layer->mask, layer->dq, m->vertexCount); }
    // The copies kept by the live effects, as opposed to the layer's own painted values.
    Values mirrored() const {
        const LayerEffects& fx = layer->effects;
        return read(fx.mirroredWeights, fx.mirroredMask, fx.mirroredDq, m->vertexCount);
    }
    static MirrorOptions options(int32_t direction, bool weights, bool mask, bool dq) {
        MirrorOptions o;
        o.direction = direction;
        o.mirrorWeights = weights;
        o.mirrorMask = mask;
        o.mirrorDq = dq;
        return o;
    }
};

// The cases fit factor = 0.5 - 2 * side / width for positive to negative and 0.5 + 2 * side /
// width for negative to positive, clamped to 0 .. 1. For example, side 0.0125 with width 0.1 gives
// 0.25 and 0.75. Flip gives 1 at every side listed.
TEST(MirrorSide, FactorAcrossTheSeam) {
    struct Case {
        int32_t direction;
        double side, width;
        float expected;
    } cases[] = {
        {kMirrorFlip, 0.3, 0.1, 1.0f},
        {kMirrorFlip, -0.3, 0.0, 1.0f},
        {kMirrorPositiveToNegative, 0.025, 0.1, 0.0f},
        {kMirrorPositiveToNegative, 0.5, 0.1, 0.0f},
        {kMirrorPositiveToNegative, 0.0, 0.1, 0.5f},
        {kMirrorPositiveToNegative, 0.0125, 0.1, 0.25f},
        {kMirrorPositiveToNegative, -0.025, 0.1, 1.0f},
        {kMirrorPositiveToNegative, -0.5, 0.1, 1.0f},
        {kMirrorNegativeToPositive, 0.0125, 0.1, 0.75f},
        {kMirrorNegativeToPositive, -0.0125, 0.1, 0.25f},
        {kMirrorNegativeToPositive, -0.025, 0.1, 0.0f},
        {kMirrorPositiveToNegative, 0.0, 0.0, 1.0f}, // on the plane with no seam: receives
        {kMirrorNegativeToPositive, 0.0, 0.0, 0.0f}, // ... or keeps its values
        {kMirrorNegativeToPositive, 1e-9, 0.0, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(mirrorSideFactor(c.direction, c.side, c.width), c.expected)
            << "direction " << c.direction << " side " << c.side << " width " << c.width;
}

TEST(MirrorSide, CommandDirectionsAndTheGuess) {
    // Commands 1, 2 and 3 pick a direction; 0 and 7 both fall to negative to positive.
    EXPECT_EQ(mirrorDirectionFromCommand(1), kMirrorPositiveToNegative);
    EXPECT_EQ(mirrorDirectionFromCommand(2), kMirrorGuess);
    EXPECT_EQ(mirrorDirectionFromCommand(3), kMirrorFlip);
    EXPECT_EQ(mirrorDirectionFromCommand(0), kMirrorNegativeToPositive);
    EXPECT_EQ(mirrorDirectionFromCommand(7), kMirrorNegativeToPositive);

    // Side coordinates of the strip's first row, the only field of the mapping these cases fill.
    Transfer::VertexMapping mapping(5);
    for (uint32_t v = 0; v < 5; ++v)
        mapping[v].sideCoordinate = kStripX[v];
    struct Case {
        const char* what;
        std::vector<uint32_t> vertices;
        int32_t expected;
    } cases[] = {
        {"tie", {0, 4}, kMirrorPositiveToNegative},
        {"more positive", {3, 4, 1}, kMirrorPositiveToNegative},
        {"more negative", {0, 1, 4}, kMirrorNegativeToPositive},
        {"on the plane counts as negative", {2}, kMirrorNegativeToPositive},
        {"plane and positive tie", {2, 3}, kMirrorPositiveToNegative},
        {"vertices past the mapping do not count", {2, 9, 10, 11}, kMirrorNegativeToPositive},
    };
    // Guess counts the listed vertices on each side. Positive wins ties, a vertex on the plane
    // counts as negative, and vertices past the mapping are skipped. An explicit flip comes back
    // unchanged.
    for (const Case& c : cases) {
        VertexSet set = VertexSet::list(c.vertices);
        EXPECT_EQ(decideMirrorDirection(kMirrorGuess, mapping, set), c.expected) << c.what;
        EXPECT_EQ(decideMirrorDirection(kMirrorFlip, mapping, set), kMirrorFlip) << c.what;
    }
    // Two positive vertices (0.025, 0.5) against two negative ones plus the plane vertex: three to
    // two, hence negative to positive.
    VertexSet whole = VertexSet::range(0, 5);
    EXPECT_EQ(decideMirrorDirection(kMirrorGuess, mapping, whole), kMirrorNegativeToPositive)
        << "two positive against two negative and one on the plane";
}

TEST_F(MirrorLayerTest, WeightsFollowTheDirectionAndTheSeam) {
    // With width 0.1 the ramp spans side -0.025 .. 0.025. The columns at -0.025 and 0.025 sit at
    // its ends (1 and 0), and the middle column gets 0.5.
    const float ramp[5] = {1, 1, 0.5f, 0, 0}; // positive to negative, width 0.1
    struct Case {
        const char* what;
        int32_t direction;
        double width;
        float factors[5]; // per strip column
    } cases[] = {
        {"flip", kMirrorFlip, 0.1, {1, 1, 1, 1, 1}},
        {"positive to negative", kMirrorPositiveToNegative, 0.1, {ramp[0], ramp[1], ramp[2], ramp[3], ramp[4]}},
        {"negative to positive", kMirrorNegativeToPositive, 0.1, {0, 0, 0.5f, 1, 1}},
        {"positive to negative without seam", kMirrorPositiveToNegative, 0.0, {1, 1, 1, 0, 0}},
        {"negative to positive without seam", kMirrorNegativeToPositive, 0.0, {0, 0, 0, 1, 1}},
        {"guess over the whole layer picks negative to positive", kMirrorGuess, 0.1, {0, 0, 0.5f, 1, 1}},
    };
    for (const Case& c : cases) {
        bindStrip();
        fillStrip();
        // Swapping influences 0 and 1 means a vertex takes its image's influence 1 as its own
        // influence 0, hence before.rows[image][1 - i].
        m->setInfluencesMapping({{0, 1}, {1, 0}});
        m->setMirrorWidth(c.width);
        const Values before = own();
        // Records the layer's data around the mirror so undo and redo can be checked after it.
        LayerDataSnapshot recorder(layer);
        mirrorWholeLayer(*layer, &recorder, options(c.direction, true, false, false));
        const Values after = own();
        for (uint32_t v = 0; v < 10; ++v) {
            const float f = c.factors[v % 5];
            const uint32_t image = stripImage(v);
            for (int32_t i : {0, 1}) {
                // Worked case: v = 7 under negative to positive has f = 0.5 and is its own image,
                // so influence 0 becomes 0.5 * 0.32 + 0.5 * 0.68 = 0.5.
                const float expected = (1 - f) * before.rows[v][i] + f * before.rows[image][1 - i];
                EXPECT_NEAR(after.rows[v][i], expected, 1e-5) << c.what << " vertex " << v << " influence " << i;
            }
        }
        // Root vertex 0 matching shows the change reached the composition, not only the layer.
        EXPECT_EQ(m->root->weights.value(0, 0), after.rows[0][0]) << c.what << ": composed and written";
        // Undo and redo are compared exactly, value for value.
        recorder.undo();
        EXPECT_EQ(own(), before) << c.what << ": undo restores every value";
        recorder.redo();
        EXPECT_EQ(own(), after) << c.what << ": redo gives the mirrored values back";
    }
}

TEST_F(MirrorLayerTest, MirroredRowsAreCappedAtOne) {
    struct Case {
        const char* what;
        std::vector<InfluencePair> pairs;
        bool capped;
    } cases[] = {
        {"three destinations from two sources: sums past 1 scaled back", {{0, 2}, {1, 2}, {0, 3}}, true},
        {"one kept influence: a sum below 1 is left", {{0, 0}}, false},
    };
    for (const Case& c : cases) {
        bindStrip();
        fillStrip();
        // In the first case, destination 2 takes src0 + src1 = 1 and destination 3 takes src0, so
        // the row sums to 1 + src0 before scaling. For example, 1.1 for an image with src0 = 0.1
        // is scaled back to 1.
        m->setInfluencesMapping(c.pairs);
        const Values before = own();
        mirrorWholeLayer(*layer, nullptr, options(kMirrorFlip, true, false, false));
        for (uint32_t v = 0; v < 10; ++v) {
            float sum = layer->weights.rowSum(v);
            EXPECT_LE(sum, 1.0f + 1e-6f) << c.what << " vertex " << v;
            const std::vector<float>& src = before.rows[stripImage(v)];
            if (c.capped) {
                EXPECT_NEAR(sum, 1.0f, 1e-6) << c.what << " vertex " << v;
                // Proportions kept: influence 2 took 0 + 1, influence 3 took 0.
                EXPECT_NEAR(layer->weights.value(v, 3) / layer->weights.value(v, 2), src[0] / (src[0] + src[1]), 1e-5)
                    << c.what << " vertex " << v;
            } else {
                // With only 0 kept as 0, a vertex gets its image's influence 0 and nothing from
                // influence 1. The row then sums to src0, below 1, and is left as it is.
                EXPECT_NEAR(sum, src[0], 1e-6) << c.what << " vertex " << v;
            }
        }
    }
}

TEST_F(MirrorLayerTest, MaskAndDqAreMirroredValueByValue) {
    struct Case {
        const char* what;
        bool mask, dq;
        std::vector<InfluencePair> pairs;
        bool changes;
    } cases[] = {
        {"mask only", true, false, {{0, 1}, {1, 0}}, true},
        {"dq only", false, true, {{0, 1}, {1, 0}}, true},
        {"mask only without influence pairs changes nothing", true, false, {}, false},
    };
    // The same positive-to-negative ramp as the weights test, produced here by the manager's width
    // without any call to setMirrorWidth.
    const float f[5] = {1, 1, 0.5f, 0, 0};
    for (const Case& c : cases) {
        bindStrip();
        fillStrip();
        layer->mask.resize(10);
        layer->dq.resize(10);
        for (uint32_t v = 0; v < 10; ++v) {
            layer->mask[v] = 0.05f * v + 0.1f;
            layer->dq[v] = 0.9f - 0.07f * v;
        }
        // The third case passes no pairs, and then the mask and dq stay as painted too.
        m->setInfluencesMapping(c.pairs);
        const Values before = own();
        mirrorWholeLayer(*layer, nullptr, options(kMirrorPositiveToNegative, false, c.mask, c.dq));
        const Values after = own();
        EXPECT_EQ(after.rows, before.rows) << c.what << ": weights untouched";
        for (uint32_t v = 0; v < 10; ++v) {
            // k = 0 turns both expectations into the unchanged value.
            const float k = c.changes ? f[v % 5] : 0.0f;
            const uint32_t image = stripImage(v);
            EXPECT_NEAR(after.mask[v], c.mask ? (1 - k) * before.mask[v] + k * before.mask[image] : before.mask[v],
                        1e-6)
                << c.what << " vertex " << v;
            EXPECT_NEAR(after.dq[v], c.dq ? (1 - k) * before.dq[v] + k * before.dq[image] : before.dq[v], 1e-6)
                << c.what << " vertex " << v;
        }
    }
}

TEST_F(MirrorLayerTest, MappingIsRebuiltOnAxisModeAndMeshChangesOnly) {
    bindStrip();
    MirrorSettings& s = m->mirrorSettings;
    struct Step {
        const char* what;
        void (*change)(SkinLayerManager&, TestMirrorSource&);
        bool rebuilds;
    } steps[] = {
        {"first use", [](SkinLayerManager&, TestMirrorSource&) {}, true},
        {"second use", [](SkinLayerManager&, TestMirrorSource&) {}, false},
        {"width change", [](SkinLayerManager& mm, TestMirrorSource&) { mm.setMirrorWidth(0.3); }, false},
        {"pairs change",
         [](SkinLayerManager& mm, TestMirrorSource&) {
             mm.setInfluencesMapping({{1, 2}});
         },
         false},
        {"axis change", [](SkinLayerManager& mm, TestMirrorSource&) { mm.setMirrorAxis(1); }, true},
        {"same axis again", [](SkinLayerManager& mm, TestMirrorSource&) { mm.setMirrorAxis(1); }, false},
        {"mode change", [](SkinLayerManager& mm, TestMirrorSource&) { mm.setVertexTransferMode(2); }, true},
        {"mirror mesh reconnected", [](SkinLayerManager&, TestMirrorSource& src) { src.reconnect = true; }, true},
    };
    // Steps run in order on one manager, each building on the state the previous one left. The
    // change runs before the count is read, so only builds inside ensureMirrorMapping are counted.
    for (const Step& step : steps) {
        step.change(*m, source);
        const uint64_t before = mirrorMappingBuildCount();
        // Every step must succeed and leave one mapping entry per strip vertex.
        ASSERT_TRUE(ensureMirrorMapping(s)) << step.what;
        EXPECT_EQ(mirrorMappingBuildCount() - before, step.rebuilds ? 1u : 0u) << step.what;
        EXPECT_EQ(s.mirrorMapping.size(), 10u) << step.what;
    }
    EXPECT_TRUE(source.errors.empty());
}

TEST_F(MirrorLayerTest, NoMappingMeansNoChangeAndAMessage) {
    bindStrip();
    fillStrip();
    m->setInfluencesMapping({{0, 1}, {1, 0}});
    struct Case {
        const char* what;
        std::shared_ptr<const MeshSurface> mesh;
    } cases[] = {
        {"no mirror mesh", nullptr},
        {"a mesh without faces",
         std::make_shared<PlainMesh>(std::vector<Transfer::Point3>(10), std::vector<std::vector<uint32_t>>())},
    };
    for (const Case& c : cases) {
        source.mesh = c.mesh;
        source.errors.clear();
        // Cleared so each case attempts a fresh build from its own mesh instead of reusing a
        // mapping.
        clearMirrorMapping(m->mirrorSettings);
        const Values before = own();
        mirrorWholeLayer(*layer, nullptr, options(kMirrorFlip, true, true, true));
        EXPECT_EQ(own(), before) << c.what;
        // Exactly one message per failed mirror, with the layer left as it was.
        ASSERT_EQ(source.errors.size(), 1u) << c.what;
        EXPECT_EQ(source.errors[0], "mirror: could not initialize vertex mapping") << c.what;
    }
}

TEST_F(MirrorLayerTest, VerticesPastASmallerMirrorMeshKeepTheirValues) {
    bindStrip();
    fillStrip();
    m->setInfluencesMapping({{0, 1}, {1, 0}});
    // The mirror mesh is only the strip's first row (vertices 0 .. 4).
    auto firstRow = makeGrid({kStripX, {0.0, 1.0}});
    // Six points: the first row plus a point at y = -1, fanned into four triangles. The mesh has
    // faces but only six vertices against the strip's ten.
    source.mesh =
        std::make_shared<PlainMesh>(std::vector<Transfer::Point3>{firstRow->vertexPosition(0),
                                                                  firstRow->vertexPosition(1),
                                                                  firstRow->vertexPosition(2),
                                                                  firstRow->vertexPosition(3),
                                                                  firstRow->vertexPosition(4),
                                                                  {{0.0, -1.0, 0.0}}},
                                    std::vector<std::vector<uint32_t>>{{0, 1, 5}, {1, 2, 5}, {2, 3, 5}, {3, 4, 5}});
    const Values before = own();
    mirrorWholeLayer(*layer, nullptr, options(kMirrorFlip, true, false, false));
    const Values after = own();
    for (uint32_t v = 0; v < 10; ++v) {
        // Under flip with swapped pairs, vertex v takes influence 1 of its reflection 4 - v.
        if (v < 5) {
            EXPECT_NEAR(after.rows[v][0], before.rows[4 - v][1], 1e-5) << "vertex " << v;
        } else if (v > 5) {
            EXPECT_EQ(after.rows[v], before.rows[v]) << "vertex " << v;
        }
    }
    {
        // The effect config is changed and recomputed while the update lock is held.
        UpdateLock lock(*m);
        layer->effects.config.mirrorWeights = true;
        layer->effects.callRecompute();
    }
    // The live copies of vertices beyond the mirror mesh equal the values the whole-layer mirror
    // left them.
    for (uint32_t v = 6; v < 10; ++v)
        for (int32_t i : {0, 1})
            EXPECT_EQ(layer->effects.mirroredWeights.value(v, i), after.rows[v][i]) << "vertex " << v;
}

// Live effects on an asymmetric mirror mesh: the copies kept for changed
// vertices and their dependents equal copies computed from scratch.
TEST_F(MirrorLayerTest, IncrementalEffectsEqualAFullRecompute) {
    bind(makeGrid({evenSteps(-1, 1, 15), evenSteps(0, 1, 9), nullptr, nullptr, &shake}));
    const uint32_t n = m->vertexCount;
    // Rows sum to 0.8 a + 0.8 (1 - a) + 0.2 = 1 whatever a is.
    for (uint32_t v = 0; v < n; ++v) {
        float a = 0.5f + 0.5f * static_cast<float>(hashUnit(v));
        set(layer->weights, v, 0, 0.8f * a);
        set(layer->weights, v, 1, 0.8f * (1 - a));
        set(layer->weights, v, 2, 0.2f);
    }
    layer->mask.resize(n);
    for (uint32_t v = 0; v < n; ++v)
        layer->mask[v] = 0.5f + 0.4f * static_cast<float>(hashUnit(1000 + v));
    // 0 and 1 swap, and 2 maps onto itself.
    m->setInfluencesMapping({{0, 1}, {1, 0}, {2, 2}});
    const Values painted = own();

    {
        UpdateLock lock(*m);
        layer->effects.config.mirrorWeights = true;
        layer->effects.config.mirrorMask = true;
        layer->effects.callRecompute();
    }
    // The negative side (x < -0.05) shows the positive side mirrored; the
    // layer's own values stay as painted.
    EXPECT_EQ(own(), painted);
    // Built by the recompute above.
    const Transfer::VertexMapping& mapping = m->mirrorSettings.mirrorMapping;
    uint32_t receiving = 0;
    for (uint32_t v = 0; v < n; ++v) {
        // Only vertices at least this far on the negative side are checked, since they are
        // expected to take the mirrored values in full.
        if (mapping[v].sideCoordinate > -0.05)
            continue;
        ++receiving;
        float expected = 0;
        // Each source pairs a vertex with its share, so the expected value blends the painted
        // influence 1 of every source the mapping names.
        for (const auto& s : mapping[v].sources)
            expected += s.second * painted.rows[s.first][1];
        EXPECT_NEAR(layer->effects.mirroredWeights.value(v, 0), expected, 1e-5) << "vertex " << v;
    }
    // Keeps the loop above from passing with too few vertices checked.
    EXPECT_GT(receiving, n / 3);

    // Edits of a few vertices at a time, each followed by the update cycle.
    const std::vector<std::vector<uint32_t>> edits{{3, 40}, {7}, {17, 18, 19, 20, 100}, {n - 1, 0, 64}};
    // Each edit writes values under the lock and marks only the edited vertices dirty. The update
    // cycle that follows must then leave the same state a full recompute gives.
    for (size_t e = 0; e < edits.size(); ++e) {
        {
            UpdateLock lock(*m);
            for (uint32_t v : edits[e]) {
                set(layer->weights, v, 0, 0.1f * static_cast<float>(e + 1));
                set(layer->weights, v, 1, 0.05f);
                layer->mask[v] = 0.3f + 0.1f * static_cast<float>(e);
            }
            m->markDirty(layer, VertexSet::list(edits[e], kChangeWeights));
        }
        // Read before the full recompute below overwrites the copies.
        const Values incremental = mirrored();
        // Copied whole: n rows times the root's column count.
        const std::vector<float> composed(m->root->weights.data,
                                          m->root->weights.data + size_t(n) * m->root->weights.columns);
        {
            UpdateLock lock(*m);
            layer->effects.callRecompute();
        }
        // Exact equality: incremental updates must give identical copies and composition, not
        // merely close ones.
        EXPECT_EQ(incremental, mirrored()) << "after edit " << e;
        EXPECT_EQ(composed, std::vector<float>(m->root->weights.data,
                                               m->root->weights.data + size_t(n) * m->root->weights.columns))
            << "after edit " << e;
    }

    // Switched off, the composition is the layer's own again.
    {
        UpdateLock lock(*m);
        // A default config turns every mirror effect off.
        layer->effects.config = MirrorEffectConfig();
        m->markDirty(layer, kChangeAll);
    }
    for (uint32_t v = 0; v < n; ++v) {
        // With the effects off, each root value is the vertex's mask times the layer's own weight,
        // checked for all three influences.
        const float alpha = layer->mask[v];
        for (int32_t i : {0, 1, 2})
            EXPECT_NEAR(m->root->weights.value(v, i), alpha * layer->weights.value(v, i), 1e-6) << "vertex " << v;
    }
}

TEST_F(MirrorLayerTest, EffectsWithoutPairsShowTheLayerUnmirrored) {
    bindStrip();
    fillStrip();
    {
        UpdateLock lock(*m);
        layer->effects.config.mirrorWeights = true;
        layer->effects.callRecompute();
    }
    // No pairs were set, so the root shows the layer's own weights value for value even with
    // mirroring of weights switched on.
    for (uint32_t v = 0; v < 10; ++v)
        for (int32_t i : {0, 1})
            EXPECT_EQ(m->root->weights.value(v, i), layer->weights.value(v, i)) << "vertex " << v;
}

} // namespace
