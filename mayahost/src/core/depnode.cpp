// MFnDependencyNode, MPxNode, MPxData and the data function sets.
#include "core/scene.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnStringData.h>
#include <maya/MPlugArray.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>

using mh::Scene;

namespace {
// Writes the outcome to an optional status pointer: kSuccess when good holds, otherwise the given
// code (kFailure unless another is passed). A null rs is skipped, so callers may pass no status at
// all.
void ok(MStatus* rs, bool good, MStatus::MStatusCode bad = MStatus::kFailure) {
    if (rs)
        *rs = good ? MStatus::kSuccess : bad;
}
} // namespace

// ---------------- plug-in data values ----------------

namespace mh {

// The value takes ownership of data and deletes it in the destructor, so one MPxData must never be
// handed to two values.
PluginDataValue::PluginDataValue(MPxData* data, const PluginDataType* type) : data_(data), type_(type) {}
PluginDataValue::~PluginDataValue() { delete data_; }

// Makes a deep copy: a fresh instance comes from the type's creator and is filled by the plug-in's
// own copy(), so clone and source never share an MPxData. It returns null when the type, its
// creator or the data is missing, or when the creator yields nothing.
std::shared_ptr<DataValue> PluginDataValue::clone() const {
    if (!type_ || !type_->creator || !data_)
        return nullptr;
    // The creator's result is cast to MPxData without a check, so a registered data type's creator
    // must return an MPxData subclass.
    MPxData* copy = static_cast<MPxData*>(type_->creator());
    if (!copy)
        return nullptr;
    copy->copy(*data_);
    return std::make_shared<PluginDataValue>(copy, type_);
}

// Looks the id up among the scene's registered data types and wraps a fresh default instance in an
// owning value. It returns null when the id is unknown, the type has no creator, or the creator
// returns null.
std::shared_ptr<PluginDataValue> createPluginData(const MTypeId& id) {
    const PluginDataType* t = Scene::get().findDataType(id);
    if (!t || !t->creator)
        return nullptr;
    MPxData* d = static_cast<MPxData*>(t->creator());
    if (!d)
        return nullptr;
    return std::make_shared<PluginDataValue>(d, t);
}

} // namespace mh

// ---------------- MFnDependencyNode ----------------

MFnDependencyNode::MFnDependencyNode(const MObject& object, MStatus* rs) {
    // setObject decides whether the object is acceptable, and its status is passed to rs
    // unchanged.
    MStatus s = setObject(object);
    if (rs)
        *rs = s;
}

// The short form passes an empty name, which leaves the choice of name to createNode.
MObject MFnDependencyNode::create(const MString& type, MStatus* rs) { return create(type, MString(), rs); }
MObject MFnDependencyNode::create(const MString& type, const MString& name, MStatus* rs) {
    mh::NodeTypePtr t = Scene::get().findType(type.asChar());
    // Unknown types and DAG types are both refused with kInvalidParameter, so this function set
    // creates only plain dependency nodes.
    if (!t || t->isDag) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MObject();
    }
    MStatus s;
    mh::NodePtr n = Scene::get().createNode(t, name.asChar(), nullptr, &s);
    // The scene's own status from createNode reaches the caller, so a creation failure is reported
    // with the scene's reason rather than a generic one.
    if (rs)
        *rs = s;
    if (!n)
        return MObject();
    // The new node becomes this function set's target, so later calls such as name() or findPlug()
    // act on it.
    obj_ = mh::toMObject(n);
    return obj_;
}
MObject MFnDependencyNode::create(const MTypeId& typeId, MStatus* rs) { return create(typeId, MString(), rs); }
MObject MFnDependencyNode::create(const MTypeId& typeId, const MString& name, MStatus* rs) {
    mh::NodeTypePtr t = Scene::get().findType(typeId);
    if (!t) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MObject();
    }
    // Resolves the id to its registered type name and reuses the name-based overload, so the DAG
    // check and creation happen in one place.
    return create(MString(t->name.c_str()), name, rs);
}

namespace {
mh::NodePtr nodeIn(const MObject& o) { return mh::nodeOf(o); }
} // namespace

