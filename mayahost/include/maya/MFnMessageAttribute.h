/*
 * Function set for attributes that carry only connections: create() makes a new one from a full
 * and brief name, and the MObject constructor attaches to an existing one.
 */
#ifndef MAYAHOST_MFNMESSAGEATTRIBUTE_H
#define MAYAHOST_MFNMESSAGEATTRIBUTE_H
#include <maya/MFnAttribute.h>

// Attributes that carry no value, only connections.
class MFnMessageAttribute : public MFnAttribute {
public:
    MFnMessageAttribute() = default;
    MFnMessageAttribute(const MObject& object, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kMessageAttribute; }

    MObject create(const MString& fullName, const MString& briefName, MStatus* ReturnStatus = nullptr);
};

#endif
