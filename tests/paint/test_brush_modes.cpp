// The five paint modes on influence weights, mask and dq, with worked numbers;
// stroke start rules, influence limit, flood, undo data and the stamp split.
#include "engine/layer_backup.h"
#include "engine/parallel.h"
#include "engine/skin_layer_manager.h"
#include "paint/core/brush_stroke.h"
#include "paint/core/mesh_neighbours.h"
#include "paint/core/paint_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace velane;

namespace {

// Tests that check a BrushStroke, started by beginStroke and then fed stamps through applyStamp,
// against hand-computed numbers. Most tests use a three-vertex line layer, and two use a 40 x 40
// grid. The fixture rewrites rows, starts a stroke into its shared recorder, then stamps one
// vertex at a time; each vertex keeps the largest intensity and brush weight it has received
// during the stroke. Weight rows, mask and dq values are compared with worked examples, and undo
// and redo go through the LayerDataSnapshot that beginStroke was given. Flood, the stamp slice
// plan and serial-versus-threaded equality are also checked.
constexpr int A = 0, B = 1, C = 2; // influence logical indices
using Row = std::array<float, 3>;

// Three vertices on a line at x = 0, 1 and 4: vertex 1 has neighbours 0 and 2
// at distances 1 and 3, so neighbour weights 0.75 and 0.25.
class StrokeFixture : public ::testing::Test {
protected:
    SerialRunner serial;
    // Built with the serial runner, so every stamp in this fixture runs on the calling thread.
    SkinLayerManager manager{nullptr, &serial};
    Layer* layer = nullptr;
    MeshNeighbourTable table;
    BrushStroke stroke;
    LayerDataSnapshot recorder;

    void SetUp() override {
        // The vertex count is set before the layer is created, and it matches the three points
        // given to the neighbour table below.
        manager.setVertexCount(3);
        layer = manager.createLayer();
        layer->setParent(manager.root, -1);
        const float points[] = {0, 0, 0, 1, 0, 0, 4, 0, 0};
        const uint32_t edges[] = {0, 1, 1, 2};
        // Edges are index pairs, so the two edges are 0-1 and 1-2: vertices 0 and 2 each have
        // vertex 1 as their only neighbour.
        buildNeighbourTable(table, 3, points, edges, 2);
        // Smooth and sharpen read neighbour values through this table.
        stroke.neighbours = &table;
    }

    // Writes by column: ensureColumn maps influence k to its column, adding one when the layer
    // lacks it, so the logical index and the storage column may differ.
    void setRow(uint32_t v, const Row& row) {
        for (int k = 0; k < 3; ++k) {
            const int32_t column = layer->weights.ensureColumn(k);
            layer->weights.row(v)[column] = row[k];
        }
    }
    // Reads only influences A, B and C; weight held by any other influence, such as 7 below, is
    // not in the returned row.
    Row rowOf(uint32_t v) const {
        return {layer->weights.value(v, A), layer->weights.value(v, B), layer->weights.value(v, C)};
    }

    // One stamp reaching vertex v with intensity I and brush weight f.
    void stamp(uint32_t v, float I, float f) {
        // Only v is in this stamp, but the per-vertex maps keep the largest intensity and brush
        // weight seen so far in the stroke: brush weights 0.3, 0.8, 0.3 leave 0.8 stored.
        stroke.affected.clear();
        stroke.affected.insert(v);
        stroke.vertexIntensity[v] = std::max(stroke.vertexIntensity[v], I);
        stroke.vertexBrushWeight[v] = std::max(stroke.vertexBrushWeight[v], f);
        applyStamp(stroke);
    }
    // Starts from the mode's defaults and overrides only these fields; a limit of 0 keeps every
    // influence, as the limit test shows. All strokes share the fixture's recorder.
    void begin(int32_t mode, int32_t target, bool redistribute = false, bool fixed = false, int32_t iterations = 1,
               int32_t limit = 0) {
        BrushSettings s = BrushSettings::defaultsFor(mode);
        s.redistributeRemovedWeight = redistribute;
        s.fixedInfluencesPerVertex = fixed;
        s.iterations = iterations;
        s.influencesLimit = limit;
        beginStroke(stroke, recorder, s, *layer, target);
    }
};

// Besides matching within 2e-6, every value must lie in [0, 1] and the row total may not exceed 1.
void expectRow(const Row& actual, const Row& expected, const char* what) {
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(actual[k], expected[k], 2e-6f) << what << " column " << k;
        EXPECT_GE(actual[k], 0.0f) << what;
        EXPECT_LE(actual[k], 1.0f) << what;
        sum += actual[k];
    }
    EXPECT_LE(sum, 1.0f + 2e-6f) << what;
}

