/*
 * Edits a layer's weights, mask and dq arrays in place. Most edits first save the affected data
 * whole into the caller's LayerBackup objects, then mark the layer dirty on its manager with the
 * change kinds they touched. setTargetValues takes no backup and flushes at once. mergeDown saves
 * only the lower layer and marks nothing. fillEmptyRows is the breadth-first spread over mesh
 * adjacency that transparencyToMask uses to make rows opaque again.
 */
#include "engine/weight_ops.h"

#include "engine/constants.h"
#include "engine/exceptions.h"
#include "engine/skin_layer_manager.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace velane {

namespace {} // namespace

void setInfluenceWeights(LayerWeights& weights, int32_t column, const std::vector<double>& values) {
    // The column must already be in use; setTargetValues creates it before calling here.
    if (column < 0 || static_cast<uint32_t>(column) >= weights.usedColumns() || !weights.hasData())
        throw SkinLayerException("invalid influence specified");
    if (values.size() != weights.rows)
        throw SkinLayerException("invalid source vertex count");
    const uint32_t used = weights.usedColumns();
    for (uint32_t v = 0; v < weights.rows; ++v) {
        float* row = weights.row(v);
        const float value = static_cast<float>(values[v]);
        row[column] = value;
        const float room = 1.0f - value;
        float others = 0.0f;
        for (uint32_t c = 0; c < used; ++c)
            if (c != static_cast<uint32_t>(column))
                others += row[c];
        // For example, with value 0.7 and the others summing to 0.6, room is 0.3 and scale 0.5, so
        // the row sums to 1. If the others sum to 0.2, they fit and the row sums to 0.9. A value
        // of 1 or more zeroes the others.
        if (room < kWeightEpsilon) {
            for (uint32_t c = 0; c < used; ++c)
                if (c != static_cast<uint32_t>(column))
                    row[c] = 0.0f;
        } else if (others >= kWeightEpsilon && room <= others) {
            const float scale = room / others;
            for (uint32_t c = 0; c < used; ++c)
                if (c != static_cast<uint32_t>(column))
                    row[c] *= scale;
        }
    }
}

void setTargetValues(Layer& layer, int32_t target, const std::vector<double>& values) {
    SkinLayerManager& manager = *layer.manager;
    uint32_t flags = kChangeWeights;
    // Mask and dq values are written as given, with no row normalisation.
    if (target == kPaintTargetMask || target == kPaintTargetDq) {
        FloatArray& array = target == kPaintTargetMask ? layer.mask : layer.dq;
        if (values.empty()) {
            array.remove();
        } else {
            // A present array always covers every vertex; a short list leaves
            // the remaining vertices at 0 rather than making the array too short.
            array.resize(std::max<uint32_t>(static_cast<uint32_t>(values.size()), manager.vertexCount));
            for (size_t i = 0; i < values.size(); ++i)
                array[static_cast<uint32_t>(i)] = static_cast<float>(values[i]);
            std::fill(array.data + values.size(), array.data + array.count, 0.0f);
        }
        // The mask scales a layer's blend weights as well as its weights.
        flags = target == kPaintTargetDq ? kChangeDq : kChangeWeights | kChangeDq;
    } else {
        // Checked before the column is created, so a refused call changes nothing.
        if (values.size() != layer.weights.rows)
            throw SkinLayerException("invalid source vertex count");
        // Here the target is an influence; its column receives the values.
        int32_t column = layer.weights.ensureColumn(target);
        setInfluenceWeights(layer.weights, column, values);
    }
    manager.markDirty(&layer, flags);
    // Flushing here makes the result visible when the call returns, unlike the other edits in this
    // file, which only mark the layer dirty.
    manager.flush();
}

