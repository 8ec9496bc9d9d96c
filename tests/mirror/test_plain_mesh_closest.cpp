// The closest-point tree of a plain mesh gives exactly the answer of testing
// every triangle: the same triangle (the lowest index among equally near
// ones), the same point.

#include "mirror_test_meshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace velane::Transfer;
using mirror_test::hashUnit;

namespace {

void expectSameAsEveryTriangle(const PlainMesh& mesh, const Point3& p, const std::string& what) {
    SurfaceHit tree, every;
    const bool found = mesh.closestPoint(p, tree);
    ASSERT_EQ(found, mesh.closestPointBruteForce(p, every)) << what;
    if (!found)
        return;
    EXPECT_EQ(tree.triangle.vertices, every.triangle.vertices) << what;
    EXPECT_EQ(tree.point, every.point) << what;
}

// The batch form, which starts every search from the answer before it,
// gives the same answers as testing every triangle.
void expectBatchSameAsEveryTriangle(const PlainMesh& mesh, const std::vector<Point3>& queries,
                                    const std::string& what) {
    std::vector<SurfaceHit> hits(queries.size());
    std::unique_ptr<bool[]> found(new bool[queries.size()]);
    mesh.closestPoints(queries.data(), static_cast<uint32_t>(queries.size()), hits.data(), found.get());
    for (size_t q = 0; q < queries.size(); ++q) {
        SurfaceHit every;
        ASSERT_EQ(found[q], mesh.closestPointBruteForce(queries[q], every)) << what << ", query " << q;
        if (!found[q])
            continue;
        EXPECT_EQ(hits[q].triangle.vertices, every.triangle.vertices) << what << ", query " << q;
        EXPECT_EQ(hits[q].point, every.point) << what << ", query " << q;
    }
}

// side x side vertices on a wavy sheet over [0, 1]^2, two triangles per cell.
PlainMesh sheet(uint32_t side) {
    std::vector<Point3> points;
    for (uint32_t j = 0; j < side; ++j)
        for (uint32_t i = 0; i < side; ++i) {
            const double x = double(i) / (side - 1), y = double(j) / (side - 1);
            points.push_back({{x, y, 0.1 * std::sin(6.0 * x) * std::cos(4.0 * y)}});
        }
    std::vector<std::vector<uint32_t>> triangles;
    for (uint32_t j = 0; j + 1 < side; ++j)
        for (uint32_t i = 0; i + 1 < side; ++i) {
            const uint32_t a = j * side + i;
            triangles.push_back({a, a + 1, a + 1 + side});
            triangles.push_back({a, a + 1 + side, a + side});
        }
    return PlainMesh(std::move(points), std::move(triangles));
}

// Every comparison runs both ways of measuring tree nodes: with AVX (where
// the processor has it) and with SSE2 alone.
class PlainMeshClosestPaths : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { PlainMesh::allowAvx(GetParam()); }
    void TearDown() override { PlainMesh::allowAvx(true); }
};

INSTANTIATE_TEST_SUITE_P(Search, PlainMeshClosestPaths, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("AvxWhereThere") : std::string("Sse2Only");
                         });

