/*
 * Builds the vertex transfer mapping: each destination vertex gets weighted source vertices,
 * either its own index or the three corners of a source triangle weighted by areaWeights. Vertex
 * id and UV modes look vertices up one at a time and fall back to a closest-point query;
 * closest-point mode sorts all queries along a Morton curve and asks the source in batches. Work
 * runs in at most 16 contiguous blocks, each writing only its own entries. With mirror, the
 * reverse dependents lists are filled last, serially.
 */
#include "mirror/build_mapping.h"

#include "mirror/large_array.h"
#include "mirror/morton_order.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace velane {
namespace Transfer {

namespace {

inline Point3 sub(const Point3& a, const Point3& b) { return {{a[0] - b[0], a[1] - b[1], a[2] - b[2]}}; }
// Twice the area of the triangle the two edges span; areaWeights divides such lengths, so the
// factor 2 cancels.
inline double crossLength(const Point3& a, const Point3& b) {
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    return std::sqrt(x * x + y * y + z * z);
}

// All three corners are kept even when a weight is zero, and weights are narrowed to float.
void setSources(VertexTransferInfo& info, const SurfaceTriangle& t, const std::array<double, 3>& w) {
    info.sources.clear();
    info.sources.reserve(3);
    for (int k = 0; k < 3; ++k)
        info.sources.emplace_back(t.vertices[k], static_cast<float>(w[k]));
}

// UV lookup: the first polygon holding the UV, accepted at its first triangle
// whose area weights add up to 1.
bool lookupUv(const MeshSurface& source, const Uv& uv, VertexTransferInfo& info,
              std::vector<SurfaceTriangle>& triangles) {
    // With no polygon holding the UV, the caller falls back to closest point.
    Point3 q;
    if (!source.pointAtUv(uv, q, triangles))
        return false;
    for (const SurfaceTriangle& t : triangles) {
        std::array<double, 3> w = areaWeights(t.corners[0], t.corners[1], t.corners[2], q);
        const double sum = w[0] + w[1] + w[2];
        // Only a point inside or on the triangle sums to 1: for a=(0,0,0), b=(1,0,0), c=(0,1,0)
        // and q=(0.25,0.25,0) the weights are 0.5, 0.25 and 0.25.
        if (sum > 1.0 - 1e-6 && sum < 1.0 + 1e-6) {
            setSources(info, t, w);
            return true;
        }
    }
    return false;
}

// Destination vertices per task: ceil(n / 16), at most 16 tasks.
constexpr uint32_t kMaxLookupTasks = 16;

} // namespace

// Matching is exact and case-sensitive, so "UVSpace" selects closest point.
int32_t vertexTransferModeFromText(const std::string& text) {
    if (text == "uvSpace")
        return kUvSpace;
    if (text == "vertexId")
        return kVertexId;
    return kClosestPoint;
}

Point3 Matrix4::transform(const Point3& p) const {
    Point3 r;
    // Row vector times the upper 3x3 plus the last row; the fourth column is never read, so a last
    // row of (1,2,3,1) moves the origin to (1,2,3).
    for (int c = 0; c < 3; ++c)
        r[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + m[3][c];
    return r;
}

Matrix4 Matrix4::inverse() const {
    // Rows 0..2 hold the linear part A (p' = p A + t), so p = (p' - t) A^-1.
    const auto& a = m;
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    // Only a determinant below 1e-300 in magnitude throws; buildVertexMapping calls this before it
    // touches the mapping.
    if (std::fabs(det) < 1e-300)
        throw std::invalid_argument("singular matrix");
    Matrix4 r;
    auto& b = r.m;
    b[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
    b[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
    b[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    b[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det;
    b[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    b[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
    b[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
    b[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
    b[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
    // The inverse's translation is -t A^-1, so a pure translation (1,2,3) inverts to (-1,-2,-3).
    for (int c = 0; c < 3; ++c)
        b[3][c] = -(a[3][0] * b[0][c] + a[3][1] * b[1][c] + a[3][2] * b[2][c]);
    return r;
}

int32_t mirrorAxisCoordinate(int32_t axis) { return axis == 1 || axis == 2 ? axis : 0; }

std::array<double, 3> areaWeights(const Point3& a, const Point3& b, const Point3& c, const Point3& q) {
    const double g = crossLength(sub(b, a), sub(c, a));
    if (!(g >= 1e-6))
        return {{0.3333, 0.3333, 0.3333}};
    const Point3 qa = sub(a, q), qb = sub(b, q), qc = sub(c, q);
    // Each corner gets the doubled area of the sub-triangle opposite it over the doubled full
    // area.
    return {{crossLength(qb, qc) / g, crossLength(qc, qa) / g, crossLength(qa, qb) / g}};
}

bool buildVertexMapping(VertexMapping& mapping, const MeshSurface& source, const MeshSurface& destination, bool mirror,
                        const Matrix4& sourceMatrix, const Matrix4& destinationMatrix, int32_t axis, int32_t mode,
                        ParallelRunner& runner) {
    const uint32_t n = destination.vertexCount();
    const uint32_t sourceCount = source.vertexCount();
    SurfaceHit probe;
    // A failed probe at the origin is taken as a source with no triangle; the mapping is cleared
    // rather than left stale.
    if (n == 0 || sourceCount == 0 || !source.closestPoint(Point3{{0.0, 0.0, 0.0}}, probe)) {
        mapping.clear();
        return false;
    }
    const Matrix4 toSource = sourceMatrix.inverse();
    const int32_t coordinate = mirrorAxisCoordinate(axis);

    // block = ceil(n/16), tasks = ceil(n/block): n=100 gives blocks of 7 and 15 tasks; n=10 gives
    // blocks of 1 and 10 tasks.
    const uint32_t block = (n + kMaxLookupTasks - 1) / kMaxLookupTasks;
    const uint32_t tasks = (n + block - 1) / block;
    auto runTasks = [&](const std::function<void(uint32_t task)>& task) {
        if (block >= n)
            task(0);
        else
            runner.run(tasks, task);
    };
    // Every entry emptied; the ones a mapping had before keep their room.
    mapping.resize(n);
    // Each task clears only its own range of entries.
    runTasks([&](uint32_t task) {
        for (uint32_t a = task * block; a < std::min(n, task * block + block); ++a) {
            mapping[a].sources.clear();
            mapping[a].dependents.clear();
            mapping[a].sideCoordinate = 0.0;
        }
    });
    std::vector<Uv> uvs;
    std::vector<char> hasUv;
    if (mode == kUvSpace) {
        uvs.resize(n);
        hasUv.resize(n);
        // UVs come serially from unmirrored local positions; the mirror is applied to U later.
        for (uint32_t v = 0; v < n; ++v)
            hasUv[v] = destination.uvAtPoint(destination.vertexPosition(v), uvs[v]) ? 1 : 0;
    }

    // Vertex id first, then UV, then closest point as fallback; scratch is reused across one
    // task's vertices.
    auto lookup = [&](uint32_t a, std::vector<SurfaceTriangle>& scratch) {
        VertexTransferInfo& info = mapping[a];
        Point3 p = destinationMatrix.transform(destination.vertexPosition(a));
        if (mirror) {
            // Kept before reflection, so its sign tells which side of the plane the vertex was on.
            info.sideCoordinate = p[coordinate];
            p[coordinate] = -p[coordinate];
        }
        info.sources.clear();
        // A vertex beyond the source's count falls through to closest point.
        if (mode == kVertexId && a < sourceCount) {
            info.sources.emplace_back(a, 1.0f);
            return;
        }
        if (mode == kUvSpace && hasUv[a]) {
            Uv uv = uvs[a];
            // U reflects about 0.5: 0.2 becomes 0.8.
            if (mirror)
                uv[0] = (0.5 - uv[0]) + 0.5;
            if (lookupUv(source, uv, info, scratch))
                return;
        }
        SurfaceHit hit;
        if (!source.closestPoint(toSource.transform(p), hit))
            return;
        const auto& t = hit.triangle;
        setSources(info, t, areaWeights(t.corners[0], t.corners[1], t.corners[2], hit.point));
    };

    if (mode == kClosestPoint) {
        // Every lookup is a closest point: they go to the source in batches of
        // neighbours along a Morton curve (near queries touch the same parts of
        // its hierarchy, and one answer helps to find the next).
        LargeArray<Point3> queries(n);
        runTasks([&](uint32_t task) {
            for (uint32_t a = task * block; a < std::min(n, task * block + block); ++a) {
                Point3 p = destinationMatrix.transform(destination.vertexPosition(a));
                if (mirror) {
                    mapping[a].sideCoordinate = p[coordinate];
                    p[coordinate] = -p[coordinate];
                }
                // Stored in source space, where the closest-point calls are made.
                queries[a] = toSource.transform(p);
            }
        });
        const MortonFrame frame(queries.data(), n, runner);
        LargeArray<uint64_t> order(n);
        runTasks([&](uint32_t task) {
            for (uint32_t a = task * block; a < std::min(n, task * block + block); ++a)
                order[a] = (uint64_t(frame.code(queries[a])) << 32) | a;
        });
        sortMortonKeys(order, runner);
        runTasks([&](uint32_t task) {
            constexpr uint32_t kBatch = 256;
            Point3 points[kBatch];
            SurfaceHit hits[kBatch];
            bool found[kBatch];
            const uint32_t last = std::min(n, task * block + block);
            // Batches of up to 256 consecutive sorted keys; each hit is written back to its
            // original vertex entry.
            for (uint32_t first = task * block; first < last; first += kBatch) {
                const uint32_t count = std::min(kBatch, last - first);
                for (uint32_t i = 0; i < count; ++i)
                    points[i] = queries[static_cast<uint32_t>(order[first + i])];
                source.closestPoints(points, count, hits, found);
                for (uint32_t i = 0; i < count; ++i) {
                    VertexTransferInfo& info = mapping[static_cast<uint32_t>(order[first + i])];
                    info.sources.clear();
                    if (!found[i])
                        continue;
                    const auto& t = hits[i].triangle;
                    setSources(info, t, areaWeights(t.corners[0], t.corners[1], t.corners[2], hits[i].point));
                }
            }
        });
    } else {
        runTasks([&](uint32_t task) {
            std::vector<SurfaceTriangle> scratch;
            const uint32_t first = task * block;
            const uint32_t last = std::min(n, first + block);
            for (uint32_t a = first; a < last; ++a)
                lookup(a, scratch);
        });
    }

    if (mirror) {
        // Count first so that every list is allocated once.
        std::vector<uint32_t> counts(n, 0);
        // A corner named twice in one list overcounts, which is fine for reserve.
        for (uint32_t k = 0; k < n; ++k)
            for (const auto& s : mapping[k].sources)
                if (s.first < n)
                    ++counts[s.first];
        for (uint32_t v = 0; v < n; ++v)
            mapping[v].dependents.reserve(counts[v]);
        for (uint32_t k = 0; k < n; ++k)
            for (const auto& s : mapping[k].sources)
                if (s.first < n) {
                    // A corner named twice still lists its dependent once.
                    auto& dependents = mapping[s.first].dependents;
                    // k only grows, so repeats of one k are adjacent and checking back() suffices;
                    // each list ends sorted ascending.
                    if (dependents.empty() || dependents.back() != k)
                        dependents.push_back(k);
                }
    }
    return true;
}

} // namespace Transfer
} // namespace velane
