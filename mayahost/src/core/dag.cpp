// MDagPath, MFnDagNode, MFnTransform.
#include "core/builtin.h"
#include "core/scene.h"

#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnTransform.h>

#include <cmath>

using mh::Node;
using mh::NodePtr;
using mh::Scene;

namespace {

// Writes a status only when the caller passed a non-null pointer: kSuccess when good, otherwise
// the given code (kFailure by default). Every accessor taking an MStatus* reports through it.
void ok(MStatus* rs, bool good, MStatus::MStatusCode bad = MStatus::kFailure) {
    if (rs)
        *rs = good ? MStatus::kSuccess : bad;
}

// A path is valid only if it is non-empty, every node in it is still alive, and each node's parent
// is exactly the entry before it, with the first entry having no parent. Reparenting or deleting
// any node after the path was built makes it invalid: for a path [a,b], moving b under c makes
// n[1]->parent() c rather than a, so this returns false.
bool pathValid(const MDagPath& p) {
    const auto& n = p.nodes();
    if (n.empty())
        return false;
    for (size_t i = 0; i < n.size(); ++i) {
        if (!n[i]->alive())
            return false;
        Node* expectedParent = i == 0 ? nullptr : n[i - 1].get();
        if (n[i]->parent() != expectedParent)
            return false;
    }
    return true;
}

// Walks parent pointers from the node up to the root and inserts each one at the front, so the
// result runs root first and node last. For c under b under a it gives [a,b,c], the layout
// pathValid accepts.
std::vector<NodePtr> chainTo(Node& node) {
    std::vector<NodePtr> c;
    for (Node* n = &node; n; n = n->parent())
        c.insert(c.begin(), n->self());
    return c;
}

} // namespace

// ---------------- MDagPath ----------------

MStatus MDagPath::getAPathTo(const MObject& node, MDagPath& path) {
    // Null and non-DAG objects fail with kInvalidParameter and leave the path untouched.
    NodePtr n = mh::nodeOf(node);
    if (!n || !n->type()->isDag)
        return MStatus::kInvalidParameter;
    path.nodes_ = chainTo(*n);
    return MStatus::kSuccess;
}

// Each node has a single parent here, so there is at most one path. The array is cleared first, so
// on failure it ends up empty.
MStatus MDagPath::getAllPathsTo(const MObject& node, MDagPathArray& paths) {
    paths.clear();
    MDagPath p;
    MStatus s = getAPathTo(node, p);
    if (s)
        paths.append(p);
    return s;
}

// On an invalid path this returns false and reports kFailure. Otherwise the status is success even
// when the answer is false.
bool MDagPath::hasFn(MFn::Type type, MStatus* rs) const {
    if (!pathValid(*this)) {
        ok(rs, false);
        return false;
    }
    ok(rs, true);
    if (mh::apiTypeHasFn(nodes_.back()->apiType(), type))
        return true;
    // A path to a transform also has the functions of the shapes directly below it, as in Maya.
    if (nodes_.back()->type()->isTransform)
        for (Node* c : nodes_.back()->children())
            if (c->type()->isShape && mh::apiTypeHasFn(c->apiType(), type))
                return true;
    return false;
}

// An invalid path gives MFn::kInvalid.
MFn::Type MDagPath::apiType(MStatus* rs) const {
    bool v = pathValid(*this);
    ok(rs, v);
    return v ? nodes_.back()->apiType() : MFn::kInvalid;
}

// The status is always success; validity is carried only by the return value.
bool MDagPath::isValid(MStatus* rs) const {
    ok(rs, true);
    return pathValid(*this);
}

MObject MDagPath::node(MStatus* rs) const {
    bool v = pathValid(*this);
    ok(rs, v);
    return v ? mh::toMObject(nodes_.back()) : MObject();
}

// Walks from the path's end toward the root, so the end node itself counts if it is a transform. A
// shape path yields its parent transform. A path with no transform at all reports
// kInvalidParameter.
MObject MDagPath::transform(MStatus* rs) const {
    if (!pathValid(*this)) {
        ok(rs, false);
        return MObject();
    }
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it)
        if ((*it)->type()->isTransform) {
            ok(rs, true);
            return mh::toMObject(*it);
        }
    ok(rs, false, MStatus::kInvalidParameter);
    return MObject();
}

