#pragma once

#include <cstdint>
#include <vector>

namespace velane {

// The displayed copy of the painted mesh as deformed by its skinCluster, in
// world space: what the brush hits and what the screen projection reaches.
struct DisplayMesh {
    std::vector<float> points;       // x, y, z per vertex
    std::vector<uint32_t> triangles; // three vertex indices per triangle
    std::vector<uint32_t> edges;     // two vertex indices per edge
    // Triangles and edges are read again only when this is false (cleared when
    // the paint tool binds to another mesh).
    bool topologyLoaded = false;

    uint32_t pointCount() const { return static_cast<uint32_t>(points.size() / 3); }
    uint32_t triangleCount() const { return static_cast<uint32_t>(triangles.size() / 3); }
    bool empty() const { return points.empty(); }
    void clear() {
        points.clear();
        triangles.clear();
        edges.clear();
        topologyLoaded = false;
    }
};

// The display mesh of this process (one paint session at a time).
DisplayMesh& displayMesh();

} // namespace velane
