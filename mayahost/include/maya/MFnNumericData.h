/*
 * Names the numeric storage types through the Type enum; apart from that, the class only adds
 * construction from an existing object and reports its function set type.
 */
#ifndef MAYAHOST_MFNNUMERICDATA_H
#define MAYAHOST_MFNNUMERICDATA_H
#include <maya/MFnData.h>

// Numeric data types; only the type constants are used by the stand-in host.
class MFnNumericData : public MFnData {
public:
    enum Type {
        kInvalid,
        kBoolean,
        kByte,
        kChar,
        kShort,
        k2Short,
        k3Short,
        kLong,
        // kInt, k2Int and k3Int share the values of the Long entries, so a switch can list only
        // one name of each pair.
        kInt = kLong,
        k2Long,
        k2Int = k2Long,
        k3Long,
        k3Int = k3Long,
        kInt64,
        kAddr,
        kFloat,
        k2Float,
        k3Float,
        kDouble,
        k2Double,
        k3Double,
        k4Double,
        kLast
    };

    MFnNumericData() = default;
    MFnNumericData(const MObject& object) { setObject(object); }
    MFn::Type type() const override { return MFn::kNumericData; }
};

#endif
