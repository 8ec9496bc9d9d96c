// Base of every object an MObject can refer to, and the API type hierarchy.
#pragma once
#include <maya/MFn.h>
#include <memory>

namespace mh {

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    virtual MFn::Type apiType() const = 0;
    // False once the object is gone from the scene (a deleted node); MObject::isNull reports it.
    virtual bool alive() const { return true; }
};

// Parent of an API type in the function set hierarchy (kBase has kInvalid as parent).
MFn::Type parentApiType(MFn::Type type);
// True when an object of type `actual` supports the functions of type `wanted`.
bool apiTypeHasFn(MFn::Type actual, MFn::Type wanted);
// Maya's name of the type, e.g. "kMesh".
const char* apiTypeName(MFn::Type type);

} // namespace mh
