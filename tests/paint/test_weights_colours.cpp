// Colour rules of the weights display on a three-vertex layer: mask, dq,
// grayscale, heat map, all influences (palette, target white, indexed colours),
// layer effects, and that only marked vertices change.
#include "engine/kinds.h"
#include "engine/layer.h"
#include "engine/parallel.h"
#include "engine/skin_layer_manager.h"
#include "paint/core/weights_colours.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace velane;

namespace {

// Tolerance for each channel compared in expectColour.
constexpr float kEps = 1e-6f;

// Three vertices and one layer under the root; every test colours into a four-float-per-vertex
// buffer.
class DisplayColours : public ::testing::Test {
public:
    SerialRunner serial;
    SkinLayerManager manager{nullptr, &serial};
    Layer* layer = nullptr;
    WeightsDisplayState state;

    void SetUp() override {
        manager.setVertexCount(3);
        layer = manager.createLayer();
        layer->setParent(manager.root, -1);
        // Four RGBA floats for each of the three vertices; -1 marks a float that recolourMarked
        // never wrote.
        state.colours.assign(12, -1.0f);
    }
    void setWeight(uint32_t v, int influence, float w) {
        // ensureColumn returns the influence's column, creating it if needed, so influence ids and
        // column indices can differ.
        const int32_t column = layer->weights.ensureColumn(influence);
        layer->weights.row(v)[column] = w;
    }
    // Marks all three vertices, recolours them, and returns vertex v's four floats; recolourMarked
    // must empty the marked set.
    Rgba colourAfterRecolour(uint32_t v, const IndexedColours* indexed = nullptr) {
        state.recolour.setRange(0, 3);
        recolourMarked(state, layer, indexed, serial);
        EXPECT_TRUE(state.recolour.isEmpty());
        return {state.colours[4 * v], state.colours[4 * v + 1], state.colours[4 * v + 2], state.colours[4 * v + 3]};
    }
};

// Compares channel by channel, so a failure names both the case and the channel.
void expectColour(const Rgba& got, const Rgba& want, const std::string& what) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], kEps) << what << " channel " << i;
}

struct Case {
    const char* what;
    int32_t mode;
    int32_t target;
    std::function<void(DisplayColours&, Layer&)> setUp;
    Rgba expected; // at vertex 0
};

} // namespace

