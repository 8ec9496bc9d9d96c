// UVs of meshes and the queries built on them: Maya's default uv layouts of the poly primitives, the uv set
// queries, uv at a point and point at a uv, the triangles of polygons, the triangle of a closest point, message
// connections to a mesh, and uvs kept through saved scenes.
#include "script_session.h"

#include <maya/MDagPath.h>
#include <maya/MDataBlock.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTransform.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MMeshIntersector.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPxNode.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include <cmath>
#include <random>
#include <vector>

using script::mel;
using script::strings;
using script::text;

namespace {

// Copies an MIntArray into a std::vector so EXPECT_EQ can compare whole lists and print both sides
// when they differ.
std::vector<int> ints(const MIntArray& a) {
    std::vector<int> r;
    for (unsigned i = 0; i < a.length(); ++i)
        r.push_back(a[i]);
    return r;
}

// Resolves a node name to a DAG path and then descends to its shape, so a transform name such as
// "box" gives the mesh shape under it. A failed lookup is recorded as a test failure that shows
// the name, and the test keeps running.
MDagPath pathOf(const std::string& name) {
    MSelectionList sl;
    MDagPath p;
    // Both calls must succeed, and && stops at the first one that fails, so getDagPath is never
    // asked for an entry that add did not put in.
    EXPECT_TRUE(sl.add(MString(name.c_str())) && sl.getDagPath(0, p)) << name;
    p.extendToShape();
    return p;
}

// Runs a poly creation command and returns the path of the new shape.
MDagPath make(const std::string& cmd) {
    // The command must return exactly two names, and the second one is resolved to a shape path;
    // with any other count the failed expectation is recorded and an empty path is returned.
    std::vector<std::string> names = strings(cmd);
    EXPECT_EQ(names.size(), 2u) << cmd;
    return names.size() == 2 ? pathOf(names[1]) : MDagPath();
}

// Snapshot of a mesh's current uv set: u and v are parallel and indexed by uv id, counts holds the
// number of uv'd corners of each face, and ids holds the uv id of every face corner, flattened in
// face order.
struct UVs {
    std::vector<float> u, v;
    std::vector<int> counts, ids;
};

// Reads the coordinates with getUVs and the per-face assignment with getAssignedUVs. The result is
// used both to check a layout and to compare a mesh before and after a save.
UVs uvsOf(const MFnMesh& fn) {
    MFloatArray u, v;
    MIntArray counts, ids;
    EXPECT_TRUE(fn.getUVs(u, v));
    EXPECT_TRUE(fn.getAssignedUVs(counts, ids));
    UVs r;
    for (unsigned i = 0; i < u.length(); ++i) {
        r.u.push_back(u[i]);
        r.v.push_back(v[i]);
    }
    r.counts = ints(counts);
    r.ids = ints(ids);
    return r;
}

// Every test starts from a new, empty scene, so node names such as "ball" and face and uv indices
// do not carry over from earlier tests.
class MeshUV : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mel("file -new -f").ok); }
};

} // namespace

