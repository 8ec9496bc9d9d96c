// Mesh function set, iterators, mesh data, the mesh shape node and closest-point queries through the public API.
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnTransform.h>
#include <maya/MItMeshEdge.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MItMeshVertex.h>
#include <maya/MMeshIntersector.h>
#include <maya/MPlug.h>
#include <maya/MThreadPool.h>

#include "core/scene.h"
#include "geom/closest_point.h"
#include "geom/mesh_node.h"
#include "geom/primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Copies an MIntArray into a std::vector so gtest can compare and print whole sequences.
std::vector<int> ints(const MIntArray& a) {
    std::vector<int> r;
    for (unsigned i = 0; i < a.length(); ++i)
        r.push_back(a[i]);
    return r;
}

// Two quads side by side with uvs equal to (x, y):
//   3---4---5
//   |   |   |
//   0---1---2
MObject twoQuadsData() {
    // u is set to half of x and v to y, so u runs from 0 to 1 across both quads. For example,
    // vertex 5 at (2,1) gets uv (1,1).
    MFnMeshData dataFn;
    MObject data = dataFn.create();
    MFloatPointArray pts;
    for (float y : {0.0f, 1.0f})
        for (float x : {0.0f, 1.0f, 2.0f})
            pts.append(MFloatPoint(x, y, 0));
    MIntArray counts, connects;
    for (int c : {4, 4})
        counts.append(c);
    // Both faces run counter-clockwise seen from +z: face 0 is 0,1,4,3 and face 1 is 1,2,5,4.
    for (int v : {0, 1, 4, 3, 1, 2, 5, 4})
        connects.append(v);
    MFloatArray u, v;
    for (unsigned i = 0; i < pts.length(); ++i) {
        u.append(pts[i].x * 0.5f);
        v.append(pts[i].y);
    }
    MFnMesh fn;
    MStatus s;
    fn.create(6, 2, pts, counts, connects, u, v, data, &s);
    EXPECT_TRUE(s);
    // connects doubles as the uv ids, so each face-vertex takes the uv stored at its own vertex
    // index.
    EXPECT_TRUE(fn.assignUVs(counts, connects));
    return data;
}

class MeshApi : public ::testing::Test {
protected:
    // Each test starts from an empty scene, so nodes made in one test are not seen by the next.
    void SetUp() override { mh::Scene::get().reset(); }
};

} // namespace

TEST_F(MeshApi, QueriesOnMeshData) {
    MObject data = twoQuadsData();
    MFnMesh fn(data);
    EXPECT_EQ(fn.numVertices(), 6);
    EXPECT_EQ(fn.numPolygons(), 2);
    // Seven edges: four per quad, minus the edge 1-4 that both quads share.
    EXPECT_EQ(fn.numEdges(), 7);
    MIntArray triCounts, triVerts;
    ASSERT_TRUE(fn.getTriangles(triCounts, triVerts));
    EXPECT_EQ(ints(triCounts), (std::vector<int>{2, 2}));
    // Each quad fans from its first vertex: 0,1,4 and 0,4,3, then 1,2,5 and 1,5,4.
    EXPECT_EQ(ints(triVerts), (std::vector<int>{0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4}));
    int2 ev;
    // Face 0 numbers edges 0 to 3, and face 1 adds 1-2, 2-5 and 5-4 as 4 to 6. Edge 6 is therefore
    // 5-4, and index 7 is out of range.
    ASSERT_TRUE(fn.getEdgeVertices(6, ev));
    EXPECT_EQ(ev[0], 5);
    EXPECT_EQ(ev[1], 4);
    EXPECT_FALSE(fn.getEdgeVertices(7, ev));
    MIntArray pv;
    ASSERT_TRUE(fn.getPolygonVertices(1, pv));
    EXPECT_EQ(ints(pv), (std::vector<int>{1, 2, 5, 4}));

    MStatus s;
    // Raw points are packed xyz floats, so vertex 5's x is at offset 15 and its y at 16.
    const float* raw = fn.getRawPoints(&s);
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(raw[3 * 5], 2.0f);
    EXPECT_FLOAT_EQ(raw[3 * 5 + 1], 1.0f);

    float2 uv;
    // The query sits 3 units off the plane. Its uv is that of the surface point (1.5, 0.25, 0) on
    // face 1: u = 1.5 / 2 = 0.75 and v = 0.25.
    ASSERT_TRUE(fn.getUVAtPoint(MPoint(1.5, 0.25, 3.0), uv));
    EXPECT_NEAR(uv[0], 0.75, 1e-6);
    EXPECT_NEAR(uv[1], 0.25, 1e-6);
    float u, v;
    // Corner 2 of face 1 is vertex 5 at (2,1), so u = 2 / 2 = 1 and v = 1.
    ASSERT_TRUE(fn.getPolygonUV(1, 2, u, v));
    EXPECT_FLOAT_EQ(u, 1.0f);
    EXPECT_FLOAT_EQ(v, 1.0f);

    // setPoints then getPoints round-trips; a wrong length is refused.
    MPointArray pts;
    fn.getPoints(pts);
    pts[4] = MPoint(1, 2, 3);
    ASSERT_TRUE(fn.setPoints(pts));
    MPoint p;
    fn.getPoint(4, p);
    EXPECT_EQ(p, MPoint(1, 2, 3));
    pts.setLength(5);
    // Five points for a six-vertex mesh must be refused.
    EXPECT_FALSE(fn.setPoints(pts));

    // Bad topology is refused.
    MFnMeshData dataFn;
    MObject other = dataFn.create();
    MIntArray counts, connects;
    counts.append(3);
    for (int k : {0, 1, 9})
        connects.append(k);
    MFloatPointArray three;
    for (int k = 0; k < 3; ++k)
        three.append(MFloatPoint(float(k), 0, 0));
    // Connect 9 names a vertex beyond the three given, so create reports failure through s.
    fn.create(3, 1, three, counts, connects, other, &s);
    EXPECT_FALSE(s);
}

