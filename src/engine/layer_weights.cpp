/*
 * Implements the storage and row operations of LayerWeights: a row-major float matrix in a
 * zero-filled, 64-byte-aligned buffer, plus the table-or-hash lookup InfluenceColumns uses to map
 * influence indices to columns. ensureColumn appends columns in creation order, grows the buffer
 * through resize, and records each new column in both influenceToColumn and columnInfluences. A
 * matrix may point at a target, and updateColumnTargets caches one pointer into the target's data
 * per used column. Changing the columns, row count or target clears that cache through
 * dropColumnTargets. The row operations rescale, prune or limit one vertex's weights against a
 * wanted or preserved sum.
 */
#include "engine/layer_weights.h"

#include "engine/constants.h"
#include "engine/exceptions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

namespace velane {

namespace {

constexpr std::align_val_t kAlignment{64};

// A zero count is rounded up to one float, so the buffer never has size zero. Every element starts
// at 0, which resize relies on for new rows and columns.
float* allocateZeroed(size_t count) {
    size_t n = count ? count : 1;
    float* p = static_cast<float*>(::operator new[](n * sizeof(float), kAlignment));
    std::memset(p, 0, n * sizeof(float));
    return p;
}

void release(float* p) {
    if (p)
        ::operator delete[](p, kAlignment);
}

} // namespace

// The target is copied but the cache (targetDataSeen, columnTargets, targetColumnsSeen_) is not,
// so the copy rebuilds it on first use. A source without data leaves data null.
LayerWeights::LayerWeights(const LayerWeights& other)
    : target(other.target), rows(other.rows), columns(other.columns), influenceToColumn(other.influenceToColumn),
      columnInfluences(other.columnInfluences) {
    if (other.data) {
        size_t n = static_cast<size_t>(rows) * columns;
        data = allocateZeroed(n);
        if (n)
            std::memcpy(data, other.data, n * sizeof(float));
    }
}

LayerWeights::LayerWeights(LayerWeights&& other) noexcept
    : target(other.target), targetDataSeen(other.targetDataSeen), data(other.data), rows(other.rows),
      columns(other.columns), influenceToColumn(std::move(other.influenceToColumn)),
      columnInfluences(std::move(other.columnInfluences)), columnTargets(std::move(other.columnTargets)),
      targetColumnsSeen_(other.targetColumnsSeen_) {
    // The source keeps its target pointer but loses its buffer, shape and cache, so its destructor
    // frees nothing that this object now owns.
    other.data = nullptr;
    other.rows = 0;
    other.columns = 0;
    other.targetDataSeen = nullptr;
    other.columnTargets.clear();
}

LayerWeights& LayerWeights::operator=(const LayerWeights& other) {
    if (this == &other)
        return *this;
    if (data && other.data && rows == other.rows && columns == other.columns) {
        // Same shape: copied into the buffer this one has (a brush stroke
        // copies its layer at every start; fresh pages for it are slow).
        InfluenceColumns maps = other.influenceToColumn;
        // Both maps are copied into locals before any member changes, so a copy that throws leaves
        // this object as it was.
        std::vector<int32_t> influences = other.columnInfluences;
        influenceToColumn = std::move(maps);
        columnInfluences = std::move(influences);
        target = other.target;
        // The shapes are equal, so the whole buffer is overwritten. The cache is cleared because
        // these columns may now stand for other influences.
        std::memcpy(data, other.data, static_cast<size_t>(rows) * columns * sizeof(float));
        targetDataSeen = nullptr;
        columnTargets.clear();
        targetColumnsSeen_ = 0;
        return *this;
    }
    // A new buffer of the other's shape is built completely before the move replaces this one, so
    // a failing allocation leaves this object unchanged.
    LayerWeights copy(other);
    *this = std::move(copy);
    return *this;
}

LayerWeights& LayerWeights::operator=(LayerWeights&& other) noexcept {
    if (this != &other) {
        // This buffer is freed before the other's is taken. This object's old cache is replaced by
        // the other's.
        release(data);
        target = other.target;
        targetDataSeen = other.targetDataSeen;
        data = other.data;
        rows = other.rows;
        columns = other.columns;
        influenceToColumn = std::move(other.influenceToColumn);
        columnInfluences = std::move(other.columnInfluences);
        columnTargets = std::move(other.columnTargets);
        targetColumnsSeen_ = other.targetColumnsSeen_;
        other.data = nullptr;
        other.rows = 0;
        other.columns = 0;
        other.targetDataSeen = nullptr;
        other.columnTargets.clear();
    }
    return *this;
}

LayerWeights::~LayerWeights() { release(data); }

void InfluenceColumns::add(int32_t influence, int32_t column, size_t columnCount) {
    // The table may hold 16 entries per column (at least 1024): enough for
    // the usual skins' indices, small beside the columns' own data.
    const size_t bound = std::max<size_t>(1024, 16 * columnCount);
    // With 10 used columns the bound is max(1024, 160) = 1024, so influence 900 goes into the
    // table, which grows to 901 entries with -1 in the gaps. Once the table has grown, any index
    // below its size stays in it.
    const size_t at = static_cast<size_t>(influence);
    if (at < table_.size() || at < bound) {
        if (at >= table_.size())
            table_.resize(at + 1, -1);
        table_[at] = column;
        return;
    }
    // Indices at or past both the table's size and the bound go to the hash map, so one huge index
    // does not allocate a table of that size.
    far_[influence] = column;
}

int32_t InfluenceColumns::findFar(int32_t influence) const {
    const auto it = far_.find(influence);
    return it != far_.end() ? it->second : -1;
}

int32_t LayerWeights::columnOf(int32_t influence) const { return influenceToColumn.find(influence); }

float LayerWeights::value(uint32_t vertex, int32_t influence) const {
    int32_t c = columnOf(influence);
    // An influence without a column, a matrix without data or a vertex past the last row gives 0
    // instead of an out-of-range read.
    if (c < 0 || !data || vertex >= rows)
        return 0.0f;
    return row(vertex)[c];
}

int32_t LayerWeights::ensureColumn(int32_t influence) {
    if (influence < 0)
        throw SkinLayerException("invalid influence specified");
    int32_t existing = columnOf(influence);
    if (existing >= 0)
        return existing;
    // A new influence takes the next used index. With 100 rows, 4 columns and 4 used, the matrix
    // becomes 100 x 5 (rows kept) and the influence gets column 4. Spare columns from
    // reserveColumns avoid a reallocation per new influence.
    uint32_t used = usedColumns();
    if (used >= columns || !data)
        resize(rows, std::max(columns, used + 1), true);
    influenceToColumn.add(influence, static_cast<int32_t>(used), used + 1);
    columnInfluences.push_back(influence);
    // The cache no longer matches the used columns, so it is cleared and rebuilt on the next
    // updateColumnTargets.
    dropColumnTargets();
    return static_cast<int32_t>(used);
}

void LayerWeights::reserveColumns(uint32_t n) {
    // When n equals columns and a buffer exists, resize sees an unchanged shape and does nothing.
    // Without a buffer, it allocates one.
    if (n >= columns)
        resize(rows, std::max(n, columns), true);
}

void LayerWeights::resize(uint32_t newRows, uint32_t newColumns, bool keep) {
    // The early return also requires a buffer unless there are no columns, so a matrix with a
    // shape but no data still gets allocated.
    if (newRows == rows && newColumns == columns && (data || newColumns == 0))
        return;
    float* fresh = newColumns ? allocateZeroed(static_cast<size_t>(newRows) * newColumns) : nullptr;
    // Rows are copied one at a time because the stride changes. Going from 3 to 5 columns, row v's
    // 3 values move from offset 3v to 5v, and the 2 new slots stay 0.
    if (keep && data && fresh) {
        uint32_t r = std::min(rows, newRows);
        uint32_t c = std::min(columns, newColumns);
        for (uint32_t v = 0; v < r; ++v)
            std::memcpy(fresh + static_cast<size_t>(v) * newColumns, data + static_cast<size_t>(v) * columns,
                        c * sizeof(float));
    }
    release(data);
    data = fresh;
    rows = newRows;
    columns = newColumns;
}

void LayerWeights::setRowCount(uint32_t newRows) {
    resize(newRows, columns, true);
    rows = newRows;
    dropColumnTargets();
}

void LayerWeights::setTarget(LayerWeights* newTarget) {
    if (newTarget != target) {
        target = newTarget;
        dropColumnTargets();
    }
}

void LayerWeights::dropColumnTargets() {
    columnTargets.clear();
    targetDataSeen = nullptr;
    targetColumnsSeen_ = 0;
}

// The cache is rebuilt only when its length differs from the used columns, or when the target's
// buffer pointer or stride differs from the recorded ones. Each entry points at row 0 of the
// target column holding the same influence.
void LayerWeights::updateColumnTargets() {
    if (!target || usedColumns() == 0)
        return;
    if (columnTargets.size() == usedColumns() && target->data == targetDataSeen &&
        target->columns == targetColumnsSeen_)
        return;
    columnTargets.assign(usedColumns(), nullptr);
    for (uint32_t j = 0; j < usedColumns(); ++j) {
        int32_t tc = target->columnOf(columnInfluences[j]);
        // A throw here means the target was not given every column of this matrix before
        // composition.
        if (tc < 0 || !target->data)
            throw std::logic_error("composition target lacks a column of its source");
        columnTargets[j] = target->data + tc;
    }
    targetDataSeen = target->data;
    targetColumnsSeen_ = target->columns;
}

// A total below kWeightEpsilon clears the row, and a near-zero sum cannot be scaled and is left as
// is. Otherwise values 0.2 and 0.3 with total 1 are scaled by 2, giving 0.4 and 0.6.
void LayerWeights::normalizeRow(uint32_t vertex, float total) {
    if (total < kWeightEpsilon) {
        zeroRow(vertex);
        return;
    }
    float s = rowSum(vertex);
    if (std::fabs(s) < kWeightEpsilon)
        return;
    scaleRow(vertex, total / s);
}

void LayerWeights::pruneRow(uint32_t vertex, float threshold) {
    float* r = row(vertex);
    float t = rowSum(vertex);
    float removed = 0.0f;
    for (uint32_t c = 0; c < columns; ++c) {
        if (r[c] != 0.0f && r[c] <= threshold) {
            removed += r[c];
            r[c] = 0.0f;
        }
    }
    if (t == 0.0f || removed == 0.0f || std::fabs(t - removed) < kWeightEpsilon)
        return;
    scaleRow(vertex, t / (t - removed));
}

void LayerWeights::limitRow(uint32_t vertex, uint32_t limit) {
    const uint32_t n = usedColumns();
    // With fewer used columns than the limit, the row already complies. Only used columns are
    // ranked, and the thread_local buffer spares an allocation per row on each thread.
    if (n < limit)
        return;
    float* r = row(vertex);
    float s = rowSum(vertex);
    // Order the used columns by value, largest first; keep the first `limit`.
    thread_local std::vector<uint32_t> order;
    order.resize(n);
    for (uint32_t c = 0; c < n; ++c)
        order[c] = c;
    std::partial_sort(order.begin(), order.begin() + limit, order.end(),
                      [r](uint32_t a, uint32_t b) { return r[a] > r[b]; });
    float kept = 0.0f;
    for (uint32_t i = 0; i < limit; ++i)
        kept += r[order[i]];
    if (kept == 0.0f)
        return;
    for (uint32_t i = limit; i < n; ++i)
        r[order[i]] = 0.0f;
    // Values 0.5, 0.3 and 0.2 with limit 2 keep 0.8, zero the 0.2, and scale by 1 / 0.8 to 0.625
    // and 0.375, so the sum is unchanged.
    float factor = s / kept;
    for (uint32_t i = 0; i < limit; ++i)
        r[order[i]] *= factor;
}

} // namespace velane