// For each primitive the uv count follows (sx+1)(sy-1) + 2sx for spheres: the default 20 x 20
// sphere gives 21 x 19 + 40 = 439, and sx 3, sy 2 gives 4 + 6 = 10; a 4 x 2 plane has 5 x 3 = 15
// vertices and uvs and 8 faces.
TEST_F(MeshUV, PrimitivesHaveOneFullyAssignedDefaultSet) {
    struct Case {
        const char* cmd;
        int vertices, faces, uvs;
    } cases[] = {
        {"polyPlane -w 2 -h 1 -sx 4 -sy 2", 15, 8, 15},
        {"polyCube", 8, 6, 14},
        // 3 x 9 uvs in the column, 2 x 3 more on each wing.
        {"polyCube -sx 2 -sy 2 -sz 2", 26, 24, 39},
        {"polySphere", 382, 400, 439},
        {"polySphere -r 2 -sx 8 -sy 4", 26, 32, 43},
        {"polySphere -sx 3 -sy 2", 5, 6, 10},
    };
    for (const Case& c : cases) {
        MFnMesh fn(make(c.cmd));
        EXPECT_EQ(fn.numVertices(), c.vertices) << c.cmd;
        EXPECT_EQ(fn.numPolygons(), c.faces) << c.cmd;
        EXPECT_EQ(fn.numUVs(), c.uvs) << c.cmd;
        MStatus s;
        EXPECT_EQ(fn.numUVs("map1", &s), c.uvs) << c.cmd;
        EXPECT_TRUE(s);
        fn.numUVs("uvSet2", &s);
        EXPECT_FALSE(s) << c.cmd;
        MStringArray sets;
        ASSERT_TRUE(fn.getUVSetNames(sets));
        ASSERT_EQ(sets.length(), 1u);
        EXPECT_EQ(sets[0], MString("map1"));
        EXPECT_EQ(fn.currentUVSetName(), MString("map1"));
        // Every face-vertex has a uv; every uv is used.
        const UVs uv = uvsOf(fn);
        // used is indexed by uv id. assigned walks the flattened ids in the same face and corner
        // order, so getPolygonUVid and getAssignedUVs must agree corner by corner.
        std::vector<bool> used(uv.u.size(), false);
        int assigned = 0;
        for (int f = 0; f < fn.numPolygons(); ++f) {
            // A face with no uvs would report a count of 0 here, so equal counts mean every corner
            // of every face has a uv.
            EXPECT_EQ(uv.counts[f], fn.polygonVertexCount(f)) << c.cmd << " face " << f;
            for (int k = 0; k < fn.polygonVertexCount(f); ++k) {
                int id = -1;
                ASSERT_TRUE(fn.getPolygonUVid(f, k, id)) << c.cmd;
                EXPECT_EQ(id, uv.ids[assigned++]) << c.cmd;
                used[id] = true;
            }
        }
        // A uv that no corner refers to would leave its flag false.
        for (size_t i = 0; i < used.size(); ++i)
            EXPECT_TRUE(used[i]) << c.cmd << " uv " << i;
        MItMeshPolygon it(fn.dagPath());
        for (; !it.isDone(); it.next())
            EXPECT_TRUE(it.hasUVs()) << c.cmd;
        float2 uvAt;
        const MString otherSet("uvSet2");
        // Naming the absent set makes the query fail. With no set named, the current set map1 is
        // used and the query succeeds.
        EXPECT_FALSE(fn.getUVAtPoint(MPoint(), uvAt, MSpace::kObject, &otherSet)) << c.cmd;
        EXPECT_TRUE(fn.getUVAtPoint(MPoint(), uvAt, MSpace::kObject)) << c.cmd;
    }
}

// The default cube has a strip of 10 uvs at u 0.375 and 0.625, with v going from 0 to 1 in quarter
// steps, plus wings of 2 uvs each at u 0.875 and 0.125. That makes 14 uvs.
TEST_F(MeshUV, UnitCubeHasMayasCrossLayout) {
    MFnMesh fn(make("polyCube"));
    const UVs uv = uvsOf(fn);
    const std::vector<float> u = {0.375f, 0.625f, 0.375f, 0.625f, 0.375f, 0.625f, 0.375f,
                                  0.625f, 0.375f, 0.625f, 0.875f, 0.875f, 0.125f, 0.125f};
    const std::vector<float> v = {0, 0, 0.25f, 0.25f, 0.5f, 0.5f, 0.75f, 0.75f, 1, 1, 0, 0.25f, 0, 0.25f};
    EXPECT_EQ(uv.u, u);
    EXPECT_EQ(uv.v, v);
    // front, top, back, bottom, right, left
    EXPECT_EQ(uv.ids, (std::vector<int>{0, 1, 3, 2, 2, 3, 5, 4, 4, 5, 7, 6, 6, 7, 9, 8, 1, 10, 11, 3, 12, 0, 2, 13}));
    MIntArray verts, counts;
    fn.getVertices(counts, verts);
    // The corners' uv ids match their vertex ids except in the bottom face, where vertices 1 and 0
    // take uvs 9 and 8 at v = 1. So the strip does not wrap back to uvs 0 and 1 at v = 0.
    EXPECT_EQ(ints(verts), (std::vector<int>{0, 1, 3, 2, 2, 3, 5, 4, 4, 5, 7, 6, 6, 7, 1, 0, 1, 7, 5, 3, 6, 0, 2, 4}));
    MPoint p;
    // Fixes which corner of the unit cube vertex 7 is, so the index lists above describe a known
    // orientation.
    fn.getPoint(7, p);
    EXPECT_EQ(p, MPoint(0.5, -0.5, -0.5));
}

