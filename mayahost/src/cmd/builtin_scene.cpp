// Built-in scene commands: nodes, names, attributes, connections, selection, transforms.
#include <maya/MDagPath.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MPlugArray.h>
#include <maya/MVector.h>

#include "cmd/builtin.h"
#include "scene/scene_io.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace mh {

// Needs a dot, so a bare node name is never a plug. The full name is first tried as a selection
// string; if that gives no plug, it is split at the first dot, so "pCube1.t.tx" passes "pCube1"
// and "t.tx" to resolveRelativePlug.
bool findPlug(const std::string& name, MPlug& plug) {
    if (name.find('.') == std::string::npos)
        return false;
    MSelectionList sl;
    if (sl.add(MString(name.c_str())) && sl.getPlug(0, plug) && !plug.isNull())
        return true;
    const size_t dot = name.find('.');
    return resolveRelativePlug(name.substr(0, dot), name.substr(dot + 1), plug);
}

// Hands back whatever the scene singleton's findNode returns, so callers still have to test for an
// empty pointer.
NodePtr findNodeOrFail(const std::string& name) { return Scene::get().findNode(name); }

namespace {

// Used for degree and radian conversion in rotate and xform, e.g. 90 * kPi / 180 = 1.5708 radians.
const double kPi = 3.14159265358979323846;

// Nodes created by a command. Undo takes them out of the scene and keeps them; redo puts the same nodes back.
class CreatingCommand : public BuiltinCommand {
public:
    bool isUndoable() const override { return true; }
    MStatus undoIt() override {
        // The selection is captured at undo time rather than at the end of run, so redo brings
        // back what the user last saw, including changes made after the command.
        MGlobal::getActiveSelectionList(selectionAfter_);
        MGlobal::setActiveSelectionList(previousSelection_);
        // Walks created_ from the last remembered node to the first. In createNode that means an
        // auto-made parent is taken out before the node it holds.
        for (auto it = created_.rbegin(); it != created_.rend(); ++it)
            removed_.remove(*it);
        return MStatus::kSuccess;
    }
    MStatus redoIt() override {
        // removed_ holds the very nodes taken out by undoIt, so names and identities match those
        // that later commands saw.
        removed_.restoreAll();
        MGlobal::setActiveSelectionList(selectionAfter_);
        return MStatus::kSuccess;
    }

protected:
    // An empty pointer is ignored, so callers can pass a lookup result without testing it first.
    void remember(const NodePtr& n) {
        if (n)
            created_.push_back(n);
    }
    // Must run before anything in run() changes the selection, or undo would restore the wrong
    // list.
    void keepSelection() { MGlobal::getActiveSelectionList(previousSelection_); }
    std::vector<NodePtr> created_;
    MSelectionList previousSelection_, selectionAfter_;
    RemovedNodes removed_;
};

// ---------------------------------------------------------------- createNode

class CreateNodeCmd : public CreatingCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-n", "-name", MSyntax::kString);
        s.addFlag("-p", "-parent", MSyntax::kString);
        s.addFlag("-ss", "-skipSelect");
        s.setObjectType(MSyntax::kStringObjects, 1, 1);
        return s;
    }
    MStatus run() override {
        keepSelection();
        // The syntax allows exactly one object, so front() always exists here.
        const std::string type = objectNames().front();
        Scene& scene = Scene::get();
        NodeTypePtr t = scene.findType(type);
        if (!t)
            return fail("Unknown object type: " + type, MStatus::kInvalidParameter);
        // Stays null when -p is absent, and the scene then decides where the node goes.
        Node* parent = nullptr;
        if (flag("-p")) {
            NodePtr p = scene.findNode(str("-p"));
            if (!p)
                return fail("No object matches name: " + str("-p"), MStatus::kInvalidParameter);
            parent = p.get();
        }
        MStatus st;
        // An empty name lets createNode choose one; st is filled but only the returned pointer
        // decides success.
        NodePtr n = scene.createNode(t, flag("-n") ? str("-n") : std::string(), parent, &st);
        if (!n)
            return fail("Could not create a node of type " + type);
        remember(n);
        // The scene gave the node a parent that was not asked for. It is remembered too, so undo
        // takes it out along with the node.
        if (n->parent() && !parent)
            remember(scene.nodeById(n->parent()->id()));
        // Only DAG nodes are selected, and -ss skips even that; the selection is replaced, not
        // added to.
        if (!flag("-ss") && t->isDag) {
            MSelectionList sl;
            sl.add(toMObject(n));
            MGlobal::setActiveSelectionList(sl);
        }
        // The result is the name the scene stored, which may differ from the -n value.
        setResult(MString(n->name().c_str()));
        return MStatus::kSuccess;
    }
};