struct DirectCase {
    const char* name;
    int32_t mode;
    float intensity, brushWeight;
    bool redistribute;
    Row before, after; // painting influence A at vertex 1
};

// Worked numbers: half-brush replace takes A from 0.2 to 0.2 + 0.5 * (1 - 0.2) = 0.6, and B
// shrinks from 0.8 to the remaining 0.4. Redistributed replace lowering takes 0.4 from A and gives
// it to B (0.4 -> 0.8). Scaling A to 0 with redistribution spreads its 0.5 over B and C in
// proportion 0.3 : 0.2, giving 0.6 and 0.4. With no other influence, the lowering is not applied.
const DirectCase kDirectCases[] = {
    {"replace to 1 clears the others", kPaintReplace, 1.0f, 1.0f, false, {0.0f, 0.4f, 0.3f}, {1, 0, 0}},
    {"replace lowering, others kept", kPaintReplace, 0.2f, 1.0f, false, {0.6f, 0.4f, 0}, {0.2f, 0.4f, 0}},
    {"replace lowering, redistributed", kPaintReplace, 0.2f, 1.0f, true, {0.6f, 0.4f, 0}, {0.2f, 0.8f, 0}},
    {"replace lowering the only influence", kPaintReplace, 0.2f, 1.0f, true, {0.6f, 0, 0}, {0.6f, 0, 0}},
    {"replace raising with redistribution makes room",
     kPaintReplace,
     0.9f,
     1.0f,
     true,
     {0.5f, 0.5f, 0},
     {0.9f, 0.1f, 0}},
    {"replace half brush", kPaintReplace, 1.0f, 0.5f, false, {0.2f, 0.8f, 0}, {0.6f, 0.4f, 0}},
    {"add shrinks others to make room", kPaintAdd, 0.1f, 0.5f, false, {0.5f, 0.5f, 0}, {0.55f, 0.45f, 0}},
    {"add into unassigned weight", kPaintAdd, 0.4f, 1.0f, false, {0.2f, 0.3f, 0}, {0.6f, 0.3f, 0}},
    {"add clamps at 1", kPaintAdd, 0.8f, 1.0f, false, {0.5f, 0.5f, 0}, {1, 0, 0}},
    {"scale down, others kept", kPaintScale, 0.5f, 1.0f, false, {0.6f, 0.4f, 0}, {0.3f, 0.4f, 0}},
    {"scale down, redistributed", kPaintScale, 0.5f, 1.0f, true, {0.6f, 0.4f, 0}, {0.3f, 0.7f, 0}},
    {"scale to 0 spread over two", kPaintScale, 0.0f, 1.0f, true, {0.5f, 0.3f, 0.2f}, {0, 0.6f, 0.4f}},
    {"unknown mode changes nothing", 9, 1.0f, 1.0f, true, {0.5f, 0.3f, 0.2f}, {0.5f, 0.3f, 0.2f}},
};

} // namespace

