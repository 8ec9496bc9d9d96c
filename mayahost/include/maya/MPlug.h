/*
 * Declares a plug, a handle naming a node attribute, an array element or a compound child. Through
 * a plug, code reads and writes values, walks arrays and compounds, and lists connections. Each
 * plug owns its reference through a unique_ptr to an mh::PlugRef, which is an incomplete type
 * here. Because of that, copying, assignment and destruction are declared out of line. The typed
 * setters are reached either directly or through the setValue overloads, which only forward.
 */
#ifndef MAYAHOST_MPLUG_H
#define MAYAHOST_MPLUG_H
#include <memory>
#include <vector>
#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

class MPlugArray;
class MIntArray;
class MDataHandle;
class MDGContext;

namespace mh {
class Node;
class Attribute;
struct PlugRef;
} // namespace mh

// A node attribute, or one element or child of it. Array elements are addressed by logical index;
// physical index is the position among the existing elements in ascending logical order.
class MPlug {
public:
    MPlug();
    MPlug(const MObject& node, const MObject& attribute);
    // Declared explicitly because the unique_ptr member is move-only, which would leave a
    // defaulted copy constructor deleted.
    MPlug(const MPlug& other);
    MPlug& operator=(const MPlug& other);
    // Out of line because unique_ptr needs the complete PlugRef type to delete it. Declaring this
    // destructor and the copy operations also suppresses implicit moves, so MPlug values are
    // copied.
    ~MPlug();

    MObject attribute(MStatus* ReturnStatus = nullptr) const;
    MObject node(MStatus* ReturnStatus = nullptr) const;
    MString name(MStatus* ReturnStatus = nullptr) const;
    // Arguments are positional, so setting useLongNames means giving all five flags before it as
    // well.
    MString partialName(bool includeNodeName = false, bool includeNonMandatoryIndices = false,
                        bool includeInstancedIndices = false, bool useAlias = false, bool useFullAttributePath = false,
                        bool useLongNames = false, MStatus* ReturnStatus = nullptr) const;
    MString info(MStatus* ReturnStatus = nullptr) const;
    bool isNull(MStatus* ReturnStatus = nullptr) const;

    MStatus setAttribute(MObject& attribute);

    bool isArray(MStatus* ReturnStatus = nullptr) const;
    bool isElement(MStatus* ReturnStatus = nullptr) const;
    bool isCompound(MStatus* ReturnStatus = nullptr) const;
    bool isChild(MStatus* ReturnStatus = nullptr) const;
    bool isConnected(MStatus* ReturnStatus = nullptr) const;
    bool isSource(MStatus* ReturnStatus = nullptr) const;
    bool isDestination(MStatus* ReturnStatus = nullptr) const;
    bool isNetworked(MStatus* ReturnStatus = nullptr) const;
    bool isKeyable(MStatus* ReturnStatus = nullptr) const;
    bool isLocked(MStatus* ReturnStatus = nullptr) const;
    bool isDynamic(MStatus* ReturnStatus = nullptr) const;
    bool isDefaultValue(bool forceEval = true, MStatus* ReturnStatus = nullptr) const;

    // Array plugs.
    unsigned int numElements(MStatus* ReturnStatus = nullptr) const;
    unsigned int evaluateNumElements(MStatus* ReturnStatus = nullptr) const;
    unsigned int numConnectedElements(MStatus* ReturnStatus = nullptr) const;
    // With existing elements at logical 0, 3 and 7, elementByLogicalIndex(3) and
    // elementByPhysicalIndex(1) name the same element.
    MPlug elementByLogicalIndex(unsigned int logicalIndex, MStatus* ReturnStatus = nullptr) const;
    MPlug elementByPhysicalIndex(unsigned int physicalIndex, MStatus* ReturnStatus = nullptr) const;
    // Takes a physical index, not a logical one, and passes no status, so a failure cannot reach
    // the caller.
    MPlug operator[](unsigned int physicalIndex) const { return elementByPhysicalIndex(physicalIndex); }
    unsigned int getExistingArrayAttributeIndices(MIntArray& indices, MStatus* ReturnStatus = nullptr);
    unsigned int logicalIndex(MStatus* ReturnStatus = nullptr) const;
    MPlug array(MStatus* ReturnStatus = nullptr) const;
    // Sets the logical index of the ancestor array plug with this attribute (null: this plug's own).
    MStatus selectAncestorLogicalIndex(unsigned int index, const MObject& attribute = MObject::kNullObj);

