// Attribute definitions and the attribute function sets.
#include "core/attribute.h"
#include "core/scene.h"

#include <maya/MFnAttribute.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>

#include <algorithm>

namespace mh {

// Each AttrKind maps to one MFn type. Numeric compounds such as double3 have kind Compound, so
// they report kCompoundAttribute and not kNumericAttribute. The final return is reached only for a
// kind value outside the listed enumerators.
MFn::Type Attribute::apiType() const {
    switch (kind) {
    case AttrKind::Numeric: return MFn::kNumericAttribute;
    case AttrKind::Enum: return MFn::kEnumAttribute;
    case AttrKind::Typed: return MFn::kTypedAttribute;
    case AttrKind::Matrix: return MFn::kMatrixAttribute;
    case AttrKind::Message: return MFn::kMessageAttribute;
    case AttrKind::Compound:
        // Numeric compounds (double3 ...) are also numeric attributes in Maya; report the compound type.
        return MFn::kCompoundAttribute;
    case AttrKind::Generic: return MFn::kGenericAttribute;
    }
    return MFn::kAttribute;
}

// Walks the raw parent pointers up to the top-level attribute, then reverses the list so it runs
// top-down. For example, translateX under translate gives {translate, translateX}.
std::vector<const Attribute*> Attribute::chain() const {
    std::vector<const Attribute*> c;
    for (const Attribute* a = this; a; a = a->parent)
        c.push_back(a);
    std::reverse(c.begin(), c.end());
    return c;
}

// Uses the same upward walk as chain(), so a top-level attribute has depth 1 and a compound child
// has depth 2. Callers use it to size per-level index vectors.
unsigned int Attribute::depth() const {
    unsigned int d = 0;
    for (const Attribute* a = this; a; a = a->parent)
        ++d;
    return d;
}

// Walks up from other rather than down from this, so a lookup costs at most the depth of other. It
// returns true when other is this attribute, and false for a null other.
bool Attribute::isAncestorOf(const Attribute* other) const {
    for (const Attribute* a = other; a; a = a->parent)
        if (a == this)
            return true;
    return false;
}

// The shared pointer from attributePtrOf is released at the end of this statement. The raw pointer
// stays valid only while another shared owner keeps the attribute alive.
Attribute* attributeOf(const MObject& object) { return attributePtrOf(object).get(); }

// A null MObject gives null. The dynamic cast also gives null when the MObject holds some other
// kind of internal object.
AttributePtr attributePtrOf(const MObject& object) {
    if (object.isNull())
        return nullptr;
    return std::dynamic_pointer_cast<Attribute>(object.mhObject());
}

} // namespace mh

namespace {

using mh::Attribute;
using mh::AttrKind;

// An empty brief name falls back to the full name. The status is written before the empty-name
// check, so an empty full name reports kInvalidParameter and returns a null MObject, and the
// attribute built above is dropped. Flags keep the Attribute defaults, and dynamic stays false.
MObject makeAttr(const MString& fullName, const MString& briefName, AttrKind kind, MStatus* rs) {
    auto a = std::make_shared<Attribute>();
    a->name = fullName.asChar();
    a->shortName = briefName.length() ? briefName.asChar() : fullName.asChar();
    a->kind = kind;
    if (rs)
        *rs = fullName.length() ? MStatus::kSuccess : MStatus::kInvalidParameter;
    if (!fullName.length())
        return MObject();
    return MObject(std::static_pointer_cast<mh::Object>(a));
}

Attribute* attrOf(const MObject& o) { return mh::attributeOf(o); }

// Shared body of every plain setter: it fails with kFailure when the function set has no attribute
// attached, and otherwise applies f to it in place.
template <typename F>
MStatus setFlag(const MObject& o, F f) {
    Attribute* a = attrOf(o);
    if (!a)
        return MStatus::kFailure;
    f(*a);
    return MStatus::kSuccess;
}

// rs may be null. Without an attached attribute the result is false, so a caller cannot tell "flag
// off" from "no attribute" unless it checks rs.
template <typename F>
bool getFlag(const MObject& o, MStatus* rs, F f) {
    Attribute* a = attrOf(o);
    if (rs)
        *rs = a ? MStatus::kSuccess : MStatus::kFailure;
    return a ? f(*a) : false;
}

} // namespace

