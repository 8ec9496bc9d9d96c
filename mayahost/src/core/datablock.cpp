// MDataHandle, MArrayDataHandle, MDataBlock.
#include "core/scene.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MPxData.h>

#include <algorithm>

using mh::AttrKind;
using mh::PlugRef;
using mh::Scene;
using mh::Value;

// ---------------- MDataHandle ----------------

MDataHandle::MDataHandle() = default;
// Copies share the node and owned pointers and the same raw slot, so every copy reads and writes
// one Value.
MDataHandle::MDataHandle(const MDataHandle& other) = default;
MDataHandle& MDataHandle::operator=(const MDataHandle& other) = default;
MDataHandle::~MDataHandle() = default;

// slot points into value storage the handle does not own. owned is a shared value that the handle
// holds and passes on to child handles. elementIndex is the logical array index, when known.
MDataHandle::MDataHandle(const std::shared_ptr<mh::Node>& node, mh::Value* slot,
                         const std::shared_ptr<mh::Attribute>& attr, const std::shared_ptr<mh::Value>& owned,
                         int elementIndex)
    : node_(node), slot_(slot), attr_(attr), owned_(owned), elementIndex_(elementIndex) {}

bool MDataHandle::isNumeric() const { return attr_ && attr_->isNumericLike(); }
// isNull is true when there is no slot, or when a non-numeric value holds no data. A numeric value
// with a slot is never null.
bool MDataHandle::isGeneric(bool& isNumeric, bool& isNull) const {
    isNumeric = this->isNumeric();
    isNull = !slot_ || (!isNumeric && !slot_->data);
    return attr_ && attr_->kind == AttrKind::Generic;
}
// Compound attributes report their numericType as well, so a three-double compound can be read
// through one handle.
MFnNumericData::Type MDataHandle::numericType() const {
    return attr_ && (attr_->isNumericLike() || attr_->kind == AttrKind::Compound) ? attr_->numericType
                                                                                  : MFnNumericData::kInvalid;
}
// Numeric attributes give kNumeric. Otherwise the stored data's own type wins over the attribute's
// declared type, which is used only while the slot is empty.
MFnData::Type MDataHandle::type() const {
    if (!attr_)
        return MFnData::kInvalid;
    if (attr_->isNumericLike())
        return MFnData::kNumeric;
    if (slot_ && slot_->data)
        return slot_->data->dataType();
    return attr_->dataType;
}
// The stored plug-in value's type id comes first; the attribute's declared pluginTypeId is the
// fallback.
MTypeId MDataHandle::typeId() const {
    if (slot_)
        if (auto p = std::dynamic_pointer_cast<mh::PluginDataValue>(slot_->data))
            if (p->type())
                return p->type()->id;
    return attr_ ? attr_->pluginTypeId : MTypeId();
}
MObject MDataHandle::attribute() { return attr_ ? MObject(std::static_pointer_cast<mh::Object>(attr_)) : MObject(); }
// Wraps the stored value itself without cloning it, or returns a null object when the slot is
// empty.
MObject MDataHandle::data() {
    if (!slot_ || !slot_->data)
        return MObject();
    return MObject(std::static_pointer_cast<mh::Object>(slot_->data));
}

