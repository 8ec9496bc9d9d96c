// MDGModifier and MDagModifier: queued edits with undo.
#include "core/scene.h"

#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MDataHandle.h>
#include <maya/MGlobal.h>

#include <functional>

using mh::NodePtr;
using mh::PlugRef;
using mh::Scene;

namespace mh {

// doIt and undoIt closures share state through captured shared_ptrs, so undo sees exactly what the
// matching doIt recorded.
struct ModifierOp {
    std::function<MStatus()> doIt;
    std::function<MStatus()> undoIt;
};

} // namespace mh

namespace {

std::shared_ptr<mh::ModifierOp> op(std::function<MStatus()> d, std::function<MStatus()> u) {
    auto o = std::make_shared<mh::ModifierOp>();
    o->doIt = std::move(d);
    o->undoIt = std::move(u);
    return o;
}

// Inserts a pre-made node on first run; later runs (redo) put the removed node back.
std::shared_ptr<mh::ModifierOp> insertOp(const NodePtr& node, const NodePtr& parent) {
    // removal and inserted are shared by both closures. A redo restores the same node object from
    // the removal record instead of inserting it again.
    auto removal = std::make_shared<Scene::Removal>();
    auto inserted = std::make_shared<bool>(false);
    return op(
        [=]() -> MStatus {
            // This fails if the parent died after queueing. A null parent (top level) always
            // proceeds.
            if (parent && !parent->alive())
                return MStatus::kFailure;
            if (!*inserted) {
                Scene::get().insertNode(node, parent.get());
                *inserted = true;
            } else {
                Scene::get().restore(*removal);
            }
            return MStatus::kSuccess;
        },
        [=]() -> MStatus {
            // If the node is already gone, undo succeeds without touching the scene and leaves
            // removal as it was.
            if (!node->alive())
                return MStatus::kSuccess;
            *removal = Scene::get().removeNode(node);
            return MStatus::kSuccess;
        });
}

} // namespace

MDGModifier::MDGModifier() = default;
MDGModifier::~MDGModifier() = default;

// Queuing records the op only; nothing changes in the scene until doIt.
void MDGModifier::queue(const std::shared_ptr<mh::ModifierOp>& o) { ops_.push_back(o); }

MObject MDGModifier::createNode(const MTypeId& typeId, MStatus* rs) {
    mh::NodeTypePtr t = Scene::get().findType(typeId);
    if (!t) {
        if (rs)
            *rs = MStatus::kInvalidParameter;
        return MObject();
    }
    // Resolving to the type name lets both overloads share the check that rejects DAG types.
    return createNode(MString(t->name.c_str()), rs);
}

MObject MDGModifier::createNode(const MString& type, MStatus* rs) {
    mh::NodeTypePtr t = Scene::get().findType(type.asChar());
    if (!t || t->isDag) {
        // DAG nodes need an MDagModifier.
        if (rs)
            *rs = MStatus::kInvalidParameter;
        return MObject();
    }
    // The node object exists as soon as this returns, but it enters the scene only when doIt runs
    // the insert op.
    NodePtr n = Scene::get().makeNode(t, std::string(), rs);
    if (!n)
        return MObject();
    queue(insertOp(n, nullptr));
    return mh::toMObject(n);
}

MStatus MDGModifier::deleteNode(const MObject& node) {
    NodePtr n = mh::nodeOf(node);
    if (!n)
        return MStatus::kInvalidParameter;
    auto removal = std::make_shared<Scene::Removal>();
    // The removal record is taken when doIt runs, and undo restores that record. A node already
    // dead makes doIt fail at this op.
    queue(op(
        [=]() -> MStatus {
            if (!n->alive())
                return MStatus::kFailure;
            *removal = Scene::get().removeNode(n);
            return MStatus::kSuccess;
        },
        [=]() -> MStatus {
            Scene::get().restore(*removal);
            return MStatus::kSuccess;
        }));
    return MStatus::kSuccess;
}

