#pragma once

#include "engine/float_array.h"
#include "engine/layer.h"
#include "engine/layer_weights.h"
#include "engine/vertex_set.h"

#include <cstdint>
#include <vector>

namespace velane {

// A copy of a contiguous vertex range (first..last, inclusive) of one layer's
// weights or of one float array (a layer's mask or dq), taken before a
// whole-layer operation so that its undo can write the range back.
struct LayerBackup {
    // Rows first..last of the source, with its column maps; empty when the
    // source had no data.
    LayerWeights savedWeights;
    // Entries first..last of the source array; absent when the array was absent.
    FloatArray savedValues;
    Layer* weightsTarget = nullptr;
    FloatArray* arrayTarget = nullptr;
    uint32_t first = 0;
    uint32_t last = 0;
    // The source's row count or array count at capture time.
    uint32_t capturedCount = 0;

    // Saves rows first..last of the layer's weights. Rows beyond the layer's
    // row count are not saved (a last of vertexCount - 1 on an empty mesh
    // saves nothing).
    void backupWeights(uint32_t first, uint32_t last, Layer& layer);
    // Saves entries first..last of the array.
    void backupArray(uint32_t first, uint32_t last, FloatArray& array);
    // Writes the saved range back into whichever target was saved.
    void restore();
};

inline void backupWeights(LayerBackup& backup, uint32_t first, uint32_t last, Layer& layer) {
    backup.backupWeights(first, last, layer);
}
inline void backupArray(LayerBackup& backup, uint32_t first, uint32_t last, FloatArray& array) {
    backup.backupArray(first, last, array);
}
inline void restore(LayerBackup& backup) { backup.restore(); }

// Whole-layer forms: the range 0 .. vertexCount - 1 of the layer's manager.
void backupWeights(LayerBackup& backup, Layer& layer);
void backupArray(LayerBackup& backup, Layer& layer, FloatArray& array);

// Undo data for arbitrary vertex subsets of one layer, collected piecewise
// while an operation runs. Each channel keeps the chunks captured before the
// change and, from the first undo on, the matching chunks after it.
class LayerDataSnapshot {
public:
    struct WeightsChunk {
        VertexSet vertices;              // sorted list valid in list mode
        std::vector<int32_t> influences; // the target's column influences at capture
        // The non-zero values only: those of vertex position p are entries
        // rowStart[p] .. rowStart[p + 1] - 1, each with the position of its
        // influence in `influences`. A layer row has few non-zero weights among
        // many columns, so a stroke's undo data stays small.
        std::vector<uint32_t> rowStart;
        std::vector<uint32_t> columns;
        std::vector<float> values;
    };
    struct ArrayChunk {
        VertexSet vertices;
        uint32_t count = 0;        // the array's count at capture, 0 when absent
        std::vector<float> values; // one per vertex; none when the array was absent
    };
    struct WeightsChannel {
        std::vector<WeightsChunk> before;
        std::vector<WeightsChunk> after;
        bool afterCaptured = false;
    };
    struct ArrayChannel {
        FloatArray Layer::*array = nullptr; // which array of the layer
        std::vector<ArrayChunk> before;
        std::vector<ArrayChunk> after;
        bool afterCaptured = false;
    };

    explicit LayerDataSnapshot(Layer* layer = nullptr);

    Layer* layer = nullptr;
    WeightsChannel weights;
    ArrayChannel mask;
    ArrayChannel dq;

    // Appends a before chunk of the layer's weights at the given vertices.
    void captureWeights(const VertexSet& vertices);
    // Appends a before chunk of one array channel (mask or dq).
    void captureArray(ArrayChannel& channel, const VertexSet& vertices);
    bool empty() const;

    // Restores the before chunks, latest first, so overlapping chunks end at
    // the oldest values. The first undo captures the after chunks.
    void undo();
    // Restores the after chunks captured by the first undo.
    void redo();

private:
    WeightsChunk readWeights(const VertexSet& vertices) const;
    ArrayChunk readArray(const ArrayChannel& channel, const VertexSet& vertices) const;
    void writeWeights(const WeightsChunk& chunk);
    void writeArray(const ArrayChannel& channel, const ArrayChunk& chunk);
};

} // namespace velane
