#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace velane {
namespace Transfer {

using Point3 = std::array<double, 3>;
using Uv = std::array<double, 2>;

// One triangle of a surface: its corner vertex ids and object-space corners.
struct SurfaceTriangle {
    std::array<uint32_t, 3> vertices{{0, 0, 0}};
    std::array<Point3, 3> corners{};
};

// The closest point on a surface to a query point.
struct SurfaceHit {
    SurfaceTriangle triangle; // the triangle that holds the point
    Point3 point{{0.0, 0.0, 0.0}};
};

// What the vertex mapping asks of a mesh. Everything is in the mesh's object
// space. Every query is const and must be safe to call from several threads
// at once (an implementation over host iterators makes one per call).
class MeshSurface {
public:
    virtual ~MeshSurface() = default;

    virtual uint32_t vertexCount() const = 0;
    virtual Point3 vertexPosition(uint32_t vertex) const = 0;
    // The closest point of the surface to `point`, with the triangle holding
    // it. False when the surface has no triangle.
    virtual bool closestPoint(const Point3& point, SurfaceHit& hit) const = 0;
    // closestPoint for `count` points: hits[i] and found[i] for points[i].
    // Callers pass neighbouring points one after another (a surface may use
    // one answer to find the next faster); the answers are those of closestPoint.
    virtual void closestPoints(const Point3* points, uint32_t count, SurfaceHit* hits, bool* found) const {
        for (uint32_t i = 0; i < count; ++i)
            found[i] = closestPoint(points[i], hits[i]);
    }
    // The UV (default UV set) of the surface at its point closest to `point`.
    virtual bool uvAtPoint(const Point3& point, Uv& uv) const = 0;
    // Walks the polygons in order and stops at the first whose UV area holds
    // `uv`: `point` gets the surface position at that UV and `triangles` the
    // polygon's triangulation, in its own order. False when no polygon holds it.
    virtual bool pointAtUv(const Uv& uv, Point3& point, std::vector<SurfaceTriangle>& triangles) const = 0;
};

} // namespace Transfer
} // namespace velane
