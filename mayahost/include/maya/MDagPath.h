/*
 * Stores a DAG path as a list of shared node pointers from the top-level DAG node down to the node
 * the path ends at, so copies share the nodes rather than duplicating them; a default path holds
 * no nodes. Static lookups fill a path for a given node, push, pop and the extend methods grow or
 * shorten the list, and the matrix queries read transforms along it.
 */
#ifndef MAYAHOST_MDAGPATH_H
#define MAYAHOST_MDAGPATH_H
#include <memory>
#include <vector>
#include <maya/MFn.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

class MDagPathArray;

namespace mh {
class Node;
}

// A path from the world down to a DAG node.
class MDagPath {
public:
    MDagPath() = default;
    MDagPath(const MDagPath&) = default;
    MDagPath& operator=(const MDagPath&) = default;
    ~MDagPath() = default;

    static MStatus getAPathTo(const MObject& node, MDagPath& path);
    static MStatus getAllPathsTo(const MObject& node, MDagPathArray& paths);

    bool hasFn(MFn::Type type, MStatus* ReturnStatus = nullptr) const;
    MFn::Type apiType(MStatus* ReturnStatus = nullptr) const;
    bool isValid(MStatus* ReturnStatus = nullptr) const;
    MObject node(MStatus* ReturnStatus = nullptr) const;
    MObject transform(MStatus* ReturnStatus = nullptr) const;
    unsigned int length(MStatus* ReturnStatus = nullptr) const;
    unsigned int childCount(MStatus* ReturnStatus = nullptr) const;
    MObject child(unsigned int index, MStatus* ReturnStatus = nullptr) const;

    MStatus push(const MObject& child);
    MStatus pop(unsigned int num = 1);
    MStatus extendToShape();
    MStatus extendToShapeDirectlyBelow(unsigned int index);
    MStatus numberOfShapesDirectlyBelow(unsigned int& num) const;
    MStatus set(const MDagPath& src);

    MMatrix inclusiveMatrix(MStatus* ReturnStatus = nullptr) const;
    MMatrix exclusiveMatrix(MStatus* ReturnStatus = nullptr) const;
    MMatrix inclusiveMatrixInverse(MStatus* ReturnStatus = nullptr) const;
    MMatrix exclusiveMatrixInverse(MStatus* ReturnStatus = nullptr) const;

    MString fullPathName(MStatus* ReturnStatus = nullptr) const;
    MString partialPathName(MStatus* ReturnStatus = nullptr) const;
    // Instancing is not tracked: this always reports false, and instanceNumber always reports 0,
    // each setting ReturnStatus to success when one is passed.
    bool isInstanced(MStatus* ReturnStatus = nullptr) const {
        if (ReturnStatus)
            *ReturnStatus = MStatus::kSuccess;
        return false;
    }
    unsigned int instanceNumber(MStatus* ReturnStatus = nullptr) const {
        if (ReturnStatus)
            *ReturnStatus = MStatus::kSuccess;
        return 0;
    }

    bool operator==(const MDagPath& other) const;
    bool operator!=(const MDagPath& other) const { return !(*this == other); }

#ifdef MAYAHOST_INTERNAL
    // Host side: the nodes from the top-level DAG node down.
    const std::vector<std::shared_ptr<mh::Node>>& nodes() const { return nodes_; }
    std::vector<std::shared_ptr<mh::Node>>& nodes() { return nodes_; }
#endif

private:
    // Empty in a default path; the copy members are defaulted, so copying a path copies this list
    // of shared pointers, not the nodes.
    std::vector<std::shared_ptr<mh::Node>> nodes_;
};

#endif