// Every numeric getter reads the slot's single double. The integer casts truncate, so 2.7 gives
// asInt 2. A missing slot gives 0 or false.
bool MDataHandle::asBool() const { return slot_ && slot_->number != 0.0; }
char MDataHandle::asChar() const { return slot_ ? static_cast<char>(slot_->number) : 0; }
short MDataHandle::asShort() const { return slot_ ? static_cast<short>(slot_->number) : 0; }
int MDataHandle::asInt() const { return slot_ ? static_cast<int>(slot_->number) : 0; }
float MDataHandle::asFloat() const { return slot_ ? static_cast<float>(slot_->number) : 0.0f; }
double MDataHandle::asDouble() const { return slot_ ? slot_->number : 0.0; }
// Reads the first three child values; with fewer than three children the result is the zero
// vector.
MVector MDataHandle::asVector() const {
    if (!slot_ || slot_->children.size() < 3)
        return MVector();
    return MVector(slot_->children[0].number, slot_->children[1].number, slot_->children[2].number);
}
MFloatVector MDataHandle::asFloatVector() const { return MFloatVector(asVector()); }
// Returns identity when the slot holds no matrix data.
MMatrix MDataHandle::asMatrix() const {
    if (slot_)
        if (auto m = std::dynamic_pointer_cast<mh::MatrixDataValue>(slot_->data))
            return m->matrix;
    return MMatrix();
}
MString MDataHandle::asString() const {
    if (slot_)
        if (auto s = std::dynamic_pointer_cast<mh::StringDataValue>(slot_->data))
            return s->value;
    return MString();
}
// The stored value is returned only when its type is kMesh; the curve getter below follows the
// same pattern for kNurbsCurve.
MObject MDataHandle::asMesh() const {
    if (!slot_ || !slot_->data || slot_->data->dataType() != MFnData::kMesh)
        return MObject();
    return MObject(std::static_pointer_cast<mh::Object>(slot_->data));
}
// Returns transformedCopy, a new value with the data's own transformation applied, so the stored
// mesh is left untouched.
MObject MDataHandle::asMeshTransformed() const {
    if (!slot_ || !slot_->data || slot_->data->dataType() != MFnData::kMesh)
        return MObject();
    return MObject(std::static_pointer_cast<mh::Object>(slot_->data->transformedCopy()));
}
MObject MDataHandle::asNurbsCurve() const {
    if (!slot_ || !slot_->data || slot_->data->dataType() != MFnData::kNurbsCurve)
        return MObject();
    return MObject(std::static_pointer_cast<mh::Object>(slot_->data));
}
// The pointer stays owned by the PluginDataValue in the slot and lives only as long as that value
// does.
MPxData* MDataHandle::asPluginData() const {
    if (!slot_)
        return nullptr;
    auto p = std::dynamic_pointer_cast<mh::PluginDataValue>(slot_->data);
    return p ? p->data() : nullptr;
}

namespace {
// Boolean attributes are normalised to 0 or 1, so set(5) on a boolean stores 1.0. Other types pass
// through without clamping.
double fitNumber(const mh::Attribute* a, double v) {
    if (!a)
        return v;
    if (a->numericType == MFnNumericData::kBoolean)
        return v != 0.0 ? 1.0 : 0.0;
    return v;
}
} // namespace

