/*
 * Applies one stamp's reached vertices to a layer's influence weights or to its mask or dq
 * channel, with undo recording. beginStroke must run first: it picks the target (a weight column
 * or a channel), zeroes the per-vertex maxima that collectStamp then raises, clears the
 * recorded-vertex bits and, for replace, add and scale, snapshots the values at stroke start.
 * applyStamp then records the stamp's not-yet-recorded vertices into the LayerDataSnapshot before
 * anything changes, runs the mode's kernel over `affected` (sliced across the manager's runner
 * when the plan says so), applies the influence limit, marks the layer dirty and calls the mirror
 * step. flood runs one whole stroke over all or the selected vertices.
 */
#include "paint/core/brush_stroke.h"

#include "engine/parallel.h"
#include "engine/skin_layer_manager.h"
#include "engine/update_lock.h"

#include <algorithm>
#include <cmath>

namespace velane {

namespace {

// Set through setStrokeMirrorStep; while it is null, applyStamp skips mirroring.
StrokeMirrorStep g_mirrorStep = nullptr;

constexpr float kTiny = 1e-6f;

inline float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// contrastCurve applied twice steepens values away from 0.5: 0.25 becomes about 0.146 and then
// about 0.052, while 0, 0.5 and 1 stay put.
inline float sharpened(float x) { return contrastCurve(contrastCurve(x)); }

bool isChannelTarget(int32_t target) { return target == kPaintTargetMask || target == kPaintTargetDq; }

// ---- mask and dq channel ----

void channelKernel(BrushStroke& stroke, uint32_t first, uint32_t count) {
    // Each slice writes only the live values of its own vertices and reads the snapshot,
    // neighbours included, so slices never see one another's results.
    FloatArray& live = *stroke.channel;
    const FloatArray& snap = stroke.channelSnapshot;
    const MeshNeighbourTable* table = stroke.neighbours;
    const int32_t mode = stroke.settings.mode;
    // Scale, smooth and sharpen skip a channel that has no values; replace and add still write
    // into it.
    const bool hadValues = live.exists();
    for (uint32_t p = first; p < first + count; ++p) {
        const uint32_t v = stroke.affected.at(p);
        if (v >= live.count || v >= stroke.vertexBrushWeight.size())
            continue;
        const float I = stroke.vertexIntensity[v];
        const float f = stroke.vertexBrushWeight[v];
        // A missing snapshot or a vertex beyond it reads as 0.
        const float value = (snap.exists() && v < snap.count) ? snap[v] : 0.0f;
        float result;
        switch (mode) {
        case kPaintReplace:
            if (std::fabs(f) < kTiny)
                continue;
            // Example: value 0.2, intensity 1, weight 0.5 give 0.6.
            result = (1.0f - f) * value + I * f;
            break;
        case kPaintAdd:
            if (std::fabs(f) < kTiny)
                continue;
            // Equal to value + I·f: value 0.2, I 0.5, f 0.4 give 0.4.
            result = (value + I) * f + (1.0f - f) * value;
            break;
        case kPaintScale:
            if (!hadValues || std::fabs(f) < kTiny)
                continue;
            // Equal to value·(1 - f + I·f): with f 1 the value is simply multiplied by the
            // intensity.
            result = (value * I) * f + (1.0f - f) * value;
            break;
        case kPaintSmooth: {
            if (!hadValues)
                continue;
            float average = 0.0f;
            if (table && v < table->vertexCount)
                for (uint64_t i = table->begin(v); i < table->end(v); ++i) {
                    const uint32_t n = table->neighbourIndex[i];
                    if (snap.exists() && n < snap.count)
                        average += table->neighbourWeight[i] * snap[n];
                }
            // Blends toward the neighbour-weighted average of the snapshot by brush weight times
            // intensity; with g 0 the value stays, with g 1 it becomes the average.
            const float g = f * I;
            result = (1.0f - g) * value + average * g;
            break;
        }
        case kPaintSharpen:
            if (!hadValues || std::fabs(f) < kTiny)
                continue;
            result = (sharpened(value) * I + (1.0f - I) * value) * f + (1.0f - f) * value;
            break;
        default: continue;
        }
        // Every mode is clamped into 0..1, so add cannot push a channel above 1.
        live[v] = clamp01(result);
    }
}

// ---- influence weights ----

// Scales or clears every column of a row but column c (whole rows, so the
// loops vectorize; column c is put back afterwards).
inline void scaleOthers(float* row, uint32_t width, uint32_t c, float factor) {
    const float kept = row[c];
    for (uint32_t k = 0; k < width; ++k)
        row[k] *= factor;
    row[c] = kept;
}
inline void clearOthers(float* row, uint32_t width, uint32_t c) {
    const float kept = row[c];
    std::fill(row, row + width, 0.0f);
    row[c] = kept;
}

// Replace, add and scale on the target column; the other columns make room
// or, with redistribution, take over what the target column gave up.
void directKernel(BrushStroke& stroke, uint32_t first, uint32_t count) {
    // The target column value `s` and the row sum `m` come from the snapshot taken at stroke
    // start, and the result goes into the live row, so overlapping stamps of one stroke do not
    // compound.
    LayerWeights& live = stroke.layer->weights;
    const LayerWeights& snap = stroke.weightsSnapshot;
    const int32_t mode = stroke.settings.mode;
    const bool redistribute = stroke.settings.redistributeRemovedWeight;
    const uint32_t c = static_cast<uint32_t>(stroke.column);
    // Both the live weights and the snapshot must hold the target column; otherwise the stamp
    // changes nothing.
    if (!live.hasData() || !snap.hasData() || c >= live.columns || c >= snap.columns)
        return;
    if (mode != kPaintReplace && mode != kPaintAdd && mode != kPaintScale)
        return;
    const uint32_t width = live.columns;
    // The weight besides column c of a group of vertices is added up first,
    // the vertices side by side: each sum keeps its column order, and the
    // groups' sums no longer wait on one another.
    constexpr uint32_t kGroup = 8;
    // Lanes past the end of the slice read this row of zeros, so the fixed eight-lane loops below
    // need no bounds checks.
    const std::vector<float> zeros(width, 0.0f);
    for (uint32_t g = first; g < first + count; g += kGroup) {
        const uint32_t lanes = std::min(kGroup, first + count - g);
        const float* rows[kGroup];
        for (uint32_t i = 0; i < kGroup; ++i) {
            // live.rows is an out-of-range index on purpose: it selects the zero row.
            const uint32_t v = i < lanes ? stroke.affected.at(g + i) : live.rows;
            rows[i] = v < live.rows ? live.row(v) : zeros.data();
        }
        // The other columns are summed from the live rows, not the snapshot, since they are the
        // values that get rescaled below.
        float othersOf[kGroup] = {};
        for (uint32_t k = 0; k < c; ++k)
            for (uint32_t i = 0; i < kGroup; ++i)
                othersOf[i] += rows[i][k];
        for (uint32_t k = c + 1; k < width; ++k)
            for (uint32_t i = 0; i < kGroup; ++i)
                othersOf[i] += rows[i][k];

        for (uint32_t i = 0; i < lanes; ++i) {
            const uint32_t v = stroke.affected.at(g + i);
            if (v >= live.rows || v >= snap.rows || v >= stroke.vertexBrushWeight.size())
                continue;
            const float I = stroke.vertexIntensity[v];
            const float f = stroke.vertexBrushWeight[v];
            const float s = snap.row(v)[c];
            const float m = snap.rowSum(v);
            float value;
            switch (mode) {
            // Examples: replace with s 0.3, f 0.5, I 1 gives 0.65; add with s 0.3, I 0.5, f 0.4
            // gives 0.5; scale with s 0.4, I 0.5, f 1 gives 0.2.
            case kPaintReplace: value = (1.0f - f) * s + f * I; break;
            case kPaintAdd: value = s + I * f; break;
            default: value = s * (1.0f - f + I * f); break;
            }
            value = clamp01(value);
            float* row = live.row(v);
            row[c] = value;
            const float others = othersOf[i];
            // When the target column went down, the other columns are scaled to fill `m - value`,
            // keeping the row sum at its stroke-start value: s 0.6, m 1, value 0.2 and others 0.4
            // scale them by 2 to 0.8.
            if (redistribute && value < s) {
                // m equal to s within kTiny means the vertex has no other weight to take what was
                // removed.
                if (m >= s + kTiny || m <= s - kTiny) {
                    const float x = m - value;
                    // Nothing left for the other columns clears them; if they sum to less than
                    // kTiny there is nothing to scale and they stay as they are.
                    if (x < kTiny)
                        clearOthers(row, width, c);
                    else if (others >= kTiny)
                        scaleOthers(row, width, c, x / others);
                } else {
                    // The only weight of the vertex cannot go down while the
                    // removed weight has nowhere to go.
                    row[c] = s;
                }
                continue;
            }
            // Other columns are scaled down only when they exceed the room left: value 0.7 with
            // others 0.6 scales them by 0.5 to 0.3, while others 0.2 stay.
            const float room = 1.0f - value;
            if (room < kTiny)
                clearOthers(row, width, c);
            else if (others >= kTiny && others >= room)
                scaleOthers(row, width, c, room / others);
        }
    }
}

// Reads neighbour and own rows from the copies takeSmoothingRows made before this iteration, so a
// row another slice has already rewritten never feeds this vertex's average.
void smoothKernel(BrushStroke& stroke, uint32_t first, uint32_t count) {
    LayerWeights& live = stroke.layer->weights;
    const MeshNeighbourTable* table = stroke.neighbours;
    if (!live.hasData() || stroke.smoothingWidth == 0)
        return;
    // Only the columns present when the rows were copied are smoothed, even if the live weights
    // have more columns now.
    const uint32_t width = std::min(live.columns, stroke.smoothingWidth);
    const bool fixed = stroke.settings.fixedInfluencesPerVertex;
    std::vector<float> average(width); // once per slice
    for (uint32_t p = first; p < first + count; ++p) {
        const uint32_t v = stroke.affected.at(p);
        if (v >= live.rows || v >= stroke.vertexBrushWeight.size())
            continue;
        const float g = stroke.vertexBrushWeight[v] * stroke.vertexIntensity[v];
        std::fill(average.begin(), average.end(), 0.0f);
        if (table && v < table->vertexCount)
            for (uint64_t i = table->begin(v); i < table->end(v); ++i) {
                const uint32_t n = table->neighbourIndex[i];
                if (n >= live.rows)
                    continue;
                const float w = table->neighbourWeight[i];
                const float* nr = stroke.smoothingRow(n);
                for (uint32_t k = 0; k < width; ++k)
                    average[k] += w * nr[k];
            }
        const float* own = stroke.smoothingRow(v);
        // Fixed influences keep the average only on columns the vertex already uses (above 1e-4)
        // and rescale them to the full total: average 0.5, 0.3, 0.2 with only the first two in use
        // becomes 0.625, 0.375, 0.
        if (fixed) {
            float total = 0.0f, kept = 0.0f;
            for (uint32_t k = 0; k < width; ++k) {
                total += average[k];
                if (own[k] > 1e-4f)
                    kept += average[k];
                else
                    average[k] = 0.0f;
            }
            // If the vertex uses no column, `kept` is 0, every average entry was zeroed, and the
            // row blends toward zero.
            if (std::fabs(kept - total) >= kTiny && kept != 0.0f) {
                const float factor = total / kept;
                for (uint32_t k = 0; k < width; ++k)
                    average[k] *= factor;
            }
        }
        float* row = live.row(v);
        for (uint32_t k = 0; k < width; ++k)
            row[k] = clamp01((1.0f - g) * own[k] + g * average[k]);
        live.capRow(v, 1.0f);
    }
}

// The unassigned part of a vertex (1 - row sum) is sharpened as one more
// channel, so a row sums to 1 minus that channel's share afterwards.
void sharpenKernel(BrushStroke& stroke, uint32_t first, uint32_t count) {
    // Treats the vertex's unassigned weight as one more column: own 0.6, 0.2 at full strength
    // sharpen to about 0.733 and 0.022, unassigned 0.2 to about 0.022, and dividing by the total
    // 0.778 gives about 0.943 and 0.029.
    LayerWeights& live = stroke.layer->weights;
    if (!live.hasData() || stroke.smoothingWidth == 0)
        return;
    const uint32_t width = std::min(live.columns, stroke.smoothingWidth);
    for (uint32_t p = first; p < first + count; ++p) {
        const uint32_t v = stroke.affected.at(p);
        if (v >= live.rows || v >= stroke.vertexBrushWeight.size())
            continue;
        // Beyond full strength the blend would push weights below 0 and above 1.
        const float c = std::min(stroke.vertexIntensity[v] * stroke.vertexBrushWeight[v], 1.0f);
        const float* own = stroke.smoothingRow(v);
        // Sums the whole copied row, `smoothingWidth` wide, while only `width` columns are written
        // back.
        const float d = sumRow(own, stroke.smoothingWidth);
        // A vertex without weight has nothing to sharpen and is left as it is.
        if (std::fabs(d) < kTiny)
            continue;
        const float unassigned = 1.0f - clamp01(d);
        float total = sharpened(unassigned) * c + (1.0f - c) * unassigned;
        float* row = live.row(v);
        for (uint32_t k = 0; k < width; ++k) {
            row[k] = sharpened(own[k]) * c + (1.0f - c) * own[k];
            total += row[k];
        }
        if (total <= 0.0f)
            continue; // cannot happen for weights in 0..1 with d > 0; keeps a bad row finite
        const float inverse = 1.0f / total;
        for (uint32_t k = 0; k < width; ++k)
            row[k] *= inverse;
    }
}

// Trims each affected row to at most `limit` columns in use through the weights' own limitRow.
void limitKernel(BrushStroke& stroke, uint32_t first, uint32_t count, uint32_t limit) {
    LayerWeights& live = stroke.layer->weights;
    for (uint32_t p = first; p < first + count; ++p) {
        const uint32_t v = stroke.affected.at(p);
        if (v < live.rows)
            live.limitRow(v, limit);
    }
}

// A channel target takes the channel kernel whatever the mode; replace, add and scale on weights
// need a valid column from beginStroke, and unknown modes do nothing.
void modeKernel(BrushStroke& stroke, uint32_t first, uint32_t count) {
    if (stroke.channel) {
        channelKernel(stroke, first, count);
        return;
    }
    switch (stroke.settings.mode) {
    case kPaintReplace:
    case kPaintAdd:
    case kPaintScale:
        if (stroke.column >= 0)
            directKernel(stroke, first, count);
        break;
    case kPaintSmooth: smoothKernel(stroke, first, count); break;
    case kPaintSharpen: sharpenKernel(stroke, first, count); break;
    default: break;
    }
}

// Copies the rows one smooth or sharpen iteration reads: each stamp vertex's
// own row and, for smooth, its neighbours' rows, as they are now.
void takeSmoothingRows(BrushStroke& stroke) {
    // Only the slots taken last time are reset, so the cost follows the rows copied rather than
    // the whole mesh.
    for (uint32_t v : stroke.smoothingVertices)
        stroke.smoothingSlot[v] = BrushStroke::kNoSmoothingRow;
    stroke.smoothingVertices.clear();
    const LayerWeights& live = stroke.layer->weights;
    stroke.smoothingWidth = live.hasData() ? live.columns : 0;
    if (stroke.smoothingWidth == 0)
        return;
    // Reallocated only when the layer's row count differs from the slot array's size.
    if (stroke.smoothingSlot.size() != live.rows)
        stroke.smoothingSlot.assign(live.rows, BrushStroke::kNoSmoothingRow);
    // Gives each vertex one slot, its position in smoothingVertices; a vertex met again as
    // someone's neighbour is not copied twice.
    auto take = [&stroke, &live](uint32_t v) {
        if (v < live.rows && stroke.smoothingSlot[v] == BrushStroke::kNoSmoothingRow) {
            stroke.smoothingSlot[v] = static_cast<uint32_t>(stroke.smoothingVertices.size());
            stroke.smoothingVertices.push_back(v);
        }
    };
    // Sharpen reads only each vertex's own row, so only smooth pulls in neighbour rows.
    const MeshNeighbourTable* table = stroke.settings.mode == kPaintSmooth ? stroke.neighbours : nullptr;
    const uint32_t n = stroke.affected.count();
    for (uint32_t p = 0; p < n; ++p) {
        const uint32_t v = stroke.affected.at(p);
        take(v);
        if (table && v < table->vertexCount)
            for (uint64_t i = table->begin(v); i < table->end(v); ++i)
                take(table->neighbourIndex[i]);
    }
    const size_t width = stroke.smoothingWidth;
    // The rows are packed one after another in slot order, `width` floats each, copied before any
    // kernel of this iteration writes.
    stroke.smoothingRows.resize(stroke.smoothingVertices.size() * width);
    float* out = stroke.smoothingRows.data();
    for (uint32_t v : stroke.smoothingVertices) {
        std::copy(live.row(v), live.row(v) + width, out);
        out += width;
    }
}

// The stamp's vertices whose values the stroke has not recorded yet (all of
// `affected`, or `fresh` filled with them), marked recorded from now on.
const VertexSet& takeUnrecorded(BrushStroke& stroke, VertexSet& fresh) {
    // Fast path first: if no stamp vertex has been recorded yet, `affected` itself is returned
    // without a copy.
    const VertexSet& affected = stroke.affected;
    std::vector<uint64_t>& bits = stroke.recordedBits;
    // The bits cover whole 64-vertex words: 100 vertices give 2 words and 128 tracked indices; a
    // vertex beyond them is never marked and so counts as unrecorded at every stamp.
    const uint64_t tracked = uint64_t(bits.size()) * 64;
    const uint32_t n = affected.count();
    uint32_t seen = 0;
    for (uint32_t p = 0; p < n; ++p) {
        const uint32_t v = affected.at(p);
        if (v < tracked && (bits[v >> 6] >> (v & 63) & 1))
            ++seen;
    }
    if (seen == 0) {
        for (uint32_t p = 0; p < n; ++p) {
            const uint32_t v = affected.at(p);
            if (v < tracked)
                bits[v >> 6] |= uint64_t(1) << (v & 63);
        }
        return affected;
    }
    // The copy keeps the change flags applyStamp set, so the recorder sees the same kind of
    // change.
    fresh.flags = affected.flags;
    fresh.members.reserve(n - seen);
    fresh.sorted.reserve(n - seen);
    for (uint32_t p = 0; p < n; ++p) {
        const uint32_t v = affected.at(p);
        if (v < tracked) {
            uint64_t& word = bits[v >> 6];
            const uint64_t bit = uint64_t(1) << (v & 63);
            if (word & bit)
                continue;
            word |= bit;
        }
        fresh.members.insert(v);
        fresh.sorted.push_back(v);
    }
    // `affected` is walked in ascending order, so the list is sorted already.
    fresh.sortedValid = true;
    return fresh;
}

// Runs the kernel once over all n items when the plan is serial, otherwise one call per slice; the
// last slice is shorter, e.g. 1000 items in slices of 256 give a last slice from 768 with 232
// items.
template <typename Kernel>
void runSliced(SkinLayerManager& manager, uint32_t n, const Kernel& kernel) {
    const StampSlices plan = planStampSlices(n);
    if (plan.sliceCount == 0)
        return;
    if (!plan.parallel) {
        kernel(0u, n);
        return;
    }
    manager.runner().run(plan.sliceCount, [&](uint32_t slice) {
        const uint32_t first = slice * plan.sliceSize;
        kernel(first, std::min(plan.sliceSize, n - first));
    });
}

} // namespace

// 0, 0.5 and 1 map to themselves; 0.25 maps to about 0.146 and 0.75 to about 0.854.
float contrastCurve(float x) { return 0.5f - 0.5f * std::cos(3.1415927f * x); }

void setStrokeMirrorStep(StrokeMirrorStep step) { g_mirrorStep = step; }
StrokeMirrorStep strokeMirrorStep() { return g_mirrorStep; }

StampSlices planStampSlices(uint32_t n) {
    const ChunkPlan chunks = planChunks(n, 2);
    StampSlices plan;
    plan.sliceSize = chunks.chunkSize;
    plan.sliceCount = chunks.chunkCount;
    plan.parallel = chunks.parallel;
    return plan;
}

// Reallocates (all zero) only when the count changes; otherwise the old values stay, which is why
// beginStroke zeroes them itself.
void BrushStroke::bindVertexCount(uint32_t vertexCount) {
    if (vertexIntensity.size() != vertexCount) {
        vertexIntensity.assign(vertexCount, 0.0f);
        vertexBrushWeight.assign(vertexCount, 0.0f);
    }
}

// Resets all per-stroke state, so one BrushStroke can be reused for successive strokes.
void beginStroke(BrushStroke& stroke, LayerDataSnapshot& recorder, const BrushSettings& settings, Layer& layer,
                 int32_t target) {
    stroke.layer = &layer;
    stroke.manager = layer.manager;
    stroke.recorder = &recorder;
    stroke.settings = settings;
    stroke.target = target;
    stroke.smoothing = settings.isSmoothing();
    stroke.column = -1;
    stroke.channel = nullptr;
    stroke.affected.clear();
    stroke.mirrorState = StrokeMirrorState{};
    stroke.active = true;
    // Neither smoothing nor a paint target: the stroke stays inactive and applyStamp ignores it;
    // the recorder is not bound.
    if (!stroke.smoothing && target == kPaintTargetNone) {
        stroke.active = false;
        return;
    }

    recorder.layer = &layer;
    // The manager's vertex count when the layer has a manager, otherwise its weight row count.
    stroke.bindVertexCount(layer.manager ? layer.manager->vertexCount : layer.weights.rows);
    // Cleared per stroke, so each vertex is recorded once per stroke, at its first stamp, holding
    // its value from before the stroke.
    stroke.recordedBits.assign((stroke.vertexIntensity.size() + 63) / 64, 0);
    std::fill(stroke.vertexIntensity.begin(), stroke.vertexIntensity.end(), 0.0f);
    std::fill(stroke.vertexBrushWeight.begin(), stroke.vertexBrushWeight.end(), 0.0f);

    if (target == kPaintTargetMask)
        stroke.channel = &layer.mask;
    else if (target == kPaintTargetDq)
        stroke.channel = &layer.dq;

    const int32_t mode = settings.mode;
    if (stroke.channel) {
        const bool needsValues = mode == kPaintScale || mode == kPaintSmooth || mode == kPaintSharpen;
        // A missing channel cannot be scaled, smoothed or sharpened, so such a stroke stays
        // inactive; replace and add stay active and create it at the first stamp.
        stroke.active = stroke.channel->exists() || !needsValues;
    } else if (target >= 0) {
        // A non-negative target names an influence, whose column ensureColumn supplies and the
        // direct kernel paints.
        stroke.column = layer.weights.ensureColumn(target);
    }

    // Replace, add and scale always start from the values at stroke start;
    // smooth and sharpen take their snapshot at each iteration.
    if (!stroke.smoothing && stroke.active) {
        if (stroke.channel) {
            if (stroke.channel->exists())
                stroke.channelSnapshot = *stroke.channel;
            else
                stroke.channelSnapshot.remove();
        } else {
            stroke.weightsSnapshot = layer.weights;
        }
    }

    // Side 3 is undecided until collectStamp's decider picks one; the three flags tell the mirror
    // step which data this stroke changes.
    stroke.mirrorState.side = 3;
    stroke.mirrorState.influenceWeights = !isChannelTarget(target);
    stroke.mirrorState.mask = target == kPaintTargetMask;
    stroke.mirrorState.dq = target == kPaintTargetDq;
}

void applyStamp(BrushStroke& stroke) {
    if (!stroke.active || !stroke.layer || !stroke.manager || !stroke.recorder)
        return;
    SkinLayerManager& manager = *stroke.manager;
    Layer& layer = *stroke.layer;
    UpdateLock lock(manager);

    VertexSet& affected = stroke.affected;
    VertexSet fresh;
    // The change kind matches the target, so dirty marking and recording name the right data.
    affected.flags = stroke.target == kPaintTargetDq     ? kChangeDq
                     : stroke.target == kPaintTargetMask ? kChangeWeightsAlt
                                                         : kChangeWeights;
    // Sorted before takeUnrecorded, which relies on walking `affected` in ascending order to build
    // its list already sorted.
    if (!affected.isRange())
        affected.sortedList();
    const uint32_t n = affected.count();

    LayerDataSnapshot& recorder = *stroke.recorder;
    // Recording happens before any kernel runs, so the recorder holds the values from before the
    // stamp.
    const VertexSet& unrecorded = takeUnrecorded(stroke, fresh);
    if (stroke.channel) {
        // A missing channel is recorded as missing, so that undo removes what the stamp creates.
        if (!unrecorded.isEmpty() || !stroke.channel->exists())
            recorder.captureArray(stroke.target == kPaintTargetMask ? recorder.mask : recorder.dq, unrecorded);
        if (!stroke.channel->exists()) {
            // The first stamp on a missing mask or dq creates it, all 0;
            // undo removes it again (the recorded count is 0).
            stroke.channel->grow(manager.vertexCount, 0.0f);
            manager.markDirty(&layer, kChangeAll);
        }
    } else if (!unrecorded.isEmpty()) {
        recorder.captureWeights(unrecorded);
    }

    // Replace, add and scale read the stroke's snapshot, not the live weights, so one run gives
    // what any count gives: a script's huge count must not spin for hours.
    const int32_t runs = stroke.smoothing ? stroke.settings.iterations : std::min(stroke.settings.iterations, 1);
    // Smoothing takes fresh rows each iteration, so every iteration builds on the one before; an
    // iteration count of 0 or less changes nothing.
    for (int32_t i = 0; i < runs; ++i) {
        if (stroke.smoothing) {
            if (!stroke.channel)
                takeSmoothingRows(stroke);
            else if (stroke.channel->exists())
                stroke.channelSnapshot = *stroke.channel;
        }
        runSliced(manager, n, [&stroke](uint32_t first, uint32_t count) { modeKernel(stroke, first, count); });
    }

    // A limit of 0 or less, or one not below the columns in use, leaves the rows as they are;
    // channels are never limited.
    const int32_t limit = stroke.settings.influencesLimit;
    if (!stroke.channel && limit > 0 && static_cast<uint32_t>(limit) < layer.weights.usedColumns()) {
        runSliced(manager, n, [&stroke, limit](uint32_t first, uint32_t count) {
            limitKernel(stroke, first, count, static_cast<uint32_t>(limit));
        });
    }

    // Dirty marking covers only the stamp's vertices, with the change kind set above.
    manager.markDirty(&layer, affected);
    // Mirroring follows the stamp's own changes and gets the same recorder and mirror state.
    if (stroke.settings.interactiveMirror && g_mirrorStep)
        g_mirrorStep(layer, affected, recorder, stroke.mirrorState);
}

// A single stamp over the whole layer, or over the selection, applied as a complete stroke with
// the given recorder.
void flood(Layer& layer, int32_t target, const BrushSettings& settings, LayerDataSnapshot& recorder,
           MeshNeighbourTable& neighbours, const SelectionWeightsView& selection) {
    BrushStroke stroke;
    stroke.neighbours = &neighbours;
    beginStroke(stroke, recorder, settings, layer, target);
    if (!stroke.active)
        return;
    // The vertex count beginStroke bound, so every index below stays within the stroke's arrays.
    const uint32_t count = static_cast<uint32_t>(stroke.vertexBrushWeight.size());
    if (!selection.present()) {
        // Without a selection a range stands for all vertices, each with full brush weight.
        stroke.affected.setRange(0, count);
        std::fill(stroke.vertexIntensity.begin(), stroke.vertexIntensity.end(), settings.intensity);
        std::fill(stroke.vertexBrushWeight.begin(), stroke.vertexBrushWeight.end(), 1.0f);
    } else {
        for (uint32_t v = 0; v < count; ++v) {
            const float w = selection.at(v);
            // The selection weight becomes the brush weight: a vertex selected at 0.5 is painted
            // at half strength, and one below kTiny is left out.
            if (w >= kTiny) {
                stroke.affected.insert(v);
                stroke.vertexIntensity[v] = settings.intensity;
                stroke.vertexBrushWeight[v] = w;
            }
        }
    }
    applyStamp(stroke);
}

} // namespace velane
