/*
 * Function set for numeric attributes. The first create() makes a single-valued attribute of a
 * numeric type with a default. The second groups two or three existing attributes under one
 * compound, and createPoint and createColor make the three-component forms. After creation, the
 * setters change the attribute just made: its default, minimum and maximum, and soft minimum and
 * maximum. hasMin and hasMax tell whether getMin and getMax have a limit to return.
 */
#ifndef MAYAHOST_MFNNUMERICATTRIBUTE_H
#define MAYAHOST_MFNNUMERICATTRIBUTE_H
#include <maya/MFnAttribute.h>
#include <maya/MFnNumericData.h>

// Numeric attributes. The 2- and 3-component types create a compound with numeric children named
// name+"X"/"Y"/"Z" (or the given child attributes).
class MFnNumericAttribute : public MFnAttribute {
public:
    MFnNumericAttribute() = default;
    MFnNumericAttribute(const MObject& object, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kNumericAttribute; }

    MObject create(const MString& fullName, const MString& briefName, MFnNumericData::Type unitType,
                   double defaultValue = 0.0, MStatus* ReturnStatus = nullptr);
    // child3 defaults to the null object, so passing two children gives a two-component compound.
    MObject create(const MString& fullName, const MString& briefName, const MObject& child1, const MObject& child2,
                   const MObject& child3 = MObject::kNullObj, MStatus* ReturnStatus = nullptr);
    MObject createPoint(const MString& fullName, const MString& briefName, MStatus* ReturnStatus = nullptr);
    MObject createColor(const MString& fullName, const MString& briefName, MStatus* ReturnStatus = nullptr);

    // Reports the numeric type the attribute was created with.
    MFnNumericData::Type unitType(MStatus* ReturnStatus = nullptr) const;

    MStatus setDefault(bool value);
    MStatus setDefault(int value);
    MStatus setDefault(float value);
    MStatus setDefault(double value);
    // Default for the compound types, one value per component.
    MStatus setDefault(double a, double b, double c);
    MStatus getDefault(double& value) const;
    MStatus setMin(double value);
    MStatus setMax(double value);
    MStatus setSoftMin(double value);
    MStatus setSoftMax(double value);
    bool hasMin(MStatus* ReturnStatus = nullptr) const;
    bool hasMax(MStatus* ReturnStatus = nullptr) const;
    MStatus getMin(double& value) const;
    MStatus getMax(double& value) const;
};

#endif