// In the 2 x 1 plane, uv ids equal vertex ids, with u = (x + 1) / 2 and v = 0.5 - z. For example,
// vertex 5 at (1, 0, -0.5) has uv (1, 1). In the default sphere, u and v both step by 0.05, and
// each ring has 21 uvs for its 20 vertices.
TEST_F(MeshUV, KnownCornersOfPlaneAndSphere) {
    // A face corner: its vertex, that vertex's position and the corner's uv id and uv.
    struct Case {
        const char* cmd;
        int face, corner, vertex;
        double x, y, z;
        int uvId;
        float u, v;
    } cases[] = {
        {"polyPlane -w 2 -h 1 -sx 2 -sy 1", 0, 0, 0, -1, 0, 0.5, 0, 0, 0},
        {"polyPlane -w 2 -h 1 -sx 2 -sy 1", 1, 1, 2, 1, 0, 0.5, 2, 1, 0},
        {"polyPlane -w 2 -h 1 -sx 2 -sy 1", 1, 2, 5, 1, 0, -0.5, 5, 1, 1},
        {"polyPlane -w 2 -h 1 -sx 2 -sy 1", 0, 3, 3, -1, 0, -0.5, 3, 0, 1},
        // First ring above the south pole, vertex 0 one step (18 degrees) round from +x towards -z.
        {"polySphere", 0, 0, 0, 0.156434 * 0.951057, -0.987688, -0.156434 * 0.309017, 0, 0, 0.05f},
        {"polySphere", 0, 2, 21, 0.309017 * 0.809017, -0.951057, -0.309017 * 0.587785, 22, 0.05f, 0.1f},
        // The seam: the last quad of a ring meets vertex 0 again at u = 1.
        {"polySphere", 19, 1, 0, 0.156434 * 0.951057, -0.987688, -0.156434 * 0.309017, 20, 1, 0.05f},
        {"polySphere", 19, 0, 19, 0.156434, -0.987688, 0, 19, 0.95f, 0.05f},
        // Bottom triangles (i+1, i, south pole), pole uv in the middle of the column.
        {"polySphere", 360, 2, 380, 0, -1, 0, 399, 0.025f, 0},
        {"polySphere", 360, 0, 1, 0.156434 * 0.809017, -0.987688, -0.156434 * 0.587785, 1, 0.05f, 0.05f},
        // Top triangles (i, i+1, north pole).
        {"polySphere", 399, 1, 360, 0.156434 * 0.951057, 0.987688, -0.156434 * 0.309017, 398, 1, 0.95f},
        {"polySphere", 399, 2, 381, 0, 1, 0, 438, 0.975f, 1},
    };
    for (const Case& c : cases) {
        MFnMesh fn(make(c.cmd));
        MIntArray verts;
        ASSERT_TRUE(fn.getPolygonVertices(c.face, verts)) << c.cmd;
        EXPECT_EQ(verts[c.corner], c.vertex) << c.cmd << " face " << c.face;
        MPoint p;
        fn.getPoint(c.vertex, p);
        EXPECT_NEAR(p.x, c.x, 1e-5) << c.cmd << " vertex " << c.vertex;
        EXPECT_NEAR(p.y, c.y, 1e-5) << c.cmd << " vertex " << c.vertex;
        EXPECT_NEAR(p.z, c.z, 1e-5) << c.cmd << " vertex " << c.vertex;
        int id = -1;
        ASSERT_TRUE(fn.getPolygonUVid(c.face, c.corner, id));
        EXPECT_EQ(id, c.uvId) << c.cmd << " face " << c.face;
        float u = -1, v = -1;
        ASSERT_TRUE(fn.getPolygonUV(c.face, c.corner, u, v));
        EXPECT_NEAR(u, c.u, 1e-6) << c.cmd << " face " << c.face;
        EXPECT_NEAR(v, c.v, 1e-6) << c.cmd << " face " << c.face;
        // The next case creates its primitive again, and clearing the scene first keeps it the
        // only mesh, so its vertex, face and uv indices start from zero.
        ASSERT_TRUE(mel("file -new -f").ok);
    }
}