MStatus MDGModifier::renameNode(const MObject& node, const MString& newName) {
    NodePtr n = mh::nodeOf(node);
    if (!n || newName.length() == 0)
        return MStatus::kInvalidParameter;
    auto old = std::make_shared<std::string>();
    std::string wanted = newName.asChar();
    // The old name is captured when doIt runs, not when queued, so chained renames undo correctly.
    // Example: queue A->B then B->C; doIt records A then B; undo goes C->B, then B->A.
    queue(op(
        [=]() -> MStatus {
            *old = n->name();
            Scene::get().renameNode(*n, wanted);
            return MStatus::kSuccess;
        },
        [=]() -> MStatus {
            Scene::get().renameNode(*n, *old);
            return MStatus::kSuccess;
        }));
    return MStatus::kSuccess;
}

MStatus MDGModifier::connect(const MObject& sourceNode, const MObject& sourceAttr, const MObject& destNode,
                             const MObject& destAttr) {
    MPlug s(sourceNode, sourceAttr), d(destNode, destAttr);
    if (s.isNull() || d.isNull())
        return MStatus::kInvalidParameter;
    return connect(s, d);
}

MStatus MDGModifier::connect(const MPlug& source, const MPlug& dest) {
    if (source.isNull() || dest.isNull())
        return MStatus::kInvalidParameter;
    // Plug references are fixed at queue time. Any failure from Scene::connect appears only when
    // doIt runs.
    PlugRef s = source.ref(), d = dest.ref();
    queue(op([=]() { return Scene::get().connect(s, d); }, [=]() { return Scene::get().disconnect(s, d); }));
    return MStatus::kSuccess;
}

MStatus MDGModifier::disconnect(const MObject& sourceNode, const MObject& sourceAttr, const MObject& destNode,
                                const MObject& destAttr) {
    MPlug s(sourceNode, sourceAttr), d(destNode, destAttr);
    if (s.isNull() || d.isNull())
        return MStatus::kInvalidParameter;
    return disconnect(s, d);
}

MStatus MDGModifier::disconnect(const MPlug& source, const MPlug& dest) {
    if (source.isNull() || dest.isNull())
        return MStatus::kInvalidParameter;
    PlugRef s = source.ref(), d = dest.ref();
    queue(op([=]() { return Scene::get().disconnect(s, d); }, [=]() { return Scene::get().connect(s, d); }));
    return MStatus::kSuccess;
}

MStatus MDGModifier::addAttribute(const MObject& node, const MObject& attribute) {
    NodePtr n = mh::nodeOf(node);
    mh::AttributePtr a = mh::attributePtrOf(attribute);
    if (!n || !a)
        return MStatus::kInvalidParameter;
    // Undoing the add removes the attribute again, which also drops any value stored for it.
    queue(op([=]() { return n->addDynamicAttribute(a); }, [=]() { return n->removeDynamicAttribute(a); }));
    return MStatus::kSuccess;
}

MStatus MDGModifier::removeAttribute(const MObject& node, const MObject& attribute) {
    NodePtr n = mh::nodeOf(node);
    mh::AttributePtr a = mh::attributePtrOf(attribute);
    if (!n || !a)
        return MStatus::kInvalidParameter;
    // The stored value is saved before removal, because removeDynamicAttribute erases it. Undo
    // then restores the data as well as the attribute.
    auto saved = std::make_shared<mh::Value>();
    auto had = std::make_shared<bool>(false);
    queue(op(
        [=]() -> MStatus {
            auto it = n->values().find(a.get());
            *had = it != n->values().end();
            if (*had)
                *saved = it->second;
            return n->removeDynamicAttribute(a);
        },
        [=]() -> MStatus {
            MStatus s = n->addDynamicAttribute(a);
            if (s && *had)
                n->values()[a.get()] = *saved;
            return s;
        }));
    return MStatus::kSuccess;
}

