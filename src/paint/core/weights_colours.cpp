/*
 * Turns the current layer's weights, mask or dual-quaternion channel into one RGBA colour per
 * vertex of the weights display. recolourMarked picks the channel from the layer's paint target
 * and the display mode, reads it through the Source that sourceOf picks, and writes four floats
 * per vertex with put. It visits only the vertices in state.recolour, through forMarked or, in the
 * all-influences mode, through slices on the runner. Each pass clears the marked set, so a vertex
 * is coloured again only once it is marked again.
 */
#include "paint/core/weights_colours.h"

#include "engine/kinds.h"
#include "engine/layer.h"
#include "engine/parallel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velane {

const Rgba kInfluencePalette[10] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1},    {1, 0.5f, 0, 1}, {0.5f, 0, 1, 1},
                                    {1, 1, 0, 1}, {1, 0, 1, 1}, {0.5f, 1, 0, 1}, {0, 0.5f, 1, 1}, {1, 0, 0.5f, 1}};
const Rgba kHeatRamp[5] = {{0, 0, 1, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}, {1, 0.5f, 0, 1}, {1, 0, 0, 1}};
const Rgba kAbsentChannelColour = {34.0f / 255.0f, 159.0f / 255.0f, 211.0f / 255.0f, 1.0f};

namespace {

constexpr Rgba kBlack = {0, 0, 0, 1};
constexpr Rgba kWhite = {1, 1, 1, 1};

// What the display reads of a layer: its own channels, or with layer effects
// shown, the mirrored ones where a mirror effect is on.
struct Source {
    const LayerWeights* weights = nullptr; // null when the layer has no weights
    const FloatArray* mask = nullptr;      // null when absent
    const FloatArray* dq = nullptr;        // null when absent
};

Source sourceOf(const Layer& layer, bool layerEffects) {
    Source s;
    // With layer effects shown, weights and mask come from the layer's effective versions. The
    // dual-quaternion channel switches to the mirrored one only when mirrorDq is set.
    const LayerWeights& w = layerEffects ? layer.effectiveWeights() : layer.weights;
    if (w.hasData())
        s.weights = &w;
    if (layerEffects) {
        s.mask = layer.effectiveMask();
        const FloatArray& dq = layer.effects.config.mirrorDq ? layer.effects.mirroredDq : layer.dq;
        s.dq = dq.exists() ? &dq : nullptr;
    } else {
        s.mask = layer.mask.exists() ? &layer.mask : nullptr;
        s.dq = layer.dq.exists() ? &layer.dq : nullptr;
    }
    return s;
}

inline void put(std::vector<float>& colours, uint32_t v, const Rgba& c) {
    // Slot v covers floats 4v to 4v+3, so callers must keep v below colours.size()/4; forMarked
    // and the slice lambda both check this.
    float* out = colours.data() + 4 * static_cast<size_t>(v);
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    out[3] = c[3];
}

// Calls f(v) for every marked vertex that has a slot in the colour buffer.
template <class F>
void forMarked(WeightsDisplayState& state, F&& f) {
    const uint32_t slots = static_cast<uint32_t>(state.colours.size() / 4);
    VertexSet& marked = state.recolour;
    if (marked.isRange()) {
        // A range is clipped to the buffer: range 0 to 120 over 100 slots visits 0 to 99.
        const uint32_t end = std::min(marked.rangeEnd, slots);
        for (uint32_t v = marked.rangeStart; v < end; ++v)
            f(v);
        return;
    }
    for (uint32_t v : marked.sortedList())
        if (v < slots)
            f(v);
}

Rgba maskColour(const Source& s, uint32_t v) {
    // A missing mask, or a vertex past the stored mask values, shows the absent colour.
    if (!s.mask || v >= s.mask->count)
        return kAbsentChannelColour;
    const float m = (*s.mask)[v];
    if (!s.weights)
        return {m, 0, 0, 1};
    bool has = false;
    if (v < s.weights->rows) {
        const float* row = s.weights->row(v);
        for (uint32_t c = 0; c < s.weights->usedColumns() && !has; ++c)
            has = row[c] > 1e-6f;
    }
    // Red carries the mask value; green and blue light up only when the vertex has a weight above
    // 1e-6 in some used column. Example: m 0.5 with a weight gives (0.5, 0.5, 0.3), without one
    // (0.5, 0, 0); m 1.0 with a weight gives white.
    return {m, has ? m : 0.0f, has ? (m > 0.99f ? m : 0.6f * m) : 0.0f, 1};
}

Rgba dqColour(const Source& s, uint32_t v) {
    if (!s.dq || v >= s.dq->count)
        return kAbsentChannelColour;
    const float d = (*s.dq)[v];
    return {d, d, d, 1};
}

// The all-influences mode: every column's colour weighted by its weight.
void recolourAllInfluences(WeightsDisplayState& state, const Source& s, int32_t target, const IndexedColours* indexed,
                           ParallelRunner& runner) {
    if (!s.weights) {
        forMarked(state, [&](uint32_t v) { put(state.colours, v, kBlack); });
        return;
    }
    const LayerWeights& w = *s.weights;
    const uint32_t columns = w.usedColumns();
    // columnColours holds one RGB triple per used column. The painted influence is white, and an
    // indexed colour set for the influence replaces its palette entry.
    state.columnColours.resize(3 * static_cast<size_t>(columns));
    for (uint32_t k = 0; k < columns; ++k) {
        const int32_t influence = w.columnInfluences[k];
        Rgba c = kInfluencePalette[k % 10];
        if (influence == target) {
            c = kWhite;
        } else if (indexed) {
            auto it = indexed->find(influence);
            if (it != indexed->end())
                c = it->second;
        }
        std::copy(c.begin(), c.begin() + 3, state.columnColours.begin() + 3 * k);
    }

    // The marked vertices as one list, cut into at most 16 slices.
    std::vector<uint32_t> rangeList;
    const std::vector<uint32_t>* list = nullptr;
    if (state.recolour.isRange()) {
        // A range is expanded into an explicit list so that slices can index it by position.
        rangeList.resize(state.recolour.rangeEnd - state.recolour.rangeStart);
        for (uint32_t i = 0; i < rangeList.size(); ++i)
            rangeList[i] = state.recolour.rangeStart + i;
        list = &rangeList;
    } else {
        list = &state.recolour.sortedList();
    }
    const uint32_t n = static_cast<uint32_t>(list->size());
    const uint32_t slots = static_cast<uint32_t>(state.colours.size() / 4);
    const float* palette = state.columnColours.data();
    float* colours = state.colours.data();
    auto slice = [&](uint32_t first, uint32_t count) {
        for (uint32_t i = first; i < first + count; ++i) {
            const uint32_t v = (*list)[i];
            if (v >= slots)
                continue;
            float* out = colours + 4 * static_cast<size_t>(v);
            float r = 0, g = 0, b = 0;
            if (v < w.rows) {
                const float* row = w.row(v);
                for (uint32_t k = 0; k < columns; ++k) {
                    const float x = row[k];
                    // Weights of 0.001 or less add nothing, and the sum is not normalised: 0.5 on
                    // palette column 0 (red) and 0.5 on palette column 1 (green) give (0.5, 0.5,
                    // 0).
                    if (x > 0.001f) {
                        r += x * palette[3 * k];
                        g += x * palette[3 * k + 1];
                        b += x * palette[3 * k + 2];
                    }
                }
            }
            out[0] = r;
            out[1] = g;
            out[2] = b;
            out[3] = 1.0f;
        }
    };
    // Zero or one vertex is coloured on this thread.
    if (n < 2) {
        slice(0, n);
        return;
    }
    // Slices hold ceil(n/16) vertices: n 100 gives size 7 and 15 tasks, the last covering vertices
    // 98 and 99.
    const uint32_t size = (n + 15) / 16;
    const uint32_t tasks = (n + size - 1) / size;
    runner.run(tasks, [&](uint32_t t) { slice(t * size, std::min(size, n - t * size)); });
}

} // namespace