// ---------------------------------------------------------------- rename

class RenameCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.setObjectType(MSyntax::kStringObjects, 2, 2);
        return s;
    }
    // newName_ stays empty until run succeeds, since empty new names are refused, so a failed
    // rename is never put on the undo stack.
    bool isUndoable() const override { return !newName_.empty(); }
    MStatus run() override {
        auto names = objectNames();
        NodePtr n = Scene::get().findNode(names[0]);
        if (!n)
            return fail("No object matches name: " + names[0], MStatus::kInvalidParameter);
        if (names[1].empty())
            return fail("New name cannot be empty", MStatus::kInvalidParameter);
        oldName_ = n->name();
        // renameNode returns the name actually applied, and undo and redo search by that name, not
        // by the one requested.
        newName_ = Scene::get().renameNode(*n, names[1]);
        setResult(MString(newName_.c_str()));
        return MStatus::kSuccess;
    }
    // By name: undo and redo of earlier commands may have made the node anew.
    MStatus undoIt() override { return swap(newName_, oldName_); }
    MStatus redoIt() override { return swap(oldName_, newName_); }

private:
    // Looks the node up by its current name and renames it. If no node has that name, e.g. it was
    // deleted since, nothing changes and kFailure is returned.
    static MStatus swap(const std::string& from, const std::string& to) {
        NodePtr n = Scene::get().findNode(from);
        if (!n)
            return MStatus::kFailure;
        Scene::get().renameNode(*n, to);
        return MStatus::kSuccess;
    }
    std::string oldName_, newName_;
};

// ---------------------------------------------------------------- delete

// Undo puts the deleted nodes back (the same objects, with their connections and values); redo deletes them again.
class DeleteCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        // With no objects given, the selection supplies them.
        s.setObjectType(MSyntax::kStringObjects);
        s.useSelectionAsDefault(true);
        return s;
    }
    bool isUndoable() const override { return !doomed_.empty(); }
    MStatus run() override {
        std::vector<NodePtr> doomed;
        for (const std::string& name : objectNames()) {
            // Any attribute part is dropped: "pCube1.tx" deletes pCube1.
            std::string base = name.substr(0, name.find('.'));
            NodePtr n = Scene::get().findNode(base);
            if (!n)
                return fail("No object matches name: " + name, MStatus::kInvalidParameter);
            // Names that map to one node, e.g. "a.tx" and "a.ty", put it in the list once, so it
            // is removed once.
            if (std::find(doomed.begin(), doomed.end(), n) == doomed.end())
                doomed.push_back(n);
        }
        // Reached when the selection stands in for the objects and is empty.
        if (doomed.empty())
            return fail("Not enough objects or values.", MStatus::kInvalidParameter);
        // The selection is captured before the nodes go, since removal can drop them from it; undo
        // puts this list back.
        MGlobal::getActiveSelectionList(selectionBefore_);
        doomed_ = std::move(doomed);
        // The first run and every redo share one removal path.
        return redoIt();
    }
    MStatus undoIt() override {
        // Brings back exactly the objects that redoIt removed. No new nodes are made.
        removed_.restoreAll();
        MGlobal::setActiveSelectionList(selectionBefore_);
        return MStatus::kSuccess;
    }
    MStatus redoIt() override {
        for (const NodePtr& n : doomed_)
            removed_.remove(n);
        return MStatus::kSuccess;
    }

private:
    std::vector<NodePtr> doomed_;
    MSelectionList selectionBefore_;
    RemovedNodes removed_;
};

// ---------------------------------------------------------------- select

class SelectCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-r", "-replace");
        s.addFlag("-add", "-add");
        s.addFlag("-d", "-deselect");
        s.addFlag("-tgl", "-toggle");
        s.addFlag("-cl", "-clear");
        s.setObjectType(MSyntax::kStringObjects);
        return s;
    }
    bool isUndoable() const override { return true; }
    MStatus run() override {
        MGlobal::getActiveSelectionList(before_);
        MSelectionList items;
        // Every name is checked before the selection changes, so one unknown name fails the whole
        // command and leaves the selection as it was.
        for (const std::string& name : objectNames())
            if (!items.add(MString(name.c_str())))
                return fail("No object matches name: " + name, MStatus::kInvalidParameter);
        // Flags are tested in a fixed order, -cl then -add then -d then -tgl, and the first one
        // set wins. -r and no flag both replace, so "select" with no names clears.
        if (flag("-cl")) {
            MGlobal::clearSelectionList();
        } else if (flag("-add")) {
            MGlobal::setActiveSelectionList(items, MGlobal::kAddToList);
        } else if (flag("-d")) {
            MGlobal::setActiveSelectionList(items, MGlobal::kRemoveFromList);
        } else if (flag("-tgl")) {
            MGlobal::setActiveSelectionList(items, MGlobal::kXORWithList);
        } else {
            MGlobal::setActiveSelectionList(items, MGlobal::kReplaceList);
        }
        // after_ is read back from the actual outcome, e.g. after a toggle, so redo does not have
        // to repeat the mode logic.
        MGlobal::getActiveSelectionList(after_);
        return MStatus::kSuccess;
    }
    MStatus undoIt() override { return MGlobal::setActiveSelectionList(before_); }
    MStatus redoIt() override { return MGlobal::setActiveSelectionList(after_); }

private:
    MSelectionList before_, after_;
};

// ---------------------------------------------------------------- ls / nodeType / objExists

class LsCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-sl", "-selection");
        s.addFlag("-typ", "-type", MSyntax::kString);
        s.makeFlagMultiUse("-type");
        s.addFlag("-l", "-long");
        s.setObjectType(MSyntax::kStringObjects);
        return s;
    }
    MStatus run() override {
        Scene& scene = Scene::get();
        MStringArray out;
        std::vector<std::string> types;
        // -type may be given many times. Each use adds one name, and a node passes if its type
        // name equals any of them.
        for (unsigned i = 0; i < db_.numberOfFlagUses("-type"); ++i) {
            MArgList a;
            db_.getFlagArgumentList("-type", i, a);
            types.push_back(a.asString(0).asChar());
        }
        auto typeOk = [&](const Node& n) {
            if (types.empty())
                return true;
            for (const std::string& t : types)
                if (n.type()->name == t)
                    return true;
            return false;
        };
        // -l gives full paths only for DAG nodes. Other nodes, and all -sl output, keep their
        // plain names.
        auto nameOf = [&](const Node& n) { return flag("-l") && n.type()->isDag ? scene.fullPathName(n) : n.name(); };
        if (flag("-sl")) {
            MSelectionList sl;
            MGlobal::getActiveSelectionList(sl);
            MStringArray strings;
            sl.getSelectionStrings(strings);
            // Selection strings are reported as they are, attribute or component suffix included.
            // Only the part before the first dot is used to check the type.
            for (unsigned i = 0; i < strings.length(); ++i) {
                std::string s = strings[i].asChar();
                NodePtr n = scene.findNode(s.substr(0, s.find('.')));
                if (n && typeOk(*n))
                    out.append(strings[i]);
            }
        } else {
            auto names = objectNames();
            // Output follows the scene's node order, not the order of the names, and each node
            // appears at most once even if several names match it.
            for (const NodePtr& n : scene.nodes()) {
                if (!typeOk(*n))
                    continue;
                // With no names given every node is listed. Otherwise a node is kept only if some
                // name resolves to it.
                bool listed = names.empty();
                for (const std::string& want : names)
                    if (scene.findNode(want) == n)
                        listed = true;
                if (listed)
                    out.append(MString(nameOf(*n).c_str()));
            }
        }
        setResult(out);
        return MStatus::kSuccess;
    }
};

class NodeTypeCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.setObjectType(MSyntax::kStringObjects, 1, 1);
        return s;
    }
    MStatus run() override {
        const std::string name = objectNames().front();
        // The attribute part is dropped, so "pCube1.tx" reports the node type of pCube1.
        NodePtr n = Scene::get().findNode(name.substr(0, name.find('.')));
        if (!n)
            return fail("No object matches name: " + name, MStatus::kInvalidParameter);
        setResult(MString(n->type()->name.c_str()));
        return MStatus::kSuccess;
    }
};

class ObjExistsCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.setObjectType(MSyntax::kStringObjects, 1, 1);
        return s;
    }
    MStatus run() override {
        const std::string name = objectNames().front();
        MSelectionList sl;
        // Existence means MSelectionList::add accepts the name, so plugs count as well as nodes.
        setResult(static_cast<bool>(sl.add(MString(name.c_str()))));
        return MStatus::kSuccess;
    }
};

// ---------------------------------------------------------------- getAttr / setAttr

bool isIntegral(const Attribute& a) {
    // Enums and boolean or integer numeric types count as integral. This gives getAttr -type
    // "long" and an Int result.
    if (a.kind == AttrKind::Enum)
        return true;
    switch (a.numericType) {
    case MFnNumericData::kBoolean:
    case MFnNumericData::kByte:
    case MFnNumericData::kChar:
    case MFnNumericData::kShort:
    case MFnNumericData::kInt:
    case MFnNumericData::kInt64: return true;
    default: return false;
    }
}

// Flattens a plug into r depth first: each element of a whole array, each child of a compound, and
// then one value per leaf. For example, a double3 translate adds 3 doubles.
void appendValues(const MPlug& plug, CommandResult& r) {
    const Attribute* a = plug.ref().attr.get();
    // An element plug is itself an array plug but stands for one value, so it falls through to the
    // compound or leaf handling.
    if (plug.isArray() && !plug.ref().isElementPlug()) {
        for (unsigned i = 0; i < plug.numElements(); ++i)
            appendValues(plug.elementByPhysicalIndex(i), r);
        return;
    }
    if (plug.isCompound()) {
        for (unsigned i = 0; i < plug.numChildren(); ++i)
            appendValues(plug.child(i), r);
        return;
    }
    if (a->isNumericLike()) {
        r.doubles.push_back(plug.asDouble());
    } else if (a->kind == AttrKind::Typed && a->dataType == MFnData::kString) {
        r.strings.push_back(plug.asString().asChar());
    } else if (a->kind == AttrKind::Matrix || (a->kind == AttrKind::Typed && a->dataType == MFnData::kMatrix)) {
        const Value* v = Scene::get().pull(plug.ref());
        auto m = v ? std::dynamic_pointer_cast<MatrixDataValue>(v->data) : nullptr;
        // When no matrix value can be pulled, a default MMatrix, the identity, is reported.
        MMatrix mm = m ? m->matrix : MMatrix();
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r.doubles.push_back(mm(i, j));
    }
}

class GetAttrCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-typ", "-type");
        s.addFlag("-s", "-size");
        s.setObjectType(MSyntax::kStringObjects, 1, 1);
        return s;
    }
    MStatus run() override {
        const std::string name = objectNames().front();
        MPlug plug;
        if (!findPlug(name, plug))
            return fail("No object matches name: " + name, MStatus::kInvalidParameter);
        const Attribute* a = plug.ref().attr.get();
        if (flag("-s")) {
            // An array plug gives its element count, and anything else gives 1.
            setResult(static_cast<int>(plug.isArray() ? plug.numElements() : 1));
            return MStatus::kSuccess;
        }
        if (flag("-typ")) {
            // Numeric attributes report "long" or "double" by isIntegral, and string, message and
            // everything else report "data".
            std::string t = a->isNumericLike() ? (isIntegral(*a) ? "long" : "double")
                            : a->kind == AttrKind::Typed && a->dataType == MFnData::kString ? "string"
                            : a->kind == AttrKind::Message                                  ? "message"
                                                                                            : "data";
            setResult(MString(t.c_str()));
            return MStatus::kSuccess;
        }
        CommandResult r;
        appendValues(plug, r);
        // single holds for a leaf or an array element. For example, "pCube1.tx" is single, while
        // "pCube1.t" (compound) and a whole array are not.
        const bool single = !plug.isCompound() && !(plug.isArray() && !plug.ref().isElementPlug());
        // The result is built directly in currentResult() because setResult has no overload for
        // these mixed cases.
        CommandResult& out = currentResult();
        out.clear();
        // Any string makes the result a string, or a string array when the plug is not single.
        if (!r.strings.empty()) {
            out.type = single ? CommandResult::String : CommandResult::StringArray;
            out.strings = r.strings;
        } else if (single && a->isNumericLike() && isIntegral(*a) && r.doubles.size() == 1) {
            out.type = CommandResult::Int;
            out.ints.push_back(static_cast<long long>(std::llround(r.doubles[0])));
        } else if (single && r.doubles.size() == 1) {
            out.type = CommandResult::Double;
            out.doubles = r.doubles;
        } else {
            out.type = CommandResult::DoubleArray;
            out.doubles = r.doubles;
        }
        return MStatus::kSuccess;
    }
};

} // namespace

