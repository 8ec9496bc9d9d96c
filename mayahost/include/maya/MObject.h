#ifndef MAYAHOST_MOBJECT_H
#define MAYAHOST_MOBJECT_H
#include <memory>
#include <maya/MFn.h>
#include <maya/MStatus.h>

namespace mh {
class Object;
}

// Generic handle to a host object: a node, an attribute, a data value or a component.
// Copies refer to the same object.
class MObject {
public:
    MObject() = default;
    MObject(const MObject&) = default;
    MObject(MObject&&) noexcept = default;
    MObject& operator=(const MObject&) = default;
    MObject& operator=(MObject&&) noexcept = default;
    ~MObject() = default;

    bool hasFn(MFn::Type type) const;
    bool isNull() const;
    MFn::Type apiType() const;
    const char* apiTypeStr() const;

    bool operator==(const MObject& other) const;
    bool operator!=(const MObject& other) const { return !(*this == other); }

    // Not const, as in Maya, so that it can be the default of MObject& out-parameters (never written to).
    static MObject kNullObj;

#ifdef MAYAHOST_INTERNAL
    // Host side: wraps an internal object.
    explicit MObject(std::shared_ptr<mh::Object> object) : obj_(std::move(object)) {}
    const std::shared_ptr<mh::Object>& mhObject() const { return obj_; }
#endif

private:
    std::shared_ptr<mh::Object> obj_;
};

#endif