// Does not check validity, so a stale path still reports its stored entry count.
unsigned int MDagPath::length(MStatus* rs) const {
    ok(rs, true);
    return static_cast<unsigned int>(nodes_.size());
}

unsigned int MDagPath::childCount(MStatus* rs) const {
    bool v = pathValid(*this);
    ok(rs, v);
    return v ? static_cast<unsigned int>(nodes_.back()->children().size()) : 0;
}

// The validity test comes first in the condition, so nodes_.back() is never read on an empty path.
MObject MDagPath::child(unsigned int index, MStatus* rs) const {
    if (!pathValid(*this) || index >= nodes_.back()->children().size()) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MObject();
    }
    ok(rs, true);
    return mh::toMObject(nodes_.back()->children()[index]->self());
}

// The child must be a DAG node whose parent is the current last entry. On an empty path only a
// top-level node, one with no parent, can be pushed. The existing entries are not rechecked.
MStatus MDagPath::push(const MObject& child) {
    NodePtr c = mh::nodeOf(child);
    if (!c || !c->type()->isDag)
        return MStatus::kInvalidParameter;
    Node* expected = nodes_.empty() ? nullptr : nodes_.back().get();
    if (c->parent() != expected)
        return MStatus::kInvalidParameter;
    nodes_.push_back(c);
    return MStatus::kSuccess;
}

// Popping more than the length fails and leaves the path as it was. Popping exactly the length
// leaves an empty, invalid path.
MStatus MDagPath::pop(unsigned int num) {
    if (num > nodes_.size())
        return MStatus::kInvalidParameter;
    nodes_.resize(nodes_.size() - num);
    return MStatus::kSuccess;
}

// num is reset to 0 before the validity check, so it reads 0 on failure. Only shape children are
// counted.
MStatus MDagPath::numberOfShapesDirectlyBelow(unsigned int& num) const {
    num = 0;
    if (!pathValid(*this))
        return MStatus::kFailure;
    for (Node* c : nodes_.back()->children())
        if (c->type()->isShape)
            ++num;
    return MStatus::kSuccess;
}

// index counts shape children only and skips the rest. With children [xformA, shapeA, shapeB],
// index 1 selects shapeB.
MStatus MDagPath::extendToShapeDirectlyBelow(unsigned int index) {
    if (!pathValid(*this))
        return MStatus::kFailure;
    unsigned int k = 0;
    for (Node* c : nodes_.back()->children())
        if (c->type()->isShape) {
            if (k == index) {
                nodes_.push_back(c->self());
                return MStatus::kSuccess;
            }
            ++k;
        }
    return MStatus::kInvalidParameter;
}

// A path that already ends at a shape succeeds unchanged.
MStatus MDagPath::extendToShape() {
    if (!pathValid(*this))
        return MStatus::kFailure;
    if (nodes_.back()->type()->isShape)
        return MStatus::kSuccess;
    unsigned int n = 0;
    // The returned status is ignored because validity was checked just above.
    numberOfShapesDirectlyBelow(n);
    // Maya extends only when there is exactly one shape below.
    if (n != 1)
        return MStatus::kFailure;
    return extendToShapeDirectlyBelow(0);
}

// Copies the entries without validating them.
MStatus MDagPath::set(const MDagPath& src) {
    nodes_ = src.nodes_;
    return MStatus::kSuccess;
}

// Multiplies local matrices from the end node back to the root, giving L_end * ... * L_root. With
// row vectors, a point is moved by the node's own transform first and then by each ancestor's. An
// invalid path yields identity.
MMatrix MDagPath::inclusiveMatrix(MStatus* rs) const {
    bool v = pathValid(*this);
    ok(rs, v);
    MMatrix m;
    if (!v)
        return m;
    for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it)
        m = m * mh::localMatrix(**it);
    return m;
}

// Same product without the end node. The loop starts at size()-1 and decrements before use, so it
// visits indices size()-2 down to 0; a length-1 path yields identity. An empty path is rejected
// earlier, so size()-1 never underflows.
MMatrix MDagPath::exclusiveMatrix(MStatus* rs) const {
    bool v = pathValid(*this);
    ok(rs, v);
    MMatrix m;
    if (!v)
        return m;
    for (size_t i = nodes_.size() - 1; i-- > 0;)
        m = m * mh::localMatrix(*nodes_[i]);
    return m;
}

