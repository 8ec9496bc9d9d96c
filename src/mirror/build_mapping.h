#pragma once

#include "engine/parallel.h"
#include "engine/vertex_mapping.h"
#include "mirror/mesh_surface.h"

#include <array>
#include <cstdint>
#include <string>

namespace velane {
namespace Transfer {

// How a destination vertex finds its source vertices.
enum VertexTransferMode : int32_t {
    kClosestPoint = 0,
    kUvSpace = 1,
    kVertexId = 2,
};
// "uvSpace" 1, "vertexId" 2, any other text 0.
int32_t vertexTransferModeFromText(const std::string& text);

// An affine transform applied to row vectors (p' = p * m, translation in the
// last row), as host matrices are.
struct Matrix4 {
    std::array<std::array<double, 4>, 4> m{{{{1, 0, 0, 0}}, {{0, 1, 0, 0}}, {{0, 0, 1, 0}}, {{0, 0, 0, 1}}}};

    static Matrix4 identity() { return Matrix4(); }
    Point3 transform(const Point3& p) const;
    // The inverse of the affine part; throws std::invalid_argument when singular.
    Matrix4 inverse() const;
};

// The coordinate a mirror axis reads: 1 for y, 2 for z, 0 for x and for
// anything else (3 comes from saved data and means x).
int32_t mirrorAxisCoordinate(int32_t axis);

// Corner weights of q in triangle (a, b, c) by unsigned sub-triangle areas,
// not normalised: they add up to 1 for a point inside the triangle and to more
// outside it. A triangle of area below 1e-6 gives 0.3333 to each corner.
std::array<double, 3> areaWeights(const Point3& a, const Point3& b, const Point3& c, const Point3& q);

// Recomputes every entry of `mapping` for the destination's vertices.
// Destination positions go through `destinationMatrix`; closest-point queries
// are answered in the space `sourceMatrix` maps the source into. With
// `mirror`, every position is reflected across the plane through the origin
// perpendicular to `axis` before its lookup (and U about 0.5 in UV mode), its
// coordinate on the axis is kept as the side coordinate and the reverse
// `dependents` links are filled. Lookups run in parallel on `runner`.
// Returns false, leaving the mapping empty, when the source has no triangle
// or the destination no vertex.
bool buildVertexMapping(VertexMapping& mapping, const MeshSurface& source, const MeshSurface& destination, bool mirror,
                        const Matrix4& sourceMatrix, const Matrix4& destinationMatrix, int32_t axis, int32_t mode,
                        ParallelRunner& runner);

} // namespace Transfer
} // namespace velane
