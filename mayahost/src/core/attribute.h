// Attribute definitions, shared by all nodes of a type (static) or owned by one node (dynamic).
#pragma once
#include "core/data.h"
#include "core/object.h"
#include <maya/MFnData.h>
#include <maya/MFnNumericData.h>
#include <maya/MTypeId.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mh {

enum class AttrKind {
    Numeric,  // bool/int/float/double scalar, stored as a double
    Enum,     // integer with named fields
    Typed,    // DataValue (string, matrix, mesh, plug-in data ...)
    Matrix,   // MFnMatrixAttribute: a matrix, read as matrix data
    Message,  // no value, connections only
    Compound, // children
    Generic
};

class Attribute : public Object {
public:
    MFn::Type apiType() const override;

    std::string name;
    std::string shortName;
    AttrKind kind = AttrKind::Numeric;

    // Numeric and enum.
    MFnNumericData::Type numericType = MFnNumericData::kDouble;
    double defaultNumber = 0.0;
    bool hasMin = false, hasMax = false, hasSoftMin = false, hasSoftMax = false;
    double minValue = 0.0, maxValue = 0.0, softMin = 0.0, softMax = 0.0;
    std::vector<std::pair<std::string, int>> enumFields;

    // Typed.
    MFnData::Type dataType = MFnData::kInvalid;
    MTypeId pluginTypeId;
    std::shared_ptr<DataValue> defaultData;

    // Flags, with Maya's defaults.
    bool readable = true;
    bool writable = true;
    bool connectable = true;
    bool storable = true;
    bool keyable = false;
    bool cached = true;
    bool internal = false;
    bool hidden = false;
    bool array = false;
    bool indexMatters = true;
    bool usesArrayDataBuilder = false;
    bool worldSpace = false;
    bool channelBox = false;
    bool affectsWorldSpace = false;

    // Compound children in order; a child knows its parent and position.
    std::vector<std::shared_ptr<Attribute>> children;
    Attribute* parent = nullptr;
    unsigned int childIndex = 0;

    bool dynamic = false;

    // Chain from the top-level attribute down to this one.
    std::vector<const Attribute*> chain() const;
    // Number of levels in chain().
    unsigned int depth() const;
    bool isAncestorOf(const Attribute* other) const; // other below this (or equal)
    bool matchesName(const std::string& n) const { return n == name || n == shortName; }
    bool isNumericLike() const { return kind == AttrKind::Numeric || kind == AttrKind::Enum; }
};

using AttributePtr = std::shared_ptr<Attribute>;

// The internal attribute behind an MObject, or null.
Attribute* attributeOf(const class ::MObject& object);
AttributePtr attributePtrOf(const class ::MObject& object);

} // namespace mh
