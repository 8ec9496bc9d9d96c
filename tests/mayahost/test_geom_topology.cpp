// Mesh topology: triangulation, edge numbering, adjacency, and the primitive builders.
#include "geom/mesh_geometry.h"
#include "geom/primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace {

// Two quads side by side:
//   3---4---5
//   |   |   |
//   0---1---2
mh::MeshGeometry twoQuads() {
    // The same two-quad layout, built directly on the geometry without uvs.
    mh::MeshGeometry g;
    std::vector<float> pts = {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0};
    EXPECT_TRUE(g.create(pts, {4, 4}, {0, 1, 4, 3, 1, 2, 5, 4}));
    return g;
}

// Copies n elements starting at from; the caller must keep that range inside v.
std::vector<int> vec(const std::vector<int>& v, int from, int n) { return {v.begin() + from, v.begin() + from + n}; }

} // namespace

TEST(GeomTopology, TrianglesEdgesAndAdjacencyOfTwoQuads) {
    mh::MeshGeometry g = twoQuads();
    const mh::MeshTopology& t = *g.topo;
    EXPECT_EQ(t.numTriangles(), 4);
    EXPECT_EQ(t.faceTriCount(0), 2);
    EXPECT_EQ(t.triVerts, (std::vector<int>{0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4}));
    EXPECT_EQ(t.triFace, (std::vector<int>{0, 0, 1, 1}));
    // Edges numbered in the order the faces first reach them; the shared edge 1-4 keeps its first number.
    EXPECT_EQ(t.edgeVerts, (std::vector<int>{0, 1, 1, 4, 4, 3, 3, 0, 1, 2, 2, 5, 5, 4}));
    // Face 0 lists edges 0 to 3. Face 1 lists 4, 5 and 6, then reuses 1 for its closing edge 4-1.
    EXPECT_EQ(t.faceEdges, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 1}));
    // Vertex 1 meets edges 0, 1, 4 and faces 0, 1; vertex 4 meets edges 1, 2, 6.
    EXPECT_EQ(vec(t.vertexNbr, t.vertexNbrOffsets[1], 3), (std::vector<int>{0, 4, 2}));
    EXPECT_EQ(vec(t.vertexNbr, t.vertexNbrOffsets[4], 3), (std::vector<int>{1, 3, 5}));
    // Consecutive offsets differ by the vertex's neighbour count: three for vertex 1.
    EXPECT_EQ(t.vertexNbrOffsets[2] - t.vertexNbrOffsets[1], 3);
    EXPECT_EQ(vec(t.vertexFaces, t.vertexFaceOffsets[1], 2), (std::vector<int>{0, 1}));
    // Vertex 0 belongs to face 0 only.
    EXPECT_EQ(t.vertexFaceOffsets[1] - t.vertexFaceOffsets[0], 1);
}

TEST(GeomTopology, ConcavePolygonIsTriangulatedInsideItsOutline) {
    // A dart with its reflex corner at vertex 3; a fan from vertex 0 would cover area outside the polygon.
    mh::MeshGeometry g;
    // The outline (0,0), (2,1), (0,2), (1,1) has area 1. A fan from vertex 0 gives 0,1,2 of area 2
    // plus a flipped 0,2,3 of area -1, so requiring every triangle positive with a total of 1
    // rules the fan out.
    ASSERT_TRUE(g.create({0, 0, 0, 2, 1, 0, 0, 2, 0, 1, 1, 0}, {4}, {0, 1, 2, 3}));
    const mh::MeshTopology& t = *g.topo;
    ASSERT_EQ(t.numTriangles(), 2);
    double area = 0;
    for (int k = 0; k < 2; ++k) {
        const float* a = &g.points[3 * t.triVerts[3 * k]];
        const float* b = &g.points[3 * t.triVerts[3 * k + 1]];
        const float* c = &g.points[3 * t.triVerts[3 * k + 2]];
        // z is twice the signed area in the xy plane; it is positive when the triangle turns the
        // same way as the outline.
        const double z = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
        EXPECT_GT(z, 0) << "triangle " << k << " is flipped";
        area += 0.5 * z;
    }
    EXPECT_NEAR(area, 1.0, 1e-9);
}