MTypeId MFnDependencyNode::typeId(MStatus* rs) const {
    auto n = nodeIn(obj_);
    ok(rs, n != nullptr);
    return n ? n->type()->id : MTypeId();
}
MString MFnDependencyNode::typeName(MStatus* rs) const {
    auto n = nodeIn(obj_);
    ok(rs, n != nullptr);
    return n ? MString(n->type()->name.c_str()) : MString();
}
MString MFnDependencyNode::name(MStatus* rs) const {
    auto n = nodeIn(obj_);
    ok(rs, n != nullptr);
    return n ? MString(n->name().c_str()) : MString();
}
MString MFnDependencyNode::absoluteName(MStatus* rs) const {
    auto n = nodeIn(obj_);
    ok(rs, n != nullptr);
    // Puts a colon in front of the plain node name; for example, a node named ball gives ":ball".
    return n ? MString((":" + n->name()).c_str()) : MString();
}
// The bool argument is ignored. An empty name or a missing node gives kInvalidParameter and
// returns the current name, or an empty string if there is no node. Otherwise the result is
// whatever name renameNode reports back.
MString MFnDependencyNode::setName(const MString& name, bool, MStatus* rs) {
    auto n = nodeIn(obj_);
    if (!n || name.length() == 0) {
        ok(rs, false, MStatus::kInvalidParameter);
        return n ? MString(n->name().c_str()) : MString();
    }
    ok(rs, true);
    return MString(Scene::get().renameNode(*n, name.asChar()).c_str());
}

// The bool argument is ignored. The attribute is found by name on this node, and the plug is built
// from this node's object and that attribute.
MPlug MFnDependencyNode::findPlug(const MString& attrName, bool, MStatus* rs) const {
    auto n = nodeIn(obj_);
    if (!n) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MPlug();
    }
    mh::AttributePtr a = n->findAttribute(attrName.asChar());
    if (!a) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MPlug();
    }
    ok(rs, true);
    return MPlug(obj_, MObject(std::static_pointer_cast<mh::Object>(a)));
}
MPlug MFnDependencyNode::findPlug(const MString& attrName, MStatus* rs) const { return findPlug(attrName, false, rs); }
// hasAttribute makes sure the attribute belongs to this node, so an attribute object from some
// other node type gives kInvalidParameter instead of a plug.
MPlug MFnDependencyNode::findPlug(const MObject& attr, bool, MStatus* rs) const {
    auto n = nodeIn(obj_);
    mh::Attribute* a = mh::attributeOf(attr);
    if (!n || !a || !n->hasAttribute(a)) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MPlug();
    }
    ok(rs, true);
    return MPlug(obj_, attr);
}
MPlug MFnDependencyNode::findPlug(const MObject& attr, MStatus* rs) const { return findPlug(attr, false, rs); }

// Collects this node's end of every connection that touches it, as source or destination, and
// lists each plug only once. It returns kFailure when nothing is connected, even though the empty
// array is then the correct answer.
MStatus MFnDependencyNode::getConnections(MPlugArray& array) const {
    array.clear();
    auto n = nodeIn(obj_);
    if (!n)
        return MStatus::kFailure;
    // The duplicate check is a linear search over seen. It matters because one output that drives
    // two inputs shows up in two connections but must appear here only once.
    std::vector<mh::PlugRef> seen;
    for (auto& c : Scene::get().connectionsOf(*n))
        for (const mh::PlugRef* p : {&c.src, &c.dst})
            if (p->node == n) {
                bool dup = false;
                for (auto& s : seen)
                    dup = dup || s == *p;
                if (!dup) {
                    seen.push_back(*p);
                    array.append(MPlug(*p));
                }
            }
    return array.length() ? MStatus::kSuccess : MStatus::kFailure;
}

