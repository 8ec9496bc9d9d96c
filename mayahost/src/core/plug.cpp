// MPlug.
#include "core/scene.h"

#include <maya/MDataHandle.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPxNode.h>

#include <algorithm>
#include <cmath>

using mh::AttrKind;
using mh::PlugRef;
using mh::Scene;
using mh::Value;

namespace {

// Writes the status only when the caller passed a pointer; `bad` lets a failure report
// kInvalidParameter instead of the default kFailure.
void ok(MStatus* rs, bool good, MStatus::MStatusCode bad = MStatus::kFailure) {
    if (rs)
        *rs = good ? MStatus::kSuccess : bad;
}

// Existing logical indices of an array plug, ascending.
std::vector<unsigned> existing(const PlugRef& r) {
    std::vector<unsigned> out;
    // When an array level above the leaf has no index the element set is undefined, so the result
    // is empty.
    if (!r.ancestorsResolved())
        return out;
    if (mh::ArrayStorage* st = r.node->storageFor(r.attr.get())) {
        // Drops the leaf's own index, since the storage wants only the levels above; for example
        // weightList[2].weights with indices {2, -1} passes {2}.
        std::vector<int> above(r.indices.begin(), r.indices.end() - 1);
        st->existingIndices(*r.attr, above, out);
        return out;
    }
    // Reads with create set to false, so asking for indices never creates an empty slot.
    if (const Value* v = Scene::get().slotFor(r, false))
        for (auto& e : v->elements)
            out.push_back(e.first);
    return out;
}

// A plug whose node was deleted counts as invalid even though it still holds the node pointer.
bool valid(const PlugRef& r) { return !r.isNull() && r.node->alive(); }

// Number of existing elements of an array plug.
size_t elementCount(const PlugRef& r) {
    if (!r.ancestorsResolved())
        return 0;
    // A custom storage answers the count itself, so large arrays are not listed one by one.
    if (mh::ArrayStorage* st = r.node->storageFor(r.attr.get()))
        return st->elementCount(*r.attr, std::vector<int>(r.indices.begin(), r.indices.end() - 1));
    const Value* v = Scene::get().slotFor(r, false);
    return v ? v->elements.size() : 0;
}

// Logical index of the element of an array plug at a physical index; false when out of range.
bool elementAt(const PlugRef& r, size_t physical, unsigned& logical) {
    if (!r.ancestorsResolved())
        return false;
    if (mh::ArrayStorage* st = r.node->storageFor(r.attr.get()))
        return st->elementAt(*r.attr, std::vector<int>(r.indices.begin(), r.indices.end() - 1), physical, logical);
    const Value* v = Scene::get().slotFor(r, false);
    if (!v)
        return false;
    // Maps position to key; with elements at logical indices 0, 5 and 9, physical 1 gives logical
    // 5 and physical 3 is out of range.
    auto it = v->elements.atPhysical(physical);
    if (it == v->elements.end())
        return false;
    logical = it->first;
    return true;
}

// Value of a plug as seen by readers: internal attributes ask the node first.
bool readValue(const MPlug& plug, Value& out) {
    const PlugRef& r = plug.ref();
    if (!valid(r) || !r.ancestorsResolved())
        return false;
    // For an internal attribute of a plug-in node, getInternalValue fills a temporary Value seeded
    // with the default number; when it returns true that value is used and the scene is not
    // pulled.
    if (r.attr->internal) {
        if (MPxNode* px = r.node->userNode()) {
            auto owned = std::make_shared<Value>();
            owned->number = r.attr->defaultNumber;
            // The shared pointer passed to the handle keeps the temporary Value alive while the
            // node works on it.
            MDataHandle h(r.node, owned.get(), r.attr, owned);
            if (px->getInternalValue(plug, h)) {
                out = *owned;
                return true;
            }
        }
    }
    // Otherwise the scene value is pulled, which can run compute on dirty plugs.
    const Value* v = Scene::get().pull(r);
    if (v) {
        out = *v;
    } else {
        out = Value();
        out.number = r.attr->defaultNumber;
        if (r.attr->defaultData && !r.isArrayPlug())
            out.data = r.attr->defaultData;
    }
    // Falls back to defaults instead of failing, so false means only an invalid plug or an
    // unresolved ancestor index.
    return true;
}

// Applies min and max first and then the numeric kind; for example an int attribute with max 10
// turns 12.7 into 10, -3.7 with no min becomes -3 by truncation toward zero, and a boolean turns
// any nonzero value into 1.
double clampNumber(const mh::Attribute& a, double v) {
    if (a.hasMin && v < a.minValue)
        v = a.minValue;
    if (a.hasMax && v > a.maxValue)
        v = a.maxValue;
    switch (a.numericType) {
    case MFnNumericData::kBoolean: return v != 0.0 ? 1.0 : 0.0;
    case MFnNumericData::kByte:
    case MFnNumericData::kChar:
    case MFnNumericData::kShort:
    case MFnNumericData::kInt:
    case MFnNumericData::kInt64: return std::trunc(v);
    // Rounds to float precision but still returns a double.
    case MFnNumericData::kFloat: return static_cast<float>(v);
    default: return v;
    }
}

// An internal attribute offers the write to setInternalValue first; when the node accepts it, the
// scene store is skipped but valueChanged still runs so dependents learn of the change; a declined
// write falls through to Scene::store.
MStatus writeValue(MPlug& plug, const Value& value) {
    PlugRef& r = plug.ref();
    if (!valid(r) || !r.ancestorsResolved())
        return MStatus::kInvalidParameter;
    if (r.attr->internal) {
        if (MPxNode* px = r.node->userNode()) {
            auto owned = std::make_shared<Value>(value);
            MDataHandle h(r.node, owned.get(), r.attr, owned);
            if (px->setInternalValue(plug, h)) {
                Scene::get().valueChanged(r);
                return MStatus::kSuccess;
            }
        }
    }
    return Scene::get().store(r, value);
}

// Numeric writes are refused on non-numeric attributes and on whole array plugs; only single
// values can be set.
MStatus writeNumber(MPlug& plug, double v) {
    const PlugRef& r = plug.ref();
    if (!valid(r))
        return MStatus::kInvalidParameter;
    if (!r.attr->isNumericLike())
        return MStatus::kInvalidParameter;
    if (r.isArrayPlug())
        return MStatus::kInvalidParameter;
    // Inside a custom storage the value goes straight to the storage, bypassing writeValue, so
    // neither setInternalValue nor Scene::store sees it.
    if (mh::ArrayStorage* st = r.node->storageFor(r.attr.get())) {
        if (!r.ancestorsResolved())
            return MStatus::kInvalidParameter;
        MStatus s = st->set(*r.attr, r.indices, clampNumber(*r.attr, v));
        // MStatus converts to true on success, so only a stored value notifies dependents.
        if (s)
            Scene::get().valueChanged(r);
        return s;
    }
    // Without a storage the write is a Value holding only the clamped number.
    Value val;
    val.number = clampNumber(*r.attr, v);
    return writeValue(plug, val);
}

// Reads follow the same split as writes, through a custom storage when the attribute lies under
// one and through readValue otherwise.
double readNumber(const MPlug& plug, MStatus* rs) {
    const PlugRef& r = plug.ref();
    if (valid(r))
        if (mh::ArrayStorage* st = r.node->storageFor(r.attr.get())) {
            if (!r.attr->isNumericLike() || r.isArrayPlug() || !r.ancestorsResolved()) {
                ok(rs, false, MStatus::kInvalidParameter);
                return 0.0;
            }
            double d = r.attr->defaultNumber;
            // A missing element is not an error; it reads as the attribute default.
            if (!st->get(*r.attr, r.indices, d))
                d = r.attr->defaultNumber;
            ok(rs, true);
            return d;
        }
    Value v;
    // The second valid() check covers the case where the storage branch was skipped because the
    // plug was invalid.
    if (!valid(r) || !r.attr->isNumericLike() || r.isArrayPlug() || !readValue(plug, v)) {
        ok(rs, false, MStatus::kInvalidParameter);
        return 0.0;
    }
    ok(rs, true);
    return v.number;
}

} // namespace

