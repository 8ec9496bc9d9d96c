/*
 * Implements the array side of unify. findUnifyGroups labels the taking-part vertices by flood
 * fill through the neighbour table. unifiedRows averages and normalises each group's rows.
 * blendToUnifiedRows then moves each member toward its group's row. The latter two take the same
 * UnifyGroups, and the rows are laid out as group times usedColumns.
 */
#include "tools/unify_weights.h"

#include <algorithm>
#include <vector>

namespace velane {

namespace {
// Compared against the selection weight, so a vertex selected at 0.0005 is left out of every
// group.
constexpr float kTakesPartFrom = 0.001f;
}

bool takesPartInUnify(const SelectionWeightsView& selection, uint32_t vertex) {
    return !selection.present() || selection.at(vertex) >= kTakesPartFrom;
}

UnifyGroups findUnifyGroups(const MeshNeighbourTable& neighbours, uint32_t vertexCount,
                            const SelectionWeightsView& selection, bool singleCluster) {
    UnifyGroups groups;
    groups.group.assign(vertexCount, -1);
    std::vector<uint32_t> pending;
    for (uint32_t start = 0; start < vertexCount; ++start) {
        if (groups.group[start] >= 0 || !takesPartInUnify(selection, start))
            continue;
        // With singleCluster, every region reuses id 0 and count stops at 1. Otherwise each new
        // seed takes the next id, so groups are numbered in order of their lowest vertex.
        const int32_t id = singleCluster ? 0 : static_cast<int32_t>(groups.count);
        if (!singleCluster || groups.count == 0)
            ++groups.count;
        groups.group[start] = id;
        // A depth-first fill with an explicit stack. A vertex is labelled when it is pushed, so no
        // vertex is pushed twice.
        pending.assign(1, start);
        while (!pending.empty()) {
            const uint32_t v = pending.back();
            pending.pop_back();
            // A vertex beyond the neighbour table keeps its label but spreads to no neighbours.
            if (v >= neighbours.vertexCount)
                continue;
            for (uint64_t e = neighbours.begin(v); e < neighbours.end(v); ++e) {
                const uint32_t u = neighbours.neighbourIndex[e];
                // Neighbours at or past vertexCount are ignored, which keeps the group indices in
                // bounds.
                if (u < vertexCount && groups.group[u] < 0 && takesPartInUnify(selection, u)) {
                    groups.group[u] = id;
                    pending.push_back(u);
                }
            }
        }
    }
    return groups;
}

std::vector<float> unifiedRows(const LayerWeights& weights, const UnifyGroups& groups) {
    const uint32_t columns = weights.usedColumns();
    std::vector<double> sums(static_cast<size_t>(groups.count) * columns, 0.0);
    if (weights.hasData()) {
        // Only rows present in both the weights and the groups are summed; a member past
        // weights.rows contributes nothing.
        const uint32_t rows = std::min<uint32_t>(weights.rows, static_cast<uint32_t>(groups.group.size()));
        for (uint32_t v = 0; v < rows; ++v) {
            const int32_t g = groups.group[v];
            if (g < 0)
                continue;
            const float* row = weights.row(v);
            double* sum = sums.data() + static_cast<size_t>(g) * columns;
            for (uint32_t k = 0; k < columns; ++k)
                sum[k] += row[k];
        }
    }
    std::vector<float> out(sums.size(), 0.0f);
    for (uint32_t g = 0; g < groups.count; ++g) {
        const double* sum = sums.data() + static_cast<size_t>(g) * columns;
        double total = 0.0;
        for (uint32_t k = 0; k < columns; ++k)
            total += sum[k];
        // A group summing to 0 keeps an all-zero row. For example, members (0.2, 0.6) and (0.4,
        // 0.8) sum to (0.6, 1.4) with total 2.0, giving (0.3, 0.7).
        if (total == 0.0)
            continue;
        for (uint32_t k = 0; k < columns; ++k)
            out[static_cast<size_t>(g) * columns + k] = static_cast<float>(sum[k] / total);
    }
    return out;
}

void blendToUnifiedRows(LayerWeights& weights, const UnifyGroups& groups, const std::vector<float>& rows,
                        const SelectionWeightsView& selection, double overallEffect) {
    // Without weight data there is no row to blend, so the layer is left unchanged.
    if (!weights.hasData())
        return;
    const uint32_t columns = weights.usedColumns();
    const uint32_t count = std::min<uint32_t>(weights.rows, static_cast<uint32_t>(groups.group.size()));
    for (uint32_t v = 0; v < count; ++v) {
        const int32_t g = groups.group[v];
        if (g < 0)
            continue;
        // For example, with selection weight 0.5 and overallEffect 1, a weight of 0.2 moving
        // toward an average of 0.6 becomes 0.5*0.6 + 0.5*0.2 = 0.4.
        const double e = static_cast<double>(selection.at(v)) * overallEffect;
        const float* average = rows.data() + static_cast<size_t>(g) * columns;
        float* row = weights.row(v);
        for (uint32_t k = 0; k < columns; ++k)
            row[k] = static_cast<float>(e * average[k] + (1.0 - e) * row[k]);
    }
}

} // namespace velane