// ---------------- MFnAttribute ----------------

MFnAttribute::MFnAttribute(const MObject& object, MStatus* rs) {
    // The constructor reports whatever setObject returns, so a function set built on a
    // non-attribute object reports the failure here.
    MStatus s = setObject(object);
    if (rs)
        *rs = s;
}
MString MFnAttribute::name() const {
    Attribute* a = attrOf(obj_);
    return a ? MString(a->name.c_str()) : MString();
}
MString MFnAttribute::shortName() const {
    Attribute* a = attrOf(obj_);
    return a ? MString(a->shortName.c_str()) : MString();
}
// A top-level attribute has no parent, so it reports kFailure and returns a null MObject.
// shared_from_this requires the parent to be owned by a shared_ptr, which holds for attributes
// made through makeAttr or make_shared.
MObject MFnAttribute::parent(MStatus* rs) const {
    Attribute* a = attrOf(obj_);
    if (!a || !a->parent) {
        if (rs)
            *rs = MStatus::kFailure;
        return MObject();
    }
    if (rs)
        *rs = MStatus::kSuccess;
    return MObject(a->parent->shared_from_this());
}

// Expands to one getter and one setter for a single bool field, both going through getFlag and
// setFlag, so they share the no-attribute failure handling.
#define MH_FLAG(getter, setter, field)                                                                                 \
    bool MFnAttribute::getter(MStatus* rs) const {                                                                     \
        return getFlag(obj_, rs, [](const Attribute& a) { return a.field; });                                          \
    }                                                                                                                  \
    MStatus MFnAttribute::setter(bool state) {                                                                         \
        return setFlag(obj_, [state](Attribute& a) { a.field = state; });                                              \
    }
// For example, this line defines isReadable, which reads Attribute::readable, and setReadable,
// which writes it.
MH_FLAG(isReadable, setReadable, readable)
MH_FLAG(isWritable, setWritable, writable)
MH_FLAG(isConnectable, setConnectable, connectable)
MH_FLAG(isStorable, setStorable, storable)
MH_FLAG(isCached, setCached, cached)
MH_FLAG(isArray, setArray, array)
MH_FLAG(isKeyable, setKeyable, keyable)
MH_FLAG(isHidden, setHidden, hidden)
MH_FLAG(isInternal, setInternal, internal)
MH_FLAG(isWorldSpace, setWorldSpace, worldSpace)
MH_FLAG(indexMatters, setIndexMatters, indexMatters)
MH_FLAG(usesArrayDataBuilder, setUsesArrayDataBuilder, usesArrayDataBuilder)
MH_FLAG(isChannelBoxFlagSet, setChannelBox, channelBox)
#undef MH_FLAG

bool MFnAttribute::isDynamic(MStatus* rs) const {
    // Only a getter exists for dynamic; nothing in this file sets it, so attributes created here
    // report false.
    return getFlag(obj_, rs, [](const Attribute& a) { return a.dynamic; });
}
MStatus MFnAttribute::setAffectsWorldSpace(bool state) {
    return setFlag(obj_, [state](Attribute& a) { a.affectsWorldSpace = state; });
}
MStatus MFnAttribute::setDisconnectBehavior(DisconnectBehavior) {
    // The argument is ignored; the call only reports whether an attribute is attached.
    return attrOf(obj_) ? MStatus::kSuccess : MStatus::kFailure;
}
MStatus MFnAttribute::setNiceNameOverride(const MString&) {
    // The override name is not stored, so success here changes nothing on the attribute.
    return attrOf(obj_) ? MStatus::kSuccess : MStatus::kFailure;
}