TEST_F(DisplayColours, RulesGiveTheirColoursAtVertexZero) {
    const Rgba blue = kAbsentChannelColour;
    // weights(w0, w1) gives vertex 0 weight w0 for influence 0 and w1 for influence 1.
    auto weights = [](float w0, float w1) {
        return [w0, w1](DisplayColours& f, Layer&) {
            f.setWeight(0, 0, w0);
            f.setWeight(0, 1, w1);
        };
    };
    // Vertex 1 always gets a weight so that the layer counts as having weights; vertex 0 gets 0.7
    // only when withWeights is set.
    auto mask = [](float m, bool withWeights) {
        return [m, withWeights](DisplayColours& f, Layer& l) {
            f.setWeight(1, 0, 1.0f); // the layer has weights; vertex 0 only when asked
            if (withWeights)
                f.setWeight(0, 0, 0.7f);
            l.mask.resize(3);
            l.mask[0] = m;
        };
    };
    // Worked numbers: in mode 0 the target shows white scaled by its weight and the other columns
    // show palette colours, so 0.5 white plus 0.5 green gives (0.5, 1, 0.5). With target 1, column
    // 0 adds (0.5, 0, 0) to 0.5 white, giving (1, 0.5, 0.5). Mode 1 shows the target's weight as
    // gray, and mode 2 maps it onto the heat ramp. Mode 7 writes black only when the target has no
    // column.
    const Case cases[] = {
        {"mask never painted", 1, kPaintTargetMask, weights(1, 0), blue},
        {"mask 1 with weights", 1, kPaintTargetMask, mask(1.0f, true), {1, 1, 1, 1}},
        {"mask 0.5 with weights", 1, kPaintTargetMask, mask(0.5f, true), {0.5f, 0.5f, 0.3f, 1}},
        {"mask 0.5 without weights at the vertex", 0, kPaintTargetMask, mask(0.5f, false), {0.5f, 0, 0, 1}},
        {"mask on a layer without weights",
         2,
         kPaintTargetMask,
         [](DisplayColours&, Layer& l) {
             l.mask.resize(3);
             l.mask[0] = 0.4f;
         },
         {0.4f, 0, 0, 1}},
        {"dq value",
         1,
         kPaintTargetDq,
         [](DisplayColours&, Layer& l) {
             l.dq.resize(3);
             l.dq[0] = 0.25f;
         },
         {0.25f, 0.25f, 0.25f, 1}},
        {"dq never painted", 0, kPaintTargetDq, weights(1, 0), blue},
        {"grayscale", 1, 1, weights(0.7f, 0.3f), {0.3f, 0.3f, 0.3f, 1}},
        {"grayscale without a column for the target", 1, 5, weights(0.7f, 0.3f), {0, 0, 0, 1}},
        {"grayscale on a layer without weights", 1, 0, [](DisplayColours&, Layer&) {}, {0, 0, 0, 1}},
        {"heat 0.5 is yellow", 2, 0, weights(0.5f, 0.5f), {1, 1, 0, 1}},
        {"heat 0.375", 2, 0, weights(0.375f, 0.625f), {0.5f, 1, 0, 1}},
        {"heat 1 is white", 2, 0, weights(1.0f, 0.0f), {1, 1, 1, 1}},
        {"heat 0 is black", 2, 1, weights(1.0f, 0.0f), {0, 0, 0, 1}},
        {"all influences: target white plus column 1 green", 0, 0, weights(0.5f, 0.5f), {0.5f, 1, 0.5f, 1}},
        {"all influences: target is column 1", 0, 1, weights(0.5f, 0.5f), {1, 0.5f, 0.5f, 1}},
        {"all influences: weights at or under 0.001 ignored", 0, 3, weights(0.001f, 1.0f), {0, 1, 0, 1}},
        {"all influences on a layer without weights", 0, 0, [](DisplayColours&, Layer&) {}, {0, 0, 0, 1}},
        {"unknown mode without a column", 7, 4, weights(1, 0), {0, 0, 0, 1}},
        {"unknown mode with a column keeps the colour", 7, 0, weights(1, 0), {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        // SetUp is rerun for each case, so every case gets a new layer and a buffer reset to -1.
        SetUp();
        state.options.weightsDisplayMode = c.mode;
        layer->paintTarget = c.target;
        c.setUp(*this, *layer);
        expectColour(colourAfterRecolour(0), c.expected, c.what);
    }
}

TEST_F(DisplayColours, IndexedColourReplacesThePaletteEntryButNotTheTargetsWhite) {
    setWeight(0, 0, 0.5f);
    setWeight(0, 1, 0.5f);
    layer->paintTarget = 0;
    // The entry for influence 1 swaps green for blue: 0.5 white plus 0.5 blue gives (0.5, 0.5, 1).
    // The entry for influence 0, the target, goes unused.
    const IndexedColours indexed = {{1, {0, 0, 1, 1}}, {0, {1, 0, 0, 1}}};
    expectColour(colourAfterRecolour(0, &indexed), {0.5f, 0.5f, 1, 1}, "indexed colour of influence 1");
}

TEST_F(DisplayColours, LayerEffectsShowTheMirroredChannelsWhereTheirEffectIsOn) {
    state.options.weightsDisplayMode = 1;
    layer->paintTarget = 0;
    setWeight(0, 0, 0.2f);
    layer->effects.config.mirrorWeights = true;
    layer->effects.mirroredWeights = layer->weights;
    // The mirrored copy differs from the layer's own weights only at vertex 0, which makes it
    // visible which source was drawn.
    layer->effects.mirroredWeights.row(0)[layer->effects.mirroredWeights.columnOf(0)] = 0.9f;
    layer->mask.resize(3);
    layer->mask[0] = 0.5f;

    // layerEffectsDisplay is still off, so the layer's own 0.2 shows.
    expectColour(colourAfterRecolour(0), {0.2f, 0.2f, 0.2f, 1}, "effects hidden: own weights");
    state.options.layerEffectsDisplay = true;
    expectColour(colourAfterRecolour(0), {0.9f, 0.9f, 0.9f, 1}, "effects shown: mirrored weights");

    // The mask effect is off: its own mask shows, judged against the mirrored weights.
    layer->paintTarget = kPaintTargetMask;
    // Same colour as the mask case with weights, since the mirrored weight at vertex 0, 0.9, is
    // nonzero.
    expectColour(colourAfterRecolour(0), {0.5f, 0.5f, 0.3f, 1}, "own mask");
    layer->effects.config.mirrorMask = true; // on, but nothing mirrored yet: absent
    expectColour(colourAfterRecolour(0), kAbsentChannelColour, "mirrored mask absent");
}

TEST_F(DisplayColours, OnlyMarkedVerticesChangeAndNoLayerGivesBlack) {
    state.options.weightsDisplayMode = 1;
    layer->paintTarget = 0;
    for (uint32_t v = 0; v < 3; ++v)
        setWeight(v, 0, 0.5f);
    state.recolour.insert(1);
    state.recolour.insert(7); // beyond the buffer: skipped
    recolourMarked(state, layer, nullptr, serial);
    EXPECT_TRUE(state.recolour.isEmpty());
    // Only vertex 1, floats 4 to 7, is written, as grayscale 0.5; vertices 0 and 2 keep -1.
    const std::vector<float> expected = {-1, -1, -1, -1, 0.5f, 0.5f, 0.5f, 1, -1, -1, -1, -1};
    EXPECT_EQ(state.colours, expected);

    state.recolour.insert(2);
    // With no layer, the marked vertex 2 turns black and unmarked vertex 0 stays -1.
    recolourMarked(state, nullptr, nullptr, serial);
    EXPECT_EQ(std::vector<float>(state.colours.begin() + 8, state.colours.end()), std::vector<float>({0, 0, 0, 1}));
    EXPECT_EQ(state.colours[0], -1.0f);
}

TEST(DisplayColoursParallel, AllInfluencesSlicesColourEveryMarkedVertexOnce) {
    ThreadRunner threads(4);
    SkinLayerManager manager{nullptr, &threads};
    const uint32_t n = 100;
    manager.setVertexCount(n);
    Layer* layer = manager.createLayer();
    layer->setParent(manager.root, -1);
    layer->paintTarget = 0;
    for (uint32_t v = 0; v < n; ++v) {
        // Each vertex has a single weight of 1.0 for influence v % 3; vertices 0, 1 and 2 create
        // the columns in influence order.
        const int32_t column = layer->weights.ensureColumn(static_cast<int>(v % 3));
        layer->weights.row(v)[column] = 1.0f;
    }
    WeightsDisplayState state;
    state.colours.assign(4 * n, -1.0f);
    for (uint32_t v = 3; v < n; v += 2) // 49 odd vertices from 3
        state.recolour.insert(v);
    // Four threads share the marked set. The loop below checks that each marked vertex gets its
    // colour and that each unmarked one keeps -1.
    recolourMarked(state, layer, nullptr, threads);
    for (uint32_t v = 0; v < n; ++v) {
        const float* c = &state.colours[4 * v];
        if (v < 3 || v % 2 == 0) {
            EXPECT_EQ(c[0], -1.0f) << v;
            continue;
        }
        // Columns are made in influence order 0, 1, 2: white, green, blue.
        const Rgba want = v % 3 == 0 ? Rgba{1, 1, 1, 1} : (v % 3 == 1 ? Rgba{0, 1, 0, 1} : Rgba{0, 0, 1, 1});
        expectColour({c[0], c[1], c[2], c[3]}, want, "vertex " + std::to_string(v));
    }
}

TEST(HeatRamp, BlendsNeighbouringStops) {
    // The expected values fit stops every 0.25 (blue, green, yellow, orange, red): 0.125 lies
    // halfway from blue (0,0,1) to green (0,1,0), giving (0, 0.5, 0.5).
    expectColour(heatColour(0.125f), {0, 0.5f, 0.5f, 1}, "between blue and green");
    // Halfway from orange (1, 0.5, 0) at 0.75 to red (1, 0, 0) at 1 gives (1, 0.25, 0).
    expectColour(heatColour(0.875f), {1, 0.25f, 0, 1}, "between orange and red");
    expectColour(heatColour(0.99999f), {1, 0.00002f, 0, 1}, "just under 1");
}
