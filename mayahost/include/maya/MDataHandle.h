/*
 * Gives typed access to one value: slot_ points at the value being read or written, attr_
 * describes it, and node_ keeps the owning node alive. owned_ can hold shared ownership of a value
 * that belongs to no node. The typed readers and the set overloads work on that slot, and the
 * named setters forward to those overloads.
 */
#ifndef MAYAHOST_MDATAHANDLE_H
#define MAYAHOST_MDATAHANDLE_H
#include <memory>
#include <maya/MFnData.h>
#include <maya/MFnNumericData.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MVector.h>
#include <maya/MFloatVector.h>

class MPxData;

namespace mh {
struct Value;
class Attribute;
class Node;
} // namespace mh

// Access to one value in a node's data block (or a free-standing value for internal attributes).
class MDataHandle {
public:
    MDataHandle();
    MDataHandle(const MDataHandle& other);
    MDataHandle& operator=(const MDataHandle& other);
    ~MDataHandle();

    bool isNumeric() const;
    bool isGeneric(bool& isNumeric, bool& isNull) const;
    MFnNumericData::Type numericType() const;
    MFnData::Type type() const;
    MTypeId typeId() const;
    MObject attribute();
    MObject data();

    // Readers return values (Maya returns references; assigning through them is not supported here).
    bool asBool() const;
    char asChar() const;
    short asShort() const;
    int asInt() const;
    // Gives the same result as asInt.
    int asLong() const { return asInt(); }
    float asFloat() const;
    double asDouble() const;
    MVector asVector() const;
    MFloatVector asFloatVector() const;
    MMatrix asMatrix() const;
    MString asString() const;
    MObject asMesh() const;
    MObject asMeshTransformed() const;
    MObject asNurbsCurve() const;
    MPxData* asPluginData() const;

    void set(bool value);
    void set(char value);
    void set(short value);
    void set(int value);
    void set(float value);
    void set(double value);
    void set(double x, double y, double z);
    void set(float x, float y, float z);
    void set(const MMatrix& value);
    void set(const MVector& value);
    void set(const MFloatVector& value);
    void set(const MString& value);
    MStatus set(const MObject& data);
    MStatus set(MPxData* data);
    // Each named setter forwards to the matching set overload; setMObject discards the MStatus
    // that set(const MObject&) returns, so call set directly when the result matters.
    void setBool(bool value) { set(value); }
    void setInt(int value) { set(value); }
    void setShort(short value) { set(value); }
    void setFloat(float value) { set(value); }
    void setDouble(double value) { set(value); }
    void setString(const MString& value) { set(value); }
    void setMObject(const MObject& data) { set(data); }
    void setMMatrix(const MMatrix& value) { set(value); }
    MStatus copy(const MDataHandle& src);

    void setClean();
    MDataHandle child(const MObject& attribute);

#ifdef MAYAHOST_INTERNAL
    // Host side.
    MDataHandle(const std::shared_ptr<mh::Node>& node, mh::Value* slot, const std::shared_ptr<mh::Attribute>& attr,
                const std::shared_ptr<mh::Value>& owned = nullptr, int elementIndex = -1);
    mh::Value* slot() const { return slot_; }
    const std::shared_ptr<mh::Attribute>& attr() const { return attr_; }
    // A default-constructed handle has a null slot and so reports itself invalid.
    bool isValid() const { return slot_ != nullptr; }
#endif

private:
    std::shared_ptr<mh::Node> node_;
    mh::Value* slot_ = nullptr;
    std::shared_ptr<mh::Attribute> attr_;
    // Shared ownership of a value the handle may hold itself; empty unless the host constructor is
    // given one.
    std::shared_ptr<mh::Value> owned_;
    // Stays -1 unless the host constructor is given an element index.
    int elementIndex_ = -1;
};

#endif