TEST_F(MeshApi, Iterators) {
    MObject data = twoQuadsData();
    MItMeshPolygon it(data);
    EXPECT_EQ(it.count(), 2u);
    std::vector<int> seen;
    for (; !it.isDone(); it.next())
        seen.push_back(int(it.index()));
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    it.reset();
    int prev;
    // setIndex moves to face 1 and stores the previous index in prev.
    ASSERT_TRUE(it.setIndex(1, prev));
    MPointArray tp;
    MIntArray tv;
    // Triangle 1 of face 1 is 1,5,4, so its second corner is vertex 5 at (2,1,0).
    ASSERT_TRUE(it.getTriangle(1, tp, tv));
    EXPECT_EQ(ints(tv), (std::vector<int>{1, 5, 4}));
    EXPECT_EQ(tp[1], MPoint(2, 1, 0));
    ASSERT_TRUE(it.getTriangles(tp, tv));
    // getTriangles returns every triangle of the current face: two triangles, six ids.
    EXPECT_EQ(tv.length(), 6u);
    MIntArray around;
    ASSERT_TRUE(it.getConnectedVertices(around));
    EXPECT_EQ(ints(around), (std::vector<int>{0, 3})); // one edge away from face 1, not on it
    MIntArray own;
    it.getVertices(own);
    EXPECT_EQ(ints(own), (std::vector<int>{1, 2, 5, 4}));
    // Point at a uv: inside face 1, outside face 0.
    float2 uv = {0.75f, 0.5f};
    MPoint at;
    // u 0.75 maps to x = 1.5 inside face 1. Face 0 only covers u up to 0.5, so the same uv fails
    // there.
    ASSERT_TRUE(it.getPointAtUV(at, uv));
    EXPECT_NEAR(at.x, 1.5, 1e-6);
    EXPECT_NEAR(at.y, 0.5, 1e-6);
    it.setIndex(0, prev);
    EXPECT_FALSE(it.getPointAtUV(at, uv));

    MItMeshEdge eit(data);
    EXPECT_EQ(eit.count(), 7);
    // Edge 1 is 1-4, the edge shared by both quads.
    eit.setIndex(1, prev);
    EXPECT_EQ(eit.index(0), 1);
    EXPECT_EQ(eit.index(1), 4);

    MItMeshVertex vit(data);
    vit.setIndex(4, prev);
    MIntArray nb;
    vit.getConnectedVertices(nb);
    // Vertex 4 reaches 1, 3 and 5 over edges 1, 2 and 6.
    EXPECT_EQ(ints(nb), (std::vector<int>{1, 3, 5}));
}

