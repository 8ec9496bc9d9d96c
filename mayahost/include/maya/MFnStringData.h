/*
 * Function set for string data objects: create() makes one, optionally holding a given value, and
 * string() and set() read and replace the text it holds.
 */
#ifndef MAYAHOST_MFNSTRINGDATA_H
#define MAYAHOST_MFNSTRINGDATA_H
#include <maya/MFnData.h>
#include <maya/MString.h>

// String data objects.
class MFnStringData : public MFnData {
public:
    MFnStringData() = default;
    MFnStringData(const MObject& object, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kStringData; }

    MObject create(MStatus* ReturnStatus = nullptr);
    MObject create(const MString& value, MStatus* ReturnStatus = nullptr);
    MString string(MStatus* ReturnStatus = nullptr) const;
    MStatus set(const MString& value);
};

#endif