// ---------------- construction ----------------

MPlug::MPlug() : ref_(new PlugRef) {}

// An unknown node or attribute, or an attribute the node does not have, leaves a null plug;
// otherwise every level of the chain starts at -1, with no element chosen.
MPlug::MPlug(const MObject& node, const MObject& attribute) : ref_(new PlugRef) {
    mh::NodePtr n = mh::nodeOf(node);
    mh::AttributePtr a = mh::attributePtrOf(attribute);
    if (!n || !a || !n->hasAttribute(a.get()))
        return;
    ref_->node = n;
    ref_->attr = a;
    ref_->indices.assign(a->depth(), -1);
}

// A shorter index list is padded with -1 up to the attribute depth; a longer one is kept as given.
MPlug::MPlug(const mh::PlugRef& ref) : ref_(new PlugRef(ref)) {
    if (ref_->attr && ref_->indices.size() < ref_->attr->depth())
        ref_->indices.resize(ref_->attr->depth(), -1);
}
// Copies the PlugRef itself, so the element and child methods below can change the copy's indices
// without touching this plug.
MPlug::MPlug(const MPlug& other) : ref_(new PlugRef(*other.ref_)) {}
MPlug& MPlug::operator=(const MPlug& other) {
    *ref_ = *other.ref_;
    return *this;
}
MPlug::~MPlug() = default;

