#ifndef MAYAHOST_MITMESHVERTEX_H
#define MAYAHOST_MITMESHVERTEX_H
#include <memory>
#include <vector>
#include <maya/MDagPath.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MSpace.h>
#include <maya/MStatus.h>

namespace mh {
class MeshDataValue;
}

// Iterates the vertices of a mesh in index order (or the vertices of a vertex component, in component order).
class MItMeshVertex {
public:
    MItMeshVertex(const MObject& polyObject, MStatus* ReturnStatus = nullptr);
    MItMeshVertex(const MDagPath& polyObject, MObject& component = MObject::kNullObj, MStatus* ReturnStatus = nullptr);
    virtual ~MItMeshVertex();

    bool isDone(MStatus* ReturnStatus = nullptr);
    MStatus next();
    MStatus reset();
    int count(MStatus* ReturnStatus = nullptr);
    int index(MStatus* ReturnStatus = nullptr);
    MStatus setIndex(int index, int& prevIndex);
    MPoint position(MSpace::Space space = MSpace::kObject, MStatus* ReturnStatus = nullptr);
    // Vertices joined to this one by an edge, in ascending edge order.
    MStatus getConnectedVertices(MIntArray& vertexList);
    MStatus getConnectedEdges(MIntArray& edgeList);
    MStatus getConnectedFaces(MIntArray& faceList);
    MStatus numConnectedEdges(int& edgeCount);
    MStatus numConnectedFaces(int& faceCount);
    bool onBoundary(MStatus* ReturnStatus = nullptr);

private:
    MItMeshVertex(const MItMeshVertex&) = delete;
    MItMeshVertex& operator=(const MItMeshVertex&) = delete;
    bool valid() const;
    std::shared_ptr<mh::MeshDataValue> mesh_;
    MDagPath path_;
    std::vector<int> verts_;
    bool useList_ = false;
    unsigned int pos_ = 0;
    int current_ = 0;
};

#endif