TEST_P(PlainMeshClosestPaths, LargeMeshMatchesEveryTriangle) {
    // Large enough for the tree's subtrees to be built as separate tasks, and
    // for several levels of eight-child nodes above the leaves.
    const PlainMesh mesh = sheet(90);
    ASSERT_EQ(mesh.triangleCount(), 2u * 89 * 89);
    std::vector<Point3> queries;
    for (uint32_t k = 0; k < 400; ++k) {
        const Point3 p{{0.6 * hashUnit(3 * k) + 0.5, 0.6 * hashUnit(3 * k + 1) + 0.5, 0.3 * hashUnit(3 * k + 2)}};
        expectSameAsEveryTriangle(mesh, p, "query " + std::to_string(k));
        queries.push_back(p);
    }
    expectBatchSameAsEveryTriangle(mesh, queries, "scattered batch");
    // Exactly on vertices and on edges shared by two or more triangles.
    for (uint32_t j = 0; j < 90; j += 7)
        for (uint32_t i = 0; i < 90; i += 11) {
            const uint32_t v = j * 90 + i;
            expectSameAsEveryTriangle(mesh, mesh.vertexPosition(v), "vertex " + std::to_string(v));
            queries.push_back(mesh.vertexPosition(v));
            if (i + 1 < 90) {
                const Point3 a = mesh.vertexPosition(v), b = mesh.vertexPosition(v + 1);
                const Point3 mid{{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2}};
                expectSameAsEveryTriangle(mesh, mid, "edge midpoint " + std::to_string(v));
                queries.push_back(mid);
            }
        }
    // Neighbours one after another, as a mapping asks: every search starts
    // next to its answer, often at a triangle tied with it.
    queries.erase(queries.begin(), queries.begin() + 400);
    expectBatchSameAsEveryTriangle(mesh, queries, "vertices and edges batch");
}

