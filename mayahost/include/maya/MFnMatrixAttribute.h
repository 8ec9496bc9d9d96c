/*
 * Creates matrix attributes whose element precision is chosen by Type, double by default, and sets
 * their default from a double precision MMatrix.
 */
#ifndef MAYAHOST_MFNMATRIXATTRIBUTE_H
#define MAYAHOST_MFNMATRIXATTRIBUTE_H
#include <maya/MFnAttribute.h>
#include <maya/MMatrix.h>

// Matrix attributes; plugs read them as matrix data.
class MFnMatrixAttribute : public MFnAttribute {
public:
    enum Type { kFloat, kDouble };

    MFnMatrixAttribute() = default;
    MFnMatrixAttribute(const MObject& object, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kMatrixAttribute; }

    MObject create(const MString& fullName, const MString& briefName, Type matrixType = kDouble,
                   MStatus* ReturnStatus = nullptr);
    MStatus setDefault(const MMatrix& matrix);
};

#endif
