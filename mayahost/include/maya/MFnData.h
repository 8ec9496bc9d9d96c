/*
 * Base function set for typed attribute data objects. Its Type enum names the data kinds, from
 * kInvalid to the kLast sentinel.
 */
#ifndef MAYAHOST_MFNDATA_H
#define MAYAHOST_MFNDATA_H
#include <maya/MFnBase.h>

// Base function set of typed attribute data.
class MFnData : public MFnBase {
public:
    enum Type {
        kInvalid,
        kNumeric,
        kPlugin,
        kPluginGeometry,
        kString,
        kMatrix,
        kStringArray,
        kDoubleArray,
        kFloatArray,
        kIntArray,
        kPointArray,
        kVectorArray,
        kMatrixArray,
        kComponentList,
        kMesh,
        kLattice,
        kNurbsCurve,
        kNurbsSurface,
        kSphere,
        kDynArrayAttrs,
        kDynSweptGeometry,
        kSubdSurface,
        kNObject,
        kNId,
        kAny,
        // A sentinel placed after the real kinds, not a data kind itself.
        kLast
    };

    MFnData() = default;
    // Because this runs during construction, the virtual call reaches MFnBase::setObject rather
    // than any subclass override, and its MStatus is not kept.
    MFnData(const MObject& object) { setObject(object); }
    MFn::Type type() const override { return MFn::kData; }
};

#endif