// ---------------- MFnNumericAttribute ----------------

MFnNumericAttribute::MFnNumericAttribute(const MObject& object, MStatus* rs) {
    MStatus s = setObject(object);
    if (rs)
        *rs = s;
}

MObject MFnNumericAttribute::create(const MString& fullName, const MString& briefName, MFnNumericData::Type unitType,
                                    double defaultValue, MStatus* rs) {
    // unitType is split into a component count and a per-component type. Scalar types fall to
    // default and keep one component with childType equal to unitType.
    int components = 1;
    MFnNumericData::Type childType = unitType;
    switch (unitType) {
    case MFnNumericData::k2Short:
        components = 2;
        childType = MFnNumericData::kShort;
        break;
    case MFnNumericData::k3Short:
        components = 3;
        childType = MFnNumericData::kShort;
        break;
    case MFnNumericData::k2Int:
        components = 2;
        childType = MFnNumericData::kInt;
        break;
    case MFnNumericData::k3Int:
        components = 3;
        childType = MFnNumericData::kInt;
        break;
    case MFnNumericData::k2Float:
        components = 2;
        childType = MFnNumericData::kFloat;
        break;
    case MFnNumericData::k3Float:
        components = 3;
        childType = MFnNumericData::kFloat;
        break;
    case MFnNumericData::k2Double:
        components = 2;
        childType = MFnNumericData::kDouble;
        break;
    case MFnNumericData::k3Double:
        components = 3;
        childType = MFnNumericData::kDouble;
        break;
    case MFnNumericData::k4Double:
        components = 4;
        childType = MFnNumericData::kDouble;
        break;
    // Rejected before makeAttr, so obj_ keeps its previous attribute.
    case MFnNumericData::kInvalid:
    case MFnNumericData::kLast:
        if (rs)
            *rs = MStatus::kInvalidParameter;
        return MObject();
    default: break;
    }
    // A multi-component type becomes a Compound whose numericType is still the vector type, for
    // example k3Float. On an empty name the early return also leaves obj_ unchanged.
    MObject o = makeAttr(fullName, briefName, components == 1 ? AttrKind::Numeric : AttrKind::Compound, rs);
    if (o.isNull())
        return o;
    Attribute* a = attrOf(o);
    a->numericType = unitType;
    a->defaultNumber = defaultValue;
    // Children take upper-case suffixes on both names. For example, "pos"/"p" with k3Float gives
    // posX/pX, posY/pY and posZ/pZ, each a kFloat child carrying the same default.
    if (components > 1) {
        static const char* suffix[4] = {"X", "Y", "Z", "W"};
        for (int i = 0; i < components; ++i) {
            auto c = std::make_shared<Attribute>();
            c->name = a->name + suffix[i];
            c->shortName = a->shortName + suffix[i];
            c->kind = AttrKind::Numeric;
            c->numericType = childType;
            c->defaultNumber = defaultValue;
            // The child points back with a raw pointer, while the parent's children vector holds
            // the owning shared pointers.
            c->parent = a;
            c->childIndex = static_cast<unsigned int>(i);
            a->children.push_back(c);
        }
    }
    obj_ = o;
    return o;
}

MObject MFnNumericAttribute::create(const MString& fullName, const MString& briefName, const MObject& child1,
                                    const MObject& child2, const MObject& child3, MStatus* rs) {
    MObject o = makeAttr(fullName, briefName, AttrKind::Compound, rs);
    if (o.isNull())
        return o;
    Attribute* a = attrOf(o);
    // Null MObjects and non-attribute objects are skipped, so childIndex stays dense over the
    // children actually added.
    for (const MObject* c : {&child1, &child2, &child3}) {
        auto ca = mh::attributePtrOf(*c);
        if (!ca)
            continue;
        ca->parent = a;
        ca->childIndex = static_cast<unsigned int>(a->children.size());
        a->children.push_back(ca);
    }
    // Two children give k2Double; any other count, including three, gives k3Double.
    a->numericType = a->children.size() == 2 ? MFnNumericData::k2Double : MFnNumericData::k3Double;
    obj_ = o;
    return o;
}