// Stroke and recorder are reused across cases; each case rewrites the rows and starts a new stroke
// first.
TEST_F(StrokeFixture, ReplaceAddScaleOnInfluenceWeights) {
    for (const DirectCase& c : kDirectCases) {
        setRow(1, c.before);
        setRow(0, {0.1f, 0.2f, 0.3f});
        begin(c.mode, A, c.redistribute);
        ASSERT_TRUE(stroke.active) << c.name;
        stamp(1, c.intensity, c.brushWeight);
        expectRow(rowOf(1), c.after, c.name);
        expectRow(rowOf(0), {0.1f, 0.2f, 0.3f}, c.name); // not in the stamp
    }
}

struct SmoothCase {
    const char* name;
    int32_t mode;
    bool fixed;
    int32_t iterations;
    float intensity;
    Row before, after; // vertex 1; neighbours 0 {1,0,0} and 2 {0,0.5,0.5}
};

// Neighbour average at vertex 1: 0.75 {1,0,0} + 0.25 {0,0.5,0.5} = {0.75, 0.125, 0.125}.
const SmoothCase kSmoothCases[] = {
    {"smooth", kPaintSmooth, false, 1, 0.5f, {0.5f, 0.5f, 0}, {0.625f, 0.3125f, 0.0625f}},
    // Only A and B may take weight: the average {0.75, 0.125} is rescaled to its total of 1.
    {"smooth with fixed influences",
     kPaintSmooth,
     true,
     1,
     0.5f,
     {0.5f, 0.5f, 0},
     {0.5f * 0.5f + 0.5f * (0.75f / 0.875f), 0.5f * 0.5f + 0.5f * (0.125f / 0.875f), 0}},
    // Three passes: 0.125 of the row and 0.875 of the average.
    {"smooth three iterations", kPaintSmooth, false, 3, 0.5f, {0.5f, 0.5f, 0}, {0.71875f, 0.171875f, 0.109375f}},
    // 0.2 of the vertex unassigned takes part as a fourth channel.
    {"sharpen with unassigned weight", kPaintSharpen, false, 1, 1.0f, {0.6f, 0.2f, 0}, {0.94258953f, 0.02870523f, 0}},
    {"sharpen half intensity", kPaintSharpen, false, 1, 0.5f, {0.6f, 0.2f, 0}, {0.74990099f, 0.12504950f, 0}},
    {"sharpen two iterations", kPaintSharpen, false, 2, 1.0f, {0.6f, 0.2f, 0}, {0.99997963f, 0.0000101867f, 0}},
    // More than full strength would push weights below 0 and above 1: it sharpens as full strength.
    {"sharpen above full intensity", kPaintSharpen, false, 1, 3.0f, {0.6f, 0.2f, 0}, {0.94258953f, 0.02870523f, 0}},
};

// Neighbour rows are rewritten each case, so the average stays {0.75, 0.125, 0.125}. At intensity
// 0.5, plain smooth gives A = 0.5 * 0.5 + 0.5 * 0.75 = 0.625. Vertex 0 is read as a neighbour but
// never stamped, so its row must not change.
TEST_F(StrokeFixture, SmoothAndSharpenOnAllInfluences) {
    for (const SmoothCase& c : kSmoothCases) {
        setRow(0, {1, 0, 0});
        setRow(1, c.before);
        setRow(2, {0, 0.5f, 0.5f});
        begin(c.mode, kPaintTargetNone, false, c.fixed, c.iterations); // smoothing needs no target
        ASSERT_TRUE(stroke.active) << c.name;
        stamp(1, c.intensity, 1.0f);
        expectRow(rowOf(1), c.after, c.name);
        expectRow(rowOf(0), {1, 0, 0}, c.name);
    }
}

// Iterations repeat only smoothing-like work: replace, add and scale with 3 iterations must give
// the row that 1 iteration gives.
TEST_F(StrokeFixture, FurtherIterationsOfDirectModesChangeNothing) {
    for (int32_t mode : {kPaintReplace, kPaintAdd, kPaintScale}) {
        Row once;
        for (int32_t iterations : {1, 3}) {
            setRow(1, {0.3f, 0.5f, 0.2f});
            begin(mode, B, true, false, iterations);
            stamp(1, 0.4f, 0.7f);
            // The first pass stores the reference row that the second pass compares against.
            if (iterations == 1)
                once = rowOf(1);
            else
                expectRow(rowOf(1), once, "iterations 3");
        }
    }
}

