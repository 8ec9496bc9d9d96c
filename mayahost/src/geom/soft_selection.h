// Soft selection and symmetry settings of the host, and the per-vertex soft weights they give.
#pragma once

#include <vector>

namespace mh {

struct SoftSelectSettings {
    bool enabled = false;  // softSelect -softSelectEnabled
    double distance = 5.0; // softSelect -softSelectDistance (world units)
    bool symmetry = false; // symmetricModelling -symmetry
    int symmetryAxis = 0;  // 0 x, 1 y, 2 z (world space)
    double symmetryTolerance = 0.001;
};
// Process-wide settings (reset by nothing; commands change them).
SoftSelectSettings& softSelectSettings();

// Weights of vertices reached by a soft selection grown from the seed vertices: seeds weigh 1, other vertices within
// `distance` of the nearest seed weigh 1 - smoothstep(d / distance). Positions are 3 doubles per vertex. Returns
// (vertex, weight) pairs in ascending vertex order; distance <= 0 gives the seeds only.
std::vector<std::pair<int, float>> softWeights(const std::vector<double>& positions, const std::vector<int>& seeds,
                                               double distance);

// For each seed, the vertex nearest to its reflection across the plane through the origin perpendicular to `axis`,
// if one lies within tolerance. Sorted, unique.
std::vector<int> mirroredVertices(const std::vector<double>& positions, const std::vector<int>& seeds, int axis,
                                  double tolerance);

} // namespace mh
