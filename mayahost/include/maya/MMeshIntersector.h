#ifndef MAYAHOST_MMESHINTERSECTOR_H
#define MAYAHOST_MMESHINTERSECTOR_H
#include <cfloat>
#include <memory>
#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>

namespace mh {
struct MeshIntersectorData;
}
class MMeshIntersector;

// A point on a mesh found by MMeshIntersector: position and normal in the mesh's object space, the face, the
// triangle within the face (as numbered by MItMeshPolygon::getTriangle) and the barycentric coordinates of the point
// relative to that triangle's first two corners (the third is 1 - u - v).
class MPointOnMesh {
public:
    MPointOnMesh() = default;
    MPointOnMesh(const MPointOnMesh&) = default;
    MPointOnMesh& operator=(const MPointOnMesh&) = default;

    MFloatPoint& getPoint() { return point_; }
    const MFloatPoint& getPoint() const { return point_; }
    MFloatVector& getNormal() { return normal_; }
    const MFloatVector& getNormal() const { return normal_; }
    void getBarycentricCoords(float& u, float& v) const {
        u = u_;
        v = v_;
    }
    int faceIndex() const { return face_; }
    int triangleIndex() const { return triangle_; }

private:
    friend class MMeshIntersector; // fills results; not part of the public API
    void set(const MFloatPoint& p, const MFloatVector& n, int face, int triangle, float u, float v) {
        point_ = p;
        normal_ = n;
        face_ = face;
        triangle_ = triangle;
        u_ = u;
        v_ = v;
    }

    MFloatPoint point_;
    MFloatVector normal_;
    int face_ = -1;
    int triangle_ = -1;
    float u_ = 0.0f, v_ = 0.0f;
};

// Closest-point queries on a mesh. create() takes the mesh (a mesh shape or mesh data) and the matrix that places it
// in the space of the query points; the mesh is searched in its object space (the query point is brought there
// through the inverse matrix, and maxDistance is measured there), and results are reported in object space.
// getClosestPoint may be called from several threads at once.
class MMeshIntersector {
public:
    MMeshIntersector();
    virtual ~MMeshIntersector();
    MStatus create(MObject& meshObject, const MMatrix& matrix = MMatrix::identity);
    bool isCreated() const;
    MStatus getClosestPoint(const MPoint& point, MPointOnMesh& meshPoint, double maxDistance = DBL_MAX) const;

private:
    MMeshIntersector(const MMeshIntersector&) = delete;
    MMeshIntersector& operator=(const MMeshIntersector&) = delete;
    std::shared_ptr<mh::MeshIntersectorData> data_;
};

#endif