    // Compounds.
    unsigned int numChildren(MStatus* ReturnStatus = nullptr) const;
    // The attribute is taken by non-const reference, so a temporary MObject cannot be passed.
    MPlug child(MObject& attr, MStatus* ReturnStatus = nullptr) const;
    MPlug child(unsigned int index, MStatus* ReturnStatus = nullptr) const;
    MPlug parent(MStatus* ReturnStatus = nullptr) const;

    // Connections. asDst: plugs feeding this one; asSrc: plugs fed by this one.
    bool connectedTo(MPlugArray& array, bool asDst, bool asSrc, MStatus* ReturnStatus = nullptr) const;
    MPlug source(MStatus* ReturnStatus = nullptr) const;
    bool destinations(MPlugArray& theDestinations, MStatus* ReturnStatus = nullptr) const;

    // Values.
    bool asBool(MStatus* ReturnStatus = nullptr) const;
    int asInt(MStatus* ReturnStatus = nullptr) const;
    short asShort(MStatus* ReturnStatus = nullptr) const;
    char asChar(MStatus* ReturnStatus = nullptr) const;
    float asFloat(MStatus* ReturnStatus = nullptr) const;
    double asDouble(MStatus* ReturnStatus = nullptr) const;
    MString asString(MStatus* ReturnStatus = nullptr) const;
    MObject asMObject(MStatus* ReturnStatus = nullptr) const;
    MDataHandle asMDataHandle(MStatus* ReturnStatus = nullptr) const;

    MStatus getValue(bool& value) const;
    MStatus getValue(int& value) const;
    MStatus getValue(short& value) const;
    MStatus getValue(float& value) const;
    MStatus getValue(double& value) const;
    MStatus getValue(MString& value) const;
    MStatus getValue(MObject& value) const;

    MStatus setBool(bool value);
    MStatus setInt(int value);
    MStatus setShort(short value);
    MStatus setChar(char value);
    MStatus setFloat(float value);
    MStatus setDouble(double value);
    MStatus setString(const MString& value);
    MStatus setMObject(const MObject& value);
    MStatus setMDataHandle(const MDataHandle& value);

    // Each setValue forwards to the typed setter. There is no char overload, so setValue('x')
    // promotes the char to int and calls setInt rather than setChar.
    MStatus setValue(bool value) { return setBool(value); }
    MStatus setValue(int value) { return setInt(value); }
    MStatus setValue(short value) { return setShort(value); }
    MStatus setValue(float value) { return setFloat(value); }
    MStatus setValue(double value) { return setDouble(value); }
    MStatus setValue(const MString& value) { return setString(value); }
    // Without this overload, a string literal would pick setValue(bool), because the
    // pointer-to-bool conversion beats the user-defined conversion to MString.
    MStatus setValue(const char* value) { return setString(MString(value)); }
    MStatus setValue(const MObject& value) { return setMObject(value); }

    bool operator==(const MPlug& other) const;
    bool operator!=(const MPlug& other) const { return !(*this == other); }
    // Compares this plug against an attribute object rather than against another plug.
    bool operator==(const MObject& attribute) const;
    bool operator!=(const MObject& attribute) const { return !(*this == attribute); }

#ifdef MAYAHOST_INTERNAL
    // Host side.
    explicit MPlug(const mh::PlugRef& ref);
    // Dereferences ref_ unchecked, so ref_ must be non-null.
    const mh::PlugRef& ref() const { return *ref_; }
    mh::PlugRef& ref() { return *ref_; }
#endif

private:
    // Uniquely owned, so each MPlug holds its own PlugRef.
    std::unique_ptr<mh::PlugRef> ref_;
};

#endif