namespace {

// Queues a plug write with the old value captured when the write runs.
std::shared_ptr<mh::ModifierOp> valueOp(const MPlug& plug, std::function<MStatus(MPlug&)> write) {
    // The plug is copied into shared storage so the queued op does not depend on the caller's
    // MPlug.
    auto p = std::make_shared<MPlug>(plug);
    auto old = std::make_shared<mh::Value>();
    auto hadSlot = std::make_shared<bool>(false);
    return op(
        [=]() -> MStatus {
            // The old value is read when doIt runs. If pull returns nothing, undo writes the
            // attribute's default number and defaultData instead.
            const mh::Value* v = Scene::get().pull(p->ref());
            *hadSlot = v != nullptr;
            if (v)
                *old = *v;
            return write(*p);
        },
        [=]() -> MStatus {
            mh::Value restoreValue = *old;
            if (!*hadSlot) {
                restoreValue = mh::Value();
                restoreValue.number = p->ref().attr->defaultNumber;
                if (p->ref().attr->defaultData)
                    restoreValue.data = p->ref().attr->defaultData;
            }
            // Undo writes the restored value back through a data handle on the same node and
            // attribute.
            return p->setMDataHandle(MDataHandle(p->ref().node, &restoreValue, p->ref().attr));
        });
}

} // namespace

MStatus MDGModifier::newPlugValue(const MPlug& plug, const MObject& value) {
    // Only a null plug is rejected at queue time. A value the plug cannot take shows up as the set
    // call's status during doIt.
    if (plug.isNull())
        return MStatus::kInvalidParameter;
    queue(valueOp(plug, [value](MPlug& p) { return p.setMObject(value); }));
    return MStatus::kSuccess;
}
MStatus MDGModifier::newPlugValueBool(const MPlug& plug, bool value) {
    if (plug.isNull())
        return MStatus::kInvalidParameter;
    queue(valueOp(plug, [value](MPlug& p) { return p.setBool(value); }));
    return MStatus::kSuccess;
}
MStatus MDGModifier::newPlugValueChar(const MPlug& plug, char value) {
    if (plug.isNull())
        return MStatus::kInvalidParameter;
    queue(valueOp(plug, [value](MPlug& p) { return p.setChar(value); }));
    return MStatus::kSuccess;
}
MStatus MDGModifier::newPlugValueShort(const MPlug& plug, short value) {
    if (plug.isNull())
        return MStatus::kInvalidParameter;
    queue(valueOp(plug, [value](MPlug& p) { return p.setShort(value); }));
    return MStatus::kSuccess;
}
MStatus MDGModifier::newPlugValueInt(const MPlug& plug, int value) {
    if (plug.isNull())
        return MStatus::kInvalidParameter;
    queue(valueOp(plug, [value](MPlug& p) { return p.setInt(value); }));
    return MStatus::kSuccess;
}
MStatus MDGModifier::newPlugValueFloat(const MPlug& plug, float value) {
    if (plug.isNull())
        return MStatus::kInvalidParameter;
    queue(valueOp(plug, [value](MPlug& p) { return p.setFloat(value); }));
    return MStatus::kSuccess;
}
MStatus MDGModifier::newPlugValueDouble(const MPlug& plug, double value) {
    if (plug.isNull())
        return MStatus::kInvalidParameter;
    queue(valueOp(plug, [value](MPlug& p) { return p.setDouble(value); }));
    return MStatus::kSuccess;
}
MStatus MDGModifier::newPlugValueString(const MPlug& plug, const MString& value) {
    if (plug.isNull())
        return MStatus::kInvalidParameter;
    queue(valueOp(plug, [value](MPlug& p) { return p.setString(value); }));
    return MStatus::kSuccess;
}

MStatus MDGModifier::commandToExecute(const MString& command) {
    // Runs the command on doIt; its undo is left to the command's own undo support.
    queue(op([command]() { return MGlobal::executeCommand(command, false, false); },
             []() { return MStatus(MStatus::kSuccess); }));
    return MStatus::kSuccess;
}