TEST_F(StrokeFixture, RepeatedStampsDoNotAccumulateWithinAStroke) {
    // 0.3 then 0.8 on the same vertex equals a single 0.8; a later 0.3 does not lower it.
    for (int32_t mode : {kPaintReplace, kPaintAdd, kPaintScale}) {
        setRow(1, {0.2f, 0.5f, 0.3f});
        begin(mode, A, true);
        // Reference run: one stamp with brush weight 0.8, for example replace takes A to 0.2 + 0.8
        // * (0.9 - 0.2) = 0.76.
        stamp(1, 0.9f, 0.8f);
        const Row single = rowOf(1);
        setRow(1, {0.2f, 0.5f, 0.3f});
        begin(mode, A, true);
        // The expectation requires each stamp to work from the values at stroke start: with
        // replace, applying 0.3 and then 0.8 on top would give A 0.41 and then 0.802, not 0.76.
        stamp(1, 0.9f, 0.3f);
        stamp(1, 0.9f, 0.8f);
        stamp(1, 0.9f, 0.3f);
        expectRow(rowOf(1), single, "three stamps");
    }
}

TEST_F(StrokeFixture, InfluenceLimitAfterTheStamp) {
    // Add 0.1 to A: {0.5, 0.3, 0.2}; limit 2 keeps A and B rescaled to the row total 1.
    struct {
        int32_t limit;
        Row after;
    } cases[] = {{2, {0.625f, 0.375f, 0}}, {3, {0.5f, 0.3f, 0.2f}}, {0, {0.5f, 0.3f, 0.2f}}, {1, {1, 0, 0}}};
    // Limit 1 keeps only A, whose 0.5 is rescaled to the row total 1; limits 3 and 0 leave all
    // three influences as added.
    for (const auto& c : cases) {
        setRow(1, {0.4f, 0.3f, 0.2f});
        begin(kPaintAdd, A, false, false, 1, c.limit);
        stamp(1, 0.1f, 1.0f);
        expectRow(rowOf(1), c.after, "limit");
    }
}

struct ChannelCase {
    const char* name;
    int32_t target;
    int32_t mode;
    float intensity, brushWeight;
    float before, after; // vertex 1; neighbours 0 at 1 and 2 at 0
};

// Worked numbers with neighbour average 0.75 * 1 + 0.25 * 0 = 0.75: replace 0.2 toward 1 at brush
// 0.5 gives 0.6. Scale 0.8 by 0.5 at brush 0.5 gives 0.8 * 0.75 = 0.6. Smooth at 0.5 gives 0.5 *
// 0.2 + 0.5 * 0.75 = 0.475. dq replace 0.8 toward 0 at brush 0.25 gives 0.6, and dq smooth at full
// strength gives 0.75.
const ChannelCase kChannelCases[] = {
    {"replace", kPaintTargetMask, kPaintReplace, 1.0f, 0.5f, 0.2f, 0.6f},
    {"replace below the brush threshold", kPaintTargetMask, kPaintReplace, 1.0f, 1e-7f, 0.2f, 0.2f},
    {"add clamps", kPaintTargetMask, kPaintAdd, 0.7f, 1.0f, 0.5f, 1.0f},
    {"add half", kPaintTargetMask, kPaintAdd, 0.2f, 0.5f, 0.5f, 0.6f},
    {"scale", kPaintTargetMask, kPaintScale, 0.5f, 0.5f, 0.8f, 0.6f},
    {"smooth", kPaintTargetMask, kPaintSmooth, 0.5f, 1.0f, 0.2f, 0.475f},
    {"sharpen", kPaintTargetMask, kPaintSharpen, 1.0f, 1.0f, 0.6f, 0.73328235f},
    {"dq replace", kPaintTargetDq, kPaintReplace, 0.0f, 0.25f, 0.8f, 0.6f},
    {"dq smooth", kPaintTargetDq, kPaintSmooth, 1.0f, 1.0f, 0.0f, 0.75f},
};