// setAttr is shared with the scene reader (relative names there); see setattr.cpp.

namespace {

// ---------------------------------------------------------------- connections

class ConnectAttrCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-f", "-force");
        s.setObjectType(MSyntax::kStringObjects, 2, 2);
        return s;
    }
    bool isUndoable() const override { return true; }
    MStatus run() override {
        // The syntax asks for exactly two objects, so names[0] and names[1] exist.
        auto names = objectNames();
        if (!findPlug(names[0], src_))
            return fail("No object matches name: " + names[0], MStatus::kInvalidParameter);
        if (!findPlug(names[1], dst_))
            return fail("No object matches name: " + names[1], MStatus::kInvalidParameter);
        srcName_ = names[0];
        dstName_ = names[1];
        // The existing incoming connections are saved before anything changes, so undo can
        // reconnect them.
        previous_ = Scene::get().connectionsTo(dst_.ref());
        // Without -f an input that is already connected is refused and the scene is left
        // unchanged.
        if (!previous_.empty() && !flag("-f"))
            return fail("'" + names[1] + "' already has an incoming connection from '" + previous_[0].src.name() +
                        "'.");
        MStatus st = Scene::get().connect(src_.ref(), dst_.ref(), true);
        if (!st)
            return fail("The source attribute '" + names[0] + "' cannot be connected to '" + names[1] + "'.");
        return st;
    }
    // By name: undo and redo of earlier commands may have made the nodes anew.
    MStatus undoIt() override {
        if (!findPlug(srcName_, src_) || !findPlug(dstName_, dst_))
            return MStatus::kFailure;
        Scene::get().disconnect(src_.ref(), dst_.ref());
        // Old sources whose node has since been deleted are skipped.
        for (const Connection& c : previous_)
            if (c.src.node->alive())
                Scene::get().connect(c.src, dst_.ref(), true);
        return MStatus::kSuccess;
    }
    MStatus redoIt() override {
        // Both plugs are looked up again by name before connecting.
        if (!findPlug(srcName_, src_) || !findPlug(dstName_, dst_))
            return MStatus::kFailure;
        return Scene::get().connect(src_.ref(), dst_.ref(), true);
    }

private:
    std::string srcName_, dstName_;
    MPlug src_, dst_;
    std::vector<Connection> previous_;
};

class DisconnectAttrCmd : public BuiltinCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.setObjectType(MSyntax::kStringObjects, 2, 2);
        return s;
    }
    bool isUndoable() const override { return true; }
    MStatus run() override {
        auto names = objectNames();
        if (!findPlug(names[0], src_))
            return fail("No object matches name: " + names[0], MStatus::kInvalidParameter);
        if (!findPlug(names[1], dst_))
            return fail("No object matches name: " + names[1], MStatus::kInvalidParameter);
        // The plugs found here are kept in src_ and dst_ and reused by undo and redo.
        MStatus st = Scene::get().disconnect(src_.ref(), dst_.ref());
        if (!st)
            return fail("There is no connection from '" + names[0] + "' to '" + names[1] + "' to disconnect");
        return st;
    }
    MStatus undoIt() override { return Scene::get().connect(src_.ref(), dst_.ref(), true); }
    MStatus redoIt() override { return Scene::get().disconnect(src_.ref(), dst_.ref()); }

private:
    MPlug src_, dst_;
};