// Counts the same allAttributes() list that attribute(index) indexes, so valid indices run from 0
// to count-1.
unsigned int MFnDependencyNode::attributeCount(MStatus* rs) const {
    auto n = nodeIn(obj_);
    ok(rs, n != nullptr);
    return n ? static_cast<unsigned int>(n->allAttributes().size()) : 0;
}
MObject MFnDependencyNode::attribute(unsigned int index, MStatus* rs) const {
    auto n = nodeIn(obj_);
    if (!n) {
        ok(rs, false);
        return MObject();
    }
    auto all = n->allAttributes();
    // An index equal to the size is out of range: with 3 attributes, indices 0 to 2 work and 3
    // gives kInvalidParameter.
    if (index >= all.size()) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MObject();
    }
    ok(rs, true);
    return MObject(std::static_pointer_cast<mh::Object>(all[index]));
}
// A missing node and a missing attribute both report kInvalidParameter here. attribute(index), by
// contrast, gives kFailure for a missing node.
MObject MFnDependencyNode::attribute(const MString& attrName, MStatus* rs) const {
    auto n = nodeIn(obj_);
    mh::AttributePtr a = n ? n->findAttribute(attrName.asChar()) : nullptr;
    ok(rs, a != nullptr, MStatus::kInvalidParameter);
    return a ? MObject(std::static_pointer_cast<mh::Object>(a)) : MObject();
}
// The status reflects only whether the node exists, so a missing attribute returns false with
// kSuccess.
bool MFnDependencyNode::hasAttribute(const MString& name, MStatus* rs) const {
    auto n = nodeIn(obj_);
    ok(rs, n != nullptr);
    return n && n->findAttribute(name.asChar());
}
// Adds the attribute as a dynamic attribute on this node alone, and returns the node's status
// unchanged.
MStatus MFnDependencyNode::addAttribute(const MObject& attr) {
    auto n = nodeIn(obj_);
    mh::AttributePtr a = mh::attributePtrOf(attr);
    if (!n || !a)
        return MStatus::kInvalidParameter;
    return n->addDynamicAttribute(a);
}
MStatus MFnDependencyNode::removeAttribute(const MObject& attr) {
    auto n = nodeIn(obj_);
    mh::AttributePtr a = mh::attributePtrOf(attr);
    if (!n || !a)
        return MStatus::kInvalidParameter;
    // Connections to the attribute go with it.
    mh::PlugRef whole{n, a, std::vector<int>(a->depth(), -1)};
    // Each connection whose end on this node is accepted by a->isAncestorOf is disconnected, on
    // either side, before the attribute is removed.
    for (auto& c : Scene::get().connectionsOf(*n))
        if ((c.dst.node == n && c.dst.attr && a->isAncestorOf(c.dst.attr.get())) ||
            (c.src.node == n && c.src.attr && a->isAncestorOf(c.src.attr.get())))
            Scene::get().disconnect(c.src, c.dst);
    return n->removeDynamicAttribute(a);
}
// Gives the plug-in object behind the node. The status is kFailure when the node is missing or has
// no user node.
MPxNode* MFnDependencyNode::userNode(MStatus* rs) const {
    auto n = nodeIn(obj_);
    MPxNode* px = n ? n->userNode() : nullptr;
    ok(rs, px != nullptr);
    return px;
}
// Always returns false. The status only tells whether the node exists.
bool MFnDependencyNode::isFromReferencedFile(MStatus* rs) const {
    ok(rs, nodeIn(obj_) != nullptr);
    return false;
}
bool MFnDependencyNode::isLocked(MStatus* rs) const {
    auto n = nodeIn(obj_);
    ok(rs, n != nullptr);
    // Reads back the flag that setLocked stores; nothing in this file acts on it.
    return n && n->lockedNode;
}
MStatus MFnDependencyNode::setLocked(bool locked) {
    auto n = nodeIn(obj_);
    if (!n)
        return MStatus::kFailure;
    n->lockedNode = locked;
    return MStatus::kSuccess;
}
// canBeWritten reads this flag inverted: after setDoNotWrite(true), canBeWritten returns false.
MStatus MFnDependencyNode::setDoNotWrite(bool flag) {
    auto n = nodeIn(obj_);
    if (!n)
        return MStatus::kFailure;
    n->doNotWrite = flag;
    return MStatus::kSuccess;
}
bool MFnDependencyNode::canBeWritten(MStatus* rs) const {
    auto n = nodeIn(obj_);
    ok(rs, n != nullptr);
    return n && !n->doNotWrite;
}
// Always returns false; the status tracks only whether the node exists.
bool MFnDependencyNode::isDefaultNode(MStatus* rs) const {
    ok(rs, nodeIn(obj_) != nullptr);
    return false;
}
MString MFnDependencyNode::pluginName(MStatus* rs) const {
    auto n = nodeIn(obj_);
    ok(rs, n != nullptr);
    // The plug-in name comes from the node's type, so every node of one type reports the same
    // plug-in.
    return n ? MString(n->type()->pluginName.c_str()) : MString();
}

// ---------------- MPxNode ----------------