MObject MFnNumericAttribute::createPoint(const MString& fullName, const MString& briefName, MStatus* rs) {
    // A point is a three-float compound with X/Y/Z children, each defaulting to 0.
    return create(fullName, briefName, MFnNumericData::k3Float, 0.0, rs);
}

MObject MFnNumericAttribute::createColor(const MString& fullName, const MString& briefName, MStatus* rs) {
    MObject o = create(fullName, briefName, MFnNumericData::k3Float, 0.0, rs);
    // When create failed, attrOf gives null and the renaming is skipped. Otherwise there are
    // exactly three children, so suffix is indexed within range.
    if (Attribute* a = attrOf(o)) {
        static const char* suffix[3] = {"R", "G", "B"};
        for (size_t i = 0; i < a->children.size(); ++i) {
            a->children[i]->name = a->name + suffix[i];
            a->children[i]->shortName = a->shortName + suffix[i];
        }
    }
    return o;
}

MFnNumericData::Type MFnNumericAttribute::unitType(MStatus* rs) const {
    Attribute* a = attrOf(obj_);
    if (rs)
        *rs = a ? MStatus::kSuccess : MStatus::kFailure;
    // Without an attribute it reports kFailure and returns kInvalid.
    return a ? a->numericType : MFnNumericData::kInvalid;
}

namespace {
// Writes the value to the attribute and to each direct child, so every component of a compound
// gets the same default. Deeper levels are not touched.
MStatus setNumDefault(const MObject& o, double v) {
    return setFlag(o, [v](Attribute& a) {
        a.defaultNumber = v;
        for (auto& c : a.children)
            c->defaultNumber = v;
    });
}
} // namespace

// A bool is stored as 1.0 or 0.0 in the shared double field.
MStatus MFnNumericAttribute::setDefault(bool value) { return setNumDefault(obj_, value ? 1.0 : 0.0); }
MStatus MFnNumericAttribute::setDefault(int value) { return setNumDefault(obj_, value); }
MStatus MFnNumericAttribute::setDefault(float value) { return setNumDefault(obj_, value); }
MStatus MFnNumericAttribute::setDefault(double value) { return setNumDefault(obj_, value); }
// Writes only the children, and at most three of them. The parent's own defaultNumber is left as
// it was. On a scalar with no children it returns kSuccess and changes nothing.
MStatus MFnNumericAttribute::setDefault(double x, double y, double z) {
    return setFlag(obj_, [&](Attribute& a) {
        double v[3] = {x, y, z};
        for (size_t i = 0; i < a.children.size() && i < 3; ++i)
            a.children[i]->defaultNumber = v[i];
    });
}
// Returns the attribute's own defaultNumber. For a compound this is the value from create or the
// single-value setDefault, not the per-child x, y, z.
MStatus MFnNumericAttribute::getDefault(double& value) const {
    Attribute* a = attrOf(obj_);
    if (!a)
        return MStatus::kFailure;
    value = a->defaultNumber;
    return MStatus::kSuccess;
}
// Setting a bound also raises its has-flag, which is what getMin and getMax check. No ordering
// against the other bound is enforced here.
MStatus MFnNumericAttribute::setMin(double v) {
    return setFlag(obj_, [v](Attribute& a) {
        a.hasMin = true;
        a.minValue = v;
    });
}
MStatus MFnNumericAttribute::setMax(double v) {
    return setFlag(obj_, [v](Attribute& a) {
        a.hasMax = true;
        a.maxValue = v;
    });
}
// Soft bounds are only recorded; this file has no getters for them.
MStatus MFnNumericAttribute::setSoftMin(double v) {
    return setFlag(obj_, [v](Attribute& a) {
        a.hasSoftMin = true;
        a.softMin = v;
    });
}
MStatus MFnNumericAttribute::setSoftMax(double v) {
    return setFlag(obj_, [v](Attribute& a) {
        a.hasSoftMax = true;
        a.softMax = v;
    });
}
bool MFnNumericAttribute::hasMin(MStatus* rs) const {
    return getFlag(obj_, rs, [](const Attribute& a) { return a.hasMin; });
}
bool MFnNumericAttribute::hasMax(MStatus* rs) const {
    return getFlag(obj_, rs, [](const Attribute& a) { return a.hasMax; });
}
// Fails when no minimum was ever set, so an unset bound is not confused with a bound of 0.
MStatus MFnNumericAttribute::getMin(double& v) const {
    Attribute* a = attrOf(obj_);
    if (!a || !a->hasMin)
        return MStatus::kFailure;
    v = a->minValue;
    return MStatus::kSuccess;
}
MStatus MFnNumericAttribute::getMax(double& v) const {
    Attribute* a = attrOf(obj_);
    if (!a || !a->hasMax)
        return MStatus::kFailure;
    v = a->maxValue;
    return MStatus::kSuccess;
}