// The weight row is set once: the channel tests check that no mode on mask or dq touches it.
TEST_F(StrokeFixture, ModesOnMaskAndDq) {
    setRow(1, {0.5f, 0.5f, 0});
    for (const ChannelCase& c : kChannelCases) {
        FloatArray& channel = c.target == kPaintTargetMask ? layer->mask : layer->dq;
        channel.resize(3);
        channel[0] = 1.0f;
        channel[1] = c.before;
        channel[2] = 0.0f;
        begin(c.mode, c.target);
        ASSERT_TRUE(stroke.active) << c.name;
        stamp(1, c.intensity, c.brushWeight);
        EXPECT_NEAR(channel[1], c.after, 2e-6f) << c.name;
        EXPECT_EQ(channel[0], 1.0f) << c.name;
        EXPECT_EQ(channel[2], 0.0f) << c.name;
        expectRow(rowOf(1), {0.5f, 0.5f, 0}, c.name); // weights untouched
        // Removing the channel makes every case start with a freshly sized channel.
        channel.remove();
    }
}

// Scale, smooth and sharpen on a missing mask leave the stroke inactive; replace creates the mask,
// undo removes it entirely, and redo brings back the painted values.
TEST_F(StrokeFixture, PaintingAMissingMaskCreatesItAndUndoRemovesIt) {
    setRow(1, {0.5f, 0.5f, 0});
    // Scale, smooth and sharpen need existing values: nothing happens.
    for (int32_t mode : {kPaintScale, kPaintSmooth, kPaintSharpen}) {
        LayerDataSnapshot r;
        beginStroke(stroke, r, BrushSettings::defaultsFor(mode), *layer, kPaintTargetMask);
        EXPECT_FALSE(stroke.active);
        // Stamps the inactive stroke anyway, to show that such a stamp creates no mask and records
        // no undo data.
        stroke.affected.insert(1);
        stroke.vertexBrushWeight[1] = 1.0f;
        applyStamp(stroke);
        EXPECT_FALSE(layer->mask.exists());
        EXPECT_TRUE(r.empty());
    }
    begin(kPaintReplace, kPaintTargetMask);
    stamp(1, 0.8f, 1.0f);
    // Vertex 1 keeps its 0.8; vertex 2 starts from the new mask's 0 and gets 0 + 0.5 * (0.5 - 0) =
    // 0.25, while unstamped vertex 0 reads 0.
    stamp(2, 0.5f, 0.5f);
    ASSERT_TRUE(layer->mask.exists());
    ASSERT_EQ(layer->mask.count, 3u);
    EXPECT_EQ(layer->mask[0], 0.0f);
    EXPECT_NEAR(layer->mask[1], 0.8f, 1e-6f);
    EXPECT_NEAR(layer->mask[2], 0.25f, 1e-6f);
    recorder.undo();
    EXPECT_FALSE(layer->mask.exists());
    recorder.redo();
    ASSERT_TRUE(layer->mask.exists());
    EXPECT_NEAR(layer->mask[1], 0.8f, 1e-6f);
    EXPECT_NEAR(layer->mask[2], 0.25f, 1e-6f);
}