class ListConnectionsCmd : public BuiltinCommand {
public:
    // As Maya: a connected shape is reported by its transform unless -shapes is on; plugs keep their own node.
    static std::string nameOf(const PlugRef& p, bool plugs, bool shapes) {
        // With -p the node's own name is used even for a shape, followed by its relative attribute
        // name.
        if (plugs)
            return p.node->name() + "." + relativeName(p, true);
        // A shape that has a parent is reported by its parent unless -shapes is on.
        if (!shapes && p.node->type()->isShape && p.node->parent())
            return p.node->parent()->name();
        return p.node->name();
    }
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-s", "-source", MSyntax::kBoolean);
        s.addFlag("-d", "-destination", MSyntax::kBoolean);
        s.addFlag("-p", "-plugs", MSyntax::kBoolean);
        s.addFlag("-sh", "-shapes", MSyntax::kBoolean);
        s.setObjectType(MSyntax::kStringObjects, 1);
        return s;
    }
    MStatus run() override {
        // -s and -d take a boolean argument. Leaving one out means true, so by default both
        // directions are listed.
        const bool wantSrc = flag("-s") ? boolean("-s") : true;
        const bool wantDst = flag("-d") ? boolean("-d") : true;
        const bool plugs = flag("-p") && boolean("-p");
        const bool shapes = flag("-sh") && boolean("-sh");
        Scene& scene = Scene::get();
        MStringArray out;
        for (const std::string& name : objectNames()) {
            std::vector<Connection> incoming, outgoing;
            MPlug plug;
            // A plug name lists only that plug's connections. A node name lists all of the node's
            // connections.
            if (findPlug(name, plug)) {
                incoming = scene.connectionsTo(plug.ref(), true);
                outgoing = scene.connectionsFrom(plug.ref(), true);
            } else if (NodePtr n = scene.findNode(name)) {
                for (const Connection& c : scene.connectionsOf(*n)) {
                    // A connection from a node to itself is counted both as incoming and as
                    // outgoing.
                    if (c.dst.node == n)
                        incoming.push_back(c);
                    if (c.src.node == n)
                        outgoing.push_back(c);
                }
            } else {
                return fail("No object matches name: " + name, MStatus::kInvalidParameter);
            }
            // For each name, sources come before destinations. Duplicates are kept, so a node
            // linked twice appears twice.
            if (wantSrc)
                for (const Connection& c : incoming)
                    out.append(MString(nameOf(c.src, plugs, shapes).c_str()));
            if (wantDst)
                for (const Connection& c : outgoing)
                    out.append(MString(nameOf(c.dst, plugs, shapes).c_str()));
        }
        setResult(out);
        return MStatus::kSuccess;
    }
};

// ---------------------------------------------------------------- joint / move / rotate / xform

class JointCmd : public CreatingCommand {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-p", "-position", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
        s.addFlag("-n", "-name", MSyntax::kString);
        return s;
    }
    MStatus run() override {
        keepSelection();
        Scene& scene = Scene::get();
        // Maya parents a new joint under the selected joint.
        Node* parent = nullptr;
        MSelectionList sl;
        MGlobal::getActiveSelectionList(sl);
        MObject selected;
        // Only the first selected item is checked, and it must be a joint; otherwise the new joint
        // has no parent.
        if (sl.length() > 0 && sl.getDependNode(0, selected) && selected.hasFn(MFn::kJoint))
            parent = nodeOf(selected).get();
        MStatus st;
        NodePtr j = scene.createNode("joint", flag("-n") ? str("-n") : std::string(), parent, &st);
        if (!j)
            return fail("Could not create a joint");
        remember(j);
        // -p sets a world-space position, so under a parent joint the local translation is worked
        // out from the parent.
        if (flag("-p")) {
            MFnTransform fn(toMObject(j));
            fn.setTranslation(MVector(dbl("-p", 0), dbl("-p", 1), dbl("-p", 2)), MSpace::kWorld);
        }
        MSelectionList now;
        now.add(toMObject(j));
        // The new joint becomes the only selection, so a following joint command parents under it.
        MGlobal::setActiveSelectionList(now);
        setResult(MString(j->name().c_str()));
        return MStatus::kSuccess;
    }
};

// Transforms named on the command line, or the selected ones.
std::vector<NodePtr> transformsOf(const std::vector<std::string>& names) {
    std::vector<NodePtr> out;
    for (const std::string& name : names) {
        // Any attribute part is dropped. A shape with a parent is replaced by that parent, and
        // names that are unknown or not transforms are skipped without error.
        NodePtr n = Scene::get().findNode(name.substr(0, name.find('.')));
        if (n && n->type()->isShape && n->parent())
            n = Scene::get().nodeById(n->parent()->id());
        if (n && MObject(toMObject(n)).hasFn(MFn::kTransform))
            out.push_back(n);
    }
    return out;
}

