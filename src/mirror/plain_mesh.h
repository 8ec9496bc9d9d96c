#pragma once

#include "mirror/large_array.h"
#include "mirror/mesh_surface.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace velane {
namespace Transfer {

// Closest point of triangle (a, b, c) to p, with its barycentric weights
// (wa + wb + wc = 1, all >= 0).
Point3 closestPointOnTriangle(const Point3& p, const Point3& a, const Point3& b, const Point3& c,
                              std::array<double, 3>& barycentric);

// A polygon mesh held in plain arrays: points, polygons as vertex lists and,
// optionally, one UV per polygon corner. Polygons are triangulated as fans
// from their first corner. Closest-point queries go through a bounding-volume
// tree over the triangles; UV queries through a uniform grid over UV space.
class PlainMesh final : public MeshSurface {
public:
    // `polygonUvs`, when not empty, has one entry per polygon with one UV per corner.
    PlainMesh(std::vector<Point3> points, std::vector<std::vector<uint32_t>> polygons,
              std::vector<std::vector<Uv>> polygonUvs = {});

    uint32_t vertexCount() const override { return static_cast<uint32_t>(points_.size()); }
    Point3 vertexPosition(uint32_t vertex) const override { return points_[vertex]; }
    bool closestPoint(const Point3& point, SurfaceHit& hit) const override;
    void closestPoints(const Point3* points, uint32_t count, SurfaceHit* hits, bool* found) const override;
    bool uvAtPoint(const Point3& point, Uv& uv) const override;
    bool pointAtUv(const Uv& uv, Point3& point, std::vector<SurfaceTriangle>& triangles) const override;

    // The closest point by testing every triangle (the reference the tree is
    // measured against).
    bool closestPointBruteForce(const Point3& point, SurfaceHit& hit) const;

    uint32_t triangleCount() const { return static_cast<uint32_t>(triangleCorners_.size()); }

    // Whether closest-point searches measure tree nodes with AVX where the
    // processor has it (the default); with false they keep to SSE2, as on a
    // processor without it. For every mesh of the process.
    static void allowAvx(bool allowed);

private:
    struct Triangle {
        uint32_t polygon = 0;
        std::array<uint32_t, 3> corners{{0, 0, 0}}; // corner positions within the polygon
    };
    using Corners = std::array<uint32_t, 3>; // a triangle's vertex ids
    // An inner node of the closest-point tree holds its (up to eight)
    // children's boxes (four cache lines): lo[k][c] and hi[k][c] are child c's
    // bounds on axis k. A child reference >= 0 is an inner node; kNoChild
    // marks an unused place; any other negative one r is the leaf of slots
    // [~r >> 3, + (~r & 7)).
    static constexpr int kWidth = 8;
    struct alignas(64) Node {
        float lo[3][kWidth];
        float hi[3][kWidth];
        int32_t child[kWidth];
    };
    static constexpr int32_t kNoChild = -1; // ~0 would be a leaf without slots
    struct Box {
        float lo[3], hi[3];
    };
    class TreeBuilder;

    // The polygon a triangle belongs to and its corners' places in that polygon.
    Triangle triangleAt(uint32_t triangle) const;
    SurfaceTriangle surfaceTriangle(uint32_t triangle) const;
    void buildTriangles();
    void buildTree();
    // The leaf slot of the closest triangle, with the closest point; -1
    // without triangles. A `seed` slot (not negative)
    // is tested first: an answer near it is found faster.
    int64_t closestSlot(const Point3& point, int64_t seed, Point3& closest) const;
    struct FourAtATime; // ways of measuring a node's children
    struct EightAtOnce;
    struct Search;
    template <class Children>
    int64_t searchTree(const Point3& point, int64_t seed, Point3& closest) const;
    SurfaceTriangle slotTriangle(uint32_t slot) const;
    void buildUvGrid();
    uint32_t uvCell(double value, int axis) const;

    std::vector<Point3> points_;
    std::vector<std::vector<uint32_t>> polygons_;
    std::vector<std::vector<Uv>> uvs_;
    LargeArray<Corners> triangleCorners_;       // vertex ids per triangle
    LargeArray<uint32_t> polygonFirstTriangle_; // polygon -> its first triangle (triangles are in polygon order)
    LargeArray<Node> nodes_;                    // may hold unused entries between subtrees
    int32_t root_ = 0;                          // reference of the root (an inner node or a leaf)
    LargeArray<uint32_t> slotTriangle_;         // leaf slots: the triangle in each, grouped by leaf
    LargeArray<Corners> slotCorners_;           // leaf slots: that triangle's vertex ids
    LargeArray<Box> slotBoxes_;                 // leaf slots: that triangle's box
    // UV grid: cells of triangle indices in ascending order.
    Uv uvLo_{}, uvHi_{};
    uint32_t uvCells_ = 0;
    std::vector<std::vector<uint32_t>> uvGrid_;
};

} // namespace Transfer
} // namespace velane
