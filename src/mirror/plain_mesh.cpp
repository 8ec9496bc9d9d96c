#include "mirror/plain_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace velane {
namespace Transfer {

namespace {

inline Point3 sub(const Point3& a, const Point3& b) { return {{a[0] - b[0], a[1] - b[1], a[2] - b[2]}}; }
inline double dot(const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Point3 along(const Point3& a, const Point3& d, double t) {
    return {{a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]}};
}
inline double distance2(const Point3& a, const Point3& b) {
    Point3 d = sub(a, b);
    return dot(d, d);
}

// Closest point of segment a-b to p, as the parameter along it.
double segmentParameter(const Point3& p, const Point3& a, const Point3& b) {
    Point3 ab = sub(b, a);
    double len2 = dot(ab, ab);
    if (len2 <= 0.0)
        return 0.0;
    return std::clamp(dot(sub(p, a), ab) / len2, 0.0, 1.0);
}

// A triangle without area: the closest point of its three edges.
Point3 closestOnDegenerate(const Point3& p, const Point3& a, const Point3& b, const Point3& c,
                           std::array<double, 3>& bary) {
    const Point3* corners[3] = {&a, &b, &c};
    double best = std::numeric_limits<double>::infinity();
    Point3 result = a;
    for (int e = 0; e < 3; ++e) {
        const Point3& s = *corners[e];
        const Point3& t = *corners[(e + 1) % 3];
        double u = segmentParameter(p, s, t);
        Point3 q = along(s, sub(t, s), u);
        double d = distance2(p, q);
        if (d < best) {
            best = d;
            result = q;
            bary = {{0.0, 0.0, 0.0}};
            bary[e] = 1.0 - u;
            bary[(e + 1) % 3] = u;
        }
    }
    return result;
}

double boxDistance2(const Point3& p, const Point3& lo, const Point3& hi) {
    double d = 0.0;
    for (int k = 0; k < 3; ++k) {
        double e = p[k] < lo[k] ? lo[k] - p[k] : (p[k] > hi[k] ? p[k] - hi[k] : 0.0);
        d += e * e;
    }
    return d;
}

// Barycentric weights of q in the UV triangle (a, b, c); false for a triangle
// without UV area.
bool uvBarycentric(const Uv& q, const Uv& a, const Uv& b, const Uv& c, std::array<double, 3>& w) {
    double det = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
    if (std::fabs(det) < 1e-300)
        return false;
    w[1] = ((q[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (q[1] - a[1])) / det;
    w[2] = ((b[0] - a[0]) * (q[1] - a[1]) - (q[0] - a[0]) * (b[1] - a[1])) / det;
    w[0] = 1.0 - w[1] - w[2];
    return true;
}

constexpr double kUvInside = -1e-12; // UV containment allows only rounding error
constexpr uint32_t kLeafSize = 4;

} // namespace

Point3 closestPointOnTriangle(const Point3& p, const Point3& a, const Point3& b, const Point3& c,
                              std::array<double, 3>& bary) {
    const Point3 ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0.0 && d2 <= 0.0) {
        bary = {{1.0, 0.0, 0.0}};
        return a;
    }
    const Point3 bp = sub(p, b);
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) {
        bary = {{0.0, 1.0, 0.0}};
        return b;
    }
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0 && d1 - d3 > 0.0) {
        double v = d1 / (d1 - d3);
        bary = {{1.0 - v, v, 0.0}};
        return along(a, ab, v);
    }
    const Point3 cp = sub(p, c);
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) {
        bary = {{0.0, 0.0, 1.0}};
        return c;
    }
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0 && d2 - d6 > 0.0) {
        double w = d2 / (d2 - d6);
        bary = {{1.0 - w, 0.0, w}};
        return along(a, ac, w);
    }
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0 && (d4 - d3) + (d5 - d6) > 0.0) {
        double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        bary = {{0.0, 1.0 - w, w}};
        return along(b, sub(c, b), w);
    }
    const double sum = va + vb + vc;
    if (!(sum > 0.0))
        return closestOnDegenerate(p, a, b, c, bary);
    const double v = vb / sum, w = vc / sum;
    bary = {{1.0 - v - w, v, w}};
    return {{a[0] + ab[0] * v + ac[0] * w, a[1] + ab[1] * v + ac[1] * w, a[2] + ab[2] * v + ac[2] * w}};
}

