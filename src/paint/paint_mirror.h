#pragma once

// Mirroring while painting: the stroke's mirror step after each stamp and the
// decision of which side of the mirror plane a stroke paints.

#include "paint/core/brush_stroke.h"

namespace velane {

// Mirrors the stamp's vertices of the channel the stroke paints: across from
// the side the stroke has decided, else from the side most of the stamp's
// vertices lie on; prior values go to the stroke's recorder.
void mirrorStrokeStamp(Layer& layer, const VertexSet& affected, LayerDataSnapshot& recorder, StrokeMirrorState& state);

// Fixes an undecided stroke's side from its stamp: positive (1) when at least
// as many of the stamp's vertices lie on the positive side of the mirror
// plane as on the negative one, else negative (2). Stays undecided when the
// mirror mapping cannot be built.
void decideStrokeMirrorSide(BrushStroke& stroke);

// Installs both into the brush engine (plug-in load) and removes them (unload).
void installPaintMirrorHooks();
void uninstallPaintMirrorHooks();

} // namespace velane
