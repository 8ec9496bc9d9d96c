#pragma once

#include "engine/vertex_set.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace velane {

// Display options copied from the paint settings.
struct WeightsDisplayOptions {
    int32_t weightsDisplayMode = 0;
    bool layerEffectsDisplay = false;
    bool showSelectedVertsOnly = false;
};

// Per-manager colour state of the weights display.
struct WeightsDisplayState {
    WeightsDisplayOptions options;
    std::vector<float> colours;       // RGBA per vertex
    std::vector<float> columnColours; // RGB per layer column (scratch)
    VertexSet recolour;               // vertices whose colour must be recomputed
    std::function<void()> refreshCallback;
};

} // namespace velane
