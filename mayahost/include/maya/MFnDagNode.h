/*
 * Function set over DAG nodes that extends the dependency-node set with parent and child queries,
 * reparenting, path lookup and the intermediate-object flag. It can be opened on an MObject or on
 * an MDagPath; the given path is kept in path_, so path-dependent queries follow it. Either
 * setObject overload replaces the target. create comes in four forms, by type name or MTypeId,
 * each with or without a name.
 */
#ifndef MAYAHOST_MFNDAGNODE_H
#define MAYAHOST_MFNDAGNODE_H
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MMatrix.h>

// Function set for DAG nodes. Nodes have a single parent in the stand-in host (no instancing).
class MFnDagNode : public MFnDependencyNode {
public:
    // Default for addChild's index argument.
    enum { kNextPos = 0xff };

    MFnDagNode() = default;
    MFnDagNode(const MObject& object, MStatus* ReturnStatus = nullptr);
    // Opening on a path keeps that path in path_, and queries such as fullPathName then use it.
    MFnDagNode(const MDagPath& path, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kDagNode; }
    MStatus setObject(const MObject& object) override;
    MStatus setObject(const MDagPath& path);

    // Creates a DAG node under `parent` (null: a shape gets a new transform, others go under the world).
    MObject create(const MString& type, const MObject& parent = MObject::kNullObj, MStatus* ReturnStatus = nullptr);
    MObject create(const MString& type, const MString& name, const MObject& parent = MObject::kNullObj,
                   MStatus* ReturnStatus = nullptr);
    // Same defaults as the type-name forms: a null parent applies the rule described above.
    MObject create(const MTypeId& typeId, const MObject& parent = MObject::kNullObj, MStatus* ReturnStatus = nullptr);
    MObject create(const MTypeId& typeId, const MString& name, const MObject& parent = MObject::kNullObj,
                   MStatus* ReturnStatus = nullptr);

    unsigned int parentCount(MStatus* ReturnStatus = nullptr) const;
    MObject parent(unsigned int index, MStatus* ReturnStatus = nullptr) const;
    unsigned int childCount(MStatus* ReturnStatus = nullptr) const;
    MObject child(unsigned int index, MStatus* ReturnStatus = nullptr) const;
    // keepExistingParents defaults to false; nodes here have a single parent.
    MStatus addChild(MObject& child, unsigned int index = kNextPos, bool keepExistingParents = false);
    MStatus removeChild(MObject& child);
    bool hasChild(const MObject& node, MStatus* ReturnStatus = nullptr) const;
    bool isChildOf(const MObject& node, MStatus* ReturnStatus = nullptr) const;
    bool isParentOf(const MObject& node, MStatus* ReturnStatus = nullptr) const;

    MStatus getPath(MDagPath& path) const;
    // Same lookup as getPath, but returns the path and reports its status through the optional
    // out-parameter.
    MDagPath dagPath(MStatus* ReturnStatus = nullptr) const;
    MStatus getAllPaths(MDagPathArray& paths) const;
    MString fullPathName(MStatus* ReturnStatus = nullptr) const;
    MString partialPathName(MStatus* ReturnStatus = nullptr) const;
    MMatrix transformationMatrix(MStatus* ReturnStatus = nullptr) const;

    bool isIntermediateObject(MStatus* ReturnStatus = nullptr) const;
    MStatus setIntermediateObject(bool isIntermediate);
    // Always succeeds and returns false; no node is treated as being in the underworld.
    bool inUnderWorld(MStatus* ReturnStatus = nullptr) const {
        if (ReturnStatus)
            *ReturnStatus = MStatus::kSuccess;
        return false;
    }

protected:
    // Path the set was opened with (kept so that path-dependent queries use it).
    MDagPath path_;
};

#endif