// A stroke records each vertex's values once, at its first stamp: undo writes the records back newest first, so
// the first is the one that stays. A stamp that reaches no vertex on a missing mask still creates it, undoably.
TEST_F(StrokeFixture, AStrokeRecordsEachVertexOnce) {
    setRow(1, {0.5f, 0.5f, 0});
    setRow(2, {0.2f, 0.0f, 0.8f});
    begin(kPaintReplace, A);
    stamp(1, 0.9f, 1.0f);
    // A second stamp on vertex 1 keeps intensity 0.9 as the stored maximum and adds no second
    // record.
    stamp(1, 0.1f, 1.0f);
    stamp(2, 0.4f, 1.0f);
    // Counts the vertices across all weight chunks saved before change: vertices 1 and 2, one
    // record each.
    uint32_t recorded = 0;
    for (const auto& chunk : recorder.weights.before)
        recorded += chunk.vertices.count();
    EXPECT_EQ(recorded, 2u);
    recorder.undo();
    expectRow(rowOf(1), {0.5f, 0.5f, 0}, "vertex 1 undone");
    expectRow(rowOf(2), {0.2f, 0.0f, 0.8f}, "vertex 2 undone");

    // Uses a separate snapshot, so the undo below reverts only the mask creation.
    LayerDataSnapshot maskRecorder;
    beginStroke(stroke, maskRecorder, BrushSettings::defaultsFor(kPaintReplace), *layer, kPaintTargetMask);
    stroke.affected.clear();
    applyStamp(stroke);
    ASSERT_TRUE(layer->mask.exists());
    maskRecorder.undo();
    EXPECT_FALSE(layer->mask.exists());
}

// Without a target, replace, add and scale leave the stroke inactive; a stamp then changes no
// weight and records nothing.
TEST_F(StrokeFixture, NoTargetPaintsNothingExceptSmoothing) {
    setRow(1, {0.5f, 0.5f, 0});
    for (int32_t mode : {kPaintReplace, kPaintAdd, kPaintScale}) {
        LayerDataSnapshot r;
        beginStroke(stroke, r, BrushSettings::defaultsFor(mode), *layer, kPaintTargetNone);
        EXPECT_FALSE(stroke.active);
        stroke.affected.insert(1);
        applyStamp(stroke);
        EXPECT_TRUE(r.empty());
        expectRow(rowOf(1), {0.5f, 0.5f, 0}, "no target");
    }
}

// Influence 7 has no column before the stroke; beginStroke adds one and stores it in
// stroke.column. Replace to 0.5 at full brush makes room by halving A and B from 0.5 to 0.25, so
// the row still sums to 1.
TEST_F(StrokeFixture, TargetInfluenceGetsAColumnAtStrokeStart) {
    setRow(1, {0.5f, 0.5f, 0});
    begin(kPaintReplace, 7);
    EXPECT_GE(layer->weights.columnOf(7), 0);
    EXPECT_EQ(stroke.column, layer->weights.columnOf(7));
    stamp(1, 0.5f, 1.0f);
    EXPECT_NEAR(layer->weights.value(1, 7), 0.5f, 1e-6f);
    expectRow(rowOf(1), {0.25f, 0.25f, 0}, "room for 7");
}

// Selection weights act as the brush weight: vertex 0 fully moves to B, half-selected vertex 1
// splits 0.5 and 0.5, and vertex 2 stays.
TEST_F(StrokeFixture, FloodFollowsTheSelectionWeights) {
    setRow(0, {1, 0, 0});
    setRow(1, {1, 0, 0});
    setRow(2, {1, 0, 0});
    BrushSettings s = BrushSettings::defaultsFor(kPaintReplace);
    s.intensity = 1.0f;
    const std::vector<float> selection = {1.0f, 0.5f, 0.0f};
    flood(*layer, B, s, recorder, table, SelectionWeightsView(selection));
    expectRow(rowOf(0), {0, 1, 0}, "selected");
    expectRow(rowOf(1), {0.5f, 0.5f, 0}, "half selected");
    expectRow(rowOf(2), {1, 0, 0}, "unselected");
    LayerDataSnapshot all;
    // An empty selection view floods every vertex. Its own snapshot undoes only this flood, so
    // vertex 2 returns to its state after the first flood.
    flood(*layer, C, s, all, table, SelectionWeightsView());
    for (uint32_t v = 0; v < 3; ++v)
        expectRow(rowOf(v), {0, 0, 1}, "no selection floods all");
    all.undo();
    expectRow(rowOf(2), {1, 0, 0}, "flood undone");
}

