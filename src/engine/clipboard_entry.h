#pragma once

#include <cstdint>
#include <vector>

namespace velane {

// One copied target of a layer: an influence logical index (>= 0), -2 for the
// mask or -3 for the dual-quaternion weights, with one value per vertex.
// A copied influence that the layer had no column for leaves `values` empty.
struct ClipboardEntry {
    int32_t target = -1;
    std::vector<float> values;
};

} // namespace velane
