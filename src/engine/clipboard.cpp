/*
 * Copies chosen targets of a layer (influence columns, the mask array, the dq array) into the
 * manager's shared clipboard, and pastes the clipboard back into a layer by replacing, adding or
 * subtracting. Both functions hold the manager's UpdateLock for their whole run. Each records what
 * it will overwrite into a LayerDataSnapshot before changing anything, then marks the layer dirty
 * with kChangeAll. Paste reads the clipboard without changing it, so one copy can be pasted many
 * times. After a paste, each weight row is rebalanced so the pasted influences keep their share
 * and the other influences shrink to make room.
 */
#include "engine/clipboard.h"

#include "engine/constants.h"
#include "engine/exceptions.h"
#include "engine/skin_layer_manager.h"

#include <algorithm>

namespace velane {

namespace {

// Negative targets other than these two are neither arrays nor influences: copy leaves them an
// empty entry and paste skips them.
bool isArrayTarget(int32_t target) { return target == kPaintTargetMask || target == kPaintTargetDq; }

FloatArray& arrayOf(Layer& layer, int32_t target) { return target == kPaintTargetMask ? layer.mask : layer.dq; }

LayerDataSnapshot::ArrayChannel& channelOf(LayerDataSnapshot& snapshot, int32_t target) {
    return target == kPaintTargetMask ? snapshot.mask : snapshot.dq;
}

} // namespace

void copyToClipboard(Layer& layer, const std::vector<int32_t>& targets, bool cut, LayerDataSnapshot* snapshot) {
    SkinLayerManager& manager = *layer.manager;
    UpdateLock lock(manager);
    // Only a cut changes data, so a plain copy records nothing even when it is given a snapshot.
    LayerDataSnapshot* recorder = cut ? snapshot : nullptr;
    if (recorder && !recorder->layer)
        recorder->layer = &layer;
    const VertexSet everything = VertexSet::range(0, manager.vertexCount);
    LayerWeights& weights = layer.weights;

    // The previous clipboard is lost even when `targets` is empty.
    manager.clipboard.clear();
    for (int32_t target : targets) {
        // The entry is pushed before any check, so every target keeps its place in order even when
        // it yields no values.
        manager.clipboard.push_back(ClipboardEntry{target, {}});
        std::vector<float>& values = manager.clipboard.back().values;
        if (isArrayTarget(target)) {
            FloatArray& array = arrayOf(layer, target);
            if (recorder)
                recorder->captureArray(channelOf(*recorder, target), everything);
            if (array.exists()) {
                values.assign(array.data, array.data + array.count);
                if (cut)
                    std::fill(array.data, array.data + array.count, 0.0f);
            }
        } else if (target >= 0) {
            // All influence targets share one weight capture; later influences see it already
            // filled and skip it.
            if (recorder && recorder->weights.before.empty())
                recorder->captureWeights(everything);
            const int32_t column = weights.columnOf(target);
            // A missing column or an empty matrix leaves this target's entry empty; paste then
            // writes no values for it.
            if (column < 0 || !weights.hasData())
                continue;
            values.resize(weights.rows);
            for (uint32_t v = 0; v < weights.rows; ++v) {
                float* row = weights.row(v);
                values[v] = row[column];
                if (cut)
                    row[column] = 0.0f;
            }
        }
    }
    if (cut)
        manager.markDirty(&layer, kChangeAll);
}

void pasteFromClipboard(Layer& layer, PasteMode mode, LayerDataSnapshot& snapshot) {
    // The mode is checked before locking or touching the snapshot, so an out-of-range value
    // changes nothing.
    if (mode != PasteMode::Replace && mode != PasteMode::Add && mode != PasteMode::Subtract)
        throw SkinLayerException("invalid paste mode");
    SkinLayerManager& manager = *layer.manager;
    UpdateLock lock(manager);
    if (!snapshot.layer)
        snapshot.layer = &layer;
    const uint32_t vertexCount = manager.vertexCount;
    const std::vector<ClipboardEntry>& clipboard = manager.clipboard;
    LayerWeights& weights = layer.weights;

    // 1. Save what the paste can overwrite, each part once.
    const VertexSet everything = VertexSet::range(0, vertexCount);
    // This is true when any entry's target passes the predicate, so each kind of data is captured
    // at most once however many entries share it.
    auto targets = [&](auto predicate) {
        return std::any_of(clipboard.begin(), clipboard.end(),
                           [&](const ClipboardEntry& e) { return predicate(e.target); });
    };
    // The whole matrix is captured before step 2, which may add columns to it.
    if (targets([](int32_t t) { return t >= 0; }))
        snapshot.captureWeights(everything);
    if (targets([](int32_t t) { return t == kPaintTargetMask; }))
        snapshot.captureArray(snapshot.mask, everything);
    if (targets([](int32_t t) { return t == kPaintTargetDq; }))
        snapshot.captureArray(snapshot.dq, everything);

    // 2. Columns for every pasted influence, in entry order.
    for (const ClipboardEntry& entry : clipboard)
        if (entry.target >= 0)
            weights.ensureColumn(entry.target);

    // 3. Write the entries; remember which columns were pasted.
    std::vector<char> pasted(weights.columns, 0);
    for (const ClipboardEntry& entry : clipboard) {
        const float* in = entry.values.data();
        if (entry.target >= 0) {
            const int32_t column = weights.columnOf(entry.target);
            pasted[static_cast<size_t>(column)] = 1;
            // Entries longer than the matrix are cut off, and rows past a shorter entry keep their
            // old weight.
            const uint32_t n = std::min<size_t>(entry.values.size(), weights.rows);
            for (uint32_t v = 0; v < n; ++v) {
                float& w = weights.row(v)[column];
                switch (mode) {
                case PasteMode::Replace: w = in[v]; break;
                // Added weights are not clamped here; step 4 scales any row that sums over 1.
                case PasteMode::Add: w += in[v]; break;
                case PasteMode::Subtract: w = std::max(w - in[v], 0.0f); break;
                }
            }
        } else if (isArrayTarget(entry.target)) {
            FloatArray& array = arrayOf(layer, entry.target);
            // The array is extended to at least vertexCount, creating it if it does not exist, so
            // pasting into a layer without a mask works.
            array.grow(vertexCount);
            const uint32_t n = std::min<size_t>(entry.values.size(), array.count);
            for (uint32_t v = 0; v < n; ++v) {
                float& a = array[v];
                switch (mode) {
                case PasteMode::Replace: a = in[v]; break;
                // For example, 0.7 plus 0.6 gives 1.0.
                case PasteMode::Add: a = std::min(a + in[v], 1.0f); break;
                case PasteMode::Subtract: a = std::max(a - in[v], 0.0f); break;
                }
            }
        }
    }

    // 4. Pasted influences take their share of each row; the others make room.
    if (weights.hasData()) {
        const uint32_t columns = weights.columns;
        for (uint32_t v = 0; v < weights.rows; ++v) {
            float* row = weights.row(v);
            float p = 0.0f;
            for (uint32_t c = 0; c < columns; ++c)
                if (pasted[c])
                    p += row[c];
            // For example, pasted weights of 0.8 and 0.4 give p = 1.2 and are scaled to about
            // 0.667 and 0.333.
            if (p >= 1.0f) {
                const float scale = 1.0f / p;
                for (uint32_t c = 0; c < columns; ++c)
                    if (pasted[c])
                        row[c] *= scale;
                // The sum is taken again from the scaled values because rounding can leave it
                // slightly off 1, and d must match what is actually stored.
                p = 0.0f;
                for (uint32_t c = 0; c < columns; ++c)
                    if (pasted[c])
                        p += row[c];
            }
            const float d = 1.0f - p;
            float t = 0.0f;
            for (uint32_t c = 0; c < columns; ++c)
                if (!pasted[c])
                    t += row[c];
            // When the pasted weights fill the row, the other influences are cleared.
            if (d < kWeightEpsilon) {
                for (uint32_t c = 0; c < columns; ++c)
                    if (!pasted[c])
                        row[c] = 0.0f;
            } else if (t >= kWeightEpsilon && d <= t) {
                const float scale = d / t;
                for (uint32_t c = 0; c < columns; ++c)
                    if (!pasted[c])
                        row[c] *= scale;
            }
        }
    }

    // 5.
    manager.markDirty(&layer, kChangeAll);
}

} // namespace velane
