#pragma once

#include "engine/float_array.h"
#include "engine/layer.h"
#include "engine/layer_backup.h"
#include "engine/layer_weights.h"
#include "engine/vertex_set.h"
#include "paint/core/mesh_neighbours.h"
#include "paint/core/paint_settings.h"
#include "paint/core/selection_view.h"

#include <cstdint>
#include <vector>

namespace velane {

class SkinLayerManager;

// Mirror side of a stroke: 3 undecided, 1 positive, 2 negative; then what
// the stroke paints. Handed to the mirror step after each stamp.
struct StrokeMirrorState {
    int32_t side = 3;
    bool influenceWeights = false; // also set for target -1
    bool mask = false;
    bool dq = false;
};

// One pass of the brush: the layer and target it paints, the settings it
// started with, the per-vertex maxima of the stamps so far and the
// snapshots its stamps start from.
struct BrushStroke {
    Layer* layer = nullptr;
    SkinLayerManager* manager = nullptr;
    int32_t target = kPaintTargetNone;
    int32_t column = -1;
    BrushSettings settings;
    // Largest intensity and brush weight each vertex received in this stroke.
    std::vector<float> vertexIntensity;
    std::vector<float> vertexBrushWeight;
    // The layer's mask or dq array for those targets, else null.
    FloatArray* channel = nullptr;
    LayerWeights weightsSnapshot; // replace, add and scale: the layer at stroke start
    FloatArray channelSnapshot;
    // Smooth and sharpen on influence weights: before each iteration, the rows
    // the iteration reads (the stamp's vertices and, for smooth, their
    // neighbours), `smoothingWidth` values each; `smoothingSlot` gives a
    // vertex's row among them (kNoSmoothingRow when not taken).
    static constexpr uint32_t kNoSmoothingRow = ~uint32_t(0);
    std::vector<uint32_t> smoothingSlot;
    std::vector<uint32_t> smoothingVertices;
    std::vector<float> smoothingRows;
    uint32_t smoothingWidth = 0;
    const float* smoothingRow(uint32_t v) const {
        return smoothingRows.data() + static_cast<size_t>(smoothingSlot[v]) * smoothingWidth;
    }
    // The vertices of the current stamp.
    VertexSet affected;
    // One bit per vertex: its values before the stroke are in the recorder
    // already. Undo writes the recorded chunks back newest first, so the
    // first record of a vertex is the one that stays; later stamps over it
    // record nothing more.
    std::vector<uint64_t> recordedBits;
    MeshNeighbourTable* neighbours = nullptr;
    LayerDataSnapshot* recorder = nullptr;
    StrokeMirrorState mirrorState;
    bool active = false;
    bool smoothing = false;

    // Sizes the per-vertex arrays to the vertex count (kept when unchanged).
    void bindVertexCount(uint32_t vertexCount);
};

// Starts a stroke on a layer and paint target: prepares the recorder, resets
// the per-vertex maxima and takes the snapshots. A replace, add or scale
// stroke without a target, and a scale, smooth or sharpen stroke on a mask or
// dq channel the layer does not have, is inactive: its stamps change nothing.
// The stroke's neighbour table is left as it is (the caller sets it).
void beginStroke(BrushStroke& stroke, LayerDataSnapshot& recorder, const BrushSettings& settings, Layer& layer,
                 int32_t target);

// Applies the stroke's mode to `affected` under an update lock: records the
// prior values, runs the mode `iterations` times over the vertices in
// parallel, applies the influence limit, marks the vertices changed, runs
// the mirror step when the settings ask for it, and releases the lock (which
// recomposes and writes). Nothing happens for an inactive stroke.
void applyStamp(BrushStroke& stroke);

// One stamp over every vertex of the layer's mesh, weighted by the selection
// (every vertex 1 without one). `neighbours` is the table of that mesh.
void flood(Layer& layer, int32_t target, const BrushSettings& settings, LayerDataSnapshot& recorder,
           MeshNeighbourTable& neighbours, const SelectionWeightsView& selection);

// How a stamp of n vertices is cut for the runner: slices of ceil(n / 32)
// consecutive positions, at most 32 of them; under 2 vertices a single slice
// that runs on the calling thread.
struct StampSlices {
    uint32_t sliceSize = 0;
    uint32_t sliceCount = 0;
    bool parallel = false;
};
StampSlices planStampSlices(uint32_t vertexCount); // the engine's chunk plan, parallel from 2 vertices

// The mirror step of a stamp, run on the calling thread with the layer, the
// stamp's vertices, the stroke's recorder and mirror state. None is installed
// until the mirror effects provide one; then a stamp mirrors nothing.
using StrokeMirrorStep = void (*)(Layer& layer, const VertexSet& affected, LayerDataSnapshot& recorder,
                                  StrokeMirrorState& state);
void setStrokeMirrorStep(StrokeMirrorStep step);
StrokeMirrorStep strokeMirrorStep();

// The contrast curve of sharpening, 0.5 - 0.5 cos(pi x) in single precision:
// 0 at 0, 0.5 at 0.5, 1 at 1.
float contrastCurve(float x);

} // namespace velane