// Reports failure when either the node or the attribute is missing, yet still returns the
// attribute when only the node is absent.
MObject MPlug::attribute(MStatus* rs) const {
    ok(rs, !ref_->isNull());
    return ref_->attr ? MObject(std::static_pointer_cast<mh::Object>(ref_->attr)) : MObject();
}

MObject MPlug::node(MStatus* rs) const {
    ok(rs, !ref_->isNull());
    return ref_->node ? mh::toMObject(ref_->node) : MObject();
}

MString MPlug::name(MStatus* rs) const {
    ok(rs, !ref_->isNull());
    if (ref_->isNull())
        return MString();
    return MString(ref_->name(true, true).c_str());
}

MString MPlug::partialName(bool includeNodeName, bool, bool, bool, bool useFullAttributePath, bool useLongNames,
                           MStatus* rs) const {
    ok(rs, !ref_->isNull());
    if (ref_->isNull())
        return MString();
    // With the full path every level and its index is named, through PlugRef::name.
    if (useFullAttributePath)
        return MString(ref_->name(useLongNames, includeNodeName).c_str());
    // Without the full path only the last attribute (with its index) is named.
    std::string s = includeNodeName ? ref_->node->name() + "." : std::string();
    s += useLongNames ? ref_->attr->name : ref_->attr->shortName;
    // Only the leaf's own index is added; for example node.weightList[2].weights[7] without the
    // full path becomes "node.weights[7]".
    if (ref_->attr->array && ref_->indices.back() >= 0)
        s += "[" + std::to_string(ref_->indices.back()) + "]";
    return MString(s.c_str());
}

MString MPlug::info(MStatus* rs) const { return name(rs); }

// Always succeeds; a plug on a deleted node reads as null.
bool MPlug::isNull(MStatus* rs) const {
    ok(rs, true);
    return ref_->isNull() || !ref_->node->alive();
}

// Choosing another attribute resets every index to -1, because the old indices belonged to the old
// chain.
MStatus MPlug::setAttribute(MObject& attribute) {
    mh::AttributePtr a = mh::attributePtrOf(attribute);
    if (!a || !ref_->node || !ref_->node->hasAttribute(a.get()))
        return MStatus::kInvalidParameter;
    ref_->attr = a;
    ref_->indices.assign(a->depth(), -1);
    return MStatus::kSuccess;
}

// ---------------- structure ----------------