void pruneLayer(Layer& layer, float threshold, bool pruneWeights, bool pruneMask, LayerBackup& weightsBackup,
                LayerBackup& maskBackup) {
    // Both backups are taken before any change, whichever parts are pruned.
    backupWeights(weightsBackup, layer);
    backupArray(maskBackup, layer, layer.mask);
    LayerWeights& weights = layer.weights;
    if (pruneWeights && weights.hasData())
        for (uint32_t v = 0; v < weights.rows; ++v)
            weights.pruneRow(v, threshold);
    if (pruneMask && layer.mask.exists())
        for (uint32_t i = 0; i < layer.mask.count; ++i)
            if (layer.mask[i] <= threshold)
                layer.mask[i] = 0.0f;
    // The mask also scales blend weights, so kChangeDq is added only when the mask was pruned.
    layer.manager->markDirty(&layer, pruneMask ? kChangeWeights | kChangeDq : kChangeWeights);
}

void transparencyToMask(Layer& layer, LayerBackup& weightsBackup, LayerBackup& maskBackup) {
    SkinLayerManager& manager = *layer.manager;
    const uint32_t vertexCount = manager.vertexCount;
    LayerWeights& weights = layer.weights;
    // Read the adjacency before changing anything: when the mesh cannot be
    // read the layer stays as it was.
    const std::vector<VertexNeighbours>* adjacency = weights.hasData() ? &manager.meshAdjacency().neighbours : nullptr;

    backupArray(maskBackup, layer, layer.mask);
    const bool hadMask = layer.mask.exists();
    layer.mask.grow(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        // Vertices beyond the weight rows, or a layer without weights, sum to 0 and become fully
        // transparent. For example, a row summing to 0.4 under an existing mask of 0.5 gives 0.2.
        float sum = (weights.hasData() && v < weights.rows) ? weights.rowSum(v) : 0.0f;
        // The mask is an opacity; a row summing over 1 is fully opaque.
        sum = std::min(std::max(sum, 0.0f), 1.0f);
        // An existing mask keeps hiding what it hid before.
        layer.mask[v] = hadMask ? layer.mask[v] * sum : sum;
    }

    // The weights are saved after the mask loop but before fillEmptyRows, the only step that
    // changes them.
    backupWeights(weightsBackup, layer);
    if (adjacency)
        fillEmptyRows(weights, *adjacency);
    manager.markDirty(&layer, kChangeWeights | kChangeDq); // the mask changed
}

void maskToTransparency(Layer& layer, LayerBackup& weightsBackup, LayerBackup& maskBackup) {
    if (!layer.mask.exists())
        return;
    backupWeights(weightsBackup, layer);
    backupArray(maskBackup, layer, layer.mask);
    LayerWeights& weights = layer.weights;
    if (weights.hasData()) {
        // Only rows covered by both the weights and the mask are scaled; rows beyond the mask keep
        // their weights.
        const uint32_t n = std::min(weights.rows, layer.mask.count);
        for (uint32_t v = 0; v < n; ++v)
            weights.scaleRow(v, layer.mask[v]);
    }
    layer.mask.remove();
    layer.manager->markDirty(&layer, kChangeWeights | kChangeDq); // the mask changed
}

