// API type hierarchy, MObject and MFnBase.
#include "core/object.h"
#include "core/node.h"

#include <maya/MFnBase.h>
#include <maya/MObject.h>

namespace mh {

// Maps each type to its single parent in the function set hierarchy, so following parents from any
// listed type ends at kBase and then kInvalid; for example kMesh goes to kSurface, kShape,
// kDagNode, kDependencyNode, kNamedObject, kBase and finally kInvalid.
MFn::Type parentApiType(MFn::Type t) {
    switch (t) {
    case MFn::kInvalid: return MFn::kInvalid;
    case MFn::kBase: return MFn::kInvalid;
    case MFn::kNamedObject: return MFn::kBase;
    case MFn::kDependencyNode: return MFn::kNamedObject;
    case MFn::kDagNode: return MFn::kDependencyNode;
    case MFn::kTransform: return MFn::kDagNode;
    case MFn::kJoint: return MFn::kTransform;
    case MFn::kPluginTransformNode: return MFn::kTransform;
    case MFn::kShape: return MFn::kDagNode;
    case MFn::kSurface: return MFn::kShape;
    case MFn::kMesh: return MFn::kSurface;
    case MFn::kNurbsSurface: return MFn::kSurface;
    case MFn::kCurve: return MFn::kShape;
    case MFn::kNurbsCurve: return MFn::kCurve;
    case MFn::kLocator: return MFn::kShape;
    case MFn::kPluginLocatorNode: return MFn::kLocator;
    case MFn::kCamera: return MFn::kShape;
    case MFn::kPluginShape: return MFn::kShape;
    case MFn::kWorld: return MFn::kDagNode;
    case MFn::kGeometryFilt: return MFn::kDependencyNode;
    case MFn::kWeightGeometryFilt: return MFn::kGeometryFilt;
    case MFn::kSkinClusterFilter: return MFn::kGeometryFilt;
    case MFn::kTweak: return MFn::kGeometryFilt;
    case MFn::kPluginDeformerNode: return MFn::kWeightGeometryFilt;
    case MFn::kGroupParts: return MFn::kDependencyNode;
    case MFn::kGroupId: return MFn::kDependencyNode;
    case MFn::kSet: return MFn::kDependencyNode;
    case MFn::kObjectSet: return MFn::kSet;
    case MFn::kPolyCreator: return MFn::kDependencyNode;
    case MFn::kPolyPrimitive: return MFn::kPolyCreator;
    case MFn::kPolyPlane: return MFn::kPolyPrimitive;
    case MFn::kPolyCube: return MFn::kPolyPrimitive;
    case MFn::kPolySphere: return MFn::kPolyPrimitive;
    case MFn::kPluginDependNode: return MFn::kDependencyNode;
    case MFn::kComponent: return MFn::kBase;
    case MFn::kSingleIndexedComponent: return MFn::kComponent;
    case MFn::kDoubleIndexedComponent: return MFn::kComponent;
    case MFn::kMeshComponent: return MFn::kSingleIndexedComponent;
    case MFn::kMeshVertComponent: return MFn::kMeshComponent;
    case MFn::kMeshEdgeComponent: return MFn::kMeshComponent;
    case MFn::kMeshPolygonComponent: return MFn::kMeshComponent;
    case MFn::kMeshMapComponent: return MFn::kMeshComponent;
    case MFn::kMeshVtxFaceComponent: return MFn::kDoubleIndexedComponent;
    case MFn::kCurveCVComponent: return MFn::kSingleIndexedComponent;
    case MFn::kData: return MFn::kBase;
    case MFn::kGeometryData: return MFn::kData;
    case MFn::kMeshData: return MFn::kGeometryData;
    case MFn::kNurbsCurveData: return MFn::kGeometryData;
    case MFn::kPluginGeometryData: return MFn::kGeometryData;
    // These data kinds share kData as their parent, so none of them counts as a kind of another.
    case MFn::kMatrixData:
    case MFn::kStringData:
    case MFn::kStringArrayData:
    case MFn::kNumericData:
    case MFn::kIntArrayData:
    case MFn::kDoubleArrayData:
    case MFn::kFloatArrayData:
    case MFn::kPointArrayData:
    case MFn::kVectorArrayData:
    case MFn::kComponentListData:
    case MFn::kPluginData: return MFn::kData;
    case MFn::kAttribute: return MFn::kBase;
    case MFn::kNumericAttribute:
    case MFn::kTypedAttribute:
    case MFn::kMessageAttribute:
    case MFn::kCompoundAttribute:
    case MFn::kMatrixAttribute:
    case MFn::kFloatMatrixAttribute:
    case MFn::kEnumAttribute:
    case MFn::kGenericAttribute:
    case MFn::kUnitAttribute:
    case MFn::kLightDataAttribute: return MFn::kAttribute;
    // The fixed-size numeric compounds report kCompoundAttribute as their parent, so a function
    // set for compound attributes accepts them.
    case MFn::kAttribute3Double:
    case MFn::kAttribute3Float:
    case MFn::kAttribute2Double:
    case MFn::kAttribute2Float: return MFn::kCompoundAttribute;
    case MFn::kDoubleLinearAttribute:
    case MFn::kDoubleAngleAttribute: return MFn::kUnitAttribute;
    case MFn::kLast: return MFn::kInvalid;
    }
    // Any type not listed in the switch has no parent, so apiTypeHasFn matches it only against
    // itself.
    return MFn::kInvalid;
}

// Walks the parent chain upward from `actual` until it meets `wanted` or kInvalid; for example
// actual kPluginDeformerNode and wanted kGeometryFilt goes through kWeightGeometryFilt and then
// reaches kGeometryFilt, so the result is true.
bool apiTypeHasFn(MFn::Type actual, MFn::Type wanted) {
    // kInvalid never matches, not even itself, so a null MObject, whose apiType is kInvalid,
    // supports no function set.
    if (wanted == MFn::kInvalid || actual == MFn::kInvalid)
        return false;
    // Plug-in nodes also have the functions of the plug-in node base.
    for (MFn::Type t = actual; t != MFn::kInvalid; t = parentApiType(t))
        if (t == wanted)
            return true;
    // Reached once the chain has passed kBase without meeting `wanted`.
    return false;
}

// Each N(x) entry expands to a case that returns the enumerator's own spelling, so every listed
// type's name is exactly the text of its identifier.
const char* apiTypeName(MFn::Type t) {
    switch (t) {
// clang-format off
#define N(x)                                                                                                           \
    case MFn::x: return #x;
        // kInvalid has its own case so that it prints the same as the fallback below.
        N(kInvalid)
        N(kBase) N(kNamedObject) N(kDependencyNode) N(kDagNode) N(kTransform) N(kJoint) N(kShape) N(kSurface) N(kMesh)
            N(kCurve) N(kNurbsCurve) N(kNurbsSurface) N(kLocator) N(kCamera) N(kWorld) N(kGeometryFilt)
                N(kWeightGeometryFilt) N(kSkinClusterFilter) N(kGroupParts) N(kGroupId) N(kSet) N(kObjectSet) N(kTweak)
                    N(kPolyCreator) N(kPolyPrimitive) N(kPolyPlane) N(kPolyCube) N(kPolySphere) N(kPluginDependNode) N(
                        kPluginLocatorNode) N(kPluginShape) N(kPluginTransformNode) N(kPluginDeformerNode) N(kComponent)
                        N(kSingleIndexedComponent) N(kDoubleIndexedComponent) N(kMeshComponent) N(kMeshVertComponent)
                            N(kMeshEdgeComponent) N(kMeshPolygonComponent) N(kMeshVtxFaceComponent) N(kMeshMapComponent)
                                N(kCurveCVComponent) N(kData) N(kMeshData) N(kGeometryData) N(kMatrixData)
                                    N(kStringData) N(kStringArrayData) N(kNumericData) N(kIntArrayData)
                                        N(kDoubleArrayData) N(kFloatArrayData) N(kPointArrayData) N(kVectorArrayData)
                                            N(kComponentListData) N(kNurbsCurveData) N(kPluginData)
                                                N(kPluginGeometryData) N(kAttribute) N(kNumericAttribute)
                                                    N(kTypedAttribute) N(kMessageAttribute) N(kCompoundAttribute)
                                                        N(kMatrixAttribute) N(kFloatMatrixAttribute) N(kEnumAttribute)
                                                            N(kGenericAttribute) N(kUnitAttribute)
                                                                N(kLightDataAttribute) N(kAttribute3Double)
                                                                    N(kAttribute3Float) N(kAttribute2Double)
                                                                        N(kAttribute2Float) N(kDoubleLinearAttribute)
                                                                            N(kDoubleAngleAttribute) N(kLast)
#undef N
        // clang-format on
    }
    // Unlisted types also get "kInvalid" instead of a null pointer, so callers can print the
    // result without checking it.
    return "kInvalid";
}

} // namespace mh

