#pragma once

#include "engine/constants.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <unordered_map>
#include <vector>

namespace velane {

// Sum of n floats: 16 interleaved partial sums over whole blocks of 16, added
// pairwise, then the remaining floats. The order is fixed, so a row sums to
// the same bits wherever and on whichever thread it is summed.
#if defined(__GNUC__)
typedef float VelaneFloat4 __attribute__((vector_size(16)));
inline VelaneFloat4 loadFloat4(const float* p) {
    VelaneFloat4 v;
    __builtin_memcpy(&v, p, sizeof(v));
    return v;
}
inline float sumRow(const float* r, uint32_t n) {
    VelaneFloat4 a0 = {0, 0, 0, 0}, a1 = a0, a2 = a0, a3 = a0;
    uint32_t c = 0;
    for (; c + 16 <= n; c += 16) {
        a0 += loadFloat4(r + c);
        a1 += loadFloat4(r + c + 4);
        a2 += loadFloat4(r + c + 8);
        a3 += loadFloat4(r + c + 12);
    }
    VelaneFloat4 v = (a0 + a1) + (a2 + a3);
    float s = (v[0] + v[1]) + (v[2] + v[3]);
    for (; c < n; ++c)
        s += r[c];
    return s;
}
#else
inline float sumRow(const float* r, uint32_t n) {
    float a[4][4] = {};
    uint32_t c = 0;
    for (; c + 16 <= n; c += 16)
        for (uint32_t g = 0; g < 4; ++g)
            for (uint32_t k = 0; k < 4; ++k)
                a[g][k] += r[c + 4 * g + k];
    float v[4];
    for (uint32_t k = 0; k < 4; ++k)
        v[k] = (a[0][k] + a[1][k]) + (a[2][k] + a[3][k]);
    float s = (v[0] + v[1]) + (v[2] + v[3]);
    for (; c < n; ++c)
        s += r[c];
    return s;
}
#endif

// Asks for the cache lines of a row of n floats ahead of reading it.
inline void prefetchRow(const float* r, uint32_t n) {
#if defined(__GNUC__)
    constexpr uint32_t kLine = 64 / sizeof(float);
    for (uint32_t c = 0; c < n; c += kLine)
        __builtin_prefetch(r + c);
#else
    (void)r;
    (void)n;
#endif
}

inline void scaleFloats(float* r, uint32_t n, float factor) {
    for (uint32_t c = 0; c < n; ++c)
        r[c] *= factor;
}

// A dense row-major matrix of per-vertex, per-influence weights. Columns are
// created on demand for influence logical indices and never removed; the
// allocated column count (`columns`, the row stride) may exceed the used count.
// The column of each influence of a matrix. Indices up to a bound that
// grows with the column count are looked up in a table; the few beyond it (a
// skin whose influences sit at very large logical indices) in a hash map, so
// that the table never grows far past the columns it serves (and many of them,
// as a damaged file may hold, are added in linear time).
class InfluenceColumns {
public:
    // The column of an influence, or -1.
    int32_t find(int32_t influence) const {
        if (influence < 0)
            return -1;
        if (static_cast<size_t>(influence) < table_.size() && table_[static_cast<size_t>(influence)] >= 0)
            return table_[static_cast<size_t>(influence)];
        return far_.empty() ? -1 : findFar(influence);
    }
    // Records a new influence's column; `columnCount` is the number of used
    // columns with it.
    void add(int32_t influence, int32_t column, size_t columnCount);
    // Entries of the table (for tests of its size).
    size_t tableSize() const { return table_.size(); }

private:
    int32_t findFar(int32_t influence) const;
    std::vector<int32_t> table_;               // -1 = no column
    std::unordered_map<int32_t, int32_t> far_; // influence -> column
};

class LayerWeights {
public:
    // The matrix this one is composed into (the parent layer's weights).
    LayerWeights* target = nullptr;
    // The target's data pointer when `columnTargets` was built.
    const float* targetDataSeen = nullptr;
    // rows x columns values; null until the first column exists.
    float* data = nullptr;
    uint32_t rows = 0;
    uint32_t columns = 0;
    // Column of each influence logical index.
    InfluenceColumns influenceToColumn;
    // Influence of each used column, in creation order.
    std::vector<int32_t> columnInfluences;
    // Per used column: start of the same influence's column in target->data.
    std::vector<float*> columnTargets;