// Runs the round trip for each face in world space; the transform moves and turns the shape but
// does not scale it.
TEST_F(MeshUV, PointAtUVAndUVAtPointRoundTrip) {
    // Each face's uv centre gives a point inside that face; the uv at that point is the same uv, on the same face.
    // The shapes sit under moved and turned transforms and are queried in world space.
    const char* cmds[] = {"polyPlane -w 3 -h 2 -sx 3 -sy 2", "polyCube -w 1 -h 2 -d 3", "polySphere -sx 8 -sy 5"};
    for (const char* cmd : cmds) {
        MDagPath shape = make(cmd);
        // xform with no object named acts on the selection, and in Maya a newly created primitive
        // is left selected.
        ASSERT_TRUE(mel("xform -t 1 -2 3 -ro 10 20 30").ok);
        MFnMesh fn(shape);
        MItMeshPolygon it(shape);
        for (; !it.isDone(); it.next()) {
            const int f = static_cast<int>(it.index());
            MFloatArray us, vs;
            ASSERT_TRUE(it.getUVs(us, vs));
            float2 uv = {0, 0};
            // Averages the corner uvs. For a plane face with corners (0,0), (1/3,0), (1/3,0.5) and
            // (0,0.5), the result is (1/6, 0.25), which lies inside that face's uv square.
            for (unsigned k = 0; k < us.length(); ++k) {
                uv[0] += us[k] / us.length();
                uv[1] += vs[k] / vs.length();
            }
            MPoint world;
            ASSERT_TRUE(it.getPointAtUV(world, uv, MSpace::kWorld)) << cmd << " face " << f;
            MPoint object;
            ASSERT_TRUE(it.getPointAtUV(object, uv, MSpace::kObject));
            // The world-space answer must be the object-space answer carried through the shape's
            // inclusive matrix.
            EXPECT_LT(world.distanceTo(object * shape.inclusiveMatrix()), 1e-5);
            float2 back;
            int poly = -1;
            // nullptr selects the current uv set, and poly receives the index of the face the
            // point lies on.
            ASSERT_TRUE(fn.getUVAtPoint(world, back, MSpace::kWorld, nullptr, &poly));
            EXPECT_EQ(poly, f) << cmd;
            EXPECT_NEAR(back[0], uv[0], 1e-5) << cmd << " face " << f;
            EXPECT_NEAR(back[1], uv[1], 1e-5) << cmd << " face " << f;
            // A uv outside the whole layout is in no face.
            float2 outside = {1.5f, 0.5f};
            EXPECT_FALSE(it.getPointAtUV(world, outside)) << cmd;
        }
        ASSERT_TRUE(mel("file -new -f").ok);
    }
}

// Face 0 covers x < 0, z > 0, and face 3 covers x > 0, z < 0. With u = (x+1)/2 and v = (1-z)/2,
// the point (-0.5, 3, 0.5) drops to (0.25, 0.25). The far point clamps to corner (1, 0, 1), whose
// uv is (1, 0) on face 1.
TEST_F(MeshUV, UVAtPointOffTheSurfaceTakesTheClosestPoint) {
    // Plane 2 x 2 at y = 0 with u along +x and v along -z; points above it read the uv below them.
    MFnMesh fn(make("polyPlane -w 2 -h 2 -sx 2 -sy 2"));
    struct Case {
        double x, y, z;
        float u, v;
        int face;
    } cases[] = {
        {-0.5, 3, 0.5, 0.25f, 0.25f, 0},
        {0.5, -1, -0.5, 0.75f, 0.75f, 3},
        {5, 1, 5, 1, 0, 1}, // beyond the corner: the corner's uv
    };
    for (const Case& c : cases) {
        float2 uv;
        int poly = -1;
        ASSERT_TRUE(fn.getUVAtPoint(MPoint(c.x, c.y, c.z), uv, MSpace::kObject, nullptr, &poly));
        EXPECT_NEAR(uv[0], c.u, 1e-6);
        EXPECT_NEAR(uv[1], c.v, 1e-6);
        EXPECT_EQ(poly, c.face);
    }
}