Rgba heatColour(float w) {
    // Weights below 1e-5 are black and those above 0.99999 are white, outside the ramp.
    if (w < 1e-5f)
        return kBlack;
    if (w > 0.99999f)
        return kWhite;
    const float x = 4.0f * w;
    // Four segments lie between the five ramp colours, and clamping k to 3 keeps k+1 inside the
    // ramp. Example: w 0.3 gives x 1.2, k 1, s 0.2, so 0.8 green plus 0.2 yellow is (0.2, 1, 0,
    // 1).
    const int k = std::min(3, static_cast<int>(std::floor(x)));
    const float s = x - static_cast<float>(k);
    Rgba c;
    for (int i = 0; i < 4; ++i)
        c[i] = (1.0f - s) * kHeatRamp[k][i] + s * kHeatRamp[k + 1][i];
    return c;
}

void recolourMarked(WeightsDisplayState& state, const Layer* layer, const IndexedColours* indexed,
                    ParallelRunner& runner) {
    // With nothing marked the colours stay as they are.
    if (state.recolour.isEmpty())
        return;
    if (!layer) {
        forMarked(state, [&](uint32_t v) { put(state.colours, v, kBlack); });
        state.recolour.clear();
        return;
    }
    const Source s = sourceOf(*layer, state.options.layerEffectsDisplay);
    const int32_t target = layer->paintTarget;
    if (target == kPaintTargetMask) {
        forMarked(state, [&](uint32_t v) { put(state.colours, v, maskColour(s, v)); });
    } else if (target == kPaintTargetDq) {
        forMarked(state, [&](uint32_t v) { put(state.colours, v, dqColour(s, v)); });
    } else {
        // This is the column of the painted influence, or -1 when the influence has no column or
        // there are no weights.
        const int32_t column = s.weights ? s.weights->columnOf(target) : -1;
        const int32_t mode = state.options.weightsDisplayMode;
        // Mode 0 shows all influences, mode 1 the painted influence's weight in grey, and mode 2
        // that weight on the heat ramp. Modes 1 and 2 show black when the influence has no column.
        if (mode == 0) {
            recolourAllInfluences(state, s, target, indexed, runner);
        } else if (column < 0) {
            forMarked(state, [&](uint32_t v) { put(state.colours, v, kBlack); });
        } else if (mode == 1 || mode == 2) {
            const LayerWeights& w = *s.weights;
            forMarked(state, [&](uint32_t v) {
                const float x = v < w.rows ? w.row(v)[column] : 0.0f;
                put(state.colours, v, mode == 1 ? Rgba{x, x, x, 1} : heatColour(x));
            });
        }
        // Any other mode with a column keeps the colours as they were.
    }
    state.recolour.clear();
}

} // namespace velane