TEST_F(MeshApi, ShapeNodeSpacesAndConnections) {
    // A shape under a moved transform: world space through its DAG path; mesh data has no placement.
    MFnTransform xfFn;
    MObject xf = xfFn.create();
    xfFn.setTranslation(MVector(10, 0, 0), MSpace::kTransform);
    MFloatPointArray pts;
    for (int k = 0; k < 3; ++k)
        pts.append(MFloatPoint(float(k == 1), float(k == 2), 0));
    MIntArray counts, connects;
    counts.append(3);
    for (int k : {0, 1, 2})
        connects.append(k);
    MFnMesh fn;
    MStatus s;
    // Passing a transform as the parent makes create return the new mesh shape under it.
    MObject shape = fn.create(3, 1, pts, counts, connects, xf, &s);
    ASSERT_TRUE(s);
    ASSERT_TRUE(shape.hasFn(MFn::kMesh));
    MDagPath path;
    ASSERT_TRUE(MDagPath::getAPathTo(shape, path));
    MPointArray world, object;
    MFnMesh(path).getPoints(world, MSpace::kWorld);
    // Vertex 1 at (1,0,0) plus the translation (10,0,0) gives (11,0,0).
    EXPECT_EQ(world[1], MPoint(11, 0, 0));
    MFnDependencyNode shapeFn(shape);
    // Data read from outMesh has no DAG path, so kWorld still returns object-space positions.
    MFnMesh(shapeFn.findPlug("outMesh").asMObject()).getPoints(object, MSpace::kWorld);
    EXPECT_EQ(object[1], MPoint(1, 0, 0));
    // A transform path is extended to its shape.
    MDagPath xfPath;
    MDagPath::getAPathTo(xf, xfPath);
    MStatus ps;
    // A function set given a transform's path works on the mesh shape under it.
    MFnMesh viaTransform(xfPath, &ps);
    EXPECT_TRUE(ps);
    EXPECT_EQ(viaTransform.numVertices(), 3);

    // worldMesh carries world positions and follows the transform.
    MFnMesh wm(shapeFn.findPlug("worldMesh").elementByLogicalIndex(0).asMObject());
    MPoint p;
    wm.getPoint(2, p);
    EXPECT_EQ(p, MPoint(10, 1, 0));
    xfFn.setTranslation(MVector(0, 5, 0), MSpace::kTransform);
    MFnMesh(shapeFn.findPlug("worldMesh").elementByLogicalIndex(0).asMObject()).getPoint(2, p);
    EXPECT_EQ(p, MPoint(0, 6, 0));

    // A second mesh fed from the first follows its edits.
    mh::NodePtr second = mh::createMeshObject("copy", mh::makePolyPlane(1, 1, 1, 1));
    MObject secondObj = mh::toMObject(second);
    EXPECT_EQ(MFnMesh(secondObj).numVertices(), 4);
    MDGModifier mod;
    ASSERT_TRUE(mod.connect(shapeFn.findPlug("outMesh"), MFnDependencyNode(secondObj).findPlug("inMesh")));
    ASSERT_TRUE(mod.doIt());
    EXPECT_EQ(MFnMesh(secondObj).numVertices(), 3);
    fn.setObject(shape);
    // An edit to the source point shows up in the downstream mesh the next time it is read.
    ASSERT_TRUE(fn.setPoint(0, MPoint(0, 0, 7)));
    MFnMesh(secondObj).getPoint(0, p);
    EXPECT_EQ(p, MPoint(0, 0, 7));
}