PlainMesh::PlainMesh(std::vector<Point3> points, std::vector<std::vector<uint32_t>> polygons,
                     std::vector<std::vector<Uv>> polygonUvs)
    : points_(std::move(points)), polygons_(std::move(polygons)), uvs_(std::move(polygonUvs)) {
    if (!uvs_.empty() && uvs_.size() != polygons_.size())
        throw std::invalid_argument("PlainMesh: one UV list per polygon expected");
    polygonFirstTriangle_.reserve(polygons_.size() + 1);
    for (uint32_t f = 0; f < polygons_.size(); ++f) {
        const auto& poly = polygons_[f];
        if (!uvs_.empty() && uvs_[f].size() != poly.size())
            throw std::invalid_argument("PlainMesh: one UV per polygon corner expected");
        for (uint32_t v : poly)
            if (v >= points_.size())
                throw std::invalid_argument("PlainMesh: polygon names a vertex beyond the points");
        polygonFirstTriangle_.push_back(static_cast<uint32_t>(triangles_.size()));
        for (uint32_t k = 1; k + 1 < poly.size(); ++k) {
            Triangle t;
            t.polygon = f;
            t.corners = {{0, k, k + 1}};
            triangles_.push_back(t);
        }
    }
    polygonFirstTriangle_.push_back(static_cast<uint32_t>(triangles_.size()));

    const uint32_t n = static_cast<uint32_t>(triangles_.size());
    order_.resize(n);
    std::vector<Point3> centroids(n);
    for (uint32_t i = 0; i < n; ++i) {
        order_[i] = i;
        for (int k = 0; k < 3; ++k) {
            const Point3& p = points_[vertexOf(triangles_[i], k)];
            for (int d = 0; d < 3; ++d)
                centroids[i][d] += p[d] / 3.0;
        }
    }
    if (n) {
        nodes_.reserve(2 * (n / kLeafSize + 1));
        buildNode(0, n, centroids);
    }
    if (!uvs_.empty())
        buildUvGrid();
}

uint32_t PlainMesh::buildNode(uint32_t first, uint32_t count, std::vector<Point3>& centroids) {
    const uint32_t index = static_cast<uint32_t>(nodes_.size());
    nodes_.emplace_back();
    Point3 lo{{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
               std::numeric_limits<double>::infinity()}};
    Point3 hi{{-lo[0], -lo[1], -lo[2]}};
    for (uint32_t i = first; i < first + count; ++i)
        for (int k = 0; k < 3; ++k) {
            const Point3& p = points_[vertexOf(triangles_[order_[i]], k)];
            for (int d = 0; d < 3; ++d) {
                lo[d] = std::min(lo[d], p[d]);
                hi[d] = std::max(hi[d], p[d]);
            }
        }
    nodes_[index].lo = lo;
    nodes_[index].hi = hi;
    if (count <= kLeafSize) {
        nodes_[index].first = first;
        nodes_[index].count = count;
        return index;
    }
    int axis = 0;
    for (int d = 1; d < 3; ++d)
        if (hi[d] - lo[d] > hi[axis] - lo[axis])
            axis = d;
    const uint32_t half = count / 2;
    std::nth_element(order_.begin() + first, order_.begin() + first + half, order_.begin() + first + count,
                     [&](uint32_t a, uint32_t b) { return centroids[a][axis] < centroids[b][axis]; });
    const uint32_t left = buildNode(first, half, centroids);
    const uint32_t right = buildNode(first + half, count - half, centroids);
    nodes_[index].left = left;
    nodes_[index].right = right;
    return index;
}

SurfaceTriangle PlainMesh::surfaceTriangle(const Triangle& t) const {
    SurfaceTriangle s;
    for (int k = 0; k < 3; ++k) {
        s.vertices[k] = vertexOf(t, k);
        s.corners[k] = points_[s.vertices[k]];
    }
    return s;
}

int64_t PlainMesh::closestTriangle(const Point3& point, Point3& closest, std::array<double, 3>& bary) const {
    if (nodes_.empty())
        return -1;
    double best = std::numeric_limits<double>::infinity();
    int64_t bestTriangle = -1;
    uint32_t stack[128];
    uint32_t depth = 0;
    stack[depth++] = 0;
    while (depth) {
        const Node& node = nodes_[stack[--depth]];
        if (boxDistance2(point, node.lo, node.hi) > best)
            continue;
        if (node.count) {
            for (uint32_t i = node.first; i < node.first + node.count; ++i) {
                const Triangle& t = triangles_[order_[i]];
                std::array<double, 3> w;
                Point3 q = closestPointOnTriangle(point, points_[vertexOf(t, 0)], points_[vertexOf(t, 1)],
                                                  points_[vertexOf(t, 2)], w);
                double d = distance2(point, q);
                // Equal distances go to the lower triangle index, whatever the visiting order.
                if (d < best || (d == best && order_[i] < bestTriangle)) {
                    best = d;
                    bestTriangle = order_[i];
                    closest = q;
                    bary = w;
                }
            }
            continue;
        }
        // Visit the nearer child first: push it last.
        double dl = boxDistance2(point, nodes_[node.left].lo, nodes_[node.left].hi);
        double dr = boxDistance2(point, nodes_[node.right].lo, nodes_[node.right].hi);
        if (dl <= dr) {
            stack[depth++] = node.right;
            stack[depth++] = node.left;
        } else {
            stack[depth++] = node.left;
            stack[depth++] = node.right;
        }
    }
    return bestTriangle;
}

bool PlainMesh::closestPoint(const Point3& point, SurfaceHit& hit) const {
    std::array<double, 3> bary;
    int64_t t = closestTriangle(point, hit.point, bary);
    if (t < 0)
        return false;
    hit.triangle = surfaceTriangle(triangles_[t]);
    return true;
}

