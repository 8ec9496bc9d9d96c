/*
 * Function set over an attribute object. It reads the long and short names and the parent
 * attribute, and exposes a set of boolean flags, each query paired with a setter that returns
 * MStatus. Queries take an optional MStatus out-parameter. type() reports kAttribute, which
 * MFnBase's object check compares against; derived attribute sets override it with their own kind.
 */
#ifndef MAYAHOST_MFNATTRIBUTE_H
#define MAYAHOST_MFNATTRIBUTE_H
#include <maya/MFnBase.h>
#include <maya/MString.h>

// Attribute definition: names and flags.
class MFnAttribute : public MFnBase {
public:
    // Selects what setDisconnectBehavior applies when a connection to the attribute is removed.
    enum DisconnectBehavior { kDelete, kReset, kNothing };

    MFnAttribute() = default;
    // The optional ReturnStatus reports whether the object was accepted by this set.
    MFnAttribute(const MObject& object, MStatus* ReturnStatus = nullptr);
    // Derived sets replace this, for example with kEnumAttribute or kCompoundAttribute, so each
    // set checks objects against its own kind.
    MFn::Type type() const override { return MFn::kAttribute; }

    MString name() const;
    MString shortName() const;
    MObject parent(MStatus* ReturnStatus = nullptr) const;

    bool isReadable(MStatus* ReturnStatus = nullptr) const;
    bool isWritable(MStatus* ReturnStatus = nullptr) const;
    bool isConnectable(MStatus* ReturnStatus = nullptr) const;
    bool isStorable(MStatus* ReturnStatus = nullptr) const;
    bool isCached(MStatus* ReturnStatus = nullptr) const;
    bool isArray(MStatus* ReturnStatus = nullptr) const;
    bool isKeyable(MStatus* ReturnStatus = nullptr) const;
    bool isHidden(MStatus* ReturnStatus = nullptr) const;
    bool isInternal(MStatus* ReturnStatus = nullptr) const;
    bool isDynamic(MStatus* ReturnStatus = nullptr) const;
    bool isWorldSpace(MStatus* ReturnStatus = nullptr) const;
    // Paired with setIndexMatters; both are flags on the attribute, and the query takes a status
    // out-parameter like the others.
    bool indexMatters(MStatus* ReturnStatus = nullptr) const;
    bool usesArrayDataBuilder(MStatus* ReturnStatus = nullptr) const;
    bool isChannelBoxFlagSet(MStatus* ReturnStatus = nullptr) const;

    MStatus setReadable(bool state);
    MStatus setWritable(bool state);
    MStatus setConnectable(bool state);
    MStatus setStorable(bool state);
    MStatus setCached(bool state);
    MStatus setArray(bool state);
    MStatus setKeyable(bool state);
    MStatus setHidden(bool state);
    MStatus setInternal(bool state);
    MStatus setWorldSpace(bool state);
    MStatus setIndexMatters(bool state);
    MStatus setUsesArrayDataBuilder(bool state);
    MStatus setChannelBox(bool state);
    // Unlike the other setters, this one has no matching query in this set.
    MStatus setAffectsWorldSpace(bool state);
    MStatus setDisconnectBehavior(DisconnectBehavior behavior);
    // Sets only a display name; the name used by name() and shortName() is given to the derived
    // sets' create calls.
    MStatus setNiceNameOverride(const MString& name);
};

#endif