class TransformEdit : public BuiltinCommand {
public:
    bool isUndoable() const override { return true; }
    MStatus undoIt() override { return apply(before_); }
    MStatus redoIt() override { return apply(after_); }

protected:
    // One saved transform: local translation and rotation, found again by full path.
    struct State {
        std::string name; // by name: undo and redo of earlier commands may have made the node anew
        MVector t;
        MEulerRotation r;
    };
    // Called before and after the edit; the two snapshots give undo and redo their target values.
    void record(std::vector<State>& into, const std::vector<NodePtr>& nodes) {
        into.clear();
        for (const NodePtr& n : nodes) {
            MFnTransform fn(toMObject(n));
            // Translation is saved in transform (local) space, and apply restores it in the same
            // space.
            State s{Scene::get().fullPathName(*n), fn.translation(MSpace::kTransform), MEulerRotation()};
            fn.getRotation(s.r);
            into.push_back(s);
        }
    }
    // Stops at the first node that can no longer be found, leaving any nodes already restored as
    // they are.
    MStatus apply(const std::vector<State>& states) {
        for (const State& s : states) {
            NodePtr n = Scene::get().findNode(s.name);
            if (!n)
                return MStatus::kFailure;
            MFnTransform fn(toMObject(n));
            fn.setTranslation(s.t, MSpace::kTransform);
            fn.setRotation(s.r);
        }
        return MStatus::kSuccess;
    }
    // Filled by the subclasses' run(), and undo and redo just reapply them.
    std::vector<State> before_, after_;
};

class MoveCmd : public TransformEdit {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-r", "-relative");
        s.addFlag("-a", "-absolute");
        s.addFlag("-ws", "-worldSpace");
        s.addFlag("-os", "-objectSpace");
        s.addArg(MSyntax::kDouble);
        s.addArg(MSyntax::kDouble);
        s.addArg(MSyntax::kDouble);
        s.setObjectType(MSyntax::kStringObjects);
        s.useSelectionAsDefault(true);
        return s;
    }
    MStatus run() override {
        // The names come from the command line or the selection.
        auto nodes = transformsOf(objectNames());
        if (nodes.empty())
            return fail("Nothing to move: select a transform or name one", MStatus::kInvalidParameter);
        record(before_, nodes);
        // The three positional doubles give the x, y and z of the move.
        MVector v(db_.commandArgumentDouble(0), db_.commandArgumentDouble(1), db_.commandArgumentDouble(2));
        for (const NodePtr& n : nodes) {
            MFnTransform fn(toMObject(n));
            if (flag("-r")) {
                // Relative moves add in world space. For example, a world position of (1, 0, 0)
                // with "move -r 0 2 0" goes to (1, 2, 0).
                fn.setTranslation(fn.translation(MSpace::kWorld) + v, MSpace::kWorld);
            } else if (flag("-os")) {
                // Without -r, -os sets the local translation and anything else sets the world
                // position.
                fn.setTranslation(v, MSpace::kTransform);
            } else {
                fn.setTranslation(v, MSpace::kWorld);
            }
        }
        record(after_, nodes);
        return MStatus::kSuccess;
    }
};

class RotateCmd : public TransformEdit {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.addFlag("-r", "-relative");
        s.addFlag("-a", "-absolute");
        s.addArg(MSyntax::kDouble);
        s.addArg(MSyntax::kDouble);
        s.addArg(MSyntax::kDouble);
        s.setObjectType(MSyntax::kStringObjects);
        s.useSelectionAsDefault(true);
        return s;
    }
    MStatus run() override {
        auto nodes = transformsOf(objectNames());
        if (nodes.empty())
            return fail("Nothing to rotate: select a transform or name one", MStatus::kInvalidParameter);
        record(before_, nodes);
        // Arguments are degrees and are turned into radians, e.g. 90 becomes 1.5708.
        const double k = kPi / 180.0;
        MEulerRotation r(db_.commandArgumentDouble(0) * k, db_.commandArgumentDouble(1) * k,
                         db_.commandArgumentDouble(2) * k);
        for (const NodePtr& n : nodes) {
            MFnTransform fn(toMObject(n));
            // In relative mode the arguments are added to the current Euler angles. For example, a
            // node at y = 30 degrees given "rotate -r 0 90 0" ends at 120 degrees.
            if (flag("-r")) {
                MEulerRotation cur;
                fn.getRotation(cur);
                r = MEulerRotation(cur.x + r.x, cur.y + r.y, cur.z + r.z);
            }
            fn.setRotation(r);
        }
        record(after_, nodes);
        return MStatus::kSuccess;
    }
};