MPxNode::MPxNode() = default;
MPxNode::~MPxNode() = default;
void MPxNode::postConstructor() {}
// The default compute returns kUnknownParameter, which tells the caller the node does not handle
// the plug.
MStatus MPxNode::compute(const MPlug&, MDataBlock&) { return MStatus::kUnknownParameter; }
// Both internal-value hooks return false by default, so values are kept in the data block unless a
// subclass overrides them.
bool MPxNode::getInternalValue(const MPlug&, MDataHandle&) { return false; }
bool MPxNode::setInternalValue(const MPlug&, const MDataHandle&) { return false; }

// node_ is a weak reference. Once the scene node is gone, these accessors return empty values
// instead of touching it.
MObject MPxNode::thisMObject() const {
    auto n = node_.lock();
    return n ? mh::toMObject(n) : MObject();
}
MTypeId MPxNode::typeId() const {
    auto n = node_.lock();
    return n ? n->type()->id : MTypeId();
}
MString MPxNode::typeName() const {
    auto n = node_.lock();
    return n ? MString(n->type()->name.c_str()) : MString();
}
MString MPxNode::name() const {
    auto n = node_.lock();
    return n ? MString(n->name().c_str()) : MString();
}
// Both existence flags are stored on the scene node. Setting them gives kFailure if that node no
// longer exists.
MStatus MPxNode::setExistWithoutInConnections(bool flag) {
    auto n = node_.lock();
    if (!n)
        return MStatus::kFailure;
    n->existWithoutInConnections = flag;
    return MStatus::kSuccess;
}
MStatus MPxNode::setExistWithoutOutConnections(bool flag) {
    auto n = node_.lock();
    if (!n)
        return MStatus::kFailure;
    n->existWithoutOutConnections = flag;
    return MStatus::kSuccess;
}
bool MPxNode::existWithoutInConnections(MStatus* rs) const {
    auto n = node_.lock();
    ok(rs, n != nullptr);
    return n && n->existWithoutInConnections;
}
bool MPxNode::existWithoutOutConnections(MStatus* rs) const {
    auto n = node_.lock();
    ok(rs, n != nullptr);
    return n && n->existWithoutOutConnections;
}
// These helpers act on Scene::initializingType, so they work only while a node type is being
// initialized. Outside that window they return kFailure.
MStatus MPxNode::addAttribute(const MObject& attr) {
    auto& t = Scene::get().initializingType;
    if (!t)
        return MStatus::kFailure;
    return t->addAttribute(attr);
}
// Both attributes must already be in the initializing type's own attribute list, or the result is
// kInvalidParameter. This means addAttribute has to come before attributeAffects.
MStatus MPxNode::attributeAffects(const MObject& whenChanges, const MObject& isAffected) {
    auto& t = Scene::get().initializingType;
    if (!t)
        return MStatus::kFailure;
    mh::Attribute* a = mh::attributeOf(whenChanges);
    mh::Attribute* b = mh::attributeOf(isAffected);
    // Checks membership by pointer identity against the type's attribute list.
    auto in = [&](mh::Attribute* x) {
        for (auto& e : t->attributes)
            if (e.get() == x)
                return true;
        return false;
    };
    if (!a || !b || !in(a) || !in(b))
        return MStatus::kInvalidParameter;
    return t->attributeAffects(whenChanges, isAffected);
}
// Copies from a type that must already be registered. It fails when no type is being initialized
// or the parent name is unknown.
MStatus MPxNode::inheritAttributesFrom(const MString& parentClassName) {
    auto& t = Scene::get().initializingType;
    mh::NodeTypePtr base = Scene::get().findType(parentClassName.asChar());
    if (!t || !base)
        return MStatus::kFailure;
    t->inherit(*base);
    return MStatus::kSuccess;
}

// ---------------- MPxData ----------------

MStatus MPxData::readASCII(const MArgList&, unsigned int&) { return MStatus::kNotImplemented; }
// Each default serialization hook reports kNotImplemented, so plug-in data types that need saving
// must override them.
MStatus MPxData::readBinary(std::istream&, unsigned int) { return MStatus::kNotImplemented; }
MStatus MPxData::writeASCII(std::ostream&) { return MStatus::kNotImplemented; }
MStatus MPxData::writeBinary(std::ostream&) { return MStatus::kNotImplemented; }

// ---------------- MFnMatrixData ----------------