TEST(GeomTopology, BadInputIsRejectedAndLeavesTheMeshAlone) {
    mh::MeshGeometry g = twoQuads();
    struct Case {
        const char* what;
        std::vector<float> pts;
        std::vector<int> counts, connects;
    } cases[] = {
        {"polygon of two vertices", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {2}, {0, 1}},
        {"connect out of range", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {3}, {0, 1, 3}},
        {"counts exceed connects", {0, 0, 0, 1, 0, 0, 0, 1, 0}, {3, 3}, {0, 1, 2}},
        {"points not in triples", {0, 0, 0, 1}, {3}, {0, 0, 0}},
    };
    // Each bad input must fail with a message and leave the earlier two-quad mesh as it was: 6
    // vertices and 2 faces.
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(g.create(c.pts, c.counts, c.connects, &err)) << c.what;
        EXPECT_FALSE(err.empty()) << c.what;
        EXPECT_EQ(g.numVertices(), 6) << c.what;
        EXPECT_EQ(g.numFaces(), 2) << c.what;
    }
    // Uv ids must cover every face-vertex of a face with uvs and stay in range.
    EXPECT_FALSE(g.assignUVs({0, 1}, {0, 1}, {4, 4}, {0, 1, 1, 0, 0, 1, 1, 2}));
    // Four uv ids do not cover eight face-vertices. After both refusals the mesh still has no uvs.
    EXPECT_FALSE(g.assignUVs({0, 1}, {0, 1}, {4, 4}, {0, 1, 1, 0}));
    EXPECT_FALSE(g.hasUVs());
}

TEST(GeomTopology, PointAtUVInterpolatesInsideTheFaceOnly) {
    mh::MeshGeometry g = twoQuads();
    // uvs equal to x, y
    ASSERT_TRUE(g.assignUVs({0, 0.5f, 1, 0, 0.5f, 1}, {0, 0, 0, 1, 1, 1}, {4, 4}, {0, 1, 4, 3, 1, 2, 5, 4}));
    double p[3];
    ASSERT_TRUE(g.pointAtUV(0, 0.25f, 0.75f, 0, p));
    EXPECT_NEAR(p[0], 0.5, 1e-6);
    EXPECT_NEAR(p[1], 0.75, 1e-6);
    ASSERT_TRUE(g.pointAtUV(1, 0.75f, 0.5f, 0, p));
    EXPECT_NEAR(p[0], 1.5, 1e-6);
    // u 0.75 lies outside face 0's range of 0 to 0.5, and u 1.5 lies outside face 1's.
    EXPECT_FALSE(g.pointAtUV(0, 0.75f, 0.5f, 0, p));
    EXPECT_FALSE(g.pointAtUV(1, 1.5f, 0.5f, 0, p));
}

namespace {

// Every edge of a closed, consistently wound surface is used once in each direction.
void expectClosedAndOutward(const mh::MeshGeometry& g, const char* what) {
    const mh::MeshTopology& t = *g.topo;
    std::map<std::pair<int, int>, int> directed;
    for (int f = 0; f < t.numFaces(); ++f)
        for (int i = 0; i < t.counts[f]; ++i)
            ++directed[{t.faceVerts(f)[i], t.faceVerts(f)[(i + 1) % t.counts[f]]}];
    // Each directed edge must occur once, and its reverse must occur too.
    for (const auto& [e, n] : directed) {
        EXPECT_EQ(n, 1) << what << " edge " << e.first << "-" << e.second;
        EXPECT_EQ(directed.count({e.second, e.first}), 1u) << what << " open edge " << e.first << "-" << e.second;
    }
    // Vertices minus edges plus faces equals 2 for a closed surface without holes.
    EXPECT_EQ(g.numVertices() - g.numEdges() + g.numFaces(), 2) << what;
    // Positive signed volume: normals point outwards.
    double vol = 0;
    for (int k = 0; k < t.numTriangles(); ++k) {
        const float* a = &g.points[3 * t.triVerts[3 * k]];
        const float* b = &g.points[3 * t.triVerts[3 * k + 1]];
        const float* c = &g.points[3 * t.triVerts[3 * k + 2]];
        // a · (b × c) / 6 summed over all triangles is the signed volume enclosed. It is positive
        // when the triangles run counter-clockwise seen from outside.
        vol += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                a[2] * (b[0] * c[1] - b[1] * c[0])) /
               6.0;
    }
    EXPECT_GT(vol, 0) << what;
}

} // namespace