TEST_P(PlainMeshClosestPaths, TiesAndOddTriangles) {
    struct Case {
        const char* what;
        std::vector<Point3> points;
        std::vector<std::vector<uint32_t>> polygons;
        std::vector<Point3> queries;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"the same triangle twice, the later one first in the tree's order",
         {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{5, 5, 5}}, {{6, 5, 5}}, {{5, 6, 5}}},
         {{3, 4, 5}, {1, 2, 0}, {0, 1, 2}, {2, 0, 1}, {3, 5, 4}},
         {{{0.2, 0.2, 1.0}}, {{0.5, 0.5, 0.0}}, {{-1, -1, 0}}, {{5.2, 5.2, 4.0}}}},
        {"duplicate points: two vertices at one place",
         {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 0}}, {{-1, 0, 0}}, {{0, -1, 0}}},
         {{0, 1, 2}, {3, 4, 5}},
         {{{0, 0, 0}}, {{0, 0, 2}}, {{-0.5, 0.5, 0}}, {{0.5, -0.5, 0}}}},
        {"triangles without area: a segment and a single point",
         {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}}, {{3, 3, 3}}, {{0, 2, 0}}, {{1, 2, 0}}, {{0, 3, 0}}},
         {{0, 1, 2}, {3, 3, 3}, {4, 5, 6}},
         {{{0.5, 0.5, 0}}, {{3, 3, 2}}, {{1.5, -1, 0}}, {{0.5, 1.0, 0}}, {{0, 0, 0}}}},
        {"a fan polygon and a query on its inner edges",
         {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}, {{-1, 0.5, 0}}},
         {{0, 1, 2, 3, 4}},
         {{{0.5, 0.5, 0}}, {{0.5, 0.5, 1}}, {{0, 0.5, 0}}, {{-2, 0.5, 0}}}},
        {"a vertex that is not a number beside good triangles",
         {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{1, 1, 0}}, {{2, 0, 0}}, {{2, 1, 0}}, {{nan, 0.5, 0}}},
         {{0, 1, 2}, {1, 3, 2}, {1, 4, 3}, {4, 5, 3}, {4, 5, 6}, {0, 1, 6}},
         {{{0.3, 0.3, 0.5}}, {{0.7, 0.7, 0.1}}, {{1.3, 0.3, -0.1}}, {{1.7, 0.7, 0.2}}, {{3, 0.5, 0}}, {{0.5, 0.5, 0}}}},
        {"queries that are not numbers",
         {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}},
         {{0, 1, 2}},
         {{{nan, 0, 0}}, {{0, nan, nan}}}},
    };
    // A bumpy 5 x 5-vertex grid (enough triangles for inner tree nodes) at a
    // scale where float boxes lose precision: coordinates under the smallest
    // normal float, and queries beyond the largest float.
    auto grid = [](const char* what, double scale, std::vector<Point3> queries) {
        Case c{what, {}, {}, {}};
        for (uint32_t j = 0; j < 5; ++j)
            for (uint32_t i = 0; i < 5; ++i)
                c.points.push_back({{scale * i, scale * j, scale * 0.3 * ((i * 7 + j * 3) % 5)}});
        for (uint32_t j = 0; j < 4; ++j)
            for (uint32_t i = 0; i < 4; ++i)
                c.polygons.push_back({j * 5 + i, j * 5 + i + 1, j * 5 + i + 6, j * 5 + i + 5});
        for (Point3& q : queries)
            for (double& x : q)
                x *= scale;
        c.queries = std::move(queries);
        return c;
    };
    const std::vector<Point3> gridQueries = {{{1.3, 2.2, 0.5}}, {{0.5, 0.5, -0.1}}, {{3.9, 0.1, 1.0}},
                                             {{2.0, 2.0, 0.6}}, {{1.0, 3.0, 0.3}},  {{-1.0, 5.0, 0.2}}};
    std::vector<Case> scaled = {grid("a grid under the smallest normal float", 1e-41, gridQueries),
                                grid("a grid of large coordinates", 1e36, gridQueries)};
    scaled.back().queries.push_back({{4e38, 1e36, 0.0}});
    scaled.back().queries.push_back({{-1e150, 2e36, 1e39}});
    // Two triangles whose nearest point to every query is their shared corner
    // (a corner of both boxes): every query ties them, and the later one
    // comes first in the tree's order. Box distances are rounded in their own
    // way; the earlier triangle must still be reached.
    Case corner{"a tie at a shared box corner",
                {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{0.5, 0, 0}}, {{0, 0.5, 0}}},
                {{0, 1, 2}, {0, 3, 4}},
                {}};
    for (uint32_t k = 0; k < 200; ++k)
        corner.queries.push_back({{-0.05 - 0.5 * std::fabs(hashUnit(3 * k)),
                                   -0.05 - 0.5 * std::fabs(hashUnit(3 * k + 1)), 0.5 * hashUnit(3 * k + 2)}});
    scaled.push_back(corner);
    for (const Case& c : scaled) {
        const PlainMesh mesh(c.points, c.polygons);
        for (size_t q = 0; q < c.queries.size(); ++q)
            expectSameAsEveryTriangle(mesh, c.queries[q], std::string(c.what) + ", query " + std::to_string(q));
        expectBatchSameAsEveryTriangle(mesh, c.queries, std::string(c.what) + ", batch");
    }
    for (const Case& c : cases) {
        const PlainMesh mesh(c.points, c.polygons);
        for (size_t q = 0; q < c.queries.size(); ++q)
            expectSameAsEveryTriangle(mesh, c.queries[q], std::string(c.what) + ", query " + std::to_string(q));
        // In both orders, so that every query starts from the others' answers.
        expectBatchSameAsEveryTriangle(mesh, c.queries, std::string(c.what) + ", batch");
        expectBatchSameAsEveryTriangle(mesh, {c.queries.rbegin(), c.queries.rend()},
                                       std::string(c.what) + ", batch reversed");
    }
}

TEST(PlainMeshClosest, BadPolygonsOfALargeMeshAreRefused) {
    // Enough polygons for them to be read in parallel: the fault sits in a later chunk.
    std::vector<Point3> points{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
    std::vector<std::vector<uint32_t>> polygons(70000, std::vector<uint32_t>{0, 1, 2});
    polygons[55555] = {0, 1, 3};
    EXPECT_THROW(PlainMesh(points, polygons), std::invalid_argument);
    polygons[55555] = {0, 1, 2};
    std::vector<std::vector<Uv>> uvs(polygons.size(), std::vector<Uv>(3, Uv{{0.0, 0.0}}));
    uvs[69999].pop_back();
    EXPECT_THROW(PlainMesh(points, polygons, uvs), std::invalid_argument);
    EXPECT_EQ(PlainMesh(points, polygons).triangleCount(), 70000u);
}

} // namespace
