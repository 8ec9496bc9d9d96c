/*
 * These tests cover buildVertexMapping, which fills one VertexTransferInfo per destination vertex.
 * Each entry holds weighted source vertices, the reverse "dependents" links and a side coordinate.
 * In the mirror form (the same mesh on both sides, the flag true), a vertex's position or u is
 * reflected across the chosen axis, and the source is found by closest point, by vertex index or
 * in UV space. In the transfer form (flag false), two meshes are matched through their world
 * matrices. Grids come from makeGrid, with height, u and displacement functions chosen so that
 * symmetry holds or breaks on purpose. areaWeights and vertexTransferModeFromText are also tested
 * on their own.
 */
#include "mirror/build_mapping.h"
#include "mirror_test_meshes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velane;
using namespace velane::Transfer;
using mirror_test::evenSteps;
using mirror_test::GridSpec;
using mirror_test::hashUnit;
using mirror_test::makeGrid;

namespace {

// Even in x, so a grid over [-1, 1] in x is symmetric across x = 0.
double bowl(double x, double y) { return 0.2 * x * x + 0.1 * y; }
double ramp(double, double y) { return 0.1 * y * y; }
// sin(3x + 1) is not even in x, so reflected points fall between vertices.
double bumpy(double x, double y) { return 0.3 * std::sin(3.0 * x + 1.0) * std::cos(2.0 * y); }
// Moves all three coordinates, using the separate hash inputs 3v, 3v+1 and 3v+2.
void shake(uint32_t v, Point3& p) {
    p[0] += 0.03 * hashUnit(3 * v);
    p[1] += 0.03 * hashUnit(3 * v + 1);
    p[2] += 0.03 * hashUnit(3 * v + 2);
}
// Moves interior columns sideways only, so positions lose their symmetry
// while the UVs keep theirs.
void slideX(uint32_t v, Point3& p) {
    // The columns at x = ±1 are skipped, so the outline stays symmetric.
    if (std::fabs(p[0]) < 0.99)
        p[0] += 0.04 * hashUnit(v);
}
// Maps x in [-1, 1] onto u in [0.5, 1]: x = -1 gives 0.5 and x = 1 gives 1.0.
double oneSidedU(double x) { return 0.5 + 0.25 * (x + 1.0); }

// A mirror build: the same mesh on both sides, the flag true, identity matrices. Building is
// expected to succeed.
VertexMapping build(const MeshSurface& mesh, int32_t axis, int32_t mode, ParallelRunner& runner) {
    VertexMapping m;
    EXPECT_TRUE(buildVertexMapping(m, mesh, mesh, true, Matrix4(), Matrix4(), axis, mode, runner));
    return m;
}

// The source with the largest weight, which must carry weight 1 and leave 0 to the others.
void expectSingleSource(const VertexTransferInfo& info, uint32_t expected, const char* what, uint32_t vertex) {
    ASSERT_FALSE(info.sources.empty()) << what << " vertex " << vertex;
    // Ties keep the earliest source. Every other source must then carry a weight within 1e-6 of 0.
    size_t best = 0;
    for (size_t k = 1; k < info.sources.size(); ++k)
        if (info.sources[k].second > info.sources[best].second)
            best = k;
    EXPECT_EQ(info.sources[best].first, expected) << what << " vertex " << vertex;
    for (size_t k = 0; k < info.sources.size(); ++k)
        EXPECT_NEAR(info.sources[k].second, k == best ? 1.0f : 0.0f, 1e-6) << what << " vertex " << vertex;
}

TEST(MirrorMappingBuild, SymmetricMeshMapsEveryVertexOntoItsImage) {
    const uint32_t nx = 9, ny = 7;
    auto acrossX = makeGrid({evenSteps(-1, 1, nx), evenSteps(0, 1, ny), &bowl});
    auto acrossY = makeGrid({evenSteps(0, 2, nx), evenSteps(-1, 1, ny), nullptr});
    auto flat = makeGrid({evenSteps(-1, 1, nx), evenSteps(0, 1, ny), nullptr});
    // Keeps the row and mirrors the column. With nx = 9, vertex 11 (row 1, column 2) maps to 9 + 6
    // = 15.
    auto imageX = [](uint32_t v) { return v / nx * nx + (nx - 1 - v % nx); };
    // Keeps the column and mirrors the row, e.g. vertex 2 in row 0 maps to row 6, which is 56.
    auto imageY = [](uint32_t v) { return (ny - 1 - v / nx) * nx + v % nx; };
    auto self = [](uint32_t v) { return v; };
    struct Case {
        const char* what;
        const PlainMesh* mesh;
        int32_t axis;
        int32_t mode;
        uint32_t (*image)(uint32_t);
        size_t sourceCount;
        int coordinate;
    } cases[] = {
        {"x closest point", acrossX.get(), 0, kClosestPoint, +imageX, 3, 0},
        {"axis 3 reads as x", acrossX.get(), 3, kClosestPoint, +imageX, 3, 0},
        {"y closest point", acrossY.get(), 1, kClosestPoint, +imageY, 3, 1},
        {"z on a flat mesh: every vertex is its own image", flat.get(), 2, kClosestPoint, +self, 3, 2},
        {"x vertex id: every vertex is its own source", acrossX.get(), 0, kVertexId, +self, 1, 0},
        {"x uv space through reflected u", acrossX.get(), 0, kUvSpace, +imageX, 3, 0},
    };
    ThreadRunner threads(2);
    for (const Case& c : cases) {
        VertexMapping m = build(*c.mesh, c.axis, c.mode, threads);
        ASSERT_EQ(m.size(), c.mesh->vertexCount()) << c.what;
        for (uint32_t v = 0; v < m.size(); ++v) {
            EXPECT_EQ(m[v].sources.size(), c.sourceCount) << c.what << " vertex " << v;
            expectSingleSource(m[v], c.image(v), c.what, v);
            // The side coordinate is the vertex's own coordinate along the axis, read from
            // coordinate 0 for axis 3.
            EXPECT_EQ(m[v].sideCoordinate, c.mesh->vertexPosition(v)[c.coordinate]) << c.what << " vertex " << v;
        }
    }
}

TEST(MirrorMappingBuild, AsymmetricMeshGetsTheClosestPointAsBarycentricWeights) {
    // An x range of [-1, 0.7] together with bumpy and shake leaves no exact mirror images.
    auto mesh = makeGrid({evenSteps(-1, 0.7, 23), evenSteps(0, 1, 17), &bumpy, nullptr, &shake});
    SerialRunner serial;
    ThreadRunner threads(2);
    for (int32_t axis : {0, 1, 2}) {
        VertexMapping m = build(*mesh, axis, kClosestPoint, serial);
        VertexMapping parallel = build(*mesh, axis, kClosestPoint, threads);
        for (uint32_t v = 0; v < m.size(); ++v) {
            const auto& s = m[v].sources;
            ASSERT_EQ(s.size(), 3u);
            EXPECT_NEAR(s[0].second + s[1].second + s[2].second, 1.0, 1e-5) << "axis " << axis << " vertex " << v;
            // A serial build and a threaded build must produce identical sources.
            EXPECT_EQ(s, parallel[v].sources) << "axis " << axis << " vertex " << v;
            // The weighted corners give a point as close to the reflected
            // position as the closest point found by testing every triangle.
            Point3 p = mesh->vertexPosition(v);
            p[axis] = -p[axis];
            Point3 q{{0, 0, 0}};
            for (const auto& corner : s)
                for (int d = 0; d < 3; ++d)
                    q[d] += corner.second * mesh->vertexPosition(corner.first)[d];
            SurfaceHit reference;
            ASSERT_TRUE(mesh->closestPointBruteForce(p, reference));
            auto dist = [&p](const Point3& a) {
                return std::sqrt((a[0] - p[0]) * (a[0] - p[0]) + (a[1] - p[1]) * (a[1] - p[1]) +
                                 (a[2] - p[2]) * (a[2] - p[2]));
            };
            // Distances are compared rather than points, since equally close points may lie on
            // different triangles.
            EXPECT_NEAR(dist(q), dist(reference.point), 1e-5) << "axis " << axis << " vertex " << v;
        }
    }
}

TEST(MirrorMappingBuild, AreaWeights) {
    const Point3 a{{0, 0, 0}}, b{{2, 0, 0}}, c{{0, 2, 0}};
    struct Case {
        const char* what;
        Point3 a, b, c, q;
        std::array<double, 3> expected;
    } cases[] = {
        {"inside", a, b, c, {{0.5, 0.5, 0}}, {{0.5, 0.25, 0.25}}},
        {"at a corner", a, b, c, b, {{0, 1, 0}}},
        {"outside: unsigned areas add up past 1", a, b, c, {{2, 2, 0}}, {{1, 1, 1}}},
        {"collinear corners", a, b, {{4, 0, 0}}, {{1, 0, 0}}, {{0.3333, 0.3333, 0.3333}}},
        {"area just below 1e-6", a, {{1e-3, 0, 0}}, {{0, 9.99e-4, 0}}, a, {{0.3333, 0.3333, 0.3333}}},
    };
    for (const Case& k : cases) {
        std::array<double, 3> w = areaWeights(k.a, k.b, k.c, k.q);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(w[i], k.expected[i], 1e-12) << k.what << " corner " << i;
    }
}

TEST(MirrorMappingBuild, DegenerateTrianglesGiveAThirdLiteralToEachCorner) {
    // All four points lie on the x axis, so both triangles have zero area.
    PlainMesh line({{{-1, 0, 0}}, {{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}}}, {{0, 1, 2}, {1, 2, 3}});
    SerialRunner serial;
    VertexMapping m = build(line, 0, kClosestPoint, serial);
    ASSERT_EQ(m.size(), 4u);
    for (uint32_t v = 0; v < 4; ++v) {
        ASSERT_EQ(m[v].sources.size(), 3u);
        for (const auto& s : m[v].sources)
            EXPECT_EQ(s.second, 0.3333f) << "vertex " << v;
    }
}

TEST(MirrorMappingBuild, UvSpaceReflectsUAndFallsBackToTheClosestPoint) {
    SerialRunner serial;
    const uint32_t nx = 9, ny = 5;
    // Positions are no longer symmetric, the UVs are: only the UV lookup finds the images.
    auto slid = makeGrid({evenSteps(-1, 1, nx), evenSteps(0, 1, ny), nullptr, nullptr, &slideX});
    VertexMapping uv = build(*slid, 0, kUvSpace, serial);
    VertexMapping closest = build(*slid, 0, kClosestPoint, serial);
    uint32_t differing = 0;
    for (uint32_t v = 0; v < uv.size(); ++v) {
        // The same column mirror as imageX in the symmetric test.
        const uint32_t image = v / nx * nx + (nx - 1 - v % nx);
        expectSingleSource(uv[v], image, "uv", v);
        differing += uv[v].sources != closest[v].sources;
    }
    // More than one row's worth of vertices must differ, which shows that the UV lookup is not
    // closest point in disguise.
    EXPECT_GT(differing, nx) << "the closest point must not find the same sources";

    // UVs on one side of 0.5 only: a reflected UV lands outside the layout
    // (except u = 0.5 itself) and the lookup falls back to the closest point.
    auto oneSided = makeGrid({evenSteps(-1, 1, nx), evenSteps(0, 1, ny), &bowl, &oneSidedU});
    VertexMapping fallback = build(*oneSided, 0, kUvSpace, serial);
    VertexMapping reference = build(*oneSided, 0, kClosestPoint, serial);
    for (uint32_t v = 0; v < fallback.size(); ++v) {
        // v % nx == 0 is the column at x = -1, where u = 0.5 reflects onto itself.
        if (v % nx == 0)
            expectSingleSource(fallback[v], v, "u = 0.5 reflects onto itself", v);
        else
            EXPECT_EQ(fallback[v].sources, reference[v].sources) << "vertex " << v;
    }
}

TEST(MirrorMappingBuild, DependentsAreTheReverseLinksInAscendingOrder) {
    auto mesh = makeGrid({evenSteps(-1, 0.6, 11), evenSteps(0, 1, 6), &bumpy, nullptr, &shake});
    ThreadRunner threads(2);
    VertexMapping m = build(*mesh, 0, kClosestPoint, threads);
    std::vector<std::vector<uint32_t>> expected(m.size());
    // Builds each vertex's expected dependents in ascending k. The back() check skips k when the
    // same source appears twice in k's list.
    for (uint32_t k = 0; k < m.size(); ++k)
        for (const auto& s : m[k].sources)
            if (expected[s.first].empty() || expected[s.first].back() != k)
                expected[s.first].push_back(k);
    size_t links = 0;
    for (uint32_t v = 0; v < m.size(); ++v) {
        EXPECT_EQ(m[v].dependents, expected[v]) << "vertex " << v;
        links += m[v].dependents.size();
    }
    // Each vertex has at least one source, so the number of reverse links is at least the number
    // of vertices.
    EXPECT_GE(links, m.size());
}

TEST(MirrorMappingBuild, TransferMappingsUseTheMatricesAndFallBackPastTheSource) {
    SerialRunner serial;
    auto source = makeGrid({evenSteps(-1, 1, 5), evenSteps(0, 1, 4), &ramp});
    // The same grid moved by +5 in x, and a larger one (two more rows).
    auto moved = makeGrid({evenSteps(4, 6, 5), evenSteps(0, 1, 4), &ramp});
    // Six rows over [0, 5/3] keep the source's step of 1/3, so the first 20 vertices coincide with
    // the source.
    auto larger = makeGrid({evenSteps(-1, 1, 5), evenSteps(0, 5.0 / 3.0, 6), &ramp});
    Matrix4 back, forth;
    // The moved grid is 5 units along x, so -5 brings it back and +5 carries the source over.
    back.m[3][0] = -5.0;
    forth.m[3][0] = 5.0;
    struct Case {
        const char* what;
        const PlainMesh* destination;
        Matrix4 sourceMatrix, destinationMatrix;
        int32_t mode;
    } cases[] = {
        {"destination matrix moves the destination back", moved.get(), Matrix4(), back, kClosestPoint},
        {"source matrix moves the source over", moved.get(), forth, Matrix4(), kClosestPoint},
        {"vertex id beyond the source falls back", larger.get(), Matrix4(), Matrix4(), kVertexId},
    };
    for (const Case& c : cases) {
        VertexMapping m;
        ASSERT_TRUE(buildVertexMapping(m, *source, *c.destination, false, c.sourceMatrix, c.destinationMatrix, 0,
                                       c.mode, serial));
        ASSERT_EQ(m.size(), c.destination->vertexCount()) << c.what;
        for (uint32_t v = 0; v < m.size(); ++v) {
            EXPECT_TRUE(m[v].dependents.empty()) << c.what;
            EXPECT_EQ(m[v].sideCoordinate, 0.0) << c.what;
            if (v < source->vertexCount()) {
                expectSingleSource(m[v], v, c.what, v);
                // Vertex id yields one source; closest point yields the three corners of a
                // triangle.
                EXPECT_EQ(m[v].sources.size(), c.mode == kVertexId ? 1u : 3u) << c.what;
            } else {
                // Rows past the source sit above its top row: the closest point is on that row.
                ASSERT_EQ(m[v].sources.size(), 3u) << c.what;
                float sum = 0;
                for (const auto& s : m[v].sources)
                    sum += s.second;
                EXPECT_NEAR(sum, 1.0f, 1e-5) << c.what << " vertex " << v;
            }
        }
    }
}

TEST(MirrorMappingBuild, UnusableMeshesLeaveTheMappingEmpty) {
    SerialRunner serial;
    PlainMesh empty({}, {});
    PlainMesh pointsOnly({{{0, 0, 0}}, {{1, 0, 0}}}, {});
    for (const PlainMesh* mesh : {&empty, &pointsOnly}) {
        // Starts with three entries so the test shows that a failed build clears them.
        VertexMapping m(3);
        EXPECT_FALSE(buildVertexMapping(m, *mesh, *mesh, true, Matrix4(), Matrix4(), 0, kClosestPoint, serial));
        EXPECT_TRUE(m.empty());
    }
}

TEST(MirrorMappingBuild, ModeText) {
    EXPECT_EQ(vertexTransferModeFromText("uvSpace"), kUvSpace);
    EXPECT_EQ(vertexTransferModeFromText("vertexId"), kVertexId);
    EXPECT_EQ(vertexTransferModeFromText("closestPoint"), kClosestPoint);
    // Matching is case-sensitive, and text that is not recognised gives kClosestPoint.
    EXPECT_EQ(vertexTransferModeFromText("UVSPACE"), kClosestPoint);
}

} // namespace