bool PlainMesh::closestPointBruteForce(const Point3& point, SurfaceHit& hit) const {
    double best = std::numeric_limits<double>::infinity();
    int64_t bestTriangle = -1;
    for (uint32_t i = 0; i < triangles_.size(); ++i) {
        const Triangle& t = triangles_[i];
        std::array<double, 3> w;
        Point3 q =
            closestPointOnTriangle(point, points_[vertexOf(t, 0)], points_[vertexOf(t, 1)], points_[vertexOf(t, 2)], w);
        double d = distance2(point, q);
        if (d < best) {
            best = d;
            bestTriangle = i;
            hit.point = q;
        }
    }
    if (bestTriangle < 0)
        return false;
    hit.triangle = surfaceTriangle(triangles_[bestTriangle]);
    return true;
}

bool PlainMesh::uvAtPoint(const Point3& point, Uv& uv) const {
    if (uvs_.empty())
        return false;
    Point3 q;
    std::array<double, 3> bary;
    int64_t t = closestTriangle(point, q, bary);
    if (t < 0)
        return false;
    const Triangle& tri = triangles_[t];
    uv = {{0.0, 0.0}};
    for (int k = 0; k < 3; ++k)
        for (int d = 0; d < 2; ++d)
            uv[d] += bary[k] * uvs_[tri.polygon][tri.corners[k]][d];
    return true;
}

void PlainMesh::buildUvGrid() {
    uvLo_ = {{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()}};
    uvHi_ = {{-uvLo_[0], -uvLo_[1]}};
    for (const auto& list : uvs_)
        for (const Uv& uv : list)
            for (int d = 0; d < 2; ++d) {
                uvLo_[d] = std::min(uvLo_[d], uv[d]);
                uvHi_[d] = std::max(uvHi_[d], uv[d]);
            }
    if (triangles_.empty())
        return;
    uvCells_ = std::max(1u, static_cast<uint32_t>(std::sqrt(static_cast<double>(triangles_.size()) / 2.0)));
    uvGrid_.assign(static_cast<size_t>(uvCells_) * uvCells_, {});
    for (uint32_t i = 0; i < triangles_.size(); ++i) {
        const Triangle& t = triangles_[i];
        Uv lo{{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()}};
        Uv hi{{-lo[0], -lo[1]}};
        for (int k = 0; k < 3; ++k)
            for (int d = 0; d < 2; ++d) {
                lo[d] = std::min(lo[d], uvs_[t.polygon][t.corners[k]][d]);
                hi[d] = std::max(hi[d], uvs_[t.polygon][t.corners[k]][d]);
            }
        for (uint32_t cy = uvCell(lo[1], 1); cy <= uvCell(hi[1], 1); ++cy)
            for (uint32_t cx = uvCell(lo[0], 0); cx <= uvCell(hi[0], 0); ++cx)
                uvGrid_[static_cast<size_t>(cy) * uvCells_ + cx].push_back(i);
    }
}

uint32_t PlainMesh::uvCell(double value, int d) const {
    double span = uvHi_[d] - uvLo_[d];
    if (!(span > 0.0))
        return 0u;
    double c = std::floor((value - uvLo_[d]) / span * uvCells_);
    return static_cast<uint32_t>(std::clamp(c, 0.0, static_cast<double>(uvCells_ - 1)));
}

bool PlainMesh::pointAtUv(const Uv& uv, Point3& point, std::vector<SurfaceTriangle>& triangles) const {
    if (uvGrid_.empty())
        return false;
    const double slack = 1e-12;
    for (int d = 0; d < 2; ++d)
        if (!(uv[d] >= uvLo_[d] - slack && uv[d] <= uvHi_[d] + slack))
            return false;
    // The cell lists are in triangle order, which is polygon order: the first
    // holding triangle belongs to the first holding polygon.
    const auto& cell = uvGrid_[static_cast<size_t>(uvCell(uv[1], 1)) * uvCells_ + uvCell(uv[0], 0)];
    for (uint32_t i : cell) {
        const Triangle& t = triangles_[i];
        const auto& polyUvs = uvs_[t.polygon];
        std::array<double, 3> w;
        if (!uvBarycentric(uv, polyUvs[t.corners[0]], polyUvs[t.corners[1]], polyUvs[t.corners[2]], w))
            continue;
        if (w[0] < kUvInside || w[1] < kUvInside || w[2] < kUvInside)
            continue;
        point = {{0.0, 0.0, 0.0}};
        for (int k = 0; k < 3; ++k)
            for (int d = 0; d < 3; ++d)
                point[d] += w[k] * points_[vertexOf(t, k)][d];
        triangles.clear();
        for (uint32_t j = polygonFirstTriangle_[t.polygon]; j < polygonFirstTriangle_[t.polygon + 1]; ++j)
            triangles.push_back(surfaceTriangle(triangles_[j]));
        return true;
    }
    return false;
}

} // namespace Transfer
} // namespace velane