namespace {

// Polygons in the z = 0 plane, counter-clockwise: a triangle, a square, a regular pentagon, an L-shaped hexagon
// (reflex corner at vertex 3 of its face) and an arrow-like concave hexagon.
struct PolyMesh {
    // data holds the mesh data object built by polygons(). faces keeps each face's input corners,
    // so results can be compared with the intended shape.
    MObject data;
    std::vector<std::vector<MPoint>> faces;
};

// Each face gets its own consecutively numbered vertices, and no vertex is shared. So corner k of
// a face is vertex first + k: the triangle uses 0..2, the square 3..6, and the pentagon 7..11.
PolyMesh polygons() {
    PolyMesh m;
    m.faces = {
        {{0, 0}, {1, 0}, {0, 1}},
        {{2, 0}, {3, 0}, {3, 1}, {2, 1}},
        {},
        {{0, 3}, {2, 3}, {2, 4}, {1, 4}, {1, 5}, {0, 5}},
        {{4, 3}, {7, 3}, {6, 4}, {7, 5}, {4, 5}, {5, 4}},
    };
    // Builds the pentagon with radius 1 around (5, 0.5). Its first corner is at angle 0, at (6,
    // 0.5), and the angle grows counter-clockwise.
    for (int k = 0; k < 5; ++k)
        m.faces[2].push_back(MPoint(5 + std::cos(2 * M_PI * k / 5), 0.5 + std::sin(2 * M_PI * k / 5)));
    MFloatPointArray pts;
    MIntArray counts, connects;
    for (const auto& f : m.faces) {
        counts.append(static_cast<int>(f.size()));
        for (const MPoint& p : f) {
            connects.append(static_cast<int>(pts.length()));
            pts.append(MFloatPoint(float(p.x), float(p.y), 0));
        }
    }
    MFnMeshData dataFn;
    // The mesh lives in an MFnMeshData object rather than on a scene node, so MItMeshPolygon and
    // MMeshIntersector can use it directly.
    m.data = dataFn.create();
    MFnMesh fn;
    MStatus s;
    fn.create(static_cast<int>(pts.length()), static_cast<int>(counts.length()), pts, counts, connects, m.data, &s);
    EXPECT_TRUE(s);
    return m;
}

// Computes half the z component of (b - a) x (c - a). It is positive when a, b and c turn
// counter-clockwise; for example, (0,0), (1,0), (0,1) gives 0.5.
double signedAreaZ(const MPoint& a, const MPoint& b, const MPoint& c) {
    return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

} // namespace

TEST_F(MeshUV, TrianglesOfQuadsAndNGonsTileThePolygon) {
    PolyMesh m = polygons();
    MItMeshPolygon it(m.data);
    MIntArray triCounts, triVerts;
    ASSERT_TRUE(MFnMesh(m.data).getTriangles(triCounts, triVerts));
    // flat walks the mesh-wide triVerts across all faces in order, so it advances exactly once for
    // each triangle corner checked.
    unsigned flat = 0;
    for (; !it.isDone(); it.next()) {
        const int f = static_cast<int>(it.index());
        const auto& poly = m.faces[f];
        const int n = static_cast<int>(poly.size());
        int count = -1;
        ASSERT_TRUE(it.numTriangles(count));
        // A simple polygon with n corners splits into n - 2 triangles: 1 for the triangle, 2 for
        // the square, 3 for the pentagon and 4 for each hexagon.
        EXPECT_EQ(count, n - 2) << "face " << f;
        EXPECT_EQ(triCounts[f], n - 2);
        MPointArray all;
        MIntArray allIds;
        ASSERT_TRUE(it.getTriangles(all, allIds));
        ASSERT_EQ(allIds.length(), 3u * (n - 2));
        MIntArray faceVerts;
        it.getVertices(faceVerts);
        double polyArea = 0, triArea = 0;
        // Uses the shoelace formula. For the L-shaped hexagon it gives a 2 x 1 block plus a 1 x 1
        // block, an area of 3.
        for (int k = 0; k < n; ++k)
            polyArea += 0.5 * (poly[k].x * poly[(k + 1) % n].y - poly[(k + 1) % n].x * poly[k].y);
        for (int t = 0; t < count; ++t) {
            MPointArray pts;
            MIntArray ids;
            ASSERT_TRUE(it.getTriangle(t, pts, ids));
            ASSERT_EQ(ids.length(), 3u);
            for (int c = 0; c < 3; ++c) {
                // getTriangles lists the same triangles in order; mesh-wide lists agree; corners are the face's.
                EXPECT_EQ(ids[c], allIds[3 * t + c]);
                EXPECT_EQ(ids[c], triVerts[flat++]);
                EXPECT_EQ(pts[c], all[3 * t + c]);
                // Vertices are not shared, so ids[c] - faceVerts[0] is the corner's position in
                // the face's input list.
                EXPECT_LT(pts[c].distanceTo(poly[ids[c] - faceVerts[0]]), 1e-6);
            }
            // Each triangle turns the way the polygon does (no folded triangles), so equal areas mean a tiling.
            const double a = signedAreaZ(pts[0], pts[1], pts[2]);
            EXPECT_GT(a, 0) << "face " << f << " triangle " << t;
            triArea += a;
        }
        EXPECT_NEAR(triArea, polyArea, 1e-6) << "face " << f;
        MPointArray none;
        MIntArray noIds;
        // Index count and index -1 both lie outside 0..count-1, so both calls must fail.
        EXPECT_FALSE(it.getTriangle(count, none, noIds));
        EXPECT_FALSE(it.getTriangle(-1, none, noIds));
    }
}

// The cube's first face is split in two by -sx 2, so it has 2 triangles and 6 corner points.
TEST_F(MeshUV, TrianglesInWorldSpace) {
    MDagPath shape = make("polyCube -sx 2");
    ASSERT_TRUE(mel("xform -t 0 5 0 -ro 0 90 0").ok);
    MItMeshPolygon it(shape);
    MPointArray world, object;
    MIntArray ids;
    ASSERT_TRUE(it.getTriangles(world, ids, MSpace::kWorld));
    ASSERT_TRUE(it.getTriangles(object, ids, MSpace::kObject));
    ASSERT_EQ(world.length(), 6u);
    for (unsigned k = 0; k < world.length(); ++k)
        EXPECT_LT(world[k].distanceTo(object[k] * shape.inclusiveMatrix()), 1e-9);
    // A turn about y leaves y unchanged, so only the translate of 5 shows in y.
    EXPECT_NEAR(world[0].y, object[0].y + 5, 1e-9);
}

TEST_F(MeshUV, ClosestPointTriangleAgreesWithBarycentrics) {
    // On a sphere (quads and pole triangles) under a placed transform, and on the polygons above: the face and
    // triangle of each closest point name a triangle of that face whose corners, weighted by the barycentric
    // coordinates, give the point back; MFnMesh::getClosestPoint finds the same distance.
    MDagPath sphere = make("polySphere -sx 10 -sy 7");
    ASSERT_TRUE(mel("xform -t 1 2 3 -ro 30 0 45").ok);
    struct Case {
        const char* what;
        MObject mesh;
        MMatrix matrix;
    } cases[] = {{"sphere", sphere.node(), sphere.inclusiveMatrix()}, {"polygons", polygons().data, MMatrix()}};
    // The fixed seed gives the same 400 query points on every run. U spans -3..8 and is then
    // halved, so each coordinate lies in -1.5..4.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> U(-3, 8);
    for (Case& c : cases) {
        MMeshIntersector isect;
        ASSERT_TRUE(isect.create(c.mesh, c.matrix));
        MFnMesh fn(c.mesh);
        MItMeshPolygon poly(c.mesh);
        std::vector<int> trianglesSeen(fn.numPolygons(), 0);
        for (int k = 0; k < 400; ++k) {
            const MPoint q(U(rng) * 0.5, U(rng) * 0.5, U(rng) * 0.5);
            MPointOnMesh hit;
            ASSERT_TRUE(isect.getClosestPoint(q, hit));
            int prev;
            ASSERT_TRUE(poly.setIndex(hit.faceIndex(), prev));
            int count = 0;
            poly.numTriangles(count);
            ASSERT_GE(hit.triangleIndex(), 0);
            ASSERT_LT(hit.triangleIndex(), count) << c.what;
            // Sets bit t of the face's entry when triangle t is hit. A value above 1 therefore
            // means some triangle other than triangle 0 was reached.
            trianglesSeen[hit.faceIndex()] |= 1 << hit.triangleIndex();
            MPointArray corners;
            MIntArray ids;
            ASSERT_TRUE(poly.getTriangle(hit.triangleIndex(), corners, ids));
            float bu, bv;
            hit.getBarycentricCoords(bu, bv);
            // The barycentric coordinates must lie inside the triangle, with 1e-5 of slack for
            // float rounding.
            EXPECT_GE(bu, -1e-5);
            EXPECT_GE(bv, -1e-5);
            EXPECT_LE(bu + bv, 1 + 1e-5);
            // Weights corner 0 by bu, corner 1 by bv and corner 2 by the rest; for example, bu =
            // bv = 1/3 gives the centroid.
            const MPoint rebuilt = corners[0] * bu + MVector(corners[1]) * bv + MVector(corners[2]) * (1.0 - bu - bv);
            const MFloatPoint& r = hit.getPoint();
            EXPECT_LT(rebuilt.distanceTo(MPoint(r.x, r.y, r.z)), 1e-4) << c.what;
            MPoint closest;
            int face = -1;
            // MFnMesh is queried in object space with q carried back by the inverse matrix. The
            // distances match the world-space hit because the transform has no scale.
            ASSERT_TRUE(fn.getClosestPoint(q * c.matrix.inverse(), closest, MSpace::kObject, &face));
            EXPECT_NEAR(closest.distanceTo(q * c.matrix.inverse()),
                        MPoint(r.x, r.y, r.z).distanceTo(q * c.matrix.inverse()), 1e-5)
                << c.what;
        }
        // The queries reached second triangles of faces too, not only triangle 0.
        int beyondFirst = 0;
        for (int bits : trianglesSeen)
            beyondFirst += bits > 1;
        EXPECT_GT(beyondFirst, 0) << c.what;
    }
}

namespace {

// A node with a message input and a mesh input that affects an output, as a mirror reference is wired.
class MeshRefNode : public MPxNode {
public:
    // Attribute handles shared by every instance, filled in by initialize before the type is
    // registered.
    static MObject link, refMesh, fakeOutput;
    // computes counts the computes of fakeOutput. refWasDirty records whether refMesh was dirty
    // when the last one ran.
    int computes = 0;
    bool refWasDirty = false;
    // Reads only refMesh's clean flag, not its value, so the test can see whether a pull observed
    // a changed input. Marking the plug clean stops a later pull from computing again when nothing
    // has changed.
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug != fakeOutput)
            return MStatus::kUnknownParameter;
        ++computes;
        refWasDirty = !block.isClean(refMesh);
        block.setClean(plug);
        return MStatus::kSuccess;
    }
    static MStatus initialize() {
        MFnMessageAttribute m;
        link = m.create("link", "lk");
        MFnTypedAttribute t;
        // refMesh is neither storable nor cached.
        refMesh = t.create("refMesh", "rm", MFnData::kMesh, MObject::kNullObj);
        t.setStorable(false);
        t.setCached(false);
        MFnNumericAttribute n;
        fakeOutput = n.create("fakeOutput", "fakeOutput", MFnNumericData::kInt, 0);
        n.setWritable(false);
        n.setStorable(false);
        for (MObject* a : {&link, &refMesh, &fakeOutput}) {
            MStatus s = addAttribute(*a);
            if (!s)
                return s;
        }
        // Only refMesh affects fakeOutput. link affects nothing, so a message connection never
        // causes a compute.
        return attributeAffects(refMesh, fakeOutput);
    }
};
MObject MeshRefNode::link, MeshRefNode::refMesh, MeshRefNode::fakeOutput;

