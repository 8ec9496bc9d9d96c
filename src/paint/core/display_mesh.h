#pragma once

#include <cstddef>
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
    // Raised by whoever rewrites points or triangles in place (see changed()).
    uint64_t version = 0;

    // The hit test's bounding boxes of consecutive runs of triangles (min x,
    // y, z then max x, y, z per run), rebuilt when the mesh changed since.
    struct HitBoxes {
        uint64_t version = ~uint64_t(0);
        const float* points = nullptr;
        const uint32_t* triangles = nullptr;
        size_t pointValues = 0, triangleValues = 0;
        std::vector<float> boxes;
    };
    mutable HitBoxes hitBoxes;

    uint32_t pointCount() const { return static_cast<uint32_t>(points.size() / 3); }
    uint32_t triangleCount() const { return static_cast<uint32_t>(triangles.size() / 3); }
    bool empty() const { return points.empty(); }
    // To be called after points or triangles were rewritten in place.
    void changed() { ++version; }
    void clear() {
        points.clear();
        triangles.clear();
        edges.clear();
        topologyLoaded = false;
        changed();
    }
};

// The display mesh of this process (one paint session at a time).
DisplayMesh& displayMesh();

} // namespace velane