    LayerWeights() = default;
    // Copies data and column maps; the copy has the same target but no cache.
    LayerWeights(const LayerWeights& other);
    LayerWeights(LayerWeights&& other) noexcept;
    LayerWeights& operator=(const LayerWeights& other);
    LayerWeights& operator=(LayerWeights&& other) noexcept;
    ~LayerWeights();

    bool hasData() const { return data != nullptr; }
    uint32_t usedColumns() const { return static_cast<uint32_t>(columnInfluences.size()); }
    // Column of an influence or -1.
    int32_t columnOf(int32_t influence) const;
    float* row(uint32_t vertex) { return data + static_cast<std::size_t>(vertex) * columns; }
    const float* row(uint32_t vertex) const { return data + static_cast<std::size_t>(vertex) * columns; }
    // Weight of an influence at a vertex; 0 when the influence has no column.
    float value(uint32_t vertex, int32_t influence) const;

    // The influence's column, created (and the matrix grown) when missing.
    int32_t ensureColumn(int32_t influence);
    // Grows the allocation to at least n columns when n >= columns.
    void reserveColumns(uint32_t n);
    // Reshapes to rows x columns; no-op when both are unchanged. With `keep`
    // the overlapping part of every existing row is copied; everything else is 0.
    void resize(uint32_t newRows, uint32_t newColumns, bool keep);
    // Sets the row count keeping existing rows (new rows 0, extra rows dropped)
    // and drops the column-target cache.
    void setRowCount(uint32_t newRows);

    // Points the matrix at a new composition target (drops the cache if it changed).
    void setTarget(LayerWeights* newTarget);
    void dropColumnTargets();
    // Rebuilds `columnTargets` when missing or stale. Every influence of this
    // matrix must already have a column in the target.
    void updateColumnTargets();

    float rowSum(uint32_t vertex) const { return sumRow(row(vertex), columns); }
    void scaleRow(uint32_t vertex, float factor) { scaleFloats(row(vertex), columns, factor); }
    void zeroRow(uint32_t vertex) {
        float* r = row(vertex);
        for (uint32_t c = 0; c < columns; ++c)
            r[c] = 0.0f;
    }
    void normalizeRow(uint32_t vertex, float total);
    void capRow(uint32_t vertex, float total) {
        if (total < kWeightEpsilon) {
            zeroRow(vertex);
            return;
        }
        float s = rowSum(vertex);
        if (s < total || (s < kWeightEpsilon && s > -kWeightEpsilon))
            return;
        scaleRow(vertex, total / s);
    }
    void pruneRow(uint32_t vertex, float threshold);
    void limitRow(uint32_t vertex, uint32_t limit);

private:
    // The target's row stride when `columnTargets` was built: a buffer
    // reallocated at a recycled address with a new stride must not pass as
    // unchanged.
    uint32_t targetColumnsSeen_ = 0;
};

// The used columns (in creation order) that carry weight at some of the rows
// `rowAt(0)` .. `rowAt(count - 1)`: a column counts when `carries(value)` holds
// for one of its values there. Rows beyond the matrix are skipped; a matrix
// without data has none.
template <class RowAt, class Carries>
std::vector<uint32_t> columnsWithWeight(const LayerWeights& weights, uint32_t count, RowAt rowAt, Carries carries) {
    const uint32_t used = weights.usedColumns();
    std::vector<uint32_t> columns;
    if (!weights.hasData() || used == 0)
        return columns;
    std::vector<char> found(used, 0);
    uint32_t remaining = used;
    for (uint32_t i = 0; i < count && remaining; ++i) {
        const uint32_t v = rowAt(i);
        if (v >= weights.rows)
            continue;
        const float* r = weights.row(v);
        for (uint32_t c = 0; c < used; ++c) {
            if (!found[c] && carries(r[c])) {
                found[c] = 1;
                --remaining;
            }
        }
    }
    for (uint32_t c = 0; c < used; ++c)
        if (found[c])
            columns.push_back(c);
    return columns;
}

// The same over every row of the matrix.
template <class Carries>
std::vector<uint32_t> columnsWithWeight(const LayerWeights& weights, Carries carries) {
    return columnsWithWeight(
        weights, weights.rows, [](uint32_t v) { return v; }, carries);
}

} // namespace velane
