// Closest points on triangle sets: the hierarchy must agree with an exhaustive search.
#include "geom/closest_point.h"
#include "geom/primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Reference answer: the squared distance from p to the nearest triangle, found by testing every
// triangle. tris holds three vertex indices per triangle into the flat xyz array pts. With no
// triangles the result stays infinity.
double bruteForce(const std::vector<double>& pts, const std::vector<int>& tris, const double p[3]) {
    double best = std::numeric_limits<double>::infinity();
    for (size_t t = 0; t < tris.size() / 3; ++t) {
        double q[3], b[3];
        // A vertex index times 3 is the offset of its x coordinate in pts.
        mh::closestPointOnTriangle(p, &pts[3 * tris[3 * t]], &pts[3 * tris[3 * t + 1]], &pts[3 * tris[3 * t + 2]], q,
                                   b);
        best = std::min(best,
                        (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]));
    }
    return best;
}

} // namespace

// The triangle lies in the z = 0 plane. Each query falls in a different region: the face interior,
// one of the three corners, or one of the three edges. For example, (2,2,0) projects onto edge bc
// at its midpoint (1,1,0).
TEST(GeomClosestPoint, TriangleRegions) {
    const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 2, 0};
    struct Case {
        double p[3], q[3];
    } cases[] = {
        {{0.5, 0.5, 3}, {0.5, 0.5, 0}}, // face
        {{-1, -1, 0}, {0, 0, 0}},       // corner a
        {{3, -1, 1}, {2, 0, 0}},        // corner b
        {{1, -5, 0}, {1, 0, 0}},        // edge ab
        {{2, 2, 0}, {1, 1, 0}},         // edge bc
        {{-3, 1, -2}, {0, 1, 0}},       // edge ca
    };
    for (const Case& k : cases) {
        double q[3], w[3];
        mh::closestPointOnTriangle(k.p, a, b, c, q, w);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(q[i], k.q[i], 1e-12) << k.p[0] << "," << k.p[1] << "," << k.p[2];
        // The barycentric weights must sum to 1 and rebuild q from the corners.
        EXPECT_NEAR(w[0] + w[1] + w[2], 1.0, 1e-12);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(w[0] * a[i] + w[1] * b[i] + w[2] * c[i], q[i], 1e-12);
    }
}

TEST(GeomClosestPoint, HierarchyMatchesExhaustiveSearch) {
    // A fixed seed keeps the soup and the queries the same on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> U(-1, 1);
    // A closed box mesh and a random triangle soup with long, thin and degenerate triangles.
    mh::MeshGeometry box = mh::makePolyCube(2, 1, 3, 6, 5, 7);
    std::vector<double> boxPts(box.points.begin(), box.points.end());
    std::vector<double> soupPts;
    std::vector<int> soupTris;
    for (int t = 0; t < 400; ++t) {
        for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 3; ++a)
                soupPts.push_back(c == 2 && t % 17 == 0 ? soupPts[soupPts.size() - 3] : 2 * U(rng));
        soupTris.insert(soupTris.end(), {3 * t, 3 * t + 1, 3 * t + 2});
    }
    struct Set {
        const char* what;
        const std::vector<double>& pts;
        const std::vector<int>& tris;
    } sets[] = {{"box", boxPts, box.topo->triVerts}, {"soup", soupPts, soupTris}};
    for (const Set& s : sets) {
        mh::TriangleBVH bvh;
        bvh.build(s.pts, s.tris);
        for (int k = 0; k < 1500; ++k) {
            // Queries span [-3, 3] on each axis, so many lie outside the soup and the box.
            const double p[3] = {3 * U(rng), 3 * U(rng), 3 * U(rng)};
            mh::TriangleBVH::Hit hit;
            // With the largest double as the limit, every query on a non-empty set must report a
            // hit.
            ASSERT_TRUE(bvh.closest(p, std::numeric_limits<double>::max(), hit)) << s.what;
            const double expected = bruteForce(s.pts, s.tris, p);
            ASSERT_NEAR(hit.distSq, expected, 1e-10) << s.what << " query " << k;
            // The reported point lies on the reported triangle at the reported barycentric coordinates.
            const int t = hit.triangle;
            for (int a = 0; a < 3; ++a) {
                const double r = hit.bary[0] * s.pts[3 * s.tris[3 * t] + a] +
                                 hit.bary[1] * s.pts[3 * s.tris[3 * t + 1] + a] +
                                 hit.bary[2] * s.pts[3 * s.tris[3 * t + 2] + a];
                ASSERT_NEAR(r, hit.point[a], 1e-9) << s.what;
            }
            // A distance limit just under the true distance finds nothing; just over finds the same distance.
            const double d = std::sqrt(expected);
            // Points within 1e-6 of a surface are skipped, since a relative margin around a
            // near-zero distance cannot separate the two outcomes.
            if (d > 1e-6) {
                mh::TriangleBVH::Hit none;
                // The limit is a plain distance, not a squared one: d is the square root of the
                // squared distance.
                EXPECT_FALSE(bvh.closest(p, d * (1 - 1e-6), none)) << s.what;
                EXPECT_TRUE(bvh.closest(p, d * (1 + 1e-6), none)) << s.what;
            }
        }
    }
    mh::TriangleBVH empty;
    // A hierarchy built from no points and no triangles reports no hit, even with a huge limit.
    empty.build({}, {});
    mh::TriangleBVH::Hit h;
    const double o[3] = {0, 0, 0};
    EXPECT_FALSE(empty.closest(o, 1e300, h));
}
