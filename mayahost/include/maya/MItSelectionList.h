/*
 * Declares an iterator over an MSelectionList that visits items in list order, keeping only those
 * that pass an optional function-type filter. Accessors read the current item as a node, a DAG
 * path with component, a plug or strings.
 */
#ifndef MAYAHOST_MITSELECTIONLIST_H
#define MAYAHOST_MITSELECTIONLIST_H
#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>
#include <maya/MStringArray.h>

// Iterates a selection list, optionally only over items with a given function type.
class MItSelectionList {
public:
    // kUnknownItem is -1, and the other kinds count up from 0.
    enum selItemType { kUnknownItem = -1, kDagSelectionItem, kAnimSelectionItem, kDNselectionItem, kPlugSelectionItem };

    MItSelectionList(const MSelectionList& list, MFn::Type filter = MFn::kInvalid, MStatus* ReturnStatus = nullptr);

    bool isDone(MStatus* ReturnStatus = nullptr);
    MStatus next();
    MStatus reset();
    MStatus setFilter(MFn::Type filter);
    MStatus getDependNode(MObject& depNode);
    MStatus getDagPath(MDagPath& dagPath, MObject& component);
    MStatus getDagPath(MDagPath& dagPath);
    MStatus getPlug(MPlug& plug) const;
    MStatus getStrings(MStringArray& array) const;
    selItemType itemType(MStatus* ReturnStatus = nullptr) const;
    bool hasComponents(MStatus* ReturnStatus = nullptr) const;

private:
    bool matches(unsigned int index) const;
    void skip();
    MSelectionList list_;
    MFn::Type filter_;
    // Position in list_, starting at the first item.
    unsigned int index_ = 0;
};

#endif