void fillEmptyRows(LayerWeights& weights, const std::vector<VertexNeighbours>& adjacency) {
    if (!weights.hasData())
        return;
    const uint32_t rows = weights.rows;
    // Stands in for vertices beyond the adjacency list.
    static const VertexNeighbours kNoNeighbours;
    auto neighboursOf = [&](uint32_t v) -> const VertexNeighbours& {
        return v < adjacency.size() ? adjacency[v] : kNoNeighbours;
    };
    auto isEmpty = [&](uint32_t v) {
        float s = weights.rowSum(v);
        // A row counts as empty when its sum is within kWeightEpsilon of 0 on either side.
        return s > -kWeightEpsilon && s < kWeightEpsilon;
    };

    std::vector<char> done(rows, 0);
    for (uint32_t v = 0; v < rows; ++v) {
        if (!isEmpty(v)) {
            weights.normalizeRow(v, 1.0f);
            done[v] = 1;
        }
    }
    // The first round is every unweighted vertex next to a weighted one; std::set keeps each
    // vertex once, in ascending order.
    std::set<uint32_t> frontier;
    for (uint32_t v = 0; v < rows; ++v) {
        if (!done[v])
            continue;
        for (uint32_t n : neighboursOf(v).vertices)
            if (n < rows && !done[n])
                frontier.insert(n);
    }

    while (!frontier.empty()) {
        std::set<uint32_t> next;
        for (uint32_t f : frontier) {
            const VertexNeighbours& around = neighboursOf(f);
            int64_t source = -1;
            float smallest = 0.0f;
            for (size_t i = 0; i < around.vertices.size(); ++i) {
                uint32_t n = around.vertices[i];
                if (n >= rows || !done[n])
                    continue;
                float w = i < around.weights.size() ? around.weights[i] : 0.0f;
                // Among the done neighbours, the one with the smallest adjacency weight is copied;
                // a missing weight counts as 0 and ties keep the earlier neighbour. For example,
                // done neighbours weighted 0.3 and 0.1 give the 0.1 one.
                if (source < 0 || w < smallest) {
                    source = n;
                    smallest = w;
                }
            }
            if (source >= 0)
                std::copy(weights.row(static_cast<uint32_t>(source)),
                          weights.row(static_cast<uint32_t>(source)) + weights.columns, weights.row(f));
            for (uint32_t n : around.vertices)
                if (n < rows && !done[n])
                    next.insert(n);
        }
        // Vertices are marked done only after the whole round, so a vertex never copies from
        // another in the same round, only from rows settled earlier.
        for (uint32_t f : frontier)
            done[f] = 1;
        frontier.swap(next);
    }
}

void mergeDown(Layer& layer, LayerBackup& backup) {
    Layer* parent = layer.parent;
    if (!parent)
        return;
    // Only a layer that has a sibling below it (index above 0) and weight rows is merged.
    const int index = layer.indexInParent();
    if (index <= 0 || layer.weights.rows == 0)
        return;
    Layer& lower = *parent->children[static_cast<size_t>(index - 1)];
    backupWeights(backup, lower);

    LayerWeights& upper = layer.weights;
    LayerWeights& below = lower.weights;
    const FloatArray* mask = layer.effectiveMask();
    const uint32_t used = upper.usedColumns();

    // Every column the merge writes exists before the row loop (ensureColumn
    // may reallocate the lower matrix).
    std::vector<int32_t> lowerColumns(used);
    for (uint32_t c = 0; c < used; ++c)
        lowerColumns[c] = below.ensureColumn(upper.columnInfluences[c]);
    if (!upper.hasData() || !below.hasData())
        return;

    const uint32_t rows = std::min(upper.rows, below.rows);
    for (uint32_t v = 0; v < rows; ++v) {
        float* up = upper.row(v);
        // Upper weights above 1 are clamped in place, so the upper layer's own matrix changes too.
        for (uint32_t c = 0; c < used; ++c)
            if (up[c] > 1.0f)
                up[c] = 1.0f;
        const float s = upper.rowSum(v);
        // c is the upper layer's coverage at this vertex, opacity times mask; for example, opacity
        // 0.5 and mask 0.8 give 0.4.
        float c = layer.opacity;
        if (mask && v < mask->count)
            c *= (*mask)[v];
        const float b = below.rowSum(v);
        if (b > kWeightEpsilon) {
            // Clamped at 0: an upper row summing over 1 takes the whole
            // vertex, it must not turn the lower weights negative.
            const float d = std::max(std::fma(-c, s, 1.0f) / b, 0.0f);
            // A d above 1 leaves a light lower row as it is instead of scaling it up; for example,
            // b = 0.5 with c·s = 0.4 gives d = 1.2.
            if (d <= 1.0f)
                below.scaleRow(v, d);
        }
        float* low = below.row(v);
        // Adds each upper weight, scaled by the coverage, into the matching lower column.
        for (uint32_t i = 0; i < used; ++i)
            low[lowerColumns[i]] += c * up[i];
    }
}

} // namespace velane