// ---------------- MFnEnumAttribute ----------------

MFnEnumAttribute::MFnEnumAttribute(const MObject& object, MStatus* rs) {
    MStatus s = setObject(object);
    if (rs)
        *rs = s;
}
MObject MFnEnumAttribute::create(const MString& fullName, const MString& briefName, short defaultValue, MStatus* rs) {
    // The default is kept as a double with a kShort numeric type. Unlike the numeric create, obj_
    // is replaced even when o is null.
    MObject o = makeAttr(fullName, briefName, AttrKind::Enum, rs);
    if (Attribute* a = attrOf(o)) {
        a->numericType = MFnNumericData::kShort;
        a->defaultNumber = defaultValue;
    }
    obj_ = o;
    return o;
}
// Rejects a field whose name or whose value is already present. For example, adding ("a",0) then
// ("b",0) fails on the second call. Fields keep their insertion order.
MStatus MFnEnumAttribute::addField(const MString& fieldName, short value) {
    Attribute* a = attrOf(obj_);
    if (!a)
        return MStatus::kFailure;
    for (auto& f : a->enumFields)
        if (f.first == fieldName.asChar() || f.second == value)
            return MStatus::kInvalidParameter;
    a->enumFields.emplace_back(fieldName.asChar(), value);
    return MStatus::kSuccess;
}
// Linear search by value. Since addField keeps values unique, at most one field matches.
MString MFnEnumAttribute::fieldName(short value, MStatus* rs) const {
    Attribute* a = attrOf(obj_);
    if (a)
        for (auto& f : a->enumFields)
            if (f.second == value) {
                if (rs)
                    *rs = MStatus::kSuccess;
                return MString(f.first.c_str());
            }
    if (rs)
        *rs = MStatus::kFailure;
    return MString();
}
// Returns the field's value, not its position. A missing name returns 0 with kFailure, and 0 may
// also be a real value, so check rs.
short MFnEnumAttribute::fieldIndex(const MString& name, MStatus* rs) const {
    Attribute* a = attrOf(obj_);
    if (a)
        for (auto& f : a->enumFields)
            if (f.first == name.asChar()) {
                if (rs)
                    *rs = MStatus::kSuccess;
                return static_cast<short>(f.second);
            }
    if (rs)
        *rs = MStatus::kFailure;
    return 0;
}
// Scans as int and casts the result to short. For example, fields with values 2, 0 and 5 give a
// minimum of 0; getMax gives 5. An empty field list fails.
MStatus MFnEnumAttribute::getMin(short& minValue) const {
    Attribute* a = attrOf(obj_);
    if (!a || a->enumFields.empty())
        return MStatus::kFailure;
    int m = a->enumFields.front().second;
    for (auto& f : a->enumFields)
        m = std::min(m, f.second);
    minValue = static_cast<short>(m);
    return MStatus::kSuccess;
}
MStatus MFnEnumAttribute::getMax(short& maxValue) const {
    Attribute* a = attrOf(obj_);
    if (!a || a->enumFields.empty())
        return MStatus::kFailure;
    int m = a->enumFields.front().second;
    for (auto& f : a->enumFields)
        m = std::max(m, f.second);
    maxValue = static_cast<short>(m);
    return MStatus::kSuccess;
}
MStatus MFnEnumAttribute::setDefault(short index) {
    // The index is not checked against the defined fields.
    return setFlag(obj_, [index](Attribute& a) { a.defaultNumber = index; });
}
MStatus MFnEnumAttribute::getDefault(short& index) const {
    Attribute* a = attrOf(obj_);
    if (!a)
        return MStatus::kFailure;
    // The stored double is truncated to short.
    index = static_cast<short>(a->defaultNumber);
    return MStatus::kSuccess;
}

