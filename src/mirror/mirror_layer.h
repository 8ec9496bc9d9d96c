#pragma once

#include "engine/layer.h"
#include "engine/layer_backup.h"
#include "engine/mirror_settings.h"
#include "engine/vertex_set.h"

#include <cstdint>

namespace velane {

class SkinLayerManager;

// Which way a mirror run moves values across the mirror plane.
enum MirrorDirection : int32_t {
    kMirrorFlip = 0,               // every vertex takes its mirror image's values
    kMirrorPositiveToNegative = 1, // the negative side receives
    kMirrorNegativeToPositive = 2, // the positive side receives
    kMirrorGuess = 3,              // 1 or 2, decided from the vertices being mirrored
};

// Direction and channels of one mirror run; a layer's effect setting has the same form.
using MirrorOptions = MirrorEffectConfig;

// The direction named by the layers command's -mirrorDirection argument:
// 1 positive-to-negative, 2 guess, 3 flip, anything else negative-to-positive.
int32_t mirrorDirectionFromCommand(int32_t argument);

// Resolves kMirrorGuess: positive-to-negative when at least as many of the
// vertices lie on the positive side (side coordinate > 0) as on the other,
// else negative-to-positive. Other directions are returned as given.
// Vertices beyond the mapping are not counted.
int32_t decideMirrorDirection(int32_t direction, const Transfer::VertexMapping& mapping, VertexSet& vertices);

// How much of a vertex's value is replaced by the mirrored one: 1 for flip;
// otherwise a ramp across the seam band |side| <= width / 4 (a step at 0 for
// width 0), rising towards the receiving side.
float mirrorSideFactor(int32_t direction, double sideCoordinate, double width);

// Where a mirror run writes: the layer's own buffers (the mirror step) or its
// mirrored copies (the mirror effects).
struct MirrorOutput {
    LayerWeights* weights = nullptr;
    FloatArray* mask = nullptr;
    FloatArray* dq = nullptr;

    static MirrorOutput own(Layer& layer) { return {&layer.weights, &layer.mask, &layer.dq}; }
    static MirrorOutput effects(Layer& layer) {
        return {&layer.effects.mirroredWeights, &layer.effects.mirroredMask, &layer.effects.mirroredDq};
    }
};

// Mirrors the selected channels of `layer` at `vertices` and at the vertices
// whose mirrored values depend on them, reading the layer's own values and
// writing `output` (values of the layer's own buffers are the base that the
// side factor blends from). `affected` (empty on entry) ends with the vertices
// written and flags 1 (weights), 2 (mask), 4 (dq). With a recorder, each
// channel's prior output values at `affected` are captured first (the
// recorder must be on the layer; use it with the layer's own buffers only).
// Returns false, changing nothing, when the manager has no influence pairs or
// no mirror mapping can be built.
bool mirrorLayerValues(Layer& layer, const MirrorOutput& output, MirrorSettings& settings, VertexSet& vertices,
                       LayerDataSnapshot* recorder, const MirrorOptions& options, VertexSet& affected);

// The mirror step: mirrors the layer's own values at `vertices` under the
// manager's update lock and marks what changed dirty.
void mirrorLayer(Layer& layer, VertexSet vertices, LayerDataSnapshot* recorder, const MirrorOptions& options);

// The whole layer (vertices 0 .. vertexCount - 1).
void mirrorWholeLayer(Layer& layer, LayerDataSnapshot* recorder, const MirrorOptions& options);

// Refreshes a layer's mirrored copies at the dirty vertices and the vertices
// depending on them, and adds those to `dirty`. Nothing happens without an
// active effect. When mirroring is not possible (no pairs, no mapping) the
// copies take the layer's own values at the dirty vertices, so composition
// shows the layer unmirrored rather than stale copies.
void applyMirrorEffects(Layer& layer, VertexSet& dirty);

// The update cycle's pre-step: applyMirrorEffects for every dirty layer,
// children before their parent.
void mirrorEffectsPreStep(SkinLayerManager& manager);

// Installs mirrorEffectsPreStep into the update cycle.
void installMirrorEffects();

} // namespace velane