bool MPlug::isArray(MStatus* rs) const {
    ok(rs, !ref_->isNull());
    return ref_->isArrayPlug();
}
bool MPlug::isElement(MStatus* rs) const {
    ok(rs, !ref_->isNull());
    return ref_->isElementPlug();
}
bool MPlug::isCompound(MStatus* rs) const {
    ok(rs, !ref_->isNull());
    return ref_->attr && ref_->attr->kind == AttrKind::Compound;
}
bool MPlug::isChild(MStatus* rs) const {
    ok(rs, !ref_->isNull());
    return ref_->attr && ref_->attr->parent;
}
// A plug is a source when any connection leaves it, as reported by the scene's connectionsFrom.
bool MPlug::isSource(MStatus* rs) const {
    ok(rs, !ref_->isNull());
    return valid(*ref_) && !Scene::get().connectionsFrom(*ref_).empty();
}
bool MPlug::isDestination(MStatus* rs) const {
    ok(rs, !ref_->isNull());
    return valid(*ref_) && !Scene::get().connectionsTo(*ref_).empty();
}
// When the plug is not a source, the status from isDestination replaces the first one.
bool MPlug::isConnected(MStatus* rs) const { return isSource(rs) || isDestination(rs); }
// Answers whether the plug still refers to a live node and attribute.
bool MPlug::isNetworked(MStatus* rs) const {
    ok(rs, !ref_->isNull());
    return valid(*ref_);
}
bool MPlug::isKeyable(MStatus* rs) const {
    ok(rs, !ref_->isNull());
    return ref_->attr && ref_->attr->keyable;
}
bool MPlug::isLocked(MStatus* rs) const {
    ok(rs, !ref_->isNull());
    return false;
}
bool MPlug::isDynamic(MStatus* rs) const {
    ok(rs, !ref_->isNull());
    return ref_->attr && ref_->attr->dynamic;
}
// Numeric values compare with the default number, compounds and arrays count as default while
// unassigned, and data counts as default when absent or the very same object as the default, so an
// equal copy does not count.
bool MPlug::isDefaultValue(bool, MStatus* rs) const {
    Value v;
    if (!readValue(*this, v)) {
        ok(rs, false);
        return false;
    }
    ok(rs, true);
    if (ref_->attr->isNumericLike())
        return v.number == ref_->attr->defaultNumber;
    if (ref_->attr->kind == AttrKind::Compound || ref_->attr->array)
        return !v.assigned;
    return !v.data || v.data == ref_->attr->defaultData;
}

// Counts elements only for an array plug whose ancestor levels all have indices.
unsigned int MPlug::numElements(MStatus* rs) const {
    if (!valid(*ref_) || !ref_->isArrayPlug() || !ref_->ancestorsResolved()) {
        ok(rs, false, MStatus::kInvalidParameter);
        return 0;
    }
    ok(rs, true);
    return static_cast<unsigned int>(elementCount(*ref_));
}

// Pulls the array first so that computed arrays have their elements before they are counted.
unsigned int MPlug::evaluateNumElements(MStatus* rs) const {
    if (valid(*ref_) && ref_->isArrayPlug())
        Scene::get().pull(*ref_);
    return numElements(rs);
}

// Scans every connection at both ends and counts the distinct logical indices, at this array's
// level, of the plugs inside it; connections at input[0].x, input[0].y and input[3] give 2.
unsigned int MPlug::numConnectedElements(MStatus* rs) const {
    if (!valid(*ref_) || !ref_->isArrayPlug()) {
        ok(rs, false, MStatus::kInvalidParameter);
        return 0;
    }
    ok(rs, true);
    std::vector<int> seen;
    for (auto& c : Scene::get().connections())
        for (const PlugRef* p : {&c.src, &c.dst})
            if (p->node == ref_->node && p->isWithin(*ref_) && p->indices.size() >= ref_->indices.size()) {
                // Index position size-1 is this array's own level in the longer index list of a
                // plug below it.
                int idx = p->indices[ref_->indices.size() - 1];
                if (idx >= 0 && std::find(seen.begin(), seen.end(), idx) == seen.end())
                    seen.push_back(idx);
            }
    return static_cast<unsigned int>(seen.size());
}

MPlug MPlug::elementByLogicalIndex(unsigned int logicalIndex, MStatus* rs) const {
    // Indices above 0x7fffffff are refused because they are stored as int, where -1 means no
    // index; the element does not need to exist and none is created.
    if (!valid(*ref_) || !ref_->isArrayPlug() || logicalIndex > 0x7fffffffu) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MPlug();
    }
    ok(rs, true);
    MPlug p(*this);
    p.ref_->indices.back() = static_cast<int>(logicalIndex);
    return p;
}