// rs reflects the forward matrix's validity; an invalid path gives the inverse of identity.
MMatrix MDagPath::inclusiveMatrixInverse(MStatus* rs) const { return inclusiveMatrix(rs).inverse(); }
MMatrix MDagPath::exclusiveMatrixInverse(MStatus* rs) const { return exclusiveMatrix(rs).inverse(); }

// Each entry adds "|" plus its name, so [a,b] becomes "|a|b".
MString MDagPath::fullPathName(MStatus* rs) const {
    bool v = pathValid(*this);
    ok(rs, v);
    if (!v)
        return MString();
    std::string s;
    for (auto& n : nodes_)
        s += "|" + n->name();
    return MString(s.c_str());
}

// The short name is chosen by Scene for the end node alone.
MString MDagPath::partialPathName(MStatus* rs) const {
    bool v = pathValid(*this);
    ok(rs, v);
    return v ? MString(Scene::get().partialPathName(*nodes_.back()).c_str()) : MString();
}

// Compares node pointers entry by entry, so equal paths hold the same nodes in the same order.
// Validity plays no part.
bool MDagPath::operator==(const MDagPath& other) const { return nodes_ == other.nodes_; }

// ---------------- MFnDagNode ----------------

MFnDagNode::MFnDagNode(const MObject& object, MStatus* rs) {
    MStatus s = setObject(object);
    if (rs)
        *rs = s;
}
MFnDagNode::MFnDagNode(const MDagPath& path, MStatus* rs) {
    MStatus s = setObject(path);
    if (rs)
        *rs = s;
}
// path_ is cleared first so a path from an earlier object cannot survive. When the base accepts
// the object, a fresh path is built. For a non-DAG node getAPathTo fails and path_ stays empty,
// while the status still reflects only the base call.
MStatus MFnDagNode::setObject(const MObject& object) {
    MStatus s = MFnBase::setObject(object);
    path_ = MDagPath();
    if (s)
        MDagPath::getAPathTo(object, path_);
    return s;
}
// An invalid path clears both the object and the stored path.
MStatus MFnDagNode::setObject(const MDagPath& path) {
    if (!path.isValid()) {
        obj_ = MObject();
        path_ = MDagPath();
        return MStatus::kInvalidParameter;
    }
    // The given path is stored only if the base accepts its end node, so getPath can return this
    // exact path later.
    MStatus s = MFnBase::setObject(path.node());
    if (s)
        path_ = path;
    return s;
}

MObject MFnDagNode::create(const MString& type, const MObject& parent, MStatus* rs) {
    return create(type, MString(), parent, rs);
}
// Fails with kInvalidParameter if the type is unknown or not DAG, or if a non-null parent is not a
// DAG node. A null parent makes the node top-level.
MObject MFnDagNode::create(const MString& type, const MString& name, const MObject& parent, MStatus* rs) {
    mh::NodeTypePtr t = Scene::get().findType(type.asChar());
    NodePtr p = mh::nodeOf(parent);
    if (!t || !t->isDag || (!parent.isNull() && (!p || !p->type()->isDag))) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MObject();
    }
    MStatus s;
    // Scene::createNode's status is forwarded as is.
    NodePtr n = Scene::get().createNode(t, name.asChar(), p.get(), &s);
    if (rs)
        *rs = s;
    if (!n)
        return MObject();
    // The function set is bound to the node just created, even when the returned object below is
    // its transform.
    setObject(mh::toMObject(n));
    // Like Maya: creating a shape without a parent returns the new transform.
    if (parent.isNull() && t->isShape && n->parent())
        return mh::toMObject(n->parent()->self());
    return mh::toMObject(n);
}
MObject MFnDagNode::create(const MTypeId& typeId, const MObject& parent, MStatus* rs) {
    return create(typeId, MString(), parent, rs);
}
// Resolves the id to a type name and delegates, so the same checks apply.
MObject MFnDagNode::create(const MTypeId& typeId, const MString& name, const MObject& parent, MStatus* rs) {
    mh::NodeTypePtr t = Scene::get().findType(typeId);
    if (!t) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MObject();
    }
    return create(MString(t->name.c_str()), name, parent, rs);
}

namespace {
// Returns null for non-DAG nodes, so every MFnDagNode query below fails on a plain dependency
// node.
NodePtr dagNodeOf(const MObject& o) {
    NodePtr n = mh::nodeOf(o);
    return n && n->type()->isDag ? n : nullptr;
}
} // namespace

