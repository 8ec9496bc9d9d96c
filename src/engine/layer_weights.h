#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velane {

// A dense row-major matrix of per-vertex, per-influence weights. Columns are
// created on demand for influence logical indices and never removed; the
// allocated column count (`columns`, the row stride) may exceed the used count.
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
    // Indexed by influence logical index; -1 = no column.
    std::vector<int32_t> influenceToColumn;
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

    float rowSum(uint32_t vertex) const;
    void scaleRow(uint32_t vertex, float factor);
    void zeroRow(uint32_t vertex);
    void normalizeRow(uint32_t vertex, float total);
    void capRow(uint32_t vertex, float total);
    void pruneRow(uint32_t vertex, float threshold);
    void limitRow(uint32_t vertex, uint32_t limit);

private:
    // The target's row stride when `columnTargets` was built: a buffer
    // reallocated at a recycled address with a new stride must not pass as
    // unchanged.
    uint32_t targetColumnsSeen_ = 0;
};

} // namespace velane
