#ifndef MAYAHOST_MFNPLUGINDATA_H
#define MAYAHOST_MFNPLUGINDATA_H
#include <maya/MFnData.h>
#include <maya/MTypeId.h>

class MPxData;

// Plug-in data objects: a data object wrapping an instance of a registered MPxData type.
class MFnPluginData : public MFnData {
public:
    MFnPluginData() = default;
    MFnPluginData(const MObject& object, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kPluginData; }

    // Creates a data object with a new instance of the registered type `id`.
    MObject create(const MTypeId& id, MStatus* ReturnStatus = nullptr);
    MTypeId typeId(MStatus* ReturnStatus = nullptr) const;
    MPxData* data(MStatus* ReturnStatus = nullptr);
    const MPxData* constData(MStatus* ReturnStatus = nullptr) const;
};

#endif