// A valid DAG node always reports 1 and anything else 0.
unsigned int MFnDagNode::parentCount(MStatus* rs) const {
    NodePtr n = dagNodeOf(obj_);
    ok(rs, n != nullptr);
    // Top-level nodes have the world as their parent.
    return n ? 1 : 0;
}
// Only index 0 is accepted. A top-level node fails here too, because the world is not a node in
// this scene.
MObject MFnDagNode::parent(unsigned int index, MStatus* rs) const {
    NodePtr n = dagNodeOf(obj_);
    if (!n || index != 0 || !n->parent()) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MObject();
    }
    ok(rs, true);
    return mh::toMObject(n->parent()->self());
}
unsigned int MFnDagNode::childCount(MStatus* rs) const {
    NodePtr n = dagNodeOf(obj_);
    ok(rs, n != nullptr);
    return n ? static_cast<unsigned int>(n->children().size()) : 0;
}
MObject MFnDagNode::child(unsigned int index, MStatus* rs) const {
    NodePtr n = dagNodeOf(obj_);
    if (!n || index >= n->children().size()) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MObject();
    }
    ok(rs, true);
    return mh::toMObject(n->children()[index]->self());
}
// The index and flag arguments are ignored. The child is moved under this node, and
// Scene::reparent's status is returned.
MStatus MFnDagNode::addChild(MObject& child, unsigned int, bool) {
    NodePtr n = dagNodeOf(obj_);
    NodePtr c = dagNodeOf(child);
    if (!n || !c)
        return MStatus::kInvalidParameter;
    return Scene::get().reparent(*c, n.get());
}
// Only a direct child can be removed, and it is moved to the top level rather than deleted.
MStatus MFnDagNode::removeChild(MObject& child) {
    NodePtr n = dagNodeOf(obj_);
    NodePtr c = dagNodeOf(child);
    if (!n || !c || c->parent() != n.get())
        return MStatus::kInvalidParameter;
    return Scene::get().reparent(*c, nullptr);
}
// The status reflects only whether this node is a DAG node. A non-DAG argument simply gives false.
bool MFnDagNode::hasChild(const MObject& node, MStatus* rs) const {
    NodePtr n = dagNodeOf(obj_);
    NodePtr c = dagNodeOf(node);
    ok(rs, n != nullptr);
    return n && c && c->parent() == n.get();
}
bool MFnDagNode::isChildOf(const MObject& node, MStatus* rs) const {
    NodePtr n = dagNodeOf(obj_);
    NodePtr p = dagNodeOf(node);
    ok(rs, n != nullptr);
    return n && p && n->parent() == p.get();
}
bool MFnDagNode::isParentOf(const MObject& node, MStatus* rs) const { return hasChild(node, rs); }

// Prefers the path stored by setObject(MDagPath) while it is still valid; otherwise a path is
// rebuilt from the node.
MStatus MFnDagNode::getPath(MDagPath& path) const {
    if (path_.isValid()) {
        path = path_;
        return MStatus::kSuccess;
    }
    return MDagPath::getAPathTo(obj_, path);
}
MDagPath MFnDagNode::dagPath(MStatus* rs) const {
    MDagPath p;
    MStatus s = getPath(p);
    if (rs)
        *rs = s;
    return p;
}
MStatus MFnDagNode::getAllPaths(MDagPathArray& paths) const { return MDagPath::getAllPathsTo(obj_, paths); }
// rs receives getPath's status; the name call's own status is dropped.
MString MFnDagNode::fullPathName(MStatus* rs) const { return dagPath(rs).fullPathName(); }
MString MFnDagNode::partialPathName(MStatus* rs) const { return dagPath(rs).partialPathName(); }
// Returns the node's local matrix only, without its parents.
MMatrix MFnDagNode::transformationMatrix(MStatus* rs) const {
    NodePtr n = dagNodeOf(obj_);
    ok(rs, n != nullptr);
    return n ? mh::localMatrix(*n) : MMatrix();
}
// readNumber evaluates the plug or falls back to the attribute default, so any nonzero value
// counts as true.
bool MFnDagNode::isIntermediateObject(MStatus* rs) const {
    NodePtr n = dagNodeOf(obj_);
    ok(rs, n != nullptr);
    return n && mh::readNumber(*n, "intermediateObject") != 0.0;
}
// Fails with findPlug's status when the node has no intermediateObject attribute.
MStatus MFnDagNode::setIntermediateObject(bool isIntermediate) {
    MStatus s;
    MPlug p = findPlug("intermediateObject", true, &s);
    if (!s)
        return s;
    return p.setBool(isIntermediate);
}

