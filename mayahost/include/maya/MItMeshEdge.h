/*
 * Declares a non-copyable edge iterator over mesh data held through a shared_ptr. It is built
 * either from a mesh object or from a DAG path plus an optional edge component. Callers step with
 * isDone and next, rewind with reset, or jump with setIndex. For the current edge it answers
 * queries about its two end vertices, their points and the faces that use it.
 */
#ifndef MAYAHOST_MITMESHEDGE_H
#define MAYAHOST_MITMESHEDGE_H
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

// Iterates the edges of a mesh in edge order (or the edges of an edge component, in component order).
class MItMeshEdge {
public:
    MItMeshEdge(const MObject& polyObject, MStatus* ReturnStatus = nullptr);
    MItMeshEdge(const MDagPath& polyObject, MObject& component = MObject::kNullObj, MStatus* ReturnStatus = nullptr);
    virtual ~MItMeshEdge();

    bool isDone(MStatus* ReturnStatus = nullptr);
    MStatus next();
    MStatus reset();
    int count(MStatus* ReturnStatus = nullptr);
    int index(MStatus* ReturnStatus = nullptr);
    // Vertex 0 or 1 of the current edge.
    int index(int whichVertex, MStatus* ReturnStatus = nullptr);
    // Gives the same result as index(whichVertex), where whichVertex is 0 or 1.
    int vertexId(int whichVertex, MStatus* ReturnStatus = nullptr) { return index(whichVertex, ReturnStatus); }
    // The index being left is handed back through prevIndex.
    MStatus setIndex(int index, int& prevIndex);
    MPoint point(int whichVertex, MSpace::Space space = MSpace::kObject, MStatus* ReturnStatus = nullptr);
    MStatus getConnectedFaces(MIntArray& faceList, MStatus* ReturnStatus = nullptr);

private:
    MItMeshEdge(const MItMeshEdge&) = delete;
    MItMeshEdge& operator=(const MItMeshEdge&) = delete;
    bool valid() const;
    std::shared_ptr<mh::MeshDataValue> mesh_;
    MDagPath path_;
    std::vector<int> edges_;
    bool useList_ = false;
    unsigned int pos_ = 0;
    int current_ = 0;
};

#endif
