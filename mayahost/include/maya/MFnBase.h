#ifndef MAYAHOST_MFNBASE_H
#define MAYAHOST_MFNBASE_H
#include <maya/MFn.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

// Base of the function sets: an object the set operates on.
class MFnBase {
public:
    MFnBase() = default;
    virtual ~MFnBase() = default;
    virtual MFn::Type type() const { return MFn::kBase; }
    bool hasObj(MFn::Type type) const;
    bool hasObj(const MObject& object) const;
    MObject object(MStatus* ReturnStatus = nullptr) const;
    virtual MStatus setObject(const MObject& object);

protected:
    MFnBase(const MFnBase&) = default;
    MFnBase& operator=(const MFnBase&) = default;
#ifdef MAYAHOST_INTERNAL
    // Host side: true when the object suits this set (object.hasFn(type())).
    bool accepts(const MObject& object) const;
#endif
    MObject obj_;
};

#endif