class MeshConnections : public MeshUV {
protected:
    // The type is registered only if findType does not already know it, so later tests reuse it.
    // Each test then gets node "ref", a sphere "ball" and a cube "box" in a fresh scene.
    void SetUp() override {
        MeshUV::SetUp();
        mh::Scene& s = mh::Scene::get();
        if (!s.findType("uvMeshRefNode")) {
            ASSERT_TRUE(s.registerPluginNode(
                "uvMeshRefNode", MTypeId(0x7f0a1), [] { return static_cast<MPxNode*>(new MeshRefNode); },
                MeshRefNode::initialize, MFn::kPluginDependNode, false, false, "", "uvTest"));
        }
        ASSERT_TRUE(mel("createNode uvMeshRefNode -n ref; polySphere -n ball; polyCube -n box").ok);
    }
    // Looks up a dependency node by name. A failure is reported with the name, and a null MObject
    // is returned.
    static MObject node(const char* name) {
        MSelectionList sl;
        MObject o;
        EXPECT_TRUE(sl.add(name) && sl.getDependNode(0, o)) << name;
        return o;
    }
    // userNode returns the MeshRefNode instance behind "ref", so the test can read its counters.
    static MeshRefNode* refNode() { return static_cast<MeshRefNode*>(MFnDependencyNode(node("ref")).userNode()); }
    // The node feeding a destination plug, through the API.
    static std::string sourceNodeOf(const MPlug& plug) {
        MPlugArray from;
        if (!plug.connectedTo(from, true, false) || from.length() == 0)
            return "";
        return MFnDependencyNode(from[0].node()).name().asChar();
    }
};

} // namespace

