/*
 * Connects mirroring to the brush engine. The install function registers mirrorStrokeStamp as the
 * step that runs after each stamp and decideStrokeMirrorSide as the side decider, and the
 * uninstall function clears both. The decider fixes an undecided stroke to side 1 or 2 once. The
 * stamp step turns that side into a mirror direction and passes the stamp's vertices and the
 * recorder to mirrorLayer.
 */
#include "paint/paint_mirror.h"

#include "engine/skin_layer_manager.h"
#include "mirror/mirror_layer.h"
#include "mirror/mirror_mapping.h"
#include "paint/core/brush_geometry.h"

namespace velane {

void mirrorStrokeStamp(Layer& layer, const VertexSet& affected, LayerDataSnapshot& recorder, StrokeMirrorState& state) {
    // Nothing is mirrored for a layer that has no manager.
    if (!layer.manager)
        return;
    MirrorOptions options;
    // A decided side is where the stroke paints: that side's values go across.
    options.direction = state.side == 1   ? kMirrorPositiveToNegative
                        : state.side == 2 ? kMirrorNegativeToPositive
                                          : kMirrorGuess;
    options.mirrorWeights = state.influenceWeights;
    options.mirrorMask = state.mask;
    options.mirrorDq = state.dq;
    mirrorLayer(layer, affected, &recorder, options);
}

void decideStrokeMirrorSide(BrushStroke& stroke) {
    // Side 3 means undecided. A side that is already 1 or 2 stays fixed for the rest of the
    // stroke, so later stamps don't flip direction.
    if (!stroke.manager || stroke.mirrorState.side != 3)
        return;
    MirrorSettings& settings = stroke.manager->mirrorSettings;
    // If the mirror mapping can't be built, the stroke keeps side 3, and the next stamp tries
    // again.
    if (!ensureMirrorMapping(settings))
        return;
    stroke.mirrorState.side =
        decideMirrorDirection(kMirrorGuess, settings.mirrorMapping, stroke.affected) == kMirrorPositiveToNegative ? 1
                                                                                                                  : 2;
}

void installPaintMirrorHooks() {
    setStrokeMirrorStep(&mirrorStrokeStamp);
    setMirrorSideDecider(&decideStrokeMirrorSide);
}

void uninstallPaintMirrorHooks() {
    setStrokeMirrorStep(nullptr);
    setMirrorSideDecider(nullptr);
}

} // namespace velane
