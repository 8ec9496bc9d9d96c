#ifndef MAYAHOST_MITMESHPOLYGON_H
#define MAYAHOST_MITMESHPOLYGON_H
#include <memory>
#include <vector>
#include <maya/MDagPath.h>
#include <maya/MFloatArray.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MSpace.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MVector.h>

typedef float float2[2];

namespace mh {
class MeshDataValue;
}

// Iterates the polygons of a mesh in index order (or the polygons of a face component, in component order).
// Triangles of a polygon are numbered as MFnMesh::getTriangles lists them. World space needs a DAG path.
class MItMeshPolygon {
public:
    MItMeshPolygon(const MObject& polyObject, MStatus* ReturnStatus = nullptr);
    MItMeshPolygon(const MDagPath& polyObject, MObject& component = MObject::kNullObj, MStatus* ReturnStatus = nullptr);
    virtual ~MItMeshPolygon();

    bool isDone(MStatus* ReturnStatus = nullptr);
    MStatus next();
    MStatus reset();
    unsigned int count(MStatus* ReturnStatus = nullptr);
    unsigned int index(MStatus* ReturnStatus = nullptr);
    MStatus setIndex(int index, int& prevIndex);

    unsigned int polygonVertexCount(MStatus* ReturnStatus = nullptr);
    int vertexIndex(int index, MStatus* ReturnStatus = nullptr);
    MStatus getVertices(MIntArray& vertices);
    // Vertices joined by an edge to a vertex of this polygon, excluding the polygon's own vertices (ascending).
    MStatus getConnectedVertices(MIntArray& vertexList);
    MStatus getConnectedFaces(MIntArray& faceList);
    MStatus getEdges(MIntArray& edges);
    MPoint point(int index, MSpace::Space space = MSpace::kObject, MStatus* ReturnStatus = nullptr);
    MStatus getPoints(MPointArray& pointArray, MSpace::Space space = MSpace::kObject);
    MPoint center(MSpace::Space space = MSpace::kObject, MStatus* ReturnStatus = nullptr);
    MStatus getNormal(MVector& normal, MSpace::Space space = MSpace::kObject);

    bool hasValidTriangulation(MStatus* ReturnStatus = nullptr);
    MStatus numTriangles(int& triCount);
    MStatus getTriangle(int localTriIndex, MPointArray& points, MIntArray& vertexList,
                        MSpace::Space space = MSpace::kObject);
    MStatus getTriangles(MPointArray& points, MIntArray& vertexList, MSpace::Space space = MSpace::kObject);

    bool hasUVs(MStatus* ReturnStatus = nullptr);
    MStatus getUV(int vertex, float2& uvPoint, const MString* uvSet = nullptr);
    MStatus getUVs(MFloatArray& uArray, MFloatArray& vArray, const MString* uvSet = nullptr);
    MStatus getUVIndex(int vertex, int& index, const MString* uvSet = nullptr);
    // Position inside this polygon at the given uv; fails when the polygon does not hold the uv.
    MStatus getPointAtUV(MPoint& pt, float2& uvPoint, MSpace::Space space = MSpace::kObject,
                         const MString* uvSet = nullptr, float tolerance = 0.0f);

private:
    MItMeshPolygon(const MItMeshPolygon&) = delete;
    MItMeshPolygon& operator=(const MItMeshPolygon&) = delete;
    bool valid() const;
    MPoint toSpace(const float* p, MSpace::Space space) const;
    std::shared_ptr<mh::MeshDataValue> mesh_;
    MDagPath path_;
    std::vector<int> faces_; // empty: all faces
    bool useList_ = false;
    unsigned int pos_ = 0;
    int current_ = 0;
};

#endif