TEST_F(MeshConnections, MessageConnectionListedAndFollowed) {
    ASSERT_TRUE(mel("connectAttr ballShape.message ref.link").ok);
    struct Case {
        const char* cmd;
        const char* result;
    } cases[] = {
        {"listConnections ref.link", "ball"}, // a shape is named by its transform
        {"listConnections -sh 1 ref.link", "ballShape"},
        {"listConnections -p 1 ref.link", "ballShape.message"},
        {"listConnections -s 0 ref.link", ""},
        {"listConnections -s 0 -d 1 -sh 1 ballShape.message", "ref"},
        {"listConnections -s 0 -d 1 -p 1 ballShape", "ref.link"},
        {"listConnections ref", "ball"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.cmd), c.result) << c.cmd;

    const MPlug link(node("ref"), MeshRefNode::link);
    EXPECT_EQ(sourceNodeOf(link), "ballShape");
    MPlugArray from;
    ASSERT_TRUE(link.connectedTo(from, true, false));
    // The source is a mesh with the default sphere's 382 vertices, so following the message
    // connection reaches the actual shape.
    ASSERT_TRUE(from[0].node().hasFn(MFn::kMesh));
    EXPECT_EQ(MFnMesh(from[0].node()).numVertices(), 382);
    // link is only a destination, so querying it as a source finds nothing.
    EXPECT_FALSE(link.connectedTo(from, false, true));

    // A second source needs -force; undo gives the first one back; a non-message source is refused.
    EXPECT_FALSE(mel("connectAttr boxShape.message ref.link").ok);
    ASSERT_TRUE(mel("connectAttr -f boxShape.message ref.link").ok);
    EXPECT_EQ(sourceNodeOf(link), "boxShape");
    ASSERT_TRUE(mel("undo").ok);
    EXPECT_EQ(sourceNodeOf(link), "ballShape");
    // A mesh output is refused as the source of a message input even with -f, and the ball
    // connection stays.
    EXPECT_FALSE(mel("connectAttr -f boxShape.outMesh ref.link").ok);
    EXPECT_EQ(sourceNodeOf(link), "ballShape");
    ASSERT_TRUE(mel("disconnectAttr ballShape.message ref.link").ok);
    EXPECT_EQ(sourceNodeOf(link), "");
    EXPECT_EQ(text("listConnections ref.link"), "");
}

