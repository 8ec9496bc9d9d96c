/*
 * Function set over component objects, reporting kComponent as its type. It gives the element
 * count and kind, whether the component is empty or complete, and per-element or uniform MWeight
 * values.
 */
#ifndef MAYAHOST_MFNCOMPONENT_H
#define MAYAHOST_MFNCOMPONENT_H
#include <maya/MFnBase.h>
#include <maya/MWeight.h>

// Function set for components.
class MFnComponent : public MFnBase {
public:
    MFnComponent() = default;
    MFnComponent(const MObject& object, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kComponent; }

    // Non-const, unlike the other queries, so it cannot be called through a const MFnComponent.
    int elementCount(MStatus* ReturnStatus = nullptr);
    MFn::Type componentType(MStatus* ReturnStatus = nullptr);
    bool isEmpty(MStatus* ReturnStatus = nullptr) const;
    bool isEqual(const MObject& other, MStatus* ReturnStatus = nullptr) const;
    bool isComplete(MStatus* ReturnStatus = nullptr) const;
    // Returns void, so this call cannot report a failure.
    void setComplete(bool complete);
    bool hasWeights() const;
    MWeight weight(int index, MStatus* ReturnStatus = nullptr) const;
    MStatus setWeight(int index, const MWeight& weight);
    MStatus setWeights(const MWeight& weight);
};

#endif
