/*
 * Function set for attributes whose value is a data object. create() takes either an MTypeId or a
 * built-in data type, plus an optional default data object that defaults to the null object.
 * attrType() reports the data type, and getDefault and setDefault read and replace the default.
 */
#ifndef MAYAHOST_MFNTYPEDATTRIBUTE_H
#define MAYAHOST_MFNTYPEDATTRIBUTE_H
#include <maya/MFnAttribute.h>
#include <maya/MFnData.h>
#include <maya/MTypeId.h>

// Attributes holding a data object (string, matrix, mesh, plug-in data ...).
class MFnTypedAttribute : public MFnAttribute {
public:
    MFnTypedAttribute() = default;
    MFnTypedAttribute(const MObject& object, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kTypedAttribute; }

    MObject create(const MString& fullName, const MString& briefName, const MTypeId& id,
                   MObject defaultData = MObject::kNullObj, MStatus* ReturnStatus = nullptr);
    MObject create(const MString& fullName, const MString& briefName, MFnData::Type type,
                   MObject defaultData = MObject::kNullObj, MStatus* ReturnStatus = nullptr);
    MFnData::Type attrType(MStatus* ReturnStatus = nullptr) const;
    MStatus getDefault(MObject& defaultData);
    MStatus setDefault(const MObject& defaultData);
};

#endif