TEST_F(MeshConnections, ReconnectedMeshInputIsDirtyAtTheNextPull) {
    const MPlug out(node("ref"), MeshRefNode::fakeOutput), ref(node("ref"), MeshRefNode::refMesh);
    ASSERT_TRUE(mel("connectAttr ballShape.outMesh ref.refMesh").ok);
    // Pulling the output runs compute. As the first pull after the connection, it sees refMesh
    // dirty.
    out.asInt();
    EXPECT_EQ(refNode()->computes, 1);
    EXPECT_TRUE(refNode()->refWasDirty);
    // Reading refMesh through the connection gives the sphere's mesh.
    EXPECT_EQ(MFnMesh(ref.asMObject()).numVertices(), 382);
    // Nothing changed: no compute.
    out.asInt();
    EXPECT_EQ(refNode()->computes, 1);
    // Reconnecting to another mesh, and editing the connected mesh, make the next pull see a dirty input.
    struct Step {
        const char* cmd;
        int vertices;
    } steps[] = {{"connectAttr -f boxShape.outMesh ref.refMesh", 8},
                 {"", 8}, // a point of the box moves
                 {"connectAttr -f ballShape.outMesh ref.refMesh", 382}};
    // Tracks the expected total, one more compute for each step.
    int computes = 1;
    for (const Step& s : steps) {
        if (*s.cmd) {
            script::Run r = mel(s.cmd);
            ASSERT_TRUE(r.ok) << s.cmd << ": " << r.error;
        } else {
            // pathOf("box") resolves to boxShape. Moving its point changes the mesh that
            // ref.refMesh reads, and the test expects the next pull to see it as dirty.
            MFnMesh fn(pathOf("box"));
            MPoint p;
            fn.getPoint(0, p);
            ASSERT_TRUE(fn.setPoint(0, p + MVector(0, 1, 0)));
        }
        out.asInt();
        EXPECT_EQ(refNode()->computes, ++computes) << s.cmd;
        EXPECT_TRUE(refNode()->refWasDirty) << s.cmd;
        EXPECT_EQ(MFnMesh(ref.asMObject()).numVertices(), s.vertices) << s.cmd;
    }
}

class MeshFiles : public MeshUV {
protected:
    // Loads the test plugin once for the whole suite, before any test creates sampleBlobNode.
    static void SetUpTestSuite() { script::loadTestPlugin(); }
};

TEST_F(MeshFiles, UVsAndMessageConnectionsSurviveSaveAndReopen) {
    const char* types[] = {"mayaAscii", "mayaBinary"};
    for (const char* type : types) {
        ASSERT_TRUE(mel("file -new -f; polySphere -sx 7 -sy 5 -n ball; polyCube -sx 2 -n box;"
                        "polyPlane -sx 3 -sy 2 -n flat; createNode sampleBlobNode -n holder;"
                        "connectAttr ballShape.message holder.link")
                        .ok);
        const char* shapes[] = {"ballShape", "boxShape", "flatShape"};
        std::vector<UVs> before;
        for (const char* s : shapes)
            before.push_back(uvsOf(MFnMesh(pathOf(s))));
        // type[4] is 'A' in "mayaAscii" and 'B' in "mayaBinary", which selects .ma or .mb.
        const std::string path = std::string(VELANE_BINARY_DIR) + "/mayahost_uvs" + (type[4] == 'A' ? ".ma" : ".mb");
        ASSERT_TRUE(mel("file -rename \"" + path + "\"; file -save -type \"" + type + "\"").ok) << type;
        // Clearing the scene before reopening means everything compared below comes only from the
        // file.
        ASSERT_TRUE(mel("file -new -f").ok);
        script::Run open = mel("file -open -f \"" + path + "\"");
        ASSERT_TRUE(open.ok) << type << ": " << open.error;
        for (size_t k = 0; k < before.size(); ++k) {
            const UVs after = uvsOf(MFnMesh(pathOf(shapes[k])));
            // The floats are compared exactly, so each format must read every uv back bit for bit.
            EXPECT_EQ(after.u, before[k].u) << type << " " << shapes[k];
            EXPECT_EQ(after.v, before[k].v) << type << " " << shapes[k];
            EXPECT_EQ(after.counts, before[k].counts) << type << " " << shapes[k];
            EXPECT_EQ(after.ids, before[k].ids) << type << " " << shapes[k];
        }
        // The message connection from the sphere to holder.link must be restored along with the
        // uvs.
        EXPECT_EQ(text("listConnections -p 1 holder.link"), "ballShape.message") << type;
    }
}