// Expected plans follow sliceSize = ceil(n / 32) and sliceCount = ceil(n / sliceSize): 65 gives
// size 3 and count 22, and 1001 gives 32 slices of 32. A single vertex is not split across
// threads.
TEST(StampSlices, SplitInOrderIntoAtMost32) {
    struct {
        uint32_t n, size, count;
        bool parallel;
    } cases[] = {{0, 0, 0, false},  {1, 1, 1, false},  {2, 1, 2, true},      {32, 1, 32, true},
                 {33, 2, 17, true}, {65, 3, 22, true}, {1000, 32, 32, true}, {1001, 32, 32, true}};
    for (const auto& c : cases) {
        const StampSlices plan = planStampSlices(c.n);
        EXPECT_EQ(plan.sliceSize, c.size) << c.n;
        EXPECT_EQ(plan.sliceCount, c.count) << c.n;
        EXPECT_EQ(plan.parallel, c.parallel) << c.n;
        // For nonzero n, the slices cover every vertex and the last slice holds at least one.
        if (c.n) {
            EXPECT_GE(plan.sliceSize * plan.sliceCount, c.n);
            EXPECT_LT(plan.sliceSize * (plan.sliceCount - 1), c.n); // no empty slice
        }
    }
}

// A grid of 40 x 40 vertices with four influences, painted by a stroke of
// many stamps in every mode: undo gives back the exact values of before the
// stroke, redo those of after it, and threads change no bit of the result.
class GridStroke : public ::testing::Test {
protected:
    // 1600 vertices in all.
    static constexpr uint32_t kSide = 40, kCount = kSide * kSide;
    std::vector<float> points;
    std::vector<uint32_t> edges;

    void SetUp() override {
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x) {
                // Rows are 1.5 apart and columns 1 apart, so vertical neighbours lie farther away
                // than horizontal ones.
                points.insert(points.end(), {float(x), float(y) * 1.5f, 0.0f});
                const uint32_t v = y * kSide + x;
                // Each vertex adds only its right and lower edges, so each edge is listed once.
                if (x + 1 < kSide)
                    edges.insert(edges.end(), {v, v + 1});
                if (y + 1 < kSide)
                    edges.insert(edges.end(), {v, v + kSide});
            }
    }

    static void fill(Layer& layer) {
        for (uint32_t v = 0; v < kCount; ++v) {
            // a ranges 0 to 0.5 and b ranges 0 to 0.3, so every starting row totals at most 0.8
            // and stays valid; the mask takes values 0, 0.25, 0.5, 0.75 and 1.
            const float a = float((v * 37) % 11) / 20.0f, b = float((v * 13) % 7) / 20.0f;
            const int32_t ca = layer.weights.ensureColumn(0), cb = layer.weights.ensureColumn(3);
            layer.weights.row(v)[ca] = a;
            layer.weights.row(v)[cb] = b;
        }
        layer.mask.resize(kCount);
        for (uint32_t v = 0; v < kCount; ++v)
            layer.mask[v] = float(v % 5) / 4.0f;
    }

    // Covers influences 0 to 5, which include 0 and 3 from fill and 5 painted by add; a missing
    // mask dumps -1 so that it differs from a mask of zeros.
    static std::vector<float> dump(const Layer& layer) {
        std::vector<float> out;
        for (uint32_t v = 0; v < kCount; ++v) {
            for (int32_t influence = 0; influence < 6; ++influence)
                out.push_back(layer.weights.value(v, influence));
            out.push_back(layer.mask.exists() ? layer.mask[v] : -1.0f);
        }
        return out;
    }

    // Paints strokes in every mode with overlapping stamps into one recorder.
    void paint(SkinLayerManager& manager, Layer& layer, LayerDataSnapshot& recorder) {
        MeshNeighbourTable table;
        buildNeighbourTable(table, kCount, points.data(), edges.data(), uint32_t(edges.size() / 2));
        struct {
            int32_t mode, target;
        } strokes[] = {{kPaintReplace, 0},
                       {kPaintAdd, 5},
                       {kPaintScale, 3},
                       {kPaintSmooth, -1},
                       {kPaintSharpen, 0},
                       {kPaintReplace, kPaintTargetMask},
                       {kPaintSmooth, kPaintTargetMask}};
        for (const auto& s : strokes) {
            BrushStroke stroke;
            stroke.neighbours = &table;
            BrushSettings settings = BrushSettings::defaultsFor(s.mode);
            // Redistribution is on only for scale, every stroke runs two iterations, and sharpen
            // alone caps each row at two influences.
            settings.redistributeRemovedWeight = s.mode == kPaintScale;
            settings.iterations = 2;
            settings.influencesLimit = s.mode == kPaintSharpen ? 2 : 0;
            beginStroke(stroke, recorder, settings, layer, s.target);
            // Centres step by 97 while stamps span up to 150 vertices, so consecutive stamps
            // overlap. Even v steps by 1 and odd v by 2, and brush weights cycle from 0 to 0.9 and
            // keep their stroke maximum.
            for (uint32_t centre = 100; centre < 1500; centre += 97) {
                stroke.affected.clear();
                for (uint32_t v = centre; v < centre + 150 && v < kCount; v += 1 + v % 2) {
                    stroke.affected.insert(v);
                    stroke.vertexIntensity[v] = std::max(stroke.vertexIntensity[v], settings.intensity);
                    stroke.vertexBrushWeight[v] =
                        std::max(stroke.vertexBrushWeight[v], float((v + centre) % 10) / 10.0f);
                }
                applyStamp(stroke);
            }
        }
        (void)manager;
    }
};