// ---------------- MFnTypedAttribute ----------------

MFnTypedAttribute::MFnTypedAttribute(const MObject& object, MStatus* rs) {
    MStatus s = setObject(object);
    if (rs)
        *rs = s;
}
// A plug-in typed attribute records kPlugin plus the type id. A default that is not a DataValue
// casts to null, so the attribute ends up with no default data.
MObject MFnTypedAttribute::create(const MString& fullName, const MString& briefName, const MTypeId& id,
                                  MObject defaultData, MStatus* rs) {
    MObject o = makeAttr(fullName, briefName, AttrKind::Typed, rs);
    if (Attribute* a = attrOf(o)) {
        a->dataType = MFnData::kPlugin;
        a->pluginTypeId = id;
        a->defaultData =
            defaultData.isNull() ? nullptr : std::dynamic_pointer_cast<mh::DataValue>(defaultData.mhObject());
    }
    obj_ = o;
    return o;
}
MObject MFnTypedAttribute::create(const MString& fullName, const MString& briefName, MFnData::Type type,
                                  MObject defaultData, MStatus* rs) {
    MObject o = makeAttr(fullName, briefName, AttrKind::Typed, rs);
    if (Attribute* a = attrOf(o)) {
        a->dataType = type;
        a->defaultData =
            defaultData.isNull() ? nullptr : std::dynamic_pointer_cast<mh::DataValue>(defaultData.mhObject());
    }
    obj_ = o;
    return o;
}
MFnData::Type MFnTypedAttribute::attrType(MStatus* rs) const {
    Attribute* a = attrOf(obj_);
    if (rs)
        *rs = a ? MStatus::kSuccess : MStatus::kFailure;
    return a ? a->dataType : MFnData::kInvalid;
}
// An attribute without default data still returns kSuccess, handing back a null MObject.
MStatus MFnTypedAttribute::getDefault(MObject& defaultData) {
    Attribute* a = attrOf(obj_);
    if (!a)
        return MStatus::kFailure;
    defaultData = a->defaultData ? MObject(std::static_pointer_cast<mh::Object>(a->defaultData)) : MObject();
    return MStatus::kSuccess;
}
MStatus MFnTypedAttribute::setDefault(const MObject& defaultData) {
    Attribute* a = attrOf(obj_);
    if (!a)
        return MStatus::kFailure;
    a->defaultData = defaultData.isNull() ? nullptr : std::dynamic_pointer_cast<mh::DataValue>(defaultData.mhObject());
    return MStatus::kSuccess;
}

// ---------------- MFnMessageAttribute ----------------

MFnMessageAttribute::MFnMessageAttribute(const MObject& object, MStatus* rs) {
    MStatus s = setObject(object);
    if (rs)
        *rs = s;
}
MObject MFnMessageAttribute::create(const MString& fullName, const MString& briefName, MStatus* rs) {
    MObject o = makeAttr(fullName, briefName, AttrKind::Message, rs);
    // A message attribute carries no value, so it is marked not storable.
    if (Attribute* a = attrOf(o))
        a->storable = false;
    obj_ = o;
    return o;
}

