/*
 * Builds compound attributes: create makes the parent attribute, addChild and removeChild edit its
 * children, and numChildren and child(index) list them.
 */
#ifndef MAYAHOST_MFNCOMPOUNDATTRIBUTE_H
#define MAYAHOST_MFNCOMPOUNDATTRIBUTE_H
#include <maya/MFnAttribute.h>

// Attributes made of child attributes.
class MFnCompoundAttribute : public MFnAttribute {
public:
    MFnCompoundAttribute() = default;
    MFnCompoundAttribute(const MObject& object, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kCompoundAttribute; }

    // Both the full and the brief name are required, and a failure is reported through
    // ReturnStatus.
    MObject create(const MString& fullName, const MString& briefName, MStatus* ReturnStatus = nullptr);
    MStatus addChild(const MObject& child);
    MStatus removeChild(const MObject& child);
    unsigned int numChildren(MStatus* ReturnStatus = nullptr) const;
    MObject child(unsigned int index, MStatus* ReturnStatus = nullptr) const;
};

#endif