TEST_F(MeshApi, IntersectorMatchesExhaustiveSearch) {
    // A bumpy plane placed by a rotation, scale and translation; queries in that placed space, results in object
    // space, checked against an exhaustive search over the object-space triangles.
    mh::MeshGeometry g = mh::makePolyPlane(4, 3, 12, 9);
    for (int v = 0; v < g.numVertices(); ++v)
        g.points[3 * v + 1] = std::sin(2.0f * g.points[3 * v]) * 0.3f;
    g.pointsChanged();
    mh::NodePtr shape = mh::createMeshObject("bumpy", g);
    MObject meshObj = mh::toMObject(shape);
    // Rows map x to (0,2,0), y to (-2,0,0) and z to (0,0,2): a 90-degree turn about z with scale
    // 2. Row 3 then translates by (1,2,3).
    double rows[4][4] = {{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}};
    const MMatrix place(rows);
    MMeshIntersector isect;
    ASSERT_TRUE(isect.create(meshObj, place));
    std::vector<double> pts(g.points.begin(), g.points.end());
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> U(-6, 6);
    MItMeshPolygon poly(meshObj);
    for (int k = 0; k < 500; ++k) {
        const MPoint q(U(rng), U(rng), U(rng));
        MPointOnMesh hit;
        ASSERT_TRUE(isect.getClosestPoint(q, hit));
        // The query is brought into object space by the inverse placement. The exhaustive search
        // runs there because hit points come back in object space.
        const MPoint local = q * place.inverse();
        const double p[3] = {local.x, local.y, local.z};
        double best = 1e300;
        for (int t = 0; t < g.topo->numTriangles(); ++t) {
            double c[3], b[3];
            mh::closestPointOnTriangle(p, &pts[3 * g.topo->triVerts[3 * t]], &pts[3 * g.topo->triVerts[3 * t + 1]],
                                       &pts[3 * g.topo->triVerts[3 * t + 2]], c, b);
            best = std::min(best, (c[0] - p[0]) * (c[0] - p[0]) + (c[1] - p[1]) * (c[1] - p[1]) +
                                      (c[2] - p[2]) * (c[2] - p[2]));
        }
        const MFloatPoint& r = hit.getPoint();
        const double d2 = (r.x - p[0]) * (r.x - p[0]) + (r.y - p[1]) * (r.y - p[1]) + (r.z - p[2]) * (r.z - p[2]);
        // Distances are compared rather than points, so an equally near point on another triangle
        // also passes.
        ASSERT_NEAR(std::sqrt(d2), std::sqrt(best), 1e-5);
        // Face, triangle and barycentric coordinates describe the same point.
        int prev;
        ASSERT_TRUE(poly.setIndex(hit.faceIndex(), prev));
        MPointArray corners;
        MIntArray ids;
        ASSERT_TRUE(poly.getTriangle(hit.triangleIndex(), corners, ids));
        float bu, bv;
        hit.getBarycentricCoords(bu, bv);
        // bu weights corner 0, bv weights corner 1, and the remainder weights corner 2. The
        // MVector casts let the corners be summed.
        const MPoint rebuilt = corners[0] * bu + MVector(corners[1]) * bv + MVector(corners[2]) * (1.0 - bu - bv);
        EXPECT_NEAR(rebuilt.x, r.x, 1e-4);
        EXPECT_NEAR(rebuilt.y, r.y, 1e-4);
        EXPECT_NEAR(rebuilt.z, r.z, 1e-4);
        EXPECT_NEAR(hit.getNormal().length(), 1.0, 1e-5);
    }
    // A distance limit below the nearest distance finds nothing.
    MPointOnMesh none;
    // The placed plane spans z from 0 to 6, so a point at z = 103 is far beyond the limit of 1.0.
    EXPECT_FALSE(isect.getClosestPoint(MPoint(1, 2, 103), none, 1.0));
    MMeshIntersector unset;
    EXPECT_FALSE(unset.isCreated());
    // An intersector that was never created reports no hit.
    EXPECT_FALSE(unset.getClosestPoint(MPoint(), none));
}

namespace {

// Per-task results; -1 remains if a task never ran.
struct OpenTask {
    MObject mesh;
    int faces = -1;
    int triangles = -1;
};

// Each pool task opens its own polygon iterator on the shared mesh object. It records the face
// count and the total triangle count over all faces.
MThreadRetVal openIterator(void* d) {
    auto* t = static_cast<OpenTask*>(d);
    MItMeshPolygon it(t->mesh);
    t->faces = static_cast<int>(it.count());
    int n = 0;
    for (; !it.isDone(); it.next()) {
        int k;
        it.numTriangles(k);
        n += k;
    }
    t->triangles = n;
    return nullptr;
}

// Creates one task per entry under the same root, then returns only after all of them have
// finished.
void openEverywhere(void* data, MThreadRootTask* root) {
    for (OpenTask& t : *static_cast<std::vector<OpenTask>*>(data))
        MThreadPool::createTask(openIterator, &t, root);
    MThreadPool::executeAndJoin(root);
}

} // namespace

TEST_F(MeshApi, IteratorsOpenFromPoolTasksOnAMeshThatNeedsEvaluation) {
    // The shape is fed by another mesh whose geometry just changed, so the first task to open it evaluates it.
    mh::NodePtr src = mh::createMeshObject("src", mh::makePolyPlane(1, 1, 3, 3));
    mh::NodePtr dst = mh::createMeshObject("dst", mh::makePolyPlane(1, 1, 1, 1));
    ASSERT_TRUE(mh::Scene::get().connect(MFnDependencyNode(mh::toMObject(src)).findPlug("outMesh").ref(),
                                         MFnDependencyNode(mh::toMObject(dst)).findPlug("inMesh").ref()));
    // The pool is set up before any parallel region and released once the loop ends.
    MThreadPool::init();
    for (int rep = 0; rep < 20; ++rep) {
        // Alternates the source between 3 by 3 and 4 by 3 faces, so each round hands the
        // downstream mesh new geometry to evaluate.
        mh::setMeshStoredGeometry(src, mh::makePolyPlane(1, 1, 3 + rep % 2, 3));
        std::vector<OpenTask> tasks(16);
        for (OpenTask& t : tasks)
            t.mesh = mh::toMObject(dst);
        ASSERT_TRUE(MThreadPool::newParallelRegion(openEverywhere, &tasks));
        const int faces = (3 + rep % 2) * 3;
        for (const OpenTask& t : tasks) {
            ASSERT_EQ(t.faces, faces);
            // Every quad splits into two triangles.
            ASSERT_EQ(t.triangles, 2 * faces);
        }
    }
    MThreadPool::release();
}
