// MItMeshPolygon, MItMeshEdge, MItMeshVertex.
#include <maya/MItMeshEdge.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MItMeshVertex.h>

#include "core/component.h"
#include "geom/mesh_data.h"

#include <algorithm>
#include <cmath>

namespace {

// Writes a status only when the caller passed a non-null pointer, so every status out-parameter of
// the iterators below is optional.
template <class T>
void setStatus(MStatus* s, T code) {
    if (s)
        *s = code;
}

// Opens the mesh of a DAG path (a transform path goes to its shape) and reads the element list of a component of
// the expected type. Returns false when the path is no mesh or the component has another type.
bool openPath(const MDagPath& in, const MObject& component, MFn::Type compType, MDagPath& path,
              std::shared_ptr<mh::MeshDataValue>& mesh, std::vector<int>& list, bool& useList) {
    path = in;
    if (!path.isValid())
        return false;
    // A path already on a mesh is kept and any other path is extended to its shape; the next check
    // still rejects a shape that is not a mesh.
    if (path.apiType() != MFn::kMesh && !path.extendToShape())
        return false;
    if (path.apiType() != MFn::kMesh)
        return false;
    mesh = mh::meshDataOf(path.node());
    if (!mesh)
        return false;
    // A null component or a complete one leaves useList false, so the iterator walks every element
    // of the mesh. Only an incomplete component of the matching type limits it to a copy of that
    // component's element list, visited in the list's order.
    useList = false;
    list.clear();
    if (!component.isNull()) {
        auto comp = std::dynamic_pointer_cast<mh::Component>(component.mhObject());
        if (!comp || comp->apiType() != compType)
            return false;
        if (!comp->complete) {
            list = comp->elements;
            useList = true;
        }
    }
    return true;
}

// Builds a point from the three floats at p. It multiplies the point as a row vector by the path's
// inclusive matrix only for world space with a valid path, so an iterator built from a plain
// MObject, which has no path, gives object-space positions even when world space is asked for.
MPoint placed(const float* p, const MDagPath& path, MSpace::Space space) {
    MPoint r(p[0], p[1], p[2]);
    if (space == MSpace::kWorld && path.isValid())
        r = r * path.inclusiveMatrix();
    return r;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// MItMeshPolygon

MItMeshPolygon::MItMeshPolygon(const MObject& polyObject, MStatus* ReturnStatus) {
    // The MObject form has no path or component; the status only reports whether mesh data was
    // found, and with none isDone is true at once and every query fails.
    mesh_ = mh::meshDataOf(polyObject);
    setStatus(ReturnStatus, mesh_ ? MStatus::kSuccess : MStatus::kInvalidParameter);
    reset();
}

MItMeshPolygon::MItMeshPolygon(const MDagPath& polyObject, MObject& component, MStatus* ReturnStatus) {
    // openPath may already have set mesh_ before rejecting the component, so it is dropped here;
    // otherwise the iterator would walk a mesh the caller was told could not be opened.
    if (!openPath(polyObject, component, MFn::kMeshPolygonComponent, path_, mesh_, faces_, useList_)) {
        mesh_.reset();
        setStatus(ReturnStatus, MStatus::kInvalidParameter);
    } else {
        setStatus(ReturnStatus, MStatus::kSuccess);
    }
    reset();
}

MItMeshPolygon::~MItMeshPolygon() = default;

bool MItMeshPolygon::valid() const {
    // current_ is a face index, not the position pos_: it is -1 once a component list is used up
    // and equals pos_ past the last face otherwise, so this range check is what keeps every query
    // below inside the topology arrays.
    return mesh_ && mesh_->geom.topo && current_ >= 0 && current_ < mesh_->geom.numFaces();
}

MPoint MItMeshPolygon::toSpace(const float* p, MSpace::Space space) const { return placed(p, path_, space); }

bool MItMeshPolygon::isDone(MStatus* ReturnStatus) {
    setStatus(ReturnStatus, mesh_ ? MStatus::kSuccess : MStatus::kFailure);
    if (!mesh_)
        return true;
    // Done when pos_ reaches the length of the component list, or the mesh's face count when there
    // is no list.
    return pos_ >= (useList_ ? faces_.size() : static_cast<size_t>(mesh_->geom.numFaces()));
}

MStatus MItMeshPolygon::next() {
    if (!mesh_)
        return MStatus::kFailure;
    ++pos_;
    // With a list, current_ is the face stored at pos_, or -1 after the last entry; without one,
    // the position is the face index itself. Example: list {7, 2} gives 7 after reset, 2 after
    // next, then -1, at which point isDone turns true.
    current_ = useList_ ? (pos_ < faces_.size() ? faces_[pos_] : -1) : static_cast<int>(pos_);
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::reset() {
    pos_ = 0;
    current_ = useList_ ? (faces_.empty() ? -1 : faces_[0]) : 0;
    return mesh_ ? MStatus::kSuccess : MStatus::kFailure;
}

unsigned int MItMeshPolygon::count(MStatus* ReturnStatus) {
    setStatus(ReturnStatus, mesh_ ? MStatus::kSuccess : MStatus::kFailure);
    if (!mesh_)
        return 0;
    // Counts what this iterator visits: the component list's length, repeats included, or every
    // face of the mesh.
    return useList_ ? static_cast<unsigned>(faces_.size()) : static_cast<unsigned>(mesh_->geom.numFaces());
}

unsigned int MItMeshPolygon::index(MStatus* ReturnStatus) {
    setStatus(ReturnStatus, valid() ? MStatus::kSuccess : MStatus::kFailure);
    return static_cast<unsigned>(current_);
}

// Accepts any face of the mesh, even one outside the component list, and hands back the old
// current face. pos_ is left alone, so the next call to next() resumes from the list position, not
// from the new index.
MStatus MItMeshPolygon::setIndex(int index, int& prevIndex) {
    if (!mesh_ || index < 0 || index >= mesh_->geom.numFaces())
        return MStatus::kInvalidParameter;
    prevIndex = current_;
    current_ = index;
    return MStatus::kSuccess;
}

unsigned int MItMeshPolygon::polygonVertexCount(MStatus* ReturnStatus) {
    if (!valid()) {
        setStatus(ReturnStatus, MStatus::kFailure);
        return 0;
    }
    setStatus(ReturnStatus, MStatus::kSuccess);
    return static_cast<unsigned>(mesh_->geom.topo->counts[current_]);
}

int MItMeshPolygon::vertexIndex(int index, MStatus* ReturnStatus) {
    if (!valid() || index < 0 || index >= mesh_->geom.topo->counts[current_]) {
        setStatus(ReturnStatus, MStatus::kInvalidParameter);
        return -1;
    }
    setStatus(ReturnStatus, MStatus::kSuccess);
    // faceVerts gives the face's vertex ids in corner order; index is a corner position from 0 to
    // count-1, not a vertex id.
    return mesh_->geom.topo->faceVerts(current_)[index];
}

MStatus MItMeshPolygon::getVertices(MIntArray& vertices) {
    if (!valid())
        return MStatus::kFailure;
    const auto& t = *mesh_->geom.topo;
    vertices.setLength(t.counts[current_]);
    for (int i = 0; i < t.counts[current_]; ++i)
        vertices[i] = t.faceVerts(current_)[i];
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getConnectedVertices(MIntArray& vertexList) {
    if (!valid())
        return MStatus::kFailure;
    const auto& t = *mesh_->geom.topo;
    const int* fv = t.faceVerts(current_);
    const int n = t.counts[current_];
    // Gathers every neighbour of every corner that is not itself a corner of this face, then sorts
    // and removes repeats. Example: a grid quad with corners 5, 6, 9, 10 keeps neighbour 1 of
    // corner 5 but drops 6 and 9 as corners, and a vertex reached from two corners appears once.
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        for (int k = t.vertexNbrOffsets[fv[i]]; k < t.vertexNbrOffsets[fv[i] + 1]; ++k) {
            const int o = t.vertexNbr[k];
            if (std::find(fv, fv + n, o) == fv + n)
                out.push_back(o);
        }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    vertexList.setLength(static_cast<unsigned>(out.size()));
    for (size_t i = 0; i < out.size(); ++i)
        vertexList[static_cast<unsigned>(i)] = out[i];
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getConnectedFaces(MIntArray& faceList) {
    if (!valid())
        return MStatus::kFailure;
    const auto& t = *mesh_->geom.topo;
    // Faces sharing an edge with this one.
    std::vector<int> out;
    for (int i = 0; i < t.counts[current_]; ++i) {
        // Any face that shares edge e must contain e's first endpoint, so only the faces around
        // that vertex are scanned for e. A face that shares two edges is pushed twice and then
        // collapsed by the sort and unique below.
        const int e = t.faceEdges[t.faceOffsets[current_] + i];
        const int a = t.edgeVerts[2 * e];
        for (int k = t.vertexFaceOffsets[a]; k < t.vertexFaceOffsets[a + 1]; ++k) {
            const int f = t.vertexFaces[k];
            if (f == current_)
                continue;
            for (int j = 0; j < t.counts[f]; ++j)
                if (t.faceEdges[t.faceOffsets[f] + j] == e)
                    out.push_back(f);
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    faceList.setLength(static_cast<unsigned>(out.size()));
    for (size_t i = 0; i < out.size(); ++i)
        faceList[static_cast<unsigned>(i)] = out[i];
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getEdges(MIntArray& edges) {
    if (!valid())
        return MStatus::kFailure;
    const auto& t = *mesh_->geom.topo;
    edges.setLength(t.counts[current_]);
    for (int i = 0; i < t.counts[current_]; ++i)
        edges[i] = t.faceEdges[t.faceOffsets[current_] + i];
    return MStatus::kSuccess;
}

MPoint MItMeshPolygon::point(int index, MSpace::Space space, MStatus* ReturnStatus) {
    const int v = vertexIndex(index, ReturnStatus);
    if (v < 0)
        return MPoint();
    // vertexIndex has already checked the face and corner and set the status; points stores three
    // floats per vertex, so vertex v starts at 3*v.
    return toSpace(&mesh_->geom.points[3 * v], space);
}

MStatus MItMeshPolygon::getPoints(MPointArray& pointArray, MSpace::Space space) {
    if (!valid())
        return MStatus::kFailure;
    const auto& t = *mesh_->geom.topo;
    pointArray.setLength(t.counts[current_]);
    for (int i = 0; i < t.counts[current_]; ++i)
        pointArray[i] = toSpace(&mesh_->geom.points[3 * t.faceVerts(current_)[i]], space);
    return MStatus::kSuccess;
}

MPoint MItMeshPolygon::center(MSpace::Space space, MStatus* ReturnStatus) {
    // A plain average of the corners, not an area-weighted centroid. Example: (0,0,0), (2,0,0),
    // (2,2,0), (0,2,0) give (1,1,0). A failed getPoints or a face with no corners returns the
    // origin.
    MPointArray pts;
    MStatus s = getPoints(pts, space);
    setStatus(ReturnStatus, s);
    if (!s || pts.length() == 0)
        return MPoint();
    double x = 0, y = 0, z = 0;
    for (unsigned i = 0; i < pts.length(); ++i) {
        x += pts[i].x;
        y += pts[i].y;
        z += pts[i].z;
    }
    return MPoint(x / pts.length(), y / pts.length(), z / pts.length());
}

MStatus MItMeshPolygon::getNormal(MVector& normal, MSpace::Space space) {
    MPointArray pts;
    MStatus s = getPoints(pts, space);
    if (!s)
        return s;
    // Newell's method: every edge adds one term per axis, and the sums come to twice the face's
    // area vector. Example: triangle (0,0,0), (1,0,0), (0,1,0) gives nz = 0 + 1 + 0 = 1 and nx =
    // ny = 0, so the normal is (0,0,1), and reversing the corner order flips it. The points are
    // already in the requested space, so the normal is too.
    double nx = 0, ny = 0, nz = 0;
    const unsigned n = pts.length();
    for (unsigned i = 0; i < n; ++i) {
        const MPoint& a = pts[i];
        const MPoint& b = pts[(i + 1) % n];
        nx += (a.y - b.y) * (a.z + b.z);
        ny += (a.z - b.z) * (a.x + b.x);
        nz += (a.x - b.x) * (a.y + b.y);
    }
    normal = MVector(nx, ny, nz);
    normal.normalize();
    return MStatus::kSuccess;
}

bool MItMeshPolygon::hasValidTriangulation(MStatus* ReturnStatus) {
    setStatus(ReturnStatus, valid() ? MStatus::kSuccess : MStatus::kFailure);
    // The status reports only whether the face is valid; the result is also false when the
    // topology holds no triangles for this face.
    return valid() && mesh_->geom.topo->faceTriCount(current_) > 0;
}

MStatus MItMeshPolygon::numTriangles(int& triCount) {
    if (!valid())
        return MStatus::kFailure;
    triCount = mesh_->geom.topo->faceTriCount(current_);
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getTriangle(int localTriIndex, MPointArray& points, MIntArray& vertexList,
                                    MSpace::Space space) {
    if (!valid())
        return MStatus::kFailure;
    const auto& t = *mesh_->geom.topo;
    if (localTriIndex < 0 || localTriIndex >= t.faceTriCount(current_))
        return MStatus::kInvalidParameter;
    // triFaceOffsets[f] is the position of face f's first triangle in the flat triangle list, and
    // triVerts holds three vertex ids per triangle. Example: offset 4 with localTriIndex 1 reads
    // triangle 5 from triVerts[15..17].
    const int tri = t.triFaceOffsets[current_] + localTriIndex;
    points.setLength(3);
    vertexList.setLength(3);
    for (int c = 0; c < 3; ++c) {
        const int v = t.triVerts[3 * tri + c];
        vertexList[c] = v;
        points[c] = toSpace(&mesh_->geom.points[3 * v], space);
    }
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getTriangles(MPointArray& points, MIntArray& vertexList, MSpace::Space space) {
    if (!valid())
        return MStatus::kFailure;
    const auto& t = *mesh_->geom.topo;
    const int n = t.faceTriCount(current_);
    points.setLength(3 * n);
    vertexList.setLength(3 * n);
    for (int k = 0; k < 3 * n; ++k) {
        // A face's triangles are contiguous, so its 3*n corner ids start at 3*triFaceOffsets; the
        // ids are mesh-wide vertex ids, not corner positions.
        const int v = t.triVerts[3 * t.triFaceOffsets[current_] + k];
        vertexList[k] = v;
        points[k] = toSpace(&mesh_->geom.points[3 * v], space);
    }
    return MStatus::kSuccess;
}

bool MItMeshPolygon::hasUVs(MStatus* ReturnStatus) {
    setStatus(ReturnStatus, valid() ? MStatus::kSuccess : MStatus::kFailure);
    if (!valid())
        return false;
    float u, v;
    // True only when every corner of the face has a UV; the first corner without one ends the scan
    // with false.
    for (int k = 0; k < mesh_->geom.topo->counts[current_]; ++k)
        if (!mesh_->geom.cornerUV(current_, k, u, v))
            return false;
    return true;
}

MStatus MItMeshPolygon::getUV(int vertex, float2& uvPoint, const MString* uvSet) {
    // Only an unnamed set (null pointer or empty name) or "map1" is served; any other set name is
    // rejected before the face is even checked. The UV methods below apply the same rule.
    if (uvSet && uvSet->length() && !(*uvSet == "map1"))
        return MStatus::kInvalidParameter;
    if (!valid() || vertex < 0 || vertex >= mesh_->geom.topo->counts[current_])
        return MStatus::kInvalidParameter;
    float u, v;
    // A corner without a UV is a failure rather than an invalid parameter, because the face and
    // the corner position were both valid.
    if (!mesh_->geom.cornerUV(current_, vertex, u, v))
        return MStatus::kFailure;
    uvPoint[0] = u;
    uvPoint[1] = v;
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getUVs(MFloatArray& uArray, MFloatArray& vArray, const MString* uvSet) {
    if (uvSet && uvSet->length() && !(*uvSet == "map1"))
        return MStatus::kInvalidParameter;
    if (!valid())
        return MStatus::kFailure;
    const int n = mesh_->geom.topo->counts[current_];
    // Both arrays are cleared first, so when a corner has no UV the caller gets the UVs of the
    // corners before it along with kFailure.
    uArray.clear();
    vArray.clear();
    for (int k = 0; k < n; ++k) {
        float u, v;
        if (!mesh_->geom.cornerUV(current_, k, u, v))
            return MStatus::kFailure;
        uArray.append(u);
        vArray.append(v);
    }
    return MStatus::kSuccess;
}

MStatus MItMeshPolygon::getUVIndex(int vertex, int& index, const MString* uvSet) {
    if (uvSet && uvSet->length() && !(*uvSet == "map1"))
        return MStatus::kInvalidParameter;
    if (!valid() || vertex < 0 || vertex >= mesh_->geom.topo->counts[current_])
        return MStatus::kInvalidParameter;
    if (!mesh_->geom.hasUVs())
        return MStatus::kFailure;
    // uvIds is laid out per face-vertex like the corners, so faceOffsets[f] + corner indexes it; a
    // negative id is reported as kFailure.
    index = mesh_->geom.uvIds[mesh_->geom.topo->faceOffsets[current_] + vertex];
    return index >= 0 ? MStatus::kSuccess : MStatus::kFailure;
}

MStatus MItMeshPolygon::getPointAtUV(MPoint& pt, float2& uvPoint, MSpace::Space space, const MString* uvSet,
                                     float tolerance) {
    if (uvSet && uvSet->length() && !(*uvSet == "map1"))
        return MStatus::kInvalidParameter;
    if (!valid())
        return MStatus::kFailure;
    double p[3];
    // pointAtUV looks for the point on this face at the given UV within tolerance; on failure pt
    // is left unchanged. The world-space step then does what placed() does, but for the double
    // result.
    if (!mesh_->geom.pointAtUV(current_, uvPoint[0], uvPoint[1], tolerance, p))
        return MStatus::kFailure;
    pt = MPoint(p[0], p[1], p[2]);
    if (space == MSpace::kWorld && path_.isValid())
        pt = pt * path_.inclusiveMatrix();
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------------------------------------------------------
// MItMeshEdge

MItMeshEdge::MItMeshEdge(const MObject& polyObject, MStatus* ReturnStatus) {
    mesh_ = mh::meshDataOf(polyObject);
    setStatus(ReturnStatus, mesh_ ? MStatus::kSuccess : MStatus::kInvalidParameter);
    reset();
}

MItMeshEdge::MItMeshEdge(const MDagPath& polyObject, MObject& component, MStatus* ReturnStatus) {
    // Opens the path as the face iterator does, but checks the component against the edge type,
    // and drops mesh_ on failure for the same reason.
    if (!openPath(polyObject, component, MFn::kMeshEdgeComponent, path_, mesh_, edges_, useList_)) {
        mesh_.reset();
        setStatus(ReturnStatus, MStatus::kInvalidParameter);
    } else {
        setStatus(ReturnStatus, MStatus::kSuccess);
    }
    reset();
}

MItMeshEdge::~MItMeshEdge() = default;

bool MItMeshEdge::valid() const {
    // current_ is an edge index here, and it fails in the same -1 and past-the-end cases as the
    // face iterator.
    return mesh_ && mesh_->geom.topo && current_ >= 0 && current_ < mesh_->geom.numEdges();
}

bool MItMeshEdge::isDone(MStatus* ReturnStatus) {
    setStatus(ReturnStatus, mesh_ ? MStatus::kSuccess : MStatus::kFailure);
    if (!mesh_)
        return true;
    // Done when pos_ reaches the length of the edge list, or the mesh's edge count when there is
    // no list.
    return pos_ >= (useList_ ? edges_.size() : static_cast<size_t>(mesh_->geom.numEdges()));
}

MStatus MItMeshEdge::next() {
    if (!mesh_)
        return MStatus::kFailure;
    ++pos_;
    // current_ follows the same rule as in the face iterator: the list entry at pos_, -1 after the
    // list, or pos_ itself.
    current_ = useList_ ? (pos_ < edges_.size() ? edges_[pos_] : -1) : static_cast<int>(pos_);
    return MStatus::kSuccess;
}

MStatus MItMeshEdge::reset() {
    pos_ = 0;
    current_ = useList_ ? (edges_.empty() ? -1 : edges_[0]) : 0;
    return mesh_ ? MStatus::kSuccess : MStatus::kFailure;
}

int MItMeshEdge::count(MStatus* ReturnStatus) {
    setStatus(ReturnStatus, mesh_ ? MStatus::kSuccess : MStatus::kFailure);
    if (!mesh_)
        return 0;
    return useList_ ? static_cast<int>(edges_.size()) : mesh_->geom.numEdges();
}

int MItMeshEdge::index(MStatus* ReturnStatus) {
    setStatus(ReturnStatus, valid() ? MStatus::kSuccess : MStatus::kFailure);
    return current_;
}

int MItMeshEdge::index(int whichVertex, MStatus* ReturnStatus) {
    if (!valid() || whichVertex < 0 || whichVertex > 1) {
        setStatus(ReturnStatus, MStatus::kInvalidParameter);
        return -1;
    }
    setStatus(ReturnStatus, MStatus::kSuccess);
    // edgeVerts holds two vertex ids per edge, so whichVertex 0 or 1 reads index 2*e or 2*e+1.
    return mesh_->geom.topo->edgeVerts[2 * current_ + whichVertex];
}

MStatus MItMeshEdge::setIndex(int index, int& prevIndex) {
    // Takes any edge of the mesh and leaves pos_ alone, just as the face iterator's setIndex does.
    if (!mesh_ || index < 0 || index >= mesh_->geom.numEdges())
        return MStatus::kInvalidParameter;
    prevIndex = current_;
    current_ = index;
    return MStatus::kSuccess;
}

MPoint MItMeshEdge::point(int whichVertex, MSpace::Space space, MStatus* ReturnStatus) {
    const int v = index(whichVertex, ReturnStatus);
    if (v < 0)
        return MPoint();
    return placed(&mesh_->geom.points[3 * v], path_, space);
}

MStatus MItMeshEdge::getConnectedFaces(MIntArray& faceList, MStatus* ReturnStatus) {
    if (!valid()) {
        setStatus(ReturnStatus, MStatus::kFailure);
        return MStatus::kFailure;
    }
    const auto& t = *mesh_->geom.topo;
    const int a = t.edgeVerts[2 * current_];
    faceList.clear();
    // Scans the faces around the edge's first endpoint, since every face on the edge contains it.
    // The break appends each matching face once, even if its edge loop could list the edge again.
    for (int k = t.vertexFaceOffsets[a]; k < t.vertexFaceOffsets[a + 1]; ++k) {
        const int f = t.vertexFaces[k];
        for (int j = 0; j < t.counts[f]; ++j)
            if (t.faceEdges[t.faceOffsets[f] + j] == current_) {
                faceList.append(f);
                break;
            }
    }
    setStatus(ReturnStatus, MStatus::kSuccess);
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------------------------------------------------------
// MItMeshVertex

MItMeshVertex::MItMeshVertex(const MObject& polyObject, MStatus* ReturnStatus) {
    mesh_ = mh::meshDataOf(polyObject);
    setStatus(ReturnStatus, mesh_ ? MStatus::kSuccess : MStatus::kInvalidParameter);
    reset();
}

MItMeshVertex::MItMeshVertex(const MDagPath& polyObject, MObject& component, MStatus* ReturnStatus) {
    // Opens the path as the other iterators do, but checks the component against the vertex type.
    if (!openPath(polyObject, component, MFn::kMeshVertComponent, path_, mesh_, verts_, useList_)) {
        mesh_.reset();
        setStatus(ReturnStatus, MStatus::kInvalidParameter);
    } else {
        setStatus(ReturnStatus, MStatus::kSuccess);
    }
    reset();
}

MItMeshVertex::~MItMeshVertex() = default;

bool MItMeshVertex::valid() const {
    // current_ is a vertex index here, and it fails in the same -1 and past-the-end cases.
    return mesh_ && mesh_->geom.topo && current_ >= 0 && current_ < mesh_->geom.numVertices();
}

bool MItMeshVertex::isDone(MStatus* ReturnStatus) {
    setStatus(ReturnStatus, mesh_ ? MStatus::kSuccess : MStatus::kFailure);
    if (!mesh_)
        return true;
    return pos_ >= (useList_ ? verts_.size() : static_cast<size_t>(mesh_->geom.numVertices()));
}

MStatus MItMeshVertex::next() {
    if (!mesh_)
        return MStatus::kFailure;
    ++pos_;
    current_ = useList_ ? (pos_ < verts_.size() ? verts_[pos_] : -1) : static_cast<int>(pos_);
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::reset() {
    pos_ = 0;
    current_ = useList_ ? (verts_.empty() ? -1 : verts_[0]) : 0;
    return mesh_ ? MStatus::kSuccess : MStatus::kFailure;
}

int MItMeshVertex::count(MStatus* ReturnStatus) {
    setStatus(ReturnStatus, mesh_ ? MStatus::kSuccess : MStatus::kFailure);
    if (!mesh_)
        return 0;
    return useList_ ? static_cast<int>(verts_.size()) : mesh_->geom.numVertices();
}

int MItMeshVertex::index(MStatus* ReturnStatus) {
    setStatus(ReturnStatus, valid() ? MStatus::kSuccess : MStatus::kFailure);
    return current_;
}

MStatus MItMeshVertex::setIndex(int index, int& prevIndex) {
    if (!mesh_ || index < 0 || index >= mesh_->geom.numVertices())
        return MStatus::kInvalidParameter;
    prevIndex = current_;
    current_ = index;
    return MStatus::kSuccess;
}

MPoint MItMeshVertex::position(MSpace::Space space, MStatus* ReturnStatus) {
    if (!valid()) {
        setStatus(ReturnStatus, MStatus::kFailure);
        return MPoint();
    }
    setStatus(ReturnStatus, MStatus::kSuccess);
    // A vertex index is also its point index, so its coordinates start at 3*current_.
    return placed(&mesh_->geom.points[3 * current_], path_, space);
}

MStatus MItMeshVertex::getConnectedVertices(MIntArray& vertexList) {
    if (!valid())
        return MStatus::kFailure;
    const auto& t = *mesh_->geom.topo;
    // vertexNbrOffsets is a prefix array: the neighbours of v sit in vertexNbr from offsets[v] up
    // to but not including offsets[v+1]. Example: offsets 8 and 12 give four neighbours.
    const int b = t.vertexNbrOffsets[current_], e = t.vertexNbrOffsets[current_ + 1];
    vertexList.setLength(e - b);
    for (int k = b; k < e; ++k)
        vertexList[k - b] = t.vertexNbr[k];
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::getConnectedEdges(MIntArray& edgeList) {
    if (!valid())
        return MStatus::kFailure;
    const auto& t = *mesh_->geom.topo;
    const int b = t.vertexNbrOffsets[current_], e = t.vertexNbrOffsets[current_ + 1];
    edgeList.setLength(e - b);
    // vertexEdges is read with vertexNbr's offsets, so it holds one edge per neighbour entry.
    for (int k = b; k < e; ++k)
        edgeList[k - b] = t.vertexEdges[k];
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::getConnectedFaces(MIntArray& faceList) {
    if (!valid())
        return MStatus::kFailure;
    const auto& t = *mesh_->geom.topo;
    // vertexFaces uses the same prefix layout, indexed through vertexFaceOffsets.
    const int b = t.vertexFaceOffsets[current_], e = t.vertexFaceOffsets[current_ + 1];
    faceList.setLength(e - b);
    for (int k = b; k < e; ++k)
        faceList[k - b] = t.vertexFaces[k];
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::numConnectedEdges(int& edgeCount) {
    if (!valid())
        return MStatus::kFailure;
    // Taken straight from the offsets without copying, so it equals the length that
    // getConnectedEdges returns.
    edgeCount = mesh_->geom.topo->vertexNbrOffsets[current_ + 1] - mesh_->geom.topo->vertexNbrOffsets[current_];
    return MStatus::kSuccess;
}

MStatus MItMeshVertex::numConnectedFaces(int& faceCount) {
    if (!valid())
        return MStatus::kFailure;
    faceCount = mesh_->geom.topo->vertexFaceOffsets[current_ + 1] - mesh_->geom.topo->vertexFaceOffsets[current_];
    return MStatus::kSuccess;
}

bool MItMeshVertex::onBoundary(MStatus* ReturnStatus) {
    if (!valid()) {
        setStatus(ReturnStatus, MStatus::kFailure);
        return false;
    }
    setStatus(ReturnStatus, MStatus::kSuccess);
    const auto& t = *mesh_->geom.topo;
    // A boundary edge belongs to one face only.
    for (int k = t.vertexNbrOffsets[current_]; k < t.vertexNbrOffsets[current_ + 1]; ++k) {
        // Any face that holds an edge of this vertex also contains the vertex, so the vertex's own
        // faces are enough for the count. Example: a corner of a lone quad has edges in one face
        // each and returns true at once, while an inner grid vertex finds two faces per edge and
        // returns false. A vertex with no edges also returns false.
        const int e = t.vertexEdges[k];
        int faces = 0;
        for (int j = t.vertexFaceOffsets[current_]; j < t.vertexFaceOffsets[current_ + 1]; ++j) {
            const int f = t.vertexFaces[j];
            for (int c = 0; c < t.counts[f]; ++c)
                if (t.faceEdges[t.faceOffsets[f] + c] == e)
                    ++faces;
        }
        if (faces < 2)
            return true;
    }
    return false;
}
