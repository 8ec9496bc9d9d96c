/*
 * Builds a mesh's neighbour table as compressed rows from its edge list, with each vertex's
 * neighbours weighted by inverse distance so their weights sum to 1. It also keeps per-vertex
 * visited marks stamped with a generation counter, so a stamp can start a fresh visited set
 * without clearing every vertex.
 */
#include "paint/core/mesh_neighbours.h"

#include <algorithm>
#include <cmath>

namespace velane {

// A change in vertex count resizes the marks and restarts the generation. Raising the generation
// then makes every earlier mark stale at once.
void MeshNeighbourTable::clearVisited() {
    if (visitedMark_.size() != vertexCount) {
        visitedMark_.assign(vertexCount, 0);
        generation_ = 0;
    }
    if (++generation_ == 0) {
        // The counter wrapped: old marks could read as current.
        std::fill(visitedMark_.begin(), visitedMark_.end(), 0);
        generation_ = 1;
    }
}

// A vertex outside the marks counts as already visited, so it is never taken.
bool MeshNeighbourTable::visit(uint32_t v) {
    if (v >= visitedMark_.size() || visitedMark_[v] == generation_)
        return false;
    visitedMark_[v] = generation_;
    return true;
}

void buildNeighbourTable(MeshNeighbourTable& table, uint32_t vertexCount, const float* points,
                         const uint32_t* edgeVertices, uint32_t edgeCount) {
    table.vertexCount = vertexCount;
    table.edges.resize(edgeCount);
    // Counts go in slot v + 1, so the prefix sum leaves each vertex's start in offsets[v]. For
    // example, edges (0,1) and (1,2) over 3 vertices give counts 0,1,2,1 and offsets 0,1,3,4.
    table.offsets.assign(static_cast<size_t>(vertexCount) + 1, 0);

    // Count, then fill in edge order: each vertex's list keeps the order in
    // which its edges appear.
    for (uint32_t e = 0; e < edgeCount; ++e) {
        const uint32_t a = edgeVertices[2 * e], b = edgeVertices[2 * e + 1];
        table.edges[e] = {a, b};
        if (a >= vertexCount || b >= vertexCount)
            continue;
        ++table.offsets[a + 1];
        ++table.offsets[b + 1];
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
        table.offsets[v + 1] += table.offsets[v];
    const uint64_t total = table.offsets[vertexCount];
    table.neighbourIndex.resize(total);
    table.neighbourWeight.resize(total);
    // Write cursors start at each row's first entry. A duplicated edge lists its neighbour twice.
    std::vector<uint64_t> fill(table.offsets.begin(), table.offsets.end() - 1);
    for (uint32_t e = 0; e < edgeCount; ++e) {
        const uint32_t a = edgeVertices[2 * e], b = edgeVertices[2 * e + 1];
        if (a >= vertexCount || b >= vertexCount)
            continue;
        table.neighbourIndex[fill[a]++] = b;
        table.neighbourIndex[fill[b]++] = a;
    }

    for (uint32_t v = 0; v < vertexCount; ++v) {
        const uint64_t first = table.offsets[v], last = table.offsets[v + 1];
        if (first == last)
            continue;
        const float* p = points + 3 * static_cast<size_t>(v);
        float sum = 0.0f;
        for (uint64_t i = first; i < last; ++i) {
            const float* q = points + 3 * static_cast<size_t>(table.neighbourIndex[i]);
            const float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
            // The 1e-5 keeps coincident points from giving a zero distance, which would divide by
            // zero below.
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz) + 1e-5f;
            table.neighbourWeight[i] = d;
            sum += d;
        }
        float inverseTotal = 0.0f;
        for (uint64_t i = first; i < last; ++i) {
            // sum / d is proportional to 1/d. For distances 1 and 3 this gives 4 and 4/3, which
            // the scale turns into 0.75 and 0.25.
            table.neighbourWeight[i] = sum / table.neighbourWeight[i];
            inverseTotal += table.neighbourWeight[i];
        }
        const float scale = 1.0f / inverseTotal;
        for (uint64_t i = first; i < last; ++i)
            table.neighbourWeight[i] *= scale;
    }
}

} // namespace velane