// Turns the physical position into a logical index through elementAt, so the element must already
// exist.
MPlug MPlug::elementByPhysicalIndex(unsigned int physicalIndex, MStatus* rs) const {
    if (!valid(*ref_) || !ref_->isArrayPlug()) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MPlug();
    }
    unsigned logical = 0;
    if (!elementAt(*ref_, physicalIndex, logical)) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MPlug();
    }
    ok(rs, true);
    MPlug p(*this);
    p.ref_->indices.back() = static_cast<int>(logical);
    return p;
}

unsigned int MPlug::getExistingArrayAttributeIndices(MIntArray& indices, MStatus* rs) {
    // Cleared first so that every failure returns an empty list.
    indices.clear();
    if (!valid(*ref_) || !ref_->isArrayPlug()) {
        ok(rs, false, MStatus::kInvalidParameter);
        return 0;
    }
    if (!ref_->ancestorsResolved()) {
        ok(rs, false, MStatus::kInvalidParameter);
        return 0;
    }
    ok(rs, true);
    for (unsigned k : existing(*ref_))
        indices.append(static_cast<int>(k));
    return indices.length();
}

unsigned int MPlug::logicalIndex(MStatus* rs) const {
    if (!ref_->isElementPlug()) {
        ok(rs, false, MStatus::kInvalidParameter);
        // On failure the result wraps -1 to the largest unsigned value.
        return static_cast<unsigned int>(-1);
    }
    ok(rs, true);
    return static_cast<unsigned int>(ref_->indices.back());
}

// Clearing the leaf index turns an element plug back into its array plug.
MPlug MPlug::array(MStatus* rs) const {
    if (!ref_->isElementPlug()) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MPlug();
    }
    ok(rs, true);
    MPlug p(*this);
    p.ref_->indices.back() = -1;
    return p;
}

// A null attribute means the plug's own attribute; otherwise the attribute must be an array on
// this plug's chain, whose index is written at the same position in indices.
MStatus MPlug::selectAncestorLogicalIndex(unsigned int index, const MObject& attribute) {
    if (ref_->isNull())
        return MStatus::kInvalidParameter;
    const mh::Attribute* target = attribute.isNull() ? ref_->attr.get() : mh::attributeOf(attribute);
    if (!target || !target->array)
        return MStatus::kInvalidParameter;
    auto chain = ref_->attr->chain();
    for (size_t i = 0; i < chain.size(); ++i)
        if (chain[i] == target) {
            ref_->indices[i] = static_cast<int>(index);
            return MStatus::kSuccess;
        }
    return MStatus::kInvalidParameter;
}

unsigned int MPlug::numChildren(MStatus* rs) const {
    // Any non-compound attribute has zero children and a failed status.
    bool good = ref_->attr && ref_->attr->kind == AttrKind::Compound;
    ok(rs, good, MStatus::kInvalidParameter);
    return good ? static_cast<unsigned int>(ref_->attr->children.size()) : 0;
}

// Accepts only a direct child of this plug's attribute and then selects it by its position among
// the children.
MPlug MPlug::child(MObject& attribute, MStatus* rs) const {
    mh::Attribute* a = mh::attributeOf(attribute);
    if (!ref_->attr || !a || a->parent != ref_->attr.get()) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MPlug();
    }
    return child(a->childIndex, rs);
}

// The child adds one index level set to -1, keeping every index chosen above it.
MPlug MPlug::child(unsigned int index, MStatus* rs) const {
    // The child of an array plug whose element is not chosen yet is allowed, as in Maya; its ancestor index is
    // chosen later with selectAncestorLogicalIndex.
    if (!ref_->attr || ref_->attr->kind != AttrKind::Compound || index >= ref_->attr->children.size()) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MPlug();
    }
    ok(rs, true);
    MPlug p(*this);
    p.ref_->attr = ref_->attr->children[index];
    p.ref_->indices.push_back(-1);
    return p;
}

