#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace velane {

// A source/destination pair of influence logical indices.
struct InfluencePair {
    int32_t source = 0;
    int32_t destination = 0;
};

namespace Transfer {

// For one destination vertex: the source vertices that supply its values.
struct VertexTransferInfo {
    // (source vertex, weight): one entry or the three corners of a triangle.
    std::vector<std::pair<uint32_t, float>> sources;
    // Mirror mappings only: destination vertices whose sources contain this one.
    std::vector<uint32_t> dependents;
    // Mirror mappings only: own coordinate on the mirror axis.
    double sideCoordinate = 0.0;
};

// Indexed by destination vertex; empty = not built.
using VertexMapping = std::vector<VertexTransferInfo>;

} // namespace Transfer
} // namespace velane