MFnMatrixData::MFnMatrixData(const MObject& object, MStatus* rs) {
    MStatus s = setObject(object);
    if (rs)
        *rs = s;
}
MObject MFnMatrixData::create(MStatus* rs) { return create(MMatrix(), rs); }
// Each call makes a new value and points the set at it; any object the set held before is left
// untouched.
MObject MFnMatrixData::create(const MMatrix& matrix, MStatus* rs) {
    auto d = std::make_shared<mh::MatrixDataValue>();
    d->matrix = matrix;
    obj_ = MObject(std::static_pointer_cast<mh::Object>(d));
    ok(rs, true);
    return obj_;
}
// The reference points into the value held by obj_, or into MMatrix::identity on failure. It stays
// valid while that value exists.
const MMatrix& MFnMatrixData::matrix(MStatus* rs) const {
    // dynamic_pointer_cast rejects every other data kind, so a string data object here gives
    // kFailure and the identity matrix.
    auto d = obj_.isNull() ? nullptr : std::dynamic_pointer_cast<mh::MatrixDataValue>(obj_.mhObject());
    ok(rs, d != nullptr);
    return d ? d->matrix : MMatrix::identity;
}
MStatus MFnMatrixData::set(const MMatrix& matrix) {
    auto d = obj_.isNull() ? nullptr : std::dynamic_pointer_cast<mh::MatrixDataValue>(obj_.mhObject());
    if (!d)
        return MStatus::kFailure;
    d->matrix = matrix;
    return MStatus::kSuccess;
}

// ---------------- MFnStringData ----------------

MFnStringData::MFnStringData(const MObject& object, MStatus* rs) {
    MStatus s = setObject(object);
    if (rs)
        *rs = s;
}
MObject MFnStringData::create(MStatus* rs) { return create(MString(), rs); }
// Like matrix data, each create makes a new value and points the set at it.
MObject MFnStringData::create(const MString& value, MStatus* rs) {
    auto d = std::make_shared<mh::StringDataValue>();
    d->value = value;
    obj_ = MObject(std::static_pointer_cast<mh::Object>(d));
    ok(rs, true);
    return obj_;
}
MString MFnStringData::string(MStatus* rs) const {
    // Any non-string object gives kFailure and an empty string.
    auto d = obj_.isNull() ? nullptr : std::dynamic_pointer_cast<mh::StringDataValue>(obj_.mhObject());
    ok(rs, d != nullptr);
    return d ? d->value : MString();
}
MStatus MFnStringData::set(const MString& value) {
    auto d = obj_.isNull() ? nullptr : std::dynamic_pointer_cast<mh::StringDataValue>(obj_.mhObject());
    if (!d)
        return MStatus::kFailure;
    d->value = value;
    return MStatus::kSuccess;
}

// ---------------- MFnPluginData ----------------

MFnPluginData::MFnPluginData(const MObject& object, MStatus* rs) {
    MStatus s = setObject(object);
    if (rs)
        *rs = s;
}
// On failure obj_ is cleared, so later calls on this set report failure instead of acting on an
// earlier object.
MObject MFnPluginData::create(const MTypeId& id, MStatus* rs) {
    auto d = mh::createPluginData(id);
    if (!d) {
        ok(rs, false, MStatus::kInvalidParameter);
        obj_ = MObject();
        return MObject();
    }
    obj_ = MObject(std::static_pointer_cast<mh::Object>(d));
    ok(rs, true);
    return obj_;
}
// Also fails when the value exists but carries no type.
MTypeId MFnPluginData::typeId(MStatus* rs) const {
    auto d = obj_.isNull() ? nullptr : std::dynamic_pointer_cast<mh::PluginDataValue>(obj_.mhObject());
    ok(rs, d != nullptr && d->type());
    return d && d->type() ? d->type()->id : MTypeId();
}
// The returned pointer stays owned by the value, which deletes it in its destructor, so the caller
// must not delete it.
MPxData* MFnPluginData::data(MStatus* rs) {
    auto d = obj_.isNull() ? nullptr : std::dynamic_pointer_cast<mh::PluginDataValue>(obj_.mhObject());
    ok(rs, d != nullptr);
    return d ? d->data() : nullptr;
}
const MPxData* MFnPluginData::constData(MStatus* rs) const {
    auto d = obj_.isNull() ? nullptr : std::dynamic_pointer_cast<mh::PluginDataValue>(obj_.mhObject());
    ok(rs, d != nullptr);
    return d ? d->data() : nullptr;
}
