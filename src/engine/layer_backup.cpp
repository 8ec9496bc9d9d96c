/*
 * Saves and restores layer data for undo in two forms. LayerBackup copies one contiguous vertex
 * range of a layer's weights, or of one float array, and writes it back. LayerDataSnapshot
 * collects sparse chunks of weights, mask and dq for arbitrary vertex sets before a change,
 * captures the matching after chunks on its first undo, and replays either side. Weights are kept
 * per influence rather than per column, so each write maps them back through ensureColumn even if
 * the target's columns have changed. Every write clips to the target's current size.
 */
#include "engine/layer_backup.h"

#include "engine/layer.h"
#include "engine/skin_layer_manager.h"
#include "engine/vertex_iterators.h"

#include <algorithm>
#include <cstring>

namespace velane {

namespace {

// Number of indices of first..last below `limit`.
uint32_t clippedLength(uint32_t first, uint32_t last, uint32_t limit) {
    // For first 2, last 9 and limit 5 the result is min(9, 4) - 2 + 1 = 3 (vertices 2, 3 and 4); a
    // first past last, or at or past the limit, gives 0.
    if (first > last || first >= limit)
        return 0;
    return std::min(last, limit - 1) - first + 1;
}

// A copy of the set whose positions can be walked (sorted list built).
VertexSet walkable(const VertexSet& vertices) {
    // The copy lets at(p) be used on a const input without building the sorted list on the
    // caller's set.
    VertexSet copy = vertices;
    copy.sortedList();
    return copy;
}

uint32_t wholeRangeLast(const Layer& layer) {
    // 0 .. vertexCount - 1; on an empty mesh this is an empty range that the
    // clipping in backupWeights/backupArray turns into nothing saved.
    return layer.manager ? layer.manager->vertexCount - 1 : layer.weights.rows - 1;
}

} // namespace

// ---------------------------------------------------------------------------
// LayerBackup

void LayerBackup::backupWeights(uint32_t firstVertex, uint32_t lastVertex, Layer& layer) {
    const LayerWeights& source = layer.weights;
    // Recording one target and nulling the other makes restore write to this layer's weights only.
    weightsTarget = &layer;
    arrayTarget = nullptr;
    first = firstVertex;
    last = lastVertex;
    capturedCount = source.rows;
    // Both saved buffers are cleared so that a reused backup keeps nothing from an earlier capture
    // of the other kind.
    savedValues.remove();
    savedWeights = LayerWeights();
    if (!source.hasData())
        return;
    uint32_t n = clippedLength(first, last, source.rows);
    savedWeights.resize(n, source.columns, false);
    // The column maps are copied so that restore can tell which influence each saved column
    // belongs to.
    savedWeights.influenceToColumn = source.influenceToColumn;
    savedWeights.columnInfluences = source.columnInfluences;
    // A single block copy suffices because rows lie one after another, `columns` floats each.
    if (n && source.columns)
        std::memcpy(savedWeights.data, source.row(first), static_cast<size_t>(n) * source.columns * sizeof(float));
}

void LayerBackup::backupArray(uint32_t firstVertex, uint32_t lastVertex, FloatArray& array) {
    arrayTarget = &array;
    weightsTarget = nullptr;
    first = firstVertex;
    last = lastVertex;
    capturedCount = array.count;
    savedWeights = LayerWeights();
    savedValues.remove();
    // An absent array leaves savedValues absent, and restore then removes the target array.
    if (!array.exists())
        return;
    uint32_t n = clippedLength(first, last, array.count);
    savedValues.resize(n);
    if (n)
        std::copy(array.data + first, array.data + first + n, savedValues.data);
}

void LayerBackup::restore() {
    if (weightsTarget) {
        LayerWeights& target = weightsTarget->weights;
        // Columns are never removed, but the matrix may have been replaced
        // wholesale since; make sure every saved influence has a column.
        std::vector<int32_t> targetColumns;
        targetColumns.reserve(savedWeights.columnInfluences.size());
        for (int32_t influence : savedWeights.columnInfluences)
            targetColumns.push_back(target.ensureColumn(influence));
        // Columns are ensured even when there is no data to write; with no data nothing else
        // happens.
        if (!target.hasData())
            return;
        // The range is clipped to the target's current rows, not to the count at capture: with 3
        // rows saved (2..4 of a 5-row layer, last 9) and the layer now 10 rows, n = 8.
        uint32_t n = clippedLength(first, last, target.rows);
        if (n == 0)
            return;
        VertIndexIteratorRange it(first, first + n - 1);
        uint32_t j = 0;
        for (it.reset(); !it.isDone(); it.next(), ++j) {
            uint32_t v = it.current();
            // Every row in the range is zeroed first, so influences the backup lacks end at zero;
            // in the example above, rows 5..9 (j 3..7) stay zeroed because only 3 rows were saved.
            target.zeroRow(v);
            if (j >= savedWeights.rows)
                continue;
            float* dst = target.row(v);
            const float* src = savedWeights.row(j);
            // Saved column i holds influence columnInfluences[i], and targetColumns[i] is that
            // influence's column in the target now.
            for (size_t i = 0; i < targetColumns.size(); ++i)
                dst[targetColumns[i]] = src[i];
        }
        return;
    }
    if (arrayTarget) {
        FloatArray& target = *arrayTarget;
        if (!savedValues.exists()) {
            target.remove();
            return;
        }
        // grow never shrinks: an array shortened since capture gets its length back with zero
        // entries, while a longer one keeps its extra entries.
        target.grow(capturedCount);
        // Bounded by savedValues.count too, since the target may now extend past what was saved.
        uint32_t n = std::min(clippedLength(first, last, target.count), savedValues.count);
        if (n == 0)
            return;
        VertIndexIteratorRange it(first, first + n - 1);
        uint32_t j = 0;
        for (it.reset(); !it.isDone(); it.next(), ++j)
            target[it.current()] = savedValues[j];
    }
}

// Whole-layer forms: the range starts at vertex 0 and its end comes from wholeRangeLast.
void backupWeights(LayerBackup& backup, Layer& layer) { backup.backupWeights(0, wholeRangeLast(layer), layer); }

void backupArray(LayerBackup& backup, Layer& layer, FloatArray& array) {
    backup.backupArray(0, wholeRangeLast(layer), array);
}

// ---------------------------------------------------------------------------
// LayerDataSnapshot

LayerDataSnapshot::LayerDataSnapshot(Layer* owner) : layer(owner) {
    // The member pointers pick which array each channel reads and writes, so readArray and
    // writeArray serve mask and dq alike.
    mask.array = &Layer::mask;
    dq.array = &Layer::dq;
}

bool LayerDataSnapshot::empty() const { return weights.before.empty() && mask.before.empty() && dq.before.empty(); }

LayerDataSnapshot::WeightsChunk LayerDataSnapshot::readWeights(const VertexSet& vertices) const {
    WeightsChunk chunk;
    chunk.vertices = walkable(vertices);
    const LayerWeights& source = layer->weights;
    chunk.influences = source.columnInfluences;
    const size_t width = chunk.influences.size();
    const uint32_t count = chunk.vertices.count();
    // count + 1 zero entries give every vertex an empty range until it is packed, so rows left
    // unfilled (no data, or past the row count) stay empty.
    chunk.rowStart.assign(static_cast<size_t>(count) + 1, 0);
    if (!source.hasData() || width == 0)
        return chunk;
    // Each row's non-zero values are packed without a branch per value: every
    // value is written at the end, which moves on past the non-zero ones, so
    // there is room for a whole row past it.
    size_t end = 0;
    // The starting size allows up to 4 non-zero values per vertex, plus one whole row of slack for
    // the unconditional writes.
    chunk.columns.resize(static_cast<size_t>(count) * std::min<size_t>(width, 4) + width);
    chunk.values.resize(chunk.columns.size());
    constexpr uint32_t kAhead = 4;
    for (uint32_t p = 0; p < count; ++p) {
        const uint32_t v = chunk.vertices.at(p);
        // The rows come from memory: ask for them a few vertices early.
        if (p + kAhead < count && chunk.vertices.at(p + kAhead) < source.rows)
            prefetchRow(source.row(chunk.vertices.at(p + kAhead)), source.columns);
        if (v < source.rows) {
            // A row writes all `width` slots past `end` before it knows how many it keeps, so the
            // buffers must hold `width` entries past `end`; they double when they cannot.
            if (end + width > chunk.columns.size()) {
                chunk.columns.resize(2 * chunk.columns.size());
                chunk.values.resize(chunk.columns.size());
            }
            const float* row = source.row(v);
            uint32_t* columns = chunk.columns.data() + end;
            float* values = chunk.values.data() + end;
            size_t packed = 0;
            // Each value goes to slot `packed`, and `packed` moves on only for non-zero values, so
            // a zero is overwritten by the next value: the row [0, .5, 0, .5] leaves columns {1,
            // 3} and values {.5, .5}.
            for (uint32_t c = 0; c < width; ++c) {
                columns[packed] = c;
                values[packed] = row[c];
                packed += row[c] != 0.0f ? 1 : 0;
            }
            end += packed;
        }
        // A vertex past the layer's rows gets the empty range rowStart[p]..rowStart[p].
        chunk.rowStart[p + 1] = static_cast<uint32_t>(end);
    }
    // Trims the slack so that the chunk keeps only the packed values.
    chunk.columns.resize(end);
    chunk.values.resize(end);
    return chunk;
}

LayerDataSnapshot::ArrayChunk LayerDataSnapshot::readArray(const ArrayChannel& channel,
                                                           const VertexSet& vertices) const {
    ArrayChunk chunk;
    chunk.vertices = walkable(vertices);
    const FloatArray& source = layer->*channel.array;
    if (!source.exists())
        return chunk;
    chunk.count = source.count;
    const uint32_t count = chunk.vertices.count();
    chunk.values.resize(count);
    for (uint32_t p = 0; p < count; ++p) {
        uint32_t v = chunk.vertices.at(p);
        // Vertices past the array's count read as 0.
        chunk.values[p] = v < source.count ? source[v] : 0.0f;
    }
    return chunk;
}

void LayerDataSnapshot::writeWeights(const WeightsChunk& chunk) {
    LayerWeights& target = layer->weights;
    std::vector<int32_t> columns;
    columns.reserve(chunk.influences.size());
    // Influences are mapped to the target's current columns, which are created when missing.
    for (int32_t influence : chunk.influences)
        columns.push_back(target.ensureColumn(influence));
    if (!target.hasData())
        return;
    const uint32_t count = chunk.vertices.count();
    // The rowStart bound keeps p + 1 inside a chunk whose row table is shorter than its vertex
    // set.
    for (uint32_t p = 0; p < count && p + 1 < chunk.rowStart.size(); ++p) {
        uint32_t v = chunk.vertices.at(p);
        if (v >= target.rows)
            continue;
        // Zeroing the whole row first restores the zeros that the packed chunk left out.
        target.zeroRow(v);
        float* dst = target.row(v);
        for (uint32_t e = chunk.rowStart[p]; e < chunk.rowStart[p + 1]; ++e)
            dst[columns[chunk.columns[e]]] = chunk.values[e];
    }
}

void LayerDataSnapshot::writeArray(const ArrayChannel& channel, const ArrayChunk& chunk) {
    FloatArray& target = layer->*channel.array;
    // A count of 0 marks an array that was absent at capture, so undo removes it again.
    if (chunk.count == 0) {
        target.remove();
        return;
    }
    // grow never shrinks, so entries past the captured count survive the write.
    target.grow(chunk.count);
    const uint32_t count = chunk.vertices.count();
    for (uint32_t p = 0; p < count; ++p) {
        uint32_t v = chunk.vertices.at(p);
        if (v < target.count)
            target[v] = chunk.values[p];
    }
}

void LayerDataSnapshot::captureWeights(const VertexSet& vertices) { weights.before.push_back(readWeights(vertices)); }

void LayerDataSnapshot::captureArray(ArrayChannel& channel, const VertexSet& vertices) {
    channel.before.push_back(readArray(channel, vertices));
}

void LayerDataSnapshot::undo() {
    if (!layer)
        return;
    UpdateLock lock(*layer->manager);
    // After chunks are read once, at the first undo and before any before chunk is written, from
    // the same vertex sets, so redo covers exactly what undo rewrites.
    if (!weights.afterCaptured) {
        for (const WeightsChunk& chunk : weights.before)
            weights.after.push_back(readWeights(chunk.vertices));
        weights.afterCaptured = true;
    }
    for (ArrayChannel* channel : {&mask, &dq}) {
        if (!channel->afterCaptured) {
            for (const ArrayChunk& chunk : channel->before)
                channel->after.push_back(readArray(*channel, chunk.vertices));
            channel->afterCaptured = true;
        }
    }
    // Writing the latest chunk first lets the oldest capture of an overlapping vertex be written
    // last, so it wins.
    for (auto it = weights.before.rbegin(); it != weights.before.rend(); ++it)
        writeWeights(*it);
    for (ArrayChannel* channel : {&mask, &dq})
        for (auto it = channel->before.rbegin(); it != channel->before.rend(); ++it)
            writeArray(*channel, *it);
    // The whole layer is marked dirty, whatever vertices the chunks covered.
    layer->manager->markDirty(layer, kChangeAll);
}

void LayerDataSnapshot::redo() {
    if (!layer)
        return;
    UpdateLock lock(*layer->manager);
    // All after chunks were read from the same state, so overlapping ones hold equal values and
    // the reverse order does not change the result.
    for (auto it = weights.after.rbegin(); it != weights.after.rend(); ++it)
        writeWeights(*it);
    for (ArrayChannel* channel : {&mask, &dq})
        for (auto it = channel->after.rbegin(); it != channel->after.rend(); ++it)
            writeArray(*channel, *it);
    layer->manager->markDirty(layer, kChangeAll);
}

} // namespace velane
