#pragma once

// What every stroke does before its first stamp, from the paint tool or from a
// script: the tablet pressure on the brush and the check of the target.

#include "engine/layer.h"
#include "engine/skin_layer_manager.h"
#include "paint/core/paint_settings.h"

namespace velane {

// Scales the brush by the stylus pressure the scripts report, as its tablet
// mode asks: 1 intensity, 2 strength, 3 surface radius; 0 asks nothing.
void applyStylusPressure(BrushSettings& settings);

// Throws a StatusException (failure) saying why when the layer's paint target
// cannot be painted with these settings: no target for a weight mode, or a
// target that is not an influence of the skinCluster nor the mask or dq.
void checkPaintTarget(SkinLayerManager& manager, const Layer& layer, const BrushSettings& settings);

} // namespace velane