// Finds the shared pointer of the raw parent attribute through the node's attribute list and drops
// the child's own index level.
MPlug MPlug::parent(MStatus* rs) const {
    if (!ref_->attr || !ref_->attr->parent) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MPlug();
    }
    ok(rs, true);
    MPlug p(*this);
    // The parent attribute object is found through the node's attribute list.
    mh::AttributePtr parentAttr;
    for (auto& a : ref_->node->allAttributes())
        if (a.get() == ref_->attr->parent)
            parentAttr = a;
    p.ref_->attr = parentAttr;
    p.ref_->indices.pop_back();
    return p;
}

// ---------------- connections ----------------

bool MPlug::connectedTo(MPlugArray& array, bool asDst, bool asSrc, MStatus* rs) const {
    // Sources (asDst) are added before destinations (asSrc), so with both flags the upstream plugs
    // come first.
    array.clear();
    if (!valid(*ref_)) {
        ok(rs, false, MStatus::kInvalidParameter);
        return false;
    }
    ok(rs, true);
    const Scene& s = Scene::get();
    if (asDst)
        for (auto& c : s.connectionsTo(*ref_))
            array.append(MPlug(c.src));
    if (asSrc)
        for (auto& c : s.connectionsFrom(*ref_))
            array.append(MPlug(c.dst));
    return array.length() > 0;
}

// Returns only the first upstream plug, or a null plug when nothing is connected.
MPlug MPlug::source(MStatus* rs) const {
    MPlugArray a;
    connectedTo(a, true, false, rs);
    return a.length() ? a[0] : MPlug();
}

bool MPlug::destinations(MPlugArray& theDestinations, MStatus* rs) const {
    return connectedTo(theDestinations, false, true, rs);
}

// ---------------- values ----------------

bool MPlug::asBool(MStatus* rs) const { return readNumber(*this, rs) != 0.0; }
// The cast truncates any fraction left in the stored double.
int MPlug::asInt(MStatus* rs) const { return static_cast<int>(readNumber(*this, rs)); }
short MPlug::asShort(MStatus* rs) const { return static_cast<short>(readNumber(*this, rs)); }
char MPlug::asChar(MStatus* rs) const { return static_cast<char>(readNumber(*this, rs)); }
float MPlug::asFloat(MStatus* rs) const { return static_cast<float>(readNumber(*this, rs)); }
double MPlug::asDouble(MStatus* rs) const { return readNumber(*this, rs); }

// String data is used first, then the enum field whose value matches the number; otherwise a
// string-typed attribute without data returns an empty string with success, and any other
// attribute fails.
MString MPlug::asString(MStatus* rs) const {
    Value v;
    if (!valid(*ref_) || !readValue(*this, v)) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MString();
    }
    if (auto s = std::dynamic_pointer_cast<mh::StringDataValue>(v.data)) {
        ok(rs, true);
        return s->value;
    }
    if (ref_->attr->kind == AttrKind::Enum) {
        for (auto& f : ref_->attr->enumFields)
            if (f.second == static_cast<int>(v.number)) {
                ok(rs, true);
                return MString(f.first.c_str());
            }
    }
    bool isString = ref_->attr->kind == AttrKind::Typed && ref_->attr->dataType == MFnData::kString;
    ok(rs, isString, MStatus::kInvalidParameter);
    return MString();
}

// Fails when the plug has no data object; on success the MObject refers to the same data object
// the value holds.
MObject MPlug::asMObject(MStatus* rs) const {
    Value v;
    if (!valid(*ref_) || !readValue(*this, v) || !v.data) {
        ok(rs, false);
        return MObject();
    }
    ok(rs, true);
    return MObject(std::static_pointer_cast<mh::Object>(v.data));
}

// The handle owns its own copy of the read value, so writing to it does not reach the plug.
MDataHandle MPlug::asMDataHandle(MStatus* rs) const {
    auto owned = std::make_shared<Value>();
    if (!valid(*ref_) || !readValue(*this, *owned)) {
        ok(rs, false);
        return MDataHandle();
    }
    ok(rs, true);
    return MDataHandle(ref_->node, owned.get(), ref_->attr, owned);
}

