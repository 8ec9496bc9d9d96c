#pragma once

// Unifying weights over regions of the selection, on plain arrays: which
// vertices take part, how they fall into connected groups, and the blend of
// every member's row towards its group's normalised average row.

#include "engine/layer_weights.h"
#include "paint/core/mesh_neighbours.h"
#include "paint/core/selection_view.h"

#include <cstdint>
#include <vector>

namespace velane {

// Vertices that take part in a unify: all without a selection, else those
// weighted at least 0.001.
bool takesPartInUnify(const SelectionWeightsView& selection, uint32_t vertex);

// The groups of a unify. group[v] is the group of vertex v, -1 when it does
// not take part. Without `singleCluster` each set of taking-part vertices
// connected through mesh edges between such vertices is one group (numbered
// by their lowest vertex, in index order); with it all of them form group 0.
struct UnifyGroups {
    std::vector<int32_t> group;
    uint32_t count = 0;
};
UnifyGroups findUnifyGroups(const MeshNeighbourTable& neighbours, uint32_t vertexCount,
                            const SelectionWeightsView& selection, bool singleCluster);

// Each group's rows summed over the used columns and normalised to a total of
// 1 (sums in double; a group summing to 0 stays 0): one row of
// weights.usedColumns() values per group.
std::vector<float> unifiedRows(const LayerWeights& weights, const UnifyGroups& groups);

// Moves every taking-part vertex's used columns towards its group's row by
// e = s * overallEffect: w = e avg + (1 - e) w.
void blendToUnifiedRows(LayerWeights& weights, const UnifyGroups& groups, const std::vector<float>& rows,
                        const SelectionWeightsView& selection, double overallEffect);

} // namespace velane