TEST(GeomPrimitives, PlaneFollowsTheGridLayout) {
    // Width 4, depth 2 and 4 by 2 faces give 5 × 3 = 15 vertices and 8 faces. x runs from -2 to 2,
    // z from 1 to -1, u = i / 4 and v = j / 2.
    mh::MeshGeometry g = mh::makePolyPlane(4, 2, 4, 2);
    ASSERT_EQ(g.numVertices(), 15);
    ASSERT_EQ(g.numFaces(), 8);
    for (int j = 0; j <= 2; ++j)
        for (int i = 0; i <= 4; ++i) {
            const int v = j * 5 + i;
            EXPECT_FLOAT_EQ(g.points[3 * v], -2.0f + i);
            EXPECT_FLOAT_EQ(g.points[3 * v + 1], 0.0f);
            EXPECT_FLOAT_EQ(g.points[3 * v + 2], 1.0f - j);
            EXPECT_FLOAT_EQ(g.us[v], i / 4.0f);
            EXPECT_FLOAT_EQ(g.vs[v], j / 2.0f);
        }
    // Faces point up (+y).
    const mh::MeshTopology& t = *g.topo;
    for (int k = 0; k < t.numTriangles(); ++k) {
        const float* a = &g.points[3 * t.triVerts[3 * k]];
        const float* b = &g.points[3 * t.triVerts[3 * k + 1]];
        const float* c = &g.points[3 * t.triVerts[3 * k + 2]];
        // This is the y component of (b - a) × (c - a); positive means the normal points to +y.
        EXPECT_GT((b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]), 0);
    }
}

TEST(GeomPrimitives, CubeAndCylinderAreClosedAndOutward) {
    const double up[3] = {0, 1, 0}, side[3] = {1, 0, 0}, down[3] = {0, -1, 0};
    struct Case {
        const char* what;
        mh::MeshGeometry g;
        int vertices;
    } cases[] = {
        {"unit cube", mh::makePolyCube(1, 1, 1, 1, 1, 1), 8},
        {"subdivided box", mh::makePolyCube(2, 3, 4, 2, 3, 4), 3 * 4 * 5 - 1 * 2 * 3},
        {"cylinder up", mh::makePolyCylinder(1, 2, 8, 3, up), 32},
        {"cylinder along x", mh::makePolyCylinder(0.5, 4, 6, 1, side), 12},
        {"cylinder down", mh::makePolyCylinder(1, 1, 5, 2, down), 15},
    };
    for (const Case& c : cases) {
        // Box: the 3 × 4 × 5 lattice minus its 1 × 2 × 3 interior points, 60 - 6 = 54. Cylinders:
        // sections × (height subdivisions + 1), e.g. 8 × 4 = 32, so the caps add no centre vertex.
        EXPECT_EQ(c.g.numVertices(), c.vertices) << c.what;
        expectClosedAndOutward(c.g, c.what);
        EXPECT_TRUE(c.g.hasUVs()) << c.what;
    }
    // The cylinder along x spans x in [-2, 2] with radius 0.5 around the x axis.
    const mh::MeshGeometry& cx = cases[3].g;
    for (int v = 0; v < cx.numVertices(); ++v) {
        // With one height subdivision, every vertex lies on an end ring at x = ±2.
        EXPECT_NEAR(std::fabs(cx.points[3 * v]), 2.0, 1e-6);
        EXPECT_NEAR(std::hypot(cx.points[3 * v + 1], cx.points[3 * v + 2]), 0.5, 1e-6);
    }
}
