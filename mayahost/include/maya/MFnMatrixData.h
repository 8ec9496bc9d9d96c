/*
 * Makes and edits matrix data objects. create, with or without a matrix, returns the new object;
 * matrix() returns a const reference to the held MMatrix, and set replaces it.
 */
#ifndef MAYAHOST_MFNMATRIXDATA_H
#define MAYAHOST_MFNMATRIXDATA_H
#include <maya/MFnData.h>
#include <maya/MMatrix.h>

// Matrix data objects.
class MFnMatrixData : public MFnData {
public:
    MFnMatrixData() = default;
    MFnMatrixData(const MObject& object, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kMatrixData; }

    MObject create(MStatus* ReturnStatus = nullptr);
    MObject create(const MMatrix& matrix, MStatus* ReturnStatus = nullptr);
    const MMatrix& matrix(MStatus* ReturnStatus = nullptr) const;
    MStatus set(const MMatrix& matrix);
};

#endif