class XformCmd : public TransformEdit {
public:
    static MSyntax syntax() {
        MSyntax s;
        s.enableQuery(true);
        s.addFlag("-ws", "-worldSpace");
        s.addFlag("-os", "-objectSpace");
        s.addFlag("-t", "-translation", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
        s.addFlag("-ro", "-rotation", MSyntax::kDouble, MSyntax::kDouble, MSyntax::kDouble);
        s.setObjectType(MSyntax::kStringObjects);
        s.useSelectionAsDefault(true);
        return s;
    }
    // Queries change nothing, so they stay off the undo stack.
    bool isUndoable() const override { return !db_.isQuery(); }
    MStatus run() override {
        auto nodes = transformsOf(objectNames());
        if (nodes.empty())
            return fail("xform needs a transform", MStatus::kInvalidParameter);
        // Only -ws selects world space; otherwise transform (local) space is used, with or without
        // -os.
        const MSpace::Space space = flag("-ws") ? MSpace::kWorld : MSpace::kTransform;
        if (db_.isQuery()) {
            // A query reads only the first transform, even when several were named or selected.
            MFnTransform fn(toMObject(nodes.front()));
            MDoubleArray out;
            if (flag("-t")) {
                MVector t = fn.translation(space);
                out.append(t.x);
                out.append(t.y);
                out.append(t.z);
            } else if (flag("-ro")) {
                MEulerRotation r;
                fn.getRotation(r);
                // Rotation comes back in degrees, the inverse of the edit conversion.
                out.append(r.x * 180.0 / kPi);
                out.append(r.y * 180.0 / kPi);
                out.append(r.z * 180.0 / kPi);
            } else {
                return fail("xform -q needs -t or -ro", MStatus::kInvalidParameter);
            }
            setResult(out);
            return MStatus::kSuccess;
        }
        record(before_, nodes);
        for (const NodePtr& n : nodes) {
            MFnTransform fn(toMObject(n));
            // -t and -ro can both apply in one call. -t uses the space chosen above, and -ro sets
            // an absolute rotation.
            if (flag("-t"))
                fn.setTranslation(MVector(dbl("-t", 0), dbl("-t", 1), dbl("-t", 2)), space);
            if (flag("-ro")) {
                const double k = kPi / 180.0;
                fn.setRotation(MEulerRotation(dbl("-ro", 0) * k, dbl("-ro", 1) * k, dbl("-ro", 2) * k));
            }
        }
        record(after_, nodes);
        return MStatus::kSuccess;
    }
};

// Each registrar is a static object, so every command name is tied to its factory and syntax when
// the program starts.
CommandRegistrar r1("createNode", makeCommand<CreateNodeCmd>, CreateNodeCmd::syntax);
CommandRegistrar r2("rename", makeCommand<RenameCmd>, RenameCmd::syntax);
CommandRegistrar r3("delete", makeCommand<DeleteCmd>, DeleteCmd::syntax);
CommandRegistrar r4("select", makeCommand<SelectCmd>, SelectCmd::syntax);
CommandRegistrar r5("ls", makeCommand<LsCmd>, LsCmd::syntax);
CommandRegistrar r6("nodeType", makeCommand<NodeTypeCmd>, NodeTypeCmd::syntax);
CommandRegistrar r7("objExists", makeCommand<ObjExistsCmd>, ObjExistsCmd::syntax);
CommandRegistrar r8("getAttr", makeCommand<GetAttrCmd>, GetAttrCmd::syntax);
CommandRegistrar r9("connectAttr", makeCommand<ConnectAttrCmd>, ConnectAttrCmd::syntax);
CommandRegistrar r10("disconnectAttr", makeCommand<DisconnectAttrCmd>, DisconnectAttrCmd::syntax);
CommandRegistrar r11("listConnections", makeCommand<ListConnectionsCmd>, ListConnectionsCmd::syntax);
CommandRegistrar r12("joint", makeCommand<JointCmd>, JointCmd::syntax);
CommandRegistrar r13("move", makeCommand<MoveCmd>, MoveCmd::syntax);
CommandRegistrar r14("rotate", makeCommand<RotateCmd>, RotateCmd::syntax);
CommandRegistrar r15("xform", makeCommand<XformCmd>, XformCmd::syntax);

} // namespace
} // namespace mh