// ---------------- MFnTransform ----------------

MFnTransform::MFnTransform(const MObject& object, MStatus* rs) {
    MStatus s = setObject(object);
    if (rs)
        *rs = s;
}
MFnTransform::MFnTransform(const MDagPath& path, MStatus* rs) {
    MStatus s = setObject(path);
    if (rs)
        *rs = s;
}

MObject MFnTransform::create(const MObject& parent, MStatus* rs) { return MFnDagNode::create("transform", parent, rs); }

namespace {

// Writes children 0 to 2 of the compound plug. The lookup status is not checked.
void setDouble3(MFnDependencyNode& fn, const char* name, double x, double y, double z) {
    MPlug p = fn.findPlug(name, true);
    p.child(0).setDouble(x);
    p.child(1).setDouble(y);
    p.child(2).setDouble(z);
}

MVector getDouble3(const MFnDependencyNode& fn, const char* name) {
    MPlug p = fn.findPlug(name, true);
    return MVector(p.child(0).asDouble(), p.child(1).asDouble(), p.child(2).asDouble());
}

// Rotation of the transform as a matrix (joint orient included).
MMatrix rotationMatrix(const MFnTransform& fn) {
    // The rotate values use the transform's own order. Nodes with a jointOrient attribute have it
    // multiplied on the right, in XYZ order, so with row vectors the rotate applies before the
    // joint orient.
    MVector r = getDouble3(fn, "rotate");
    MMatrix m = MEulerRotation(r.x, r.y, r.z, fn.rotationOrder()).asMatrix();
    if (fn.hasAttribute("jointOrient")) {
        MVector jo = getDouble3(fn, "jointOrient");
        m = m * MEulerRotation(jo.x, jo.y, jo.z).asMatrix();
    }
    return m;
}

} // namespace

// Built from the local matrix, so it carries no parent transformation.
MTransformationMatrix MFnTransform::transformation(MStatus* rs) const {
    NodePtr n = dagNodeOf(obj_);
    ok(rs, n != nullptr);
    return n ? MTransformationMatrix(mh::localMatrix(*n)) : MTransformationMatrix();
}

// Only translation, Euler rotation and scale are written. Translate is written before rotation, so
// if setRotation fails (for example kNotImplemented), the new translate stays and scale is left
// unchanged.
MStatus MFnTransform::set(const MTransformationMatrix& transform) {
    if (!dagNodeOf(obj_))
        return MStatus::kFailure;
    MVector t = transform.getTranslation(MSpace::kTransform);
    MEulerRotation e = transform.eulerRotation();
    double s[3];
    transform.getScale(s, MSpace::kTransform);
    setDouble3(*this, "translate", t.x, t.y, t.z);
    MStatus st = setRotation(e);
    if (!st)
        return st;
    return setScale(s);
}

// In world space the result is row 3 of the inclusive matrix, which is where the node's origin
// lands. Every other space returns the raw translate attribute.
MVector MFnTransform::getTranslation(MSpace::Space space, MStatus* rs) const {
    NodePtr n = dagNodeOf(obj_);
    if (!n) {
        ok(rs, false);
        return MVector();
    }
    ok(rs, true);
    if (space == MSpace::kWorld) {
        MDagPath p = dagPath();
        MMatrix m = p.inclusiveMatrix();
        return MVector(m[3][0], m[3][1], m[3][2]);
    }
    return getDouble3(*this, "translate");
}

MVector MFnTransform::translation(MSpace::Space space, MStatus* rs) const { return getTranslation(space, rs); }

MStatus MFnTransform::setTranslation(const MVector& vec, MSpace::Space space) {
    if (!dagNodeOf(obj_))
        return MStatus::kFailure;
    MVector t = vec;
    if (space == MSpace::kWorld) {
        // The translation that puts the pivot at vec in world space.
        MMatrix parentInv = dagPath().exclusiveMatrixInverse();
        // MPoint has w = 1, so the parent inverse's translation applies. With a parent translated
        // by (5,0,0), vec (6,0,0) gives a translate of (1,0,0).
        MPoint local = MPoint(vec) * parentInv;
        t = MVector(local.x, local.y, local.z);
    }
    setDouble3(*this, "translate", t.x, t.y, t.z);
    return MStatus::kSuccess;
}