// ---------------- MFnMatrixAttribute ----------------

MFnMatrixAttribute::MFnMatrixAttribute(const MObject& object, MStatus* rs) {
    MStatus s = setObject(object);
    if (rs)
        *rs = s;
}
// The Type argument is ignored. dataType is always kMatrix, so values are read as matrix data.
MObject MFnMatrixAttribute::create(const MString& fullName, const MString& briefName, Type, MStatus* rs) {
    MObject o = makeAttr(fullName, briefName, AttrKind::Matrix, rs);
    if (Attribute* a = attrOf(o))
        a->dataType = MFnData::kMatrix;
    obj_ = o;
    return o;
}
MStatus MFnMatrixAttribute::setDefault(const MMatrix& matrix) {
    Attribute* a = attrOf(obj_);
    if (!a)
        return MStatus::kFailure;
    // Each call wraps the matrix in a new MatrixDataValue, replacing any earlier default object.
    auto d = std::make_shared<mh::MatrixDataValue>();
    d->matrix = matrix;
    a->defaultData = d;
    return MStatus::kSuccess;
}

// ---------------- MFnCompoundAttribute ----------------

MFnCompoundAttribute::MFnCompoundAttribute(const MObject& object, MStatus* rs) {
    MStatus s = setObject(object);
    if (rs)
        *rs = s;
}
MObject MFnCompoundAttribute::create(const MString& fullName, const MString& briefName, MStatus* rs) {
    // Starts with no children; they are attached afterwards through addChild.
    MObject o = makeAttr(fullName, briefName, AttrKind::Compound, rs);
    obj_ = o;
    return o;
}
MStatus MFnCompoundAttribute::addChild(const MObject& child) {
    Attribute* a = attrOf(obj_);
    auto c = mh::attributePtrOf(child);
    // Rejects a null attribute, the compound itself, and a child that already has a parent. New
    // children are appended, so childIndex equals their position.
    if (!a || !c || c.get() == a || c->parent)
        return MStatus::kInvalidParameter;
    c->parent = a;
    c->childIndex = static_cast<unsigned int>(a->children.size());
    a->children.push_back(c);
    return MStatus::kSuccess;
}
MStatus MFnCompoundAttribute::removeChild(const MObject& child) {
    Attribute* a = attrOf(obj_);
    auto c = mh::attributePtrOf(child);
    if (!a || !c)
        return MStatus::kInvalidParameter;
    // Matching is by shared-pointer identity, so only a direct child of this compound is found.
    auto it = std::find(a->children.begin(), a->children.end(), c);
    if (it == a->children.end())
        return MStatus::kInvalidParameter;
    a->children.erase(it);
    c->parent = nullptr;
    // Renumbers after the erase so that childIndex keeps matching the vector position. For
    // example, removing b from a,b,c moves c to index 1.
    for (size_t i = 0; i < a->children.size(); ++i)
        a->children[i]->childIndex = static_cast<unsigned int>(i);
    return MStatus::kSuccess;
}
unsigned int MFnCompoundAttribute::numChildren(MStatus* rs) const {
    Attribute* a = attrOf(obj_);
    if (rs)
        *rs = a ? MStatus::kSuccess : MStatus::kFailure;
    return a ? static_cast<unsigned int>(a->children.size()) : 0;
}
MObject MFnCompoundAttribute::child(unsigned int index, MStatus* rs) const {
    Attribute* a = attrOf(obj_);
    // An out-of-range index reports kInvalidParameter, not kFailure.
    if (!a || index >= a->children.size()) {
        if (rs)
            *rs = MStatus::kInvalidParameter;
        return MObject();
    }
    if (rs)
        *rs = MStatus::kSuccess;
    return MObject(std::static_pointer_cast<mh::Object>(a->children[index]));
}
