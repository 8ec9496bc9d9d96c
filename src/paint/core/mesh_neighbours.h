#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace velane {

// Per-vertex neighbours of a mesh with normalised inverse-distance weights,
// in compressed rows: the neighbours of v are entries offsets[v] ..
// offsets[v + 1] - 1 of neighbourIndex and neighbourWeight.
struct MeshNeighbourTable {
    uint32_t vertexCount = 0;
    std::vector<std::pair<uint32_t, uint32_t>> edges; // mesh edge order
    std::vector<uint64_t> offsets;                    // vertexCount + 1 entries
    std::vector<uint32_t> neighbourIndex;
    std::vector<float> neighbourWeight;

    uint64_t begin(uint32_t v) const { return offsets[v]; }
    uint64_t end(uint32_t v) const { return offsets[v + 1]; }

    // Vertices visited by the current surface stamp. Marked by generation, so
    // clearing is constant time whatever the mesh size.
    void clearVisited();
    // Marks v visited; false when it already was.
    bool visit(uint32_t v);
    bool isVisited(uint32_t v) const { return v < visitedMark_.size() && visitedMark_[v] == generation_; }

private:
    std::vector<uint32_t> visitedMark_;
    uint32_t generation_ = 0;
};

// Builds the table of a mesh from its points (x, y, z per vertex, at least
// vertexCount of them) and its edges as vertex pairs (2 indices per edge, in
// the mesh's edge order). An edge naming a vertex at or beyond vertexCount is
// kept in `edges` but adds no neighbours. Each neighbour's weight is its
// inverse distance (plus 1e-5) normalised so a vertex's weights sum to 1.
void buildNeighbourTable(MeshNeighbourTable& table, uint32_t vertexCount, const float* points,
                         const uint32_t* edgeVertices, uint32_t edgeCount);

} // namespace velane
