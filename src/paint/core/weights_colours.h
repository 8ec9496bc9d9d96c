#pragma once

// Colours of the weights display: one RGBA colour per vertex from the current
// layer and paint target, recomputed only for the vertices marked for it.

#include "engine/weights_display_state.h"

#include <array>
#include <cstdint>
#include <map>

namespace velane {

class Layer;
class ParallelRunner;

using Rgba = std::array<float, 4>;

// All-influences palette, by column index mod 10.
extern const Rgba kInfluencePalette[10];
// Heat-map ramp from 0 (blue) to 1 (red).
extern const Rgba kHeatRamp[5];
// A mask or dual-quaternion target whose values were never set.
extern const Rgba kAbsentChannelColour;

// Colours set for influences (by logical index) that replace their palette
// entry in the all-influences mode.
using IndexedColours = std::map<int, std::array<float, 4>>;

// Heat-map colour of a weight.
Rgba heatColour(float w);

// Recomputes the colours of the vertices in `state.recolour` for `layer`
// (black everywhere without a layer) and clears `recolour`. Vertices beyond
// the colour buffer are skipped. The all-influences mode splits 2 or more
// vertices into at most 16 slices on `runner`.
void recolourMarked(WeightsDisplayState& state, const Layer* layer, const IndexedColours* indexed,
                    ParallelRunner& runner);

} // namespace velane