MStatus MDGModifier::pythonCommandToExecute(const MString& command) {
    // As with MEL commands, undo is a no-op here.
    queue(op([command]() { return MGlobal::executePythonCommand(command, false, false); },
             []() { return MStatus(MStatus::kSuccess); }));
    return MStatus::kSuccess;
}

MStatus MDGModifier::doIt() {
    // Runs the operations not yet run (all of them after an undoIt, which makes doIt a redo).
    while (done_ < ops_.size()) {
        // This stops at the first failing op, leaving done_ on it. Earlier ops stay applied, a
        // later doIt retries from the failed op, and undoIt reverts only the ops counted in done_.
        MStatus s = ops_[done_]->doIt();
        if (!s)
            return s;
        ++done_;
    }
    return MStatus::kSuccess;
}

MStatus MDGModifier::undoIt() {
    MStatus result = MStatus::kSuccess;
    // Ops are undone newest first. A failure does not stop the loop; the status kept is the one
    // from the earliest queued op that failed.
    while (done_ > 0) {
        --done_;
        MStatus s = ops_[done_]->undoIt();
        if (!s)
            result = s;
    }
    return result;
}

// ---------------- MDagModifier ----------------

MObject MDagModifier::createNode(const MTypeId& typeId, const MObject& parent, MStatus* rs) {
    mh::NodeTypePtr t = Scene::get().findType(typeId);
    if (!t) {
        if (rs)
            *rs = MStatus::kInvalidParameter;
        return MObject();
    }
    return createNode(MString(t->name.c_str()), parent, rs);
}

MObject MDagModifier::createNode(const MString& type, const MObject& parent, MStatus* rs) {
    mh::NodeTypePtr t = Scene::get().findType(type.asChar());
    if (!t) {
        if (rs)
            *rs = MStatus::kInvalidParameter;
        return MObject();
    }
    // Non-DAG types fall back to the DG path, and parent is ignored.
    if (!t->isDag)
        return MDGModifier::createNode(type, rs);
    NodePtr p = mh::nodeOf(parent);
    // A non-null parent must be a live DAG node that is not a shape. A null parent means the
    // world.
    if (!parent.isNull() && (!p || !p->type()->isDag || p->type()->isShape)) {
        if (rs)
            *rs = MStatus::kInvalidParameter;
        return MObject();
    }
    MObject result;
    // The transform is named from the type's default name with a trailing "Shape" removed, plus
    // "#". Example: "meshShape" becomes "mesh#". Its insert is queued first, so the shape's insert
    // finds a live parent.
    if (!p && t->isShape) {
        // A shape needs a transform; as in Maya, the transform is returned.
        std::string tname = t->defaultName.empty() ? t->name : t->defaultName;
        // The size check keeps a name that is exactly "Shape" unchanged.
        if (tname.size() > 5 && tname.compare(tname.size() - 5, 5, "Shape") == 0)
            tname.resize(tname.size() - 5);
        p = Scene::get().makeNode(Scene::get().findType("transform"), tname + "#");
        queue(insertOp(p, nullptr));
        result = mh::toMObject(p);
    }
    NodePtr n = Scene::get().makeNode(t, std::string(), rs);
    if (!n)
        return MObject();
    queue(insertOp(n, p));
    return result.isNull() ? mh::toMObject(n) : result;
}

MStatus MDagModifier::reparentNode(const MObject& node, const MObject& newParent) {
    NodePtr n = mh::nodeOf(node);
    NodePtr p = mh::nodeOf(newParent);
    if (!n || !n->type()->isDag || (!newParent.isNull() && !p))
        return MStatus::kInvalidParameter;
    // The old parent is captured when doIt runs. A null newParent reparents to the world.
    auto old = std::make_shared<mh::Node*>(nullptr);
    queue(op(
        [=]() -> MStatus {
            *old = n->parent();
            return Scene::get().reparent(*n, p.get());
        },
        [=]() -> MStatus { return Scene::get().reparent(*n, *old); }));
    return MStatus::kSuccess;
}
