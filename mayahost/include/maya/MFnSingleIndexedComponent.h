/*
 * Function set for components addressed by a single index. create() makes a component of the given
 * type. Elements are then added one at a time or from an array, and read back either by position
 * or as a whole array.
 */
#ifndef MAYAHOST_MFNSINGLEINDEXEDCOMPONENT_H
#define MAYAHOST_MFNSINGLEINDEXEDCOMPONENT_H
#include <maya/MFnComponent.h>
#include <maya/MIntArray.h>

// Components addressed by one index: mesh vertices, edges, faces.
class MFnSingleIndexedComponent : public MFnComponent {
public:
    MFnSingleIndexedComponent() = default;
    MFnSingleIndexedComponent(const MObject& object, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kSingleIndexedComponent; }

    MObject create(MFn::Type compType, MStatus* ReturnStatus = nullptr);
    MStatus addElement(int element);
    MStatus addElements(MIntArray& elements);
    int element(int index, MStatus* ReturnStatus = nullptr) const;
    MStatus getElements(MIntArray& elements) const;
    // Makes the component cover all numElements entries without listing each one.
    MStatus setCompleteData(int numElements);
    MStatus getCompleteData(int& numElements) const;
};

#endif