void MDataHandle::set(bool value) {
    if (slot_)
        slot_->number = value ? 1.0 : 0.0, slot_->assigned = true;
}
// char values skip fitNumber and are stored unchanged.
void MDataHandle::set(char value) {
    if (slot_)
        slot_->number = value, slot_->assigned = true;
}
void MDataHandle::set(short value) {
    if (slot_)
        slot_->number = fitNumber(attr_.get(), value), slot_->assigned = true;
}
void MDataHandle::set(int value) {
    if (slot_)
        slot_->number = fitNumber(attr_.get(), value), slot_->assigned = true;
}
void MDataHandle::set(float value) {
    if (slot_)
        slot_->number = fitNumber(attr_.get(), value), slot_->assigned = true;
}
void MDataHandle::set(double value) {
    if (slot_)
        slot_->number = fitNumber(attr_.get(), value), slot_->assigned = true;
}
// Grows the children to three when needed. Only this slot's assigned flag is set, not the
// children's.
void MDataHandle::set(double x, double y, double z) {
    if (!slot_)
        return;
    if (slot_->children.size() < 3)
        slot_->children.resize(3);
    slot_->children[0].number = x;
    slot_->children[1].number = y;
    slot_->children[2].number = z;
    slot_->assigned = true;
}
void MDataHandle::set(float x, float y, float z) {
    set(static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
}
void MDataHandle::set(const MVector& v) { set(v.x, v.y, v.z); }
void MDataHandle::set(const MFloatVector& v) { set(v.x, v.y, v.z); }
// Replaces the data with a fresh value, so anything still holding the old value keeps it.
void MDataHandle::set(const MMatrix& value) {
    if (!slot_)
        return;
    auto d = std::make_shared<mh::MatrixDataValue>();
    d->matrix = value;
    slot_->data = d;
    slot_->assigned = true;
}
void MDataHandle::set(const MString& value) {
    if (!slot_)
        return;
    auto d = std::make_shared<mh::StringDataValue>();
    d->value = value;
    slot_->data = d;
    slot_->assigned = true;
}
// A null object clears the data. An object that is not a DataValue is rejected, and an accepted
// one is shared rather than cloned.
MStatus MDataHandle::set(const MObject& data) {
    if (!slot_)
        return MStatus::kFailure;
    if (data.isNull()) {
        slot_->data.reset();
        slot_->assigned = true;
        return MStatus::kSuccess;
    }
    auto d = std::dynamic_pointer_cast<mh::DataValue>(data.mhObject());
    if (!d)
        return MStatus::kInvalidParameter;
    slot_->data = d;
    slot_->assigned = true;
    return MStatus::kSuccess;
}
// The data's type id must be registered with Scene. When it is not, the pointer is not wrapped and
// stays the caller's.
MStatus MDataHandle::set(MPxData* data) {
    if (!slot_ || !data)
        return MStatus::kInvalidParameter;
    const mh::PluginDataType* t = Scene::get().findDataType(data->typeId());
    if (!t)
        return MStatus::kInvalidParameter;
    // The handle takes ownership, as in Maya.
    slot_->data = std::make_shared<mh::PluginDataValue>(data, t);
    slot_->assigned = true;
    return MStatus::kSuccess;
}
// Copies the number, the shared data pointer (not a clone), and every child and element value.
MStatus MDataHandle::copy(const MDataHandle& src) {
    if (!slot_ || !src.slot_)
        return MStatus::kInvalidParameter;
    slot_->number = src.slot_->number;
    slot_->data = src.slot_->data;
    slot_->children = src.slot_->children;
    slot_->elements = src.slot_->elements;
    slot_->assigned = true;
    return MStatus::kSuccess;
}
// Stamps the slot with the scene's current clean mark.
void MDataHandle::setClean() {
    if (slot_)
        slot_->cleanStamp = Scene::get().cleanMark();
}
// The attribute must be a direct child of this handle's attribute. The children vector is grown to
// the compound's child count on first use, and the new handle carries owned_ along.
MDataHandle MDataHandle::child(const MObject& attribute) {
    mh::AttributePtr a = mh::attributePtrOf(attribute);
    if (!slot_ || !a || a->parent != attr_.get())
        return MDataHandle();
    if (slot_->children.size() <= a->childIndex)
        slot_->children.resize(attr_->children.size());
    return MDataHandle(node_, &slot_->children[a->childIndex], a, owned_);
}

// ---------------- MArrayDataHandle ----------------

MArrayDataHandle::MArrayDataHandle(const MDataHandle& in, MStatus* rs) : slot_(in.slot()), attr_(in.attr()) {
    // A non-array attribute leaves slot_ null, so the handle has no elements and every access
    // fails.
    bool good = slot_ && attr_ && attr_->array;
    if (!good)
        slot_ = nullptr;
    if (rs)
        *rs = good ? MStatus::kSuccess : MStatus::kInvalidParameter;
    refresh();
}

MArrayDataHandle::MArrayDataHandle(const std::shared_ptr<mh::Node>& node, mh::Value* slot,
                                   const std::shared_ptr<mh::Attribute>& attr)
    : node_(node), slot_(slot), attr_(attr) {
    refresh();
}

// Takes a snapshot of the element indices and resets the cursor, so elements added later are not
// seen until refresh runs again.
void MArrayDataHandle::refresh() {
    keys_.clear();
    if (slot_)
        for (auto& e : slot_->elements)
            keys_.push_back(e.first);
    pos_ = 0;
}

// The handle points into the element map and carries its logical index, so elementIndex-style
// lookups on it work.
MDataHandle MArrayDataHandle::inputValue(MStatus* rs) {
    if (!slot_ || pos_ >= keys_.size()) {
        if (rs)
            *rs = MStatus::kFailure;
        return MDataHandle();
    }
    if (rs)
        *rs = MStatus::kSuccess;
    return MDataHandle(node_, &slot_->elements[keys_[pos_]], attr_, nullptr, static_cast<int>(keys_[pos_]));
}
// Identical to inputValue: an array handle never pulls per element.
MDataHandle MArrayDataHandle::outputValue(MStatus* rs) { return inputValue(rs); }
// Returns failure when stepping past the last element, so a loop of do { ... } while (next())
// visits each element once. With 3 keys, 0→1 and 1→2 succeed and 2→3 fails.
MStatus MArrayDataHandle::next() {
    if (pos_ >= keys_.size())
        return MStatus::kFailure;
    ++pos_;
    return pos_ < keys_.size() ? MStatus::kSuccess : MStatus::kFailure;
}
unsigned int MArrayDataHandle::elementCount(MStatus* rs) {
    if (rs)
        *rs = slot_ ? MStatus::kSuccess : MStatus::kFailure;
    return static_cast<unsigned int>(keys_.size());
}
// On failure it returns the all-ones unsigned value.
unsigned int MArrayDataHandle::elementIndex(MStatus* rs) {
    if (!slot_ || pos_ >= keys_.size()) {
        if (rs)
            *rs = MStatus::kFailure;
        return static_cast<unsigned int>(-1);
    }
    if (rs)
        *rs = MStatus::kSuccess;
    return keys_[pos_];
}
// Looks up a logical index by binary search. A missing index fails and leaves the cursor where it
// was.
MStatus MArrayDataHandle::jumpToElement(unsigned int index) {
    // keys_ is in ascending logical order.
    auto it = std::lower_bound(keys_.begin(), keys_.end(), index);
    if (it == keys_.end() || *it != index)
        return MStatus::kFailure;
    pos_ = static_cast<unsigned int>(it - keys_.begin());
    return MStatus::kSuccess;
}
// Jumps by position in the snapshot, not by logical index.
MStatus MArrayDataHandle::jumpToArrayElement(unsigned int position) {
    if (position >= keys_.size())
        return MStatus::kFailure;
    pos_ = position;
    return MStatus::kSuccess;
}
// Stamps the array slot and each element present with one clean mark.
MStatus MArrayDataHandle::setAllClean() {
    if (!slot_)
        return MStatus::kFailure;
    uint64_t s = Scene::get().cleanMark();
    slot_->cleanStamp = s;
    for (auto& e : slot_->elements)
        e.second.cleanStamp = s;
    return MStatus::kSuccess;
}

// ---------------- MDataBlock ----------------

namespace {
// Returns a null ref when the attribute is not on this node. Every array level gets index -1,
// meaning unresolved.
PlugRef refFor(const std::shared_ptr<mh::Node>& node, const MObject& attribute) {
    PlugRef r;
    mh::AttributePtr a = mh::attributePtrOf(attribute);
    if (!node || !a || !node->hasAttribute(a.get()))
        return r;
    r.node = node;
    r.attr = a;
    r.indices.assign(a->depth(), -1);
    return r;
}
} // namespace

// The plug must belong to this block's node. pull runs first so upstream connections or
// computation can update the value before the slot is read or created.
MDataHandle MDataBlock::inputValue(const MPlug& plug, MStatus* rs) {
    const PlugRef& r = plug.ref();
    if (r.isNull() || r.node != node_) {
        if (rs)
            *rs = MStatus::kInvalidParameter;
        return MDataHandle();
    }
    Scene::get().pull(r);
    Value* v = Scene::get().slotFor(r, true);
    if (rs)
        *rs = v ? MStatus::kSuccess : MStatus::kFailure;
    // A non-numeric slot with no data gets a clone of the attribute default and keeps it, so later
    // reads see the default.
    if (v && !r.attr->isNumericLike() && !v->data && r.attr->defaultData)
        v->data = r.attr->defaultData->clone();
    return MDataHandle(node_, v, r.attr);
}
MDataHandle MDataBlock::inputValue(const MObject& attribute, MStatus* rs) {
    PlugRef r = refFor(node_, attribute);
    if (r.isNull()) {
        if (rs)
            *rs = MStatus::kInvalidParameter;
        return MDataHandle();
    }
    return inputValue(MPlug(r), rs);
}
// Unlike inputValue, this neither pulls nor fills in defaults; it only gives compute storage to
// write into.
MDataHandle MDataBlock::outputValue(const MPlug& plug, MStatus* rs) {
    const PlugRef& r = plug.ref();
    if (r.isNull() || r.node != node_) {
        if (rs)
            *rs = MStatus::kInvalidParameter;
        return MDataHandle();
    }
    Value* v = Scene::get().slotFor(r, true);
    if (rs)
        *rs = v ? MStatus::kSuccess : MStatus::kFailure;
    return MDataHandle(node_, v, r.attr);
}
MDataHandle MDataBlock::outputValue(const MObject& attribute, MStatus* rs) {
    PlugRef r = refFor(node_, attribute);
    if (r.isNull()) {
        if (rs)
            *rs = MStatus::kInvalidParameter;
        return MDataHandle();
    }
    return outputValue(MPlug(r), rs);
}
// Requires an array attribute whose ancestors are resolved. On failure the handle has a null slot,
// so iteration finds no elements.
MArrayDataHandle MDataBlock::inputArrayValue(const MObject& attribute, MStatus* rs) {
    PlugRef r = refFor(node_, attribute);
    if (r.isNull() || !r.attr->array || !r.ancestorsResolved()) {
        if (rs)
            *rs = MStatus::kInvalidParameter;
        return MArrayDataHandle(node_, nullptr, r.attr);
    }
    Scene::get().pull(r);
    if (rs)
        *rs = MStatus::kSuccess;
    return MArrayDataHandle(node_, Scene::get().slotFor(r, true), r.attr);
}
// Same checks as inputArrayValue, but without the pull.
MArrayDataHandle MDataBlock::outputArrayValue(const MObject& attribute, MStatus* rs) {
    PlugRef r = refFor(node_, attribute);
    if (r.isNull() || !r.attr->array || !r.ancestorsResolved()) {
        if (rs)
            *rs = MStatus::kInvalidParameter;
        return MArrayDataHandle(node_, nullptr, r.attr);
    }
    if (rs)
        *rs = MStatus::kSuccess;
    return MArrayDataHandle(node_, Scene::get().slotFor(r, true), r.attr);
}
// Cleanliness is decided by Scene for the attribute's ref, with every array index left at -1.
bool MDataBlock::isClean(const MObject& attribute, MStatus* rs) {
    PlugRef r = refFor(node_, attribute);
    if (r.isNull()) {
        if (rs)
            *rs = MStatus::kInvalidParameter;
        return false;
    }
    if (rs)
        *rs = MStatus::kSuccess;
    return Scene::get().isClean(r);
}
bool MDataBlock::isClean(const MPlug& plug, MStatus* rs) {
    if (plug.ref().isNull()) {
        if (rs)
            *rs = MStatus::kInvalidParameter;
        return false;
    }
    if (rs)
        *rs = MStatus::kSuccess;
    return Scene::get().isClean(plug.ref());
}
// The plug form also requires resolved ancestors, while the attribute form below does not check
// this.
MStatus MDataBlock::setClean(const MPlug& plug) {
    if (plug.ref().isNull() || !plug.ref().ancestorsResolved())
        return MStatus::kInvalidParameter;
    Scene::get().markClean(plug.ref());
    return MStatus::kSuccess;
}
MStatus MDataBlock::setClean(const MObject& attribute) {
    PlugRef r = refFor(node_, attribute);
    if (r.isNull())
        return MStatus::kInvalidParameter;
    Scene::get().markClean(r);
    return MStatus::kSuccess;
}
