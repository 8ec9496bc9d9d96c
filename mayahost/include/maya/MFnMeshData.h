#ifndef MAYAHOST_MFNMESHDATA_H
#define MAYAHOST_MFNMESHDATA_H
#include <maya/MFnData.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

// Function set for mesh data: create() makes an empty mesh data object, usable as the owner in MFnMesh::create and as
// a value for mesh attributes.
class MFnMeshData : public MFnData {
public:
    MFnMeshData() = default;
    MFnMeshData(const MObject& object, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kMeshData; }
    MObject create(MStatus* ReturnStatus = nullptr);
};

#endif