// ---------------- MObject ----------------

MObject MObject::kNullObj;

// A deleted node keeps its shared object while alive() reports false, so an MObject that still
// points at it reads as null and its apiType becomes kInvalid.
bool MObject::isNull() const { return !obj_ || !obj_->alive(); }
MFn::Type MObject::apiType() const { return isNull() ? MFn::kInvalid : obj_->apiType(); }
// Checks isNull first, so an object whose node was deleted answers false for every type.
bool MObject::hasFn(MFn::Type type) const { return !isNull() && mh::apiTypeHasFn(obj_->apiType(), type); }
// A null object prints "kInvalid" because apiType returns kInvalid for it.
const char* MObject::apiTypeStr() const { return mh::apiTypeName(apiType()); }
// Two null objects are equal even when they point at different deleted nodes; otherwise equality
// is identity of the shared object.
bool MObject::operator==(const MObject& other) const {
    if (isNull() && other.isNull())
        return true;
    return obj_ == other.obj_;
}

// ---------------- MFnBase ----------------

bool MFnBase::accepts(const MObject& object) const { return !object.isNull() && object.hasFn(type()); }
// Checks a bare type against the function set's type() by the same parent walk, with no object
// involved.
bool MFnBase::hasObj(MFn::Type t) const { return mh::apiTypeHasFn(t, type()); }
bool MFnBase::hasObj(const MObject& object) const { return accepts(object); }
// Returns the stored object even when it is null; only the status reports the failure.
MObject MFnBase::object(MStatus* rs) const {
    if (rs)
        *rs = obj_.isNull() ? MStatus::kFailure : MStatus::kSuccess;
    return obj_;
}
// A rejected object also clears the stored one, so later calls on the function set do not act on
// the object it held before.
MStatus MFnBase::setObject(const MObject& object) {
    if (!accepts(object)) {
        obj_ = MObject();
        return MStatus::kInvalidParameter;
    }
    obj_ = object;
    return MStatus::kSuccess;
}