// Each getValue forwards to the matching as* reader and returns its status.
MStatus MPlug::getValue(bool& value) const {
    MStatus s;
    value = asBool(&s);
    return s;
}
MStatus MPlug::getValue(int& value) const {
    MStatus s;
    value = asInt(&s);
    return s;
}
MStatus MPlug::getValue(short& value) const {
    MStatus s;
    value = asShort(&s);
    return s;
}
MStatus MPlug::getValue(float& value) const {
    MStatus s;
    value = asFloat(&s);
    return s;
}
MStatus MPlug::getValue(double& value) const {
    MStatus s;
    value = asDouble(&s);
    return s;
}
MStatus MPlug::getValue(MString& value) const {
    MStatus s;
    value = asString(&s);
    return s;
}
MStatus MPlug::getValue(MObject& value) const {
    MStatus s;
    value = asMObject(&s);
    return s;
}

// Every numeric setter funnels into writeNumber, which clamps and rounds for the attribute; a bool
// becomes 1 or 0.
MStatus MPlug::setBool(bool value) { return writeNumber(*this, value ? 1.0 : 0.0); }
MStatus MPlug::setInt(int value) { return writeNumber(*this, value); }
MStatus MPlug::setShort(short value) { return writeNumber(*this, value); }
MStatus MPlug::setChar(char value) { return writeNumber(*this, value); }
MStatus MPlug::setFloat(float value) { return writeNumber(*this, value); }
MStatus MPlug::setDouble(double value) { return writeNumber(*this, value); }

// Only a typed attribute holding strings accepts a string; the text is wrapped in new string data.
MStatus MPlug::setString(const MString& value) {
    if (!valid(*ref_) || ref_->attr->kind != AttrKind::Typed || ref_->attr->dataType != MFnData::kString)
        return MStatus::kInvalidParameter;
    auto d = std::make_shared<mh::StringDataValue>();
    d->value = value;
    Value v;
    v.data = d;
    return writeValue(*this, v);
}

// A null MObject stores an empty Value, which clears the data; a non-null one must be data that
// matches the attribute kind.
MStatus MPlug::setMObject(const MObject& value) {
    if (!valid(*ref_))
        return MStatus::kInvalidParameter;
    AttrKind k = ref_->attr->kind;
    if (k != AttrKind::Typed && k != AttrKind::Matrix && k != AttrKind::Generic)
        return MStatus::kInvalidParameter;
    Value v;
    if (!value.isNull()) {
        v.data = std::dynamic_pointer_cast<mh::DataValue>(value.mhObject());
        if (!v.data)
            return MStatus::kInvalidParameter;
        if (k == AttrKind::Matrix && !std::dynamic_pointer_cast<mh::MatrixDataValue>(v.data))
            return MStatus::kInvalidParameter;
        if (k == AttrKind::Typed && ref_->attr->dataType != MFnData::kAny && v.data->dataType() != ref_->attr->dataType)
            return MStatus::kInvalidParameter;
        // Plug-in data must also carry the plug-in type id the attribute declares.
        if (k == AttrKind::Typed && ref_->attr->dataType == MFnData::kPlugin) {
            auto pd = std::dynamic_pointer_cast<mh::PluginDataValue>(v.data);
            if (!pd || !pd->type() || pd->type()->id != ref_->attr->pluginTypeId)
                return MStatus::kInvalidParameter;
        }
    }
    return writeValue(*this, v);
}

// Writes the value held by the handle's slot through the same path as the other setters.
MStatus MPlug::setMDataHandle(const MDataHandle& value) {
    if (!value.isValid())
        return MStatus::kInvalidParameter;
    return writeValue(*this, *value.slot());
}

// Two plugs are equal only when node, attribute and every index agree.
bool MPlug::operator==(const MPlug& other) const { return *ref_ == *other.ref_; }
// Compares the attribute alone, ignoring the node and the indices.
bool MPlug::operator==(const MObject& attribute) const {
    return ref_->attr && ref_->attr.get() == mh::attributeOf(attribute);
}
