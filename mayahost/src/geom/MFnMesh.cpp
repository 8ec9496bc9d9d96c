/*
 * Implements the mesh function sets over the host's mesh geometry. MFnMeshData creates empty
 * mesh-data values, and MFnMesh attaches either to such data or to a mesh shape reached by object
 * or DAG path. Through mh::MeshGeometry, MFnMesh then reads and edits points, topology, normals,
 * closest points and a single UV set. Read methods fetch geometry with geometryFor and return
 * kInvalidParameter when nothing is attached. Edits validate against the read-only geometry before
 * requesting mutable geometry, and point edits finish with pointsChanged. World space uses the DAG
 * path's inclusive matrix and falls back to object space without a path; only the default UV set,
 * named "map1", is accepted.
 */
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MStringArray.h>

#include "core/scene.h"
#include "geom/closest_point.h"
#include "geom/mesh_data.h"
#include "geom/mesh_node.h"

#include <cmath>
#include <limits>

namespace {

// Every method resolves geometry through this call and treats a null result as nothing attached.
const mh::MeshGeometry* geometryFor(const MObject& obj) { return mh::meshGeometryOf(obj); }

// Null, empty and "map1" all name the one UV set kept here; callers reject any other name.
bool isDefaultUVSet(const MString* uvSet) { return uvSet == nullptr || uvSet->length() == 0 || *uvSet == "map1"; }

// Writes the code only when the caller supplied a status pointer.
template <class T>
void setStatus(MStatus* s, T code) {
    if (s)
        *s = code;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// MFnMeshData

MFnMeshData::MFnMeshData(const MObject& object, MStatus* ReturnStatus) {
    MStatus s = setObject(object);
    setStatus(ReturnStatus, s);
}

// Attaches this set to a new empty mesh-data value; passing that object as parentOrOwner to
// MFnMesh::create fills it instead of creating scene nodes.
MObject MFnMeshData::create(MStatus* ReturnStatus) {
    auto data = std::make_shared<mh::MeshDataValue>();
    MObject obj(std::static_pointer_cast<mh::Object>(data));
    obj_ = obj;
    setStatus(ReturnStatus, MStatus::kSuccess);
    return obj;
}

// ---------------------------------------------------------------------------------------------------------------
// MFnMesh

MFnMesh::MFnMesh(const MObject& object, MStatus* ReturnStatus) {
    MStatus s = setObject(object);
    setStatus(ReturnStatus, s);
}

MFnMesh::MFnMesh(const MDagPath& path, MStatus* ReturnStatus) {
    MStatus s = setObject(path);
    setStatus(ReturnStatus, s);
}

// Mesh data is attached directly, mesh nodes are passed to the DAG-node base, and anything else
// clears obj_. path_ is reset first so that an earlier path cannot drive world-space queries on
// the new object.
MStatus MFnMesh::setObject(const MObject& object) {
    path_ = MDagPath();
    if (!object.isNull() && object.apiType() == MFn::kMeshData) {
        obj_ = object;
        return MStatus::kSuccess;
    }
    if (!object.isNull() && object.hasFn(MFn::kMesh))
        return MFnDagNode::setObject(object);
    obj_ = MObject();
    return MStatus::kInvalidParameter;
}

// Rejects paths whose node lacks the mesh function set, extends a path that does not end on the
// mesh itself down to its shape, and lets the last check catch invalid paths and extensions that
// land on another type.
MStatus MFnMesh::setObject(const MDagPath& path) {
    MDagPath p(path);
    if (p.isValid() && !p.hasFn(MFn::kMesh)) {
        obj_ = MObject();
        return MStatus::kInvalidParameter;
    }
    if (p.isValid() && p.apiType() != MFn::kMesh && !p.extendToShape()) {
        obj_ = MObject();
        return MStatus::kInvalidParameter;
    }
    if (!p.isValid() || p.apiType() != MFn::kMesh) {
        obj_ = MObject();
        return MStatus::kInvalidParameter;
    }
    return MFnDagNode::setObject(p);
}

// Shared body of the create overloads. It validates sizes, trims pts, builds the geometry and
// stores the raw UV values, then either fills a mesh-data owner or creates a mesh shape. It
// returns the owner for mesh data, the new shape when a transform parent was given, and otherwise
// the new transform.
MObject MFnMesh::createImpl(int numVertices, int numPolygons, std::vector<float>&& pts, const MIntArray& counts,
                            const MIntArray& connects, const MFloatArray* u, const MFloatArray* v,
                            const MObject& parentOrOwner, MStatus* ReturnStatus) {
    auto fail = [&](MStatus::MStatusCode code) {
        setStatus(ReturnStatus, code);
        return MObject();
    };
    // counts needs one entry per polygon, and extra points are allowed. Example: numVertices 4
    // with 5 points keeps only the first 12 floats after the resize.
    if (numVertices < 0 || numPolygons < 0 || static_cast<int>(counts.length()) != numPolygons ||
        pts.size() < 3 * static_cast<size_t>(numVertices))
        return fail(MStatus::kInvalidParameter);
    pts.resize(3 * static_cast<size_t>(numVertices));
    std::vector<int> c(counts.length()), cv(connects.length());
    for (unsigned i = 0; i < counts.length(); ++i)
        c[i] = counts[i];
    for (unsigned i = 0; i < connects.length(); ++i)
        cv[i] = connects[i];
    mh::MeshGeometry geom;
    // Topology checks are left to MeshGeometry::create, and a false result maps to
    // kInvalidParameter before anything is created.
    if (!geom.create(std::move(pts), c, cv))
        return fail(MStatus::kInvalidParameter);
    // UV values are stored only when both arrays are given; unequal lengths fail while nothing has
    // been created yet.
    if (u && v) {
        if (u->length() != v->length())
            return fail(MStatus::kInvalidParameter);
        // Maya keeps the uv values; they are assigned to face-vertices later with assignUVs.
        geom.us.assign(u->begin(), u->end());
        geom.vs.assign(v->begin(), v->end());
    }
    // A mesh-data owner receives the geometry by move and the set re-attaches to it; no scene node
    // is created on this path.
    if (!parentOrOwner.isNull() && parentOrOwner.apiType() == MFn::kMeshData) {
        auto data = std::dynamic_pointer_cast<mh::MeshDataValue>(parentOrOwner.mhObject());
        if (!data)
            return fail(MStatus::kInvalidParameter);
        data->geom = std::move(geom);
        setObject(parentOrOwner);
        setStatus(ReturnStatus, MStatus::kSuccess);
        return parentOrOwner;
    }
    mh::Scene& scene = mh::Scene::get();
    mh::NodePtr parent;
    if (!parentOrOwner.isNull()) {
        // A given parent must resolve to a scene node and be a transform, otherwise nothing is
        // created.
        parent = mh::nodeOf(parentOrOwner);
        if (!parent || !parentOrOwner.hasFn(MFn::kTransform))
            return fail(MStatus::kInvalidParameter);
    }
    mh::NodePtr xf = parent;
    // Without a parent a transform is created, and the shape name appends "Shape" to whatever name
    // that transform received.
    if (!xf)
        xf = scene.createNode("transform", "polySurface1");
    if (!xf)
        return fail(MStatus::kFailure);
    MStatus s;
    mh::NodePtr shape = scene.createNode("mesh", xf->name() + "Shape", xf.get(), &s);
    if (!shape)
        return fail(MStatus::kFailure);
    mh::setMeshStoredGeometry(shape, std::move(geom));
    MObject shapeObj = mh::toMObject(shape);
    setObject(shapeObj);
    setStatus(ReturnStatus, MStatus::kSuccess);
    return parent ? shapeObj : mh::toMObject(xf);
}

// Points are divided by w, with a w of 0 treated as 1. Example: (2, 4, 6, w 2) is stored as (1, 2,
// 3).
MObject MFnMesh::create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects, MObject parentOrOwner,
                        MStatus* ReturnStatus) {
    std::vector<float> pts;
    pts.reserve(3 * vertexArray.length());
    for (unsigned i = 0; i < vertexArray.length(); ++i) {
        const MFloatPoint& p = vertexArray[i];
        const float w = p.w != 0 ? p.w : 1.0f;
        pts.insert(pts.end(), {p.x / w, p.y / w, p.z / w});
    }
    return createImpl(numVertices, numPolygons, std::move(pts), polygonCounts, polygonConnects, nullptr, nullptr,
                      parentOrOwner, ReturnStatus);
}

// Performs the same dehomogenising as the float overload, computed in double and then narrowed to
// float.
MObject MFnMesh::create(int numVertices, int numPolygons, const MPointArray& vertexArray,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects, MObject parentOrOwner,
                        MStatus* ReturnStatus) {
    std::vector<float> pts;
    pts.reserve(3 * vertexArray.length());
    for (unsigned i = 0; i < vertexArray.length(); ++i) {
        const MPoint& p = vertexArray[i];
        const double w = p.w != 0 ? p.w : 1.0;
        pts.insert(pts.end(), {float(p.x / w), float(p.y / w), float(p.z / w)});
    }
    return createImpl(numVertices, numPolygons, std::move(pts), polygonCounts, polygonConnects, nullptr, nullptr,
                      parentOrOwner, ReturnStatus);
}

// Converts points like the first overload and also hands both UV arrays to createImpl.
MObject MFnMesh::create(int numVertices, int numPolygons, const MFloatPointArray& vertexArray,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects, const MFloatArray& uArray,
                        const MFloatArray& vArray, MObject parentOrOwner, MStatus* ReturnStatus) {
    std::vector<float> pts;
    for (unsigned i = 0; i < vertexArray.length(); ++i) {
        const MFloatPoint& p = vertexArray[i];
        const float w = p.w != 0 ? p.w : 1.0f;
        pts.insert(pts.end(), {p.x / w, p.y / w, p.z / w});
    }
    return createImpl(numVertices, numPolygons, std::move(pts), polygonCounts, polygonConnects, &uArray, &vArray,
                      parentOrOwner, ReturnStatus);
}

MObject MFnMesh::create(int numVertices, int numPolygons, const MPointArray& vertexArray,
                        const MIntArray& polygonCounts, const MIntArray& polygonConnects, const MFloatArray& uArray,
                        const MFloatArray& vArray, MObject parentOrOwner, MStatus* ReturnStatus) {
    std::vector<float> pts;
    for (unsigned i = 0; i < vertexArray.length(); ++i) {
        const MPoint& p = vertexArray[i];
        const double w = p.w != 0 ? p.w : 1.0;
        pts.insert(pts.end(), {float(p.x / w), float(p.y / w), float(p.z / w)});
    }
    return createImpl(numVertices, numPolygons, std::move(pts), polygonCounts, polygonConnects, &uArray, &vArray,
                      parentOrOwner, ReturnStatus);
}

// Declares g in the caller's scope and returns ret with kInvalidParameter when there is no
// geometry. Otherwise it pre-sets kSuccess, so later checks only overwrite the status on failure.
#define MESH_OR_FAIL(ret)                                                                                              \
    const mh::MeshGeometry* g = geometryFor(obj_);                                                                     \
    if (!g) {                                                                                                          \
        setStatus(ReturnStatus, MStatus::kInvalidParameter);                                                           \
        return ret;                                                                                                    \
    }                                                                                                                  \
    setStatus(ReturnStatus, MStatus::kSuccess);

int MFnMesh::numVertices(MStatus* ReturnStatus) const {
    MESH_OR_FAIL(0);
    return g->numVertices();
}

int MFnMesh::numEdges(MStatus* ReturnStatus) const {
    MESH_OR_FAIL(0);
    return g->numEdges();
}

int MFnMesh::numPolygons(MStatus* ReturnStatus) const {
    MESH_OR_FAIL(0);
    return g->numFaces();
}

int MFnMesh::numFaceVertices(MStatus* ReturnStatus) const {
    MESH_OR_FAIL(0);
    // Counts entries of the flat connects list; geometry without topology reports 0.
    return g->topo ? static_cast<int>(g->topo->connects.size()) : 0;
}

int MFnMesh::polygonVertexCount(int polygonId, MStatus* ReturnStatus) const {
    MESH_OR_FAIL(0);
    // Guards the counts lookup, replacing the kSuccess that MESH_OR_FAIL already stored.
    if (polygonId < 0 || polygonId >= g->numFaces()) {
        setStatus(ReturnStatus, MStatus::kInvalidParameter);
        return 0;
    }
    return g->topo->counts[polygonId];
}

namespace {

// World matrix when asked for world space and the set was opened through a DAG path; identity otherwise.
bool worldMatrix(const MDagPath& path, MSpace::Space space, MMatrix& m) {
    if (space != MSpace::kWorld || !path.isValid())
        return false;
    m = path.inclusiveMatrix();
    return true;
}

} // namespace

// Produces one point per vertex from the flat float array; in world space each point is widened to
// MPoint, multiplied by the inclusive matrix and narrowed back.
MStatus MFnMesh::getPoints(MFloatPointArray& vertexArray, MSpace::Space space) const {
    const mh::MeshGeometry* g = geometryFor(obj_);
    if (!g)
        return MStatus::kInvalidParameter;
    const int n = g->numVertices();
    vertexArray.setLength(n);
    MMatrix m;
    const bool world = worldMatrix(path_, space, m);
    for (int i = 0; i < n; ++i) {
        MFloatPoint p(g->points[3 * i], g->points[3 * i + 1], g->points[3 * i + 2]);
        if (world)
            p = MFloatPoint(MPoint(p.x, p.y, p.z) * m);
        vertexArray[i] = p;
    }
    return MStatus::kSuccess;
}

MStatus MFnMesh::getPoints(MPointArray& vertexArray, MSpace::Space space) const {
    const mh::MeshGeometry* g = geometryFor(obj_);
    if (!g)
        return MStatus::kInvalidParameter;
    const int n = g->numVertices();
    vertexArray.setLength(n);
    MMatrix m;
    const bool world = worldMatrix(path_, space, m);
    for (int i = 0; i < n; ++i) {
        MPoint p(g->points[3 * i], g->points[3 * i + 1], g->points[3 * i + 2]);
        vertexArray[i] = world ? p * m : p;
    }
    return MStatus::kSuccess;
}

// Each point is widened with its w kept, so the double overload's division by w applies here too.
MStatus MFnMesh::setPoints(const MFloatPointArray& vertexArray, MSpace::Space space) {
    MPointArray pts(vertexArray.length());
    for (unsigned i = 0; i < vertexArray.length(); ++i)
        pts[i] = MPoint(vertexArray[i].x, vertexArray[i].y, vertexArray[i].z, vertexArray[i].w);
    return setPoints(pts, space);
}

// The array length must equal the current vertex count, since this only moves points and never
// resizes. World input is taken to object space with the inverse matrix before dividing by w. A
// rejected call never requests mutable geometry.
MStatus MFnMesh::setPoints(const MPointArray& vertexArray, MSpace::Space space) {
    const mh::MeshGeometry* cg = geometryFor(obj_);
    if (!cg)
        return MStatus::kInvalidParameter;
    if (static_cast<int>(vertexArray.length()) != cg->numVertices())
        return MStatus::kInvalidParameter;
    MMatrix m;
    const bool world = worldMatrix(path_, space, m);
    const MMatrix inv = world ? m.inverse() : MMatrix();
    mh::MeshGeometry* g = mh::mutableMeshGeometryOf(obj_);
    if (!g)
        return MStatus::kFailure;
    for (unsigned i = 0; i < vertexArray.length(); ++i) {
        MPoint p = vertexArray[i];
        if (world)
            p = p * inv;
        const double w = p.w != 0 ? p.w : 1.0;
        g->points[3 * i] = float(p.x / w);
        g->points[3 * i + 1] = float(p.y / w);
        g->points[3 * i + 2] = float(p.z / w);
    }
    // Every point edit in this set ends with this notification.
    g->pointsChanged();
    return MStatus::kSuccess;
}

// Reads stored object-space coordinates and applies the inclusive matrix only for world space with
// a valid path.
MStatus MFnMesh::getPoint(int vertexId, MPoint& pos, MSpace::Space space) const {
    const mh::MeshGeometry* g = geometryFor(obj_);
    if (!g)
        return MStatus::kInvalidParameter;
    if (vertexId < 0 || vertexId >= g->numVertices())
        return MStatus::kInvalidParameter;
    pos = MPoint(g->points[3 * vertexId], g->points[3 * vertexId + 1], g->points[3 * vertexId + 2]);
    MMatrix m;
    if (worldMatrix(path_, space, m))
        pos = pos * m;
    return MStatus::kSuccess;
}

MStatus MFnMesh::setPoint(int vertexId, const MPoint& pos, MSpace::Space space) {
    const mh::MeshGeometry* cg = geometryFor(obj_);
    if (!cg)
        return MStatus::kInvalidParameter;
    if (vertexId < 0 || vertexId >= cg->numVertices())
        return MStatus::kInvalidParameter;
    MPoint p = pos;
    MMatrix m;
    // World positions map back through the inverse inclusive matrix, then are divided by w as in
    // setPoints.
    if (worldMatrix(path_, space, m))
        p = p * m.inverse();
    mh::MeshGeometry* g = mh::mutableMeshGeometryOf(obj_);
    if (!g)
        return MStatus::kFailure;
    const double w = p.w != 0 ? p.w : 1.0;
    g->points[3 * vertexId] = float(p.x / w);
    g->points[3 * vertexId + 1] = float(p.y / w);
    g->points[3 * vertexId + 2] = float(p.z / w);
    g->pointsChanged();
    return MStatus::kSuccess;
}

const float* MFnMesh::getRawPoints(MStatus* ReturnStatus) const {
    MESH_OR_FAIL(nullptr);
    // Returns a pointer into the stored geometry, or null for a mesh with no points.
    return g->points.empty() ? nullptr : g->points.data();
}

// Copies the per-face triangle counts and the flat triangle vertex list from the topology's
// precomputed data.
MStatus MFnMesh::getTriangles(MIntArray& triangleCounts, MIntArray& triangleVertices) const {
    const mh::MeshGeometry* g = geometryFor(obj_);
    if (!g)
        return MStatus::kInvalidParameter;
    const int nf = g->numFaces();
    triangleCounts.setLength(nf);
    triangleVertices.setLength(g->topo ? static_cast<unsigned>(g->topo->triVerts.size()) : 0u);
    for (int f = 0; f < nf; ++f)
        triangleCounts[f] = g->topo->faceTriCount(f);
    if (g->topo)
        for (size_t i = 0; i < g->topo->triVerts.size(); ++i)
            triangleVertices[static_cast<unsigned>(i)] = g->topo->triVerts[i];
    return MStatus::kSuccess;
}

MStatus MFnMesh::getEdgeVertices(int edgeId, int2& vertexList) const {
    const mh::MeshGeometry* g = geometryFor(obj_);
    if (!g)
        return MStatus::kInvalidParameter;
    if (edgeId < 0 || edgeId >= g->numEdges())
        return MStatus::kInvalidParameter;
    // Edges are stored as consecutive vertex pairs, so edge e uses entries 2e and 2e + 1.
    vertexList[0] = g->topo->edgeVerts[2 * edgeId];
    vertexList[1] = g->topo->edgeVerts[2 * edgeId + 1];
    return MStatus::kSuccess;
}

MStatus MFnMesh::getPolygonVertices(int polygonId, MIntArray& vertexList) const {
    const mh::MeshGeometry* g = geometryFor(obj_);
    if (!g)
        return MStatus::kInvalidParameter;
    if (polygonId < 0 || polygonId >= g->numFaces())
        return MStatus::kInvalidParameter;
    // faceVerts(polygonId) is read for counts[polygonId] items.
    const int n = g->topo->counts[polygonId];
    vertexList.setLength(n);
    for (int i = 0; i < n; ++i)
        vertexList[i] = g->topo->faceVerts(polygonId)[i];
    return MStatus::kSuccess;
}

MStatus MFnMesh::getVertices(MIntArray& vertexCount, MIntArray& vertexList) const {
    const mh::MeshGeometry* g = geometryFor(obj_);
    if (!g)
        return MStatus::kInvalidParameter;
    const int nf = g->numFaces();
    vertexCount.setLength(nf);
    // vertexList mirrors connects, so the sum of vertexCount equals its length.
    vertexList.setLength(g->topo ? static_cast<unsigned>(g->topo->connects.size()) : 0u);
    for (int f = 0; f < nf; ++f)
        vertexCount[f] = g->topo->counts[f];
    if (g->topo)
        for (size_t i = 0; i < g->topo->connects.size(); ++i)
            vertexList[static_cast<unsigned>(i)] = g->topo->connects[i];
    return MStatus::kSuccess;
}

MStatus MFnMesh::getPolygonNormal(int polygonId, MVector& normal, MSpace::Space space) const {
    const mh::MeshGeometry* g = geometryFor(obj_);
    if (!g)
        return MStatus::kInvalidParameter;
    if (polygonId < 0 || polygonId >= g->numFaces())
        return MStatus::kInvalidParameter;
    // Newell normal.
    const int n = g->topo->counts[polygonId];
    const int* fv = g->topo->faceVerts(polygonId);
    double nx = 0, ny = 0, nz = 0;
    // Each edge contributes with wraparound through the modulo, and the sum is twice the area
    // vector. Example: the unit square (0,0), (1,0), (1,1), (0,1) in the xy plane gives nz = 2.
    for (int i = 0; i < n; ++i) {
        const float* a = &g->points[3 * fv[i]];
        const float* b = &g->points[3 * fv[(i + 1) % n]];
        nx += (double(a[1]) - b[1]) * (double(a[2]) + b[2]);
        ny += (double(a[2]) - b[2]) * (double(a[0]) + b[0]);
        nz += (double(a[0]) - b[0]) * (double(a[1]) + b[1]);
    }
    normal = MVector(nx, ny, nz);
    MMatrix m;
    // Normals transform by the inverse transpose so they stay perpendicular to the face under
    // non-uniform scale.
    if (worldMatrix(path_, space, m))
        normal = normal * m.inverse().transpose();
    normal.normalize();
    return MStatus::kSuccess;
}

namespace {

// Divides the point by w and searches the mesh's closest-point tree with no distance limit;
// returns false when there is no tree or the search fails.
bool closestOnMesh(const mh::MeshGeometry& g, const MPoint& objPt, mh::TriangleBVH::Hit& hit) {
    auto tree = g.closestPointTree();
    if (!tree)
        return false;
    const double w = objPt.w != 0 ? objPt.w : 1.0;
    const double p[3] = {objPt.x / w, objPt.y / w, objPt.z / w};
    return tree->closest(p, std::numeric_limits<double>::max(), hit);
}

} // namespace

MStatus MFnMesh::getClosestPoint(const MPoint& toThisPoint, MPoint& theClosestPoint, MSpace::Space space,
                                 int* closestPolygon) const {
    const mh::MeshGeometry* g = geometryFor(obj_);
    if (!g)
        return MStatus::kInvalidParameter;
    MMatrix m;
    const bool world = worldMatrix(path_, space, m);
    mh::TriangleBVH::Hit hit;
    // A world query goes to object space with the inverse matrix, and the hit comes back with the
    // forward one; the polygon is the face that triFace maps the hit triangle to.
    if (!closestOnMesh(*g, world ? toThisPoint * m.inverse() : toThisPoint, hit))
        return MStatus::kFailure;
    theClosestPoint = MPoint(hit.point[0], hit.point[1], hit.point[2]);
    if (world)
        theClosestPoint = theClosestPoint * m;
    if (closestPolygon)
        *closestPolygon = g->topo->triFace[hit.triangle];
    return MStatus::kSuccess;
}

// Counts stored u values, not assigned face-vertices.
int MFnMesh::numUVs(MStatus* ReturnStatus) const {
    MESH_OR_FAIL(0);
    return static_cast<int>(g->us.size());
}

int MFnMesh::numUVs(const MString& uvSet, MStatus* ReturnStatus) const {
    MESH_OR_FAIL(0);
    if (!isDefaultUVSet(&uvSet)) {
        setStatus(ReturnStatus, MStatus::kInvalidParameter);
        return 0;
    }
    return static_cast<int>(g->us.size());
}

// Replaces the UV values and keeps the face-vertex assignments, except ids now past the end, which
// become -1. Example: shrinking from 10 to 6 values unassigns every corner that used ids 6 through
// 9.
MStatus MFnMesh::setUVs(const MFloatArray& uArray, const MFloatArray& vArray, const MString* uvSet) {
    if (!isDefaultUVSet(uvSet) || uArray.length() != vArray.length())
        return MStatus::kInvalidParameter;
    if (!geometryFor(obj_))
        return MStatus::kInvalidParameter;
    mh::MeshGeometry* g = mh::mutableMeshGeometryOf(obj_);
    if (!g)
        return MStatus::kFailure;
    g->us.assign(uArray.begin(), uArray.end());
    g->vs.assign(vArray.begin(), vArray.end());
    // Assigned ids that now point past the end are dropped.
    for (int& id : g->uvIds)
        if (id >= static_cast<int>(g->us.size()))
            id = -1;
    return MStatus::kSuccess;
}

MStatus MFnMesh::assignUVs(const MIntArray& uvCounts, const MIntArray& uvIds, const MString* uvSet) {
    if (!isDefaultUVSet(uvSet))
        return MStatus::kInvalidParameter;
    const mh::MeshGeometry* cg = geometryFor(obj_);
    if (!cg)
        return MStatus::kInvalidParameter;
    // Validate on a copy of the ids first so a bad call changes nothing.
    mh::MeshGeometry probe;
    // The probe gets the current topology, so assignUVs works against the real faces while the
    // live uvIds stay untouched.
    probe.topo = cg->topo;
    std::vector<int> counts(uvCounts.length()), ids(uvIds.length());
    for (unsigned i = 0; i < uvCounts.length(); ++i)
        counts[i] = uvCounts[i];
    for (unsigned i = 0; i < uvIds.length(); ++i)
        ids[i] = uvIds[i];
    // The current UV values are passed in; they come from setUVs or from create's UV arrays.
    if (!probe.assignUVs(cg->us, cg->vs, counts, ids))
        return MStatus::kInvalidParameter;
    mh::MeshGeometry* g = mh::mutableMeshGeometryOf(obj_);
    if (!g)
        return MStatus::kFailure;
    g->uvIds = std::move(probe.uvIds);
    return MStatus::kSuccess;
}

MStatus MFnMesh::getUVs(MFloatArray& uArray, MFloatArray& vArray, const MString* uvSet) const {
    if (!isDefaultUVSet(uvSet))
        return MStatus::kInvalidParameter;
    const mh::MeshGeometry* g = geometryFor(obj_);
    if (!g)
        return MStatus::kInvalidParameter;
    uArray.setLength(static_cast<unsigned>(g->us.size()));
    vArray.setLength(static_cast<unsigned>(g->vs.size()));
    for (size_t i = 0; i < g->us.size(); ++i) {
        uArray[static_cast<unsigned>(i)] = g->us[i];
        vArray[static_cast<unsigned>(i)] = g->vs[i];
    }
    return MStatus::kSuccess;
}

// A face is reported only if every corner has an id, in which case its count is its corner count
// and its ids are appended. Otherwise its count is 0 and it adds nothing. Example: a quad with one
// unassigned corner reports 0.
MStatus MFnMesh::getAssignedUVs(MIntArray& uvCounts, MIntArray& uvIds, const MString* uvSet) const {
    if (!isDefaultUVSet(uvSet))
        return MStatus::kInvalidParameter;
    const mh::MeshGeometry* g = geometryFor(obj_);
    if (!g)
        return MStatus::kInvalidParameter;
    const int nf = g->numFaces();
    uvCounts.setLength(nf);
    uvIds.clear();
    for (int f = 0; f < nf; ++f) {
        const int n = g->topo->counts[f];
        bool all = g->hasUVs();
        for (int k = 0; k < n && all; ++k)
            all = g->uvIds[g->topo->faceOffsets[f] + k] >= 0;
        uvCounts[f] = all ? n : 0;
        if (all)
            for (int k = 0; k < n; ++k)
                uvIds.append(g->uvIds[g->topo->faceOffsets[f] + k]);
    }
    return MStatus::kSuccess;
}

MStatus MFnMesh::getPolygonUV(int polygonId, int vertexIndex, float& u, float& v, const MString* uvSet) const {
    if (!isDefaultUVSet(uvSet))
        return MStatus::kInvalidParameter;
    const mh::MeshGeometry* g = geometryFor(obj_);
    if (!g)
        return MStatus::kInvalidParameter;
    if (polygonId < 0 || polygonId >= g->numFaces() || vertexIndex < 0 || vertexIndex >= g->topo->counts[polygonId])
        return MStatus::kInvalidParameter;
    // Bounds are checked here, and a false result from cornerUV becomes kFailure.
    return g->cornerUV(polygonId, vertexIndex, u, v) ? MStatus::kSuccess : MStatus::kFailure;
}

MStatus MFnMesh::getPolygonUVid(int polygonId, int vertexIndex, int& uvId, const MString* uvSet) const {
    if (!isDefaultUVSet(uvSet))
        return MStatus::kInvalidParameter;
    const mh::MeshGeometry* g = geometryFor(obj_);
    if (!g)
        return MStatus::kInvalidParameter;
    if (polygonId < 0 || polygonId >= g->numFaces() || vertexIndex < 0 || vertexIndex >= g->topo->counts[polygonId])
        return MStatus::kInvalidParameter;
    if (!g->hasUVs())
        return MStatus::kFailure;
    uvId = g->uvIds[g->topo->faceOffsets[polygonId] + vertexIndex];
    // -1 marks an unassigned corner; it is reported as kFailure with -1 still written to uvId.
    return uvId >= 0 ? MStatus::kSuccess : MStatus::kFailure;
}

// Finds the closest surface point in object space, then reads UVs on that triangle at the hit's
// barycentric weights. closestPolygon is written before the UV lookup, so it is set even when that
// lookup fails.
MStatus MFnMesh::getUVAtPoint(const MPoint& pt, float2& uvPoint, MSpace::Space space, const MString* uvSet,
                              int* closestPolygon) const {
    if (!isDefaultUVSet(uvSet))
        return MStatus::kInvalidParameter;
    const mh::MeshGeometry* g = geometryFor(obj_);
    if (!g)
        return MStatus::kInvalidParameter;
    MMatrix m;
    const bool world = worldMatrix(path_, space, m);
    mh::TriangleBVH::Hit hit;
    if (!closestOnMesh(*g, world ? pt * m.inverse() : pt, hit))
        return MStatus::kFailure;
    if (closestPolygon)
        *closestPolygon = g->topo->triFace[hit.triangle];
    float u, v;
    if (!g->uvOnTriangle(hit.triangle, hit.bary[0], hit.bary[1], hit.bary[2], u, v))
        return MStatus::kFailure;
    uvPoint[0] = u;
    uvPoint[1] = v;
    return MStatus::kSuccess;
}

MString MFnMesh::currentUVSetName(MStatus* ReturnStatus, int) const {
    setStatus(ReturnStatus, geometryFor(obj_) ? MStatus::kSuccess : MStatus::kInvalidParameter);
    // Always returns "map1", even when nothing is attached; only the status reflects that case.
    return MString("map1");
}

MStatus MFnMesh::getUVSetNames(MStringArray& setNames) const {
    if (!geometryFor(obj_))
        return MStatus::kInvalidParameter;
    setNames.clear();
    setNames.append("map1");
    return MStatus::kSuccess;
}

// Succeeds whenever geometry is attached; the mutable-geometry request is made for its effect
// only, and its result is discarded.
MStatus MFnMesh::updateSurface() {
    if (!geometryFor(obj_))
        return MStatus::kInvalidParameter;
    // Dependants of the mesh re-evaluate on their next pull.
    if (mh::NodePtr node = mh::nodeOf(obj_))
        mh::mutableMeshGeometryOf(obj_);
    return MStatus::kSuccess;
}
