#ifndef MAYAHOST_MSELECTIONLIST_H
#define MAYAHOST_MSELECTIONLIST_H
#include <vector>
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

class MStringArray;

// An ordered list of selected nodes, DAG paths with optional components, and plugs.
class MSelectionList {
public:
    enum MergeStrategy { kMergeNormal = 0, kXORWithList, kRemoveFromList };

    MSelectionList() = default;
    MSelectionList(const MSelectionList&) = default;
    MSelectionList& operator=(const MSelectionList&) = default;
    ~MSelectionList() = default;

    MStatus clear();
    bool isEmpty(MStatus* ReturnStatus = nullptr) const;
    unsigned int length(MStatus* ReturnStatus = nullptr) const;

    // Adds objects matching a name or pattern: "node", "|path|to|node", "node.attr", "mesh.vtx[0:5]",
    // "mesh.f[3]", "mesh.e[2]", "*" wildcards.
    MStatus add(const MString& matchString, bool searchChildNamespacesToo = false);
    MStatus add(const MObject& object, bool mergeWithExisting = false);
    MStatus add(const MDagPath& object, const MObject& component = MObject::kNullObj, bool mergeWithExisting = false);
    MStatus add(const MPlug& plug, bool mergeWithExisting = true);
    MStatus merge(const MSelectionList& other, MergeStrategy strategy = kMergeNormal);
    MStatus merge(const MDagPath& object, const MObject& component, MergeStrategy strategy = kMergeNormal);
    MStatus remove(unsigned int index);
    MStatus replace(unsigned int index, const MObject& item);
    MStatus toggle(const MDagPath& object, const MObject& component);

    MStatus getDependNode(unsigned int index, MObject& depNode) const;
    MStatus getDagPath(unsigned int index, MDagPath& dagPath, MObject& component = MObject::kNullObj) const;
    MStatus getPlug(unsigned int index, MPlug& plug) const;
    bool hasItem(const MObject& item, MStatus* ReturnStatus = nullptr) const;
    bool hasItem(const MDagPath& item, const MObject& component = MObject::kNullObj,
                 MStatus* ReturnStatus = nullptr) const;
    MStatus getSelectionStrings(MStringArray& array) const;
    MStatus getSelectionStrings(unsigned int index, MStringArray& array) const;

#ifndef MAYAHOST_INTERNAL
private:
#endif
    // Host side: one entry of the list.
    struct Item {
        MObject node;      // dependency node (for DAG items, the node at the end of the path)
        MDagPath path;     // valid for DAG items
        MObject component; // null when the whole object is selected
        MPlug plug;        // for plug items
        bool isPlug = false;
    };
#ifdef MAYAHOST_INTERNAL
    const std::vector<Item>& items() const { return items_; }
#endif

private:
    std::vector<Item> items_;
};

#endif