TEST_F(GridStroke, UndoRestoresExactlyAndRedoReappliesExactly) {
    SerialRunner serial;
    SkinLayerManager manager{nullptr, &serial};
    manager.setVertexCount(kCount);
    Layer* layer = manager.createLayer();
    layer->setParent(manager.root, -1);
    fill(*layer);
    const std::vector<float> before = dump(*layer);
    LayerDataSnapshot recorder;
    paint(manager, *layer, recorder);
    const std::vector<float> after = dump(*layer);
    // Without a change, the undo and redo comparisons below would pass trivially.
    ASSERT_NE(before, after);
    // After all seven strokes, every influence stays in [0, 1] and each row totals at most 1
    // within 1e-5.
    for (uint32_t v = 0; v < kCount; ++v) {
        float sum = 0.0f;
        for (int32_t influence = 0; influence < 6; ++influence) {
            const float w = layer->weights.value(v, influence);
            EXPECT_GE(w, 0.0f);
            EXPECT_LE(w, 1.0f);
            sum += w;
        }
        EXPECT_LE(sum, 1.0f + 1e-5f) << v;
    }
    recorder.undo();
    // Exact vector equality: undo must restore every float, including the mask, bit for bit.
    EXPECT_EQ(dump(*layer), before);
    recorder.redo();
    EXPECT_EQ(dump(*layer), after);
    recorder.undo();
    EXPECT_EQ(dump(*layer), before);
}

TEST_F(GridStroke, ThreadedStampsGiveTheSameBitsAsSerial) {
    std::vector<float> results[2];
    SerialRunner serial;
    ThreadRunner threads(4);
    ParallelRunner* runners[2] = {&serial, &threads};
    for (int i = 0; i < 2; ++i) {
        // The same fill and strokes run once on the serial runner and once on four threads, and
        // the dumps must compare exactly equal.
        SkinLayerManager manager{nullptr, runners[i]};
        manager.setVertexCount(kCount);
        Layer* layer = manager.createLayer();
        layer->setParent(manager.root, -1);
        fill(*layer);
        LayerDataSnapshot recorder;
        paint(manager, *layer, recorder);
        results[i] = dump(*layer);
    }
    EXPECT_EQ(results[0], results[1]);
}