// Reads the translation in the same space, adds vec, and writes it back. In world space both steps
// go through the parent matrices.
MStatus MFnTransform::translateBy(const MVector& vec, MSpace::Space space) {
    MStatus s;
    MVector cur = getTranslation(space, &s);
    if (!s)
        return s;
    return setTranslation(cur + vec, space);
}

// Returns the raw rotate attribute in the node's order; unlike the quaternion overload,
// jointOrient is left out.
MStatus MFnTransform::getRotation(MEulerRotation& rotation) const {
    if (!dagNodeOf(obj_))
        return MStatus::kFailure;
    MVector r = getDouble3(*this, "rotate");
    rotation = MEulerRotation(r.x, r.y, r.z, rotationOrder());
    return MStatus::kSuccess;
}

// Includes jointOrient through rotationMatrix. World space multiplies by the parent's exclusive
// matrix on the right.
MStatus MFnTransform::getRotation(MQuaternion& rotation, MSpace::Space space) const {
    if (!dagNodeOf(obj_))
        return MStatus::kFailure;
    MMatrix m = rotationMatrix(*this);
    if (space == MSpace::kWorld) {
        MMatrix parent = dagPath().exclusiveMatrix();
        m = m * parent;
    }
    rotation = m;
    return MStatus::kSuccess;
}

// A rotation already in the node's order is written as is. Otherwise it is re-decomposed, which
// works only when the node's order is kXYZ.
MStatus MFnTransform::setRotation(const MEulerRotation& rotation) {
    if (!dagNodeOf(obj_))
        return MStatus::kFailure;
    MEulerRotation r = rotation;
    if (r.order != rotationOrder()) {
        // Re-express the rotation in this transform's order.
        MMatrix m = rotation.asMatrix();
        if (rotationOrder() != MEulerRotation::kXYZ)
            return MStatus::kNotImplemented;
        r = MEulerRotation::decompose(m);
    }
    setDouble3(*this, "rotate", r.x, r.y, r.z);
    return MStatus::kSuccess;
}

// Undoes rotationMatrix's steps in reverse: world space is brought to parent space, then
// jointOrient is removed by its inverse. The order check comes after the math but before any
// write, so a failure leaves rotate unchanged.
MStatus MFnTransform::setRotation(const MQuaternion& rotation, MSpace::Space space) {
    if (!dagNodeOf(obj_))
        return MStatus::kFailure;
    MMatrix m = rotation.asMatrix();
    if (space == MSpace::kWorld)
        m = m * dagPath().exclusiveMatrixInverse();
    if (hasAttribute("jointOrient")) {
        MVector jo = getDouble3(*this, "jointOrient");
        m = m * MEulerRotation(jo.x, jo.y, jo.z).asMatrix().inverse();
    }
    if (rotationOrder() != MEulerRotation::kXYZ)
        return MStatus::kNotImplemented;
    MEulerRotation e = MEulerRotation::decompose(m);
    setDouble3(*this, "rotate", e.x, e.y, e.z);
    return MStatus::kSuccess;
}

// Reads rotateOrder as an integer. Values 0 to 5 are cast directly to the enum, and anything else
// (for example 7) falls back to kXYZ, as does a non-DAG node.
MEulerRotation::RotationOrder MFnTransform::rotationOrder(MStatus* rs) const {
    NodePtr n = dagNodeOf(obj_);
    ok(rs, n != nullptr);
    if (!n)
        return MEulerRotation::kXYZ;
    int ro = static_cast<int>(mh::readNumber(*n, "rotateOrder"));
    return ro >= 0 && ro <= 5 ? static_cast<MEulerRotation::RotationOrder>(ro) : MEulerRotation::kXYZ;
}

// Reports the raw scale attribute, which says nothing of parent scale.
MStatus MFnTransform::getScale(double scale[3]) const {
    if (!dagNodeOf(obj_))
        return MStatus::kFailure;
    MVector s = getDouble3(*this, "scale");
    scale[0] = s.x;
    scale[1] = s.y;
    scale[2] = s.z;
    return MStatus::kSuccess;
}

MStatus MFnTransform::setScale(const double scale[3]) {
    if (!dagNodeOf(obj_))
        return MStatus::kFailure;
    setDouble3(*this, "scale", scale[0], scale[1], scale[2]);
    return MStatus::kSuccess;
}
