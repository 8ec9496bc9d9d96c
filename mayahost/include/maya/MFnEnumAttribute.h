/*
 * Builds enum attributes. create makes a short-valued attribute with a default, addField attaches
 * names to values, and fieldName and fieldIndex map between a value and its name. getMin, getMax
 * and getDefault fill a short by reference and return only a status.
 */
#ifndef MAYAHOST_MFNENUMATTRIBUTE_H
#define MAYAHOST_MFNENUMATTRIBUTE_H
#include <maya/MFnAttribute.h>

// Enumerated attributes: an integer with named fields.
class MFnEnumAttribute : public MFnAttribute {
public:
    MFnEnumAttribute() = default;
    MFnEnumAttribute(const MObject& object, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kEnumAttribute; }

    MObject create(const MString& fullName, const MString& briefName, short defaultValue = 0,
                   MStatus* ReturnStatus = nullptr);
    MStatus addField(const MString& fieldName, short value);
    MString fieldName(short value, MStatus* ReturnStatus = nullptr) const;
    short fieldIndex(const MString& fieldName, MStatus* ReturnStatus = nullptr) const;
    MStatus getMin(short& minValue) const;
    MStatus getMax(short& maxValue) const;
    MStatus setDefault(short index);
    MStatus getDefault(short& index) const;
};

#endif
