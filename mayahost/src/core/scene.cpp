// The scene: registry, nodes, DAG, connections, dirty propagation and pull evaluation.
#include "core/scene.h"
#include "core/builtin.h"

#include <maya/MDataBlock.h>
#include <maya/MPlug.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>

#include <algorithm>
#include <cctype>
#include <iostream>

namespace mh {

namespace {

// Pairs a registration function with its sort key. ensureBuiltins orders entries by `order` before
// running them.
struct RegistrarEntry {
    int order;
    std::function<void()> fn;
};

// A function-local static is built on first call. BuiltinRegistrar objects constructed during
// static initialization in any translation unit therefore always find the vector ready.
std::vector<RegistrarEntry>& registrars() {
    static std::vector<RegistrarEntry> list;
    return list;
}

// True when one attribute is an ancestor of the other. Dirty propagation uses it to match affects
// entries and connection sources against a plug at the compound, parent or child level.
bool sameTree(const Attribute* a, const Attribute* b) { return a->isAncestorOf(b) || b->isAncestorOf(a); }

// Two plugs overlap when one lies within the other.
bool overlaps(const PlugRef& a, const PlugRef& b) { return a.isWithin(b) || b.isWithin(a); }

// Copies only the payload fields. The destination's `assigned` flag and `cleanStamp` are left
// alone; pullConnection and store set them themselves afterwards.
void copyValue(Value& dst, const Value& src) {
    dst.number = src.number;
    dst.data = src.data;
    dst.elements = src.elements;
    dst.children = src.children;
}

// Drops only the trailing run of digits. For example, "pCube12" gives "pCube", "a1b2" gives "a1b",
// and "123" gives an empty string.
std::string stripTrailingDigits(const std::string& s) {
    size_t e = s.size();
    while (e > 0 && std::isdigit(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(0, e);
}

} // namespace

// Only queues the function. It runs later in ensureBuiltins, when Scene::get() is first called.
BuiltinRegistrar::BuiltinRegistrar(std::function<void()> fn, int order) {
    registrars().push_back({order, std::move(fn)});
}

Scene::Scene() = default;

// The flag is set before ensureBuiltins runs. A registrar that itself calls Scene::get() then gets
// the same scene back instead of starting the built-in registration again.
Scene& Scene::get() {
    static Scene scene;
    if (!scene.builtinsDone_) {
        scene.builtinsDone_ = true;
        scene.ensureBuiltins();
    }
    return scene;
}

void Scene::ensureBuiltins() {
    registerCoreTypes(*this);
    // Sorts a copy, leaving the shared list in its original order. stable_sort keeps registrars
    // with equal `order` in the order they were queued.
    auto list = registrars();
    std::stable_sort(list.begin(), list.end(),
                     [](const RegistrarEntry& a, const RegistrarEntry& b) { return a.order < b.order; });
    for (auto& r : list)
        r.fn();
}

// ---------------- types ----------------

void Scene::registerType(const NodeTypePtr& type) {
    // A null type is ignored without any status.
    if (!type)
        return;
    // A type with the same name replaces the old entry in place and keeps its position. Nodes
    // already created keep their own pointer to the old type.
    for (auto& t : types_)
        if (t->name == type->name) {
            t = type;
            return;
        }
    types_.push_back(type);
}

MStatus Scene::deregisterType(const std::string& name) {
    // Fails when no type has this name.
    auto it = std::find_if(types_.begin(), types_.end(), [&](const NodeTypePtr& t) { return t->name == name; });
    if (it == types_.end())
        return MStatus::kFailure;
    // Refuses while any node in the scene still has this exact type object.
    for (auto& n : nodes_)
        if (n->type() == *it)
            return MStatus::kFailure; // Maya refuses while nodes of the type exist
    types_.erase(it);
    return MStatus::kSuccess;
}

NodeTypePtr Scene::findType(const std::string& name) const {
    for (auto& t : types_)
        if (t->name == name)
            return t;
    return nullptr;
}

// An id of 0 never matches, so types registered without an id are only found by name.
NodeTypePtr Scene::findType(const MTypeId& id) const {
    if (id.id() == 0)
        return nullptr;
    for (auto& t : types_)
        if (t->id == id)
            return t;
    return nullptr;
}

// Rejects a new type whose name or id is already registered, even when the other field differs.
MStatus Scene::registerDataType(const PluginDataType& type) {
    for (auto& d : dataTypes_)
        if (d->name == type.name || d->id == type.id)
            return MStatus::kFailure;
    dataTypes_.push_back(std::make_unique<PluginDataType>(type));
    return MStatus::kSuccess;
}

MStatus Scene::deregisterDataType(const std::string& name) {
    auto it = std::find_if(dataTypes_.begin(), dataTypes_.end(),
                           [&](const std::unique_ptr<PluginDataType>& d) { return d->name == name; });
    if (it == dataTypes_.end())
        return MStatus::kFailure;
    // Values of the type may still exist (undo queue); keep the record alive but unreachable by lookup.
    static std::vector<std::unique_ptr<PluginDataType>> retired;
    // The record moves to a process-lifetime list, so pointers handed out earlier by findDataType
    // stay valid after deregistration.
    retired.push_back(std::move(*it));
    dataTypes_.erase(it);
    return MStatus::kSuccess;
}

const PluginDataType* Scene::findDataType(const MTypeId& id) const {
    for (auto& d : dataTypes_)
        if (d->id == id)
            return d.get();
    return nullptr;
}

const PluginDataType* Scene::findDataType(const std::string& name) const {
    for (auto& d : dataTypes_)
        if (d->name == name)
            return d.get();
    return nullptr;
}

MStatus Scene::registerPluginNode(const std::string& name, const MTypeId& id, std::function<MPxNode*()> creator,
                                  std::function<MStatus()> initialize, MFn::Type apiType, bool dag, bool shape,
                                  const std::string& classification, const std::string& pluginName) {
    // A clash on either the name or the id fails before anything is built.
    if (findType(name) || findType(id))
        return MStatus::kFailure;
    auto t = std::make_shared<NodeType>();
    t->name = name;
    t->id = id;
    t->apiType = apiType;
    t->isDag = dag;
    t->isShape = shape;
    t->isPlugin = true;
    t->classification = classification;
    t->pluginName = pluginName;
    t->defaultName = name;
    t->creator = std::move(creator);
    // Shapes inherit from "shape", other DAG types from "dagNode", and the rest from "node". When
    // the base type is not registered, nothing is inherited.
    if (auto base = findType(shape ? "shape" : dag ? "dagNode" : "node"))
        t->inherit(*base);
    // Set only while the initializer runs, so MPxNode::addAttribute/attributeAffects reach `t`. It
    // is reset before the status is checked, and a failed initializer leaves the type
    // unregistered.
    initializingType = t;
    MStatus s = initialize ? initialize() : MStatus(MStatus::kSuccess);
    initializingType.reset();
    if (!s)
        return s;
    registerType(t);
    return MStatus::kSuccess;
}

// ---------------- nodes ----------------

std::string Scene::uniqueName(const std::string& base, const Node* except) const {
    // `except` lets a node keep its own current name during rename or insertion instead of
    // clashing with itself.
    auto taken = [&](const std::string& n) {
        for (auto& node : nodes_)
            if (node.get() != except && node->name_ == n)
                return true;
        return false;
    };
    std::string b = base;
    // Only the first '#' is replaced, with the lowest free number from 1. For example,
    // "transform#" gives "transform1", or "transform2" when "transform1" is taken.
    size_t hash = b.find('#');
    if (hash != std::string::npos) {
        for (unsigned i = 1;; ++i) {
            std::string c = b.substr(0, hash) + std::to_string(i) + b.substr(hash + 1);
            if (!taken(c))
                return c;
        }
    }
    // A name with no '#' that is free is returned unchanged.
    if (!taken(b))
        return b;
    // On a clash, the trailing digits are stripped and numbering restarts at 1. If "pCube3" is
    // taken, the code tries "pCube1", "pCube2", and so on, returning the first free one.
    std::string stem = stripTrailingDigits(b);
    for (unsigned i = 1;; ++i) {
        std::string c = stem + std::to_string(i);
        if (!taken(c))
            return c;
    }
}

// Builds the node outside the scene. Its name may still hold '#' or clash with another node;
// insertNode makes it unique.
NodePtr Scene::makeNode(const NodeTypePtr& type, const std::string& name, MStatus* status) {
    if (!type) {
        if (status)
            *status = MStatus::kInvalidParameter;
        return nullptr;
    }
    // Ids come from a counter that also advances for nodes that are never inserted, so ids are
    // unique but may have gaps.
    auto node = std::make_shared<Node>(type, nextId_++);
    std::string base = name;
    if (base.empty())
        base = (type->defaultName.empty() ? type->name : type->defaultName) + "#";
    node->name_ = base;
    // When the node has a plug-in object, that object is handed the node.
    if (node->px_)
        node->px_->mhAttach(node);
    // Outputs (and world-space attributes) start dirty so that the first read computes them.
    uint64_t s = nextStamp();
    for (auto& a : type->attributes)
        if (type->isAffected(a.get()) || a->worldSpace)
            node->dirty_[a.get()] = s;
    if (status)
        *status = MStatus::kSuccess;
    return node;
}

void Scene::insertNode(const NodePtr& node, Node* parent) {
    if (!node)
        return;
    // '#' is expanded and clashes are numbered here, so a name given to makeNode can change on
    // insertion.
    node->name_ = uniqueName(node->name_, node.get());
    node->alive_ = true;
    nodes_.push_back(node);
    // The parent is ignored for non-DAG nodes.
    if (node->type_->isDag && parent) {
        node->parent_ = parent;
        parent->children_.push_back(node.get());
    }
    // postConstructor and onCreate run at most once per node. They are skipped for builtinState
    // nodes and for nodes inserted again later, because `constructed_` stays true.
    bool first = !node->builtinState && !node->constructed_;
    if (first) {
        node->constructed_ = true;
        if (node->px_)
            node->px_->postConstructor();
        if (node->type_->onCreate)
            node->type_->onCreate(*node);
    }
    // Callbacks run after the node is in nodes_, is named and is linked to its parent.
    for (auto& cb : nodeAddedCallbacks)
        cb(*node);
}

NodePtr Scene::createNode(const NodeTypePtr& type, const std::string& name, Node* parent, MStatus* status) {
    if (!type) {
        if (status)
            *status = MStatus::kInvalidParameter;
        return nullptr;
    }
    // A parent is only accepted for a DAG child under a live, non-shape DAG node.
    if (parent && (!type->isDag || !parent->type_->isDag || parent->type_->isShape || !parent->alive_)) {
        if (status)
            *status = MStatus::kInvalidParameter;
        return nullptr;
    }
    // The transform's name comes from the shape type's name minus a trailing "Shape". For example,
    // "meshShape" gives "mesh#", which becomes "mesh1". A name of exactly "Shape" is kept as is,
    // because of the size check.
    if (type->isDag && !parent && type->isShape) {
        // A shape needs a transform; Maya creates one named after the shape's type.
        auto xform = findType("transform");
        std::string tname = type->defaultName.empty() ? type->name : type->defaultName;
        if (tname.size() > 5 && tname.compare(tname.size() - 5, 5, "Shape") == 0)
            tname.resize(tname.size() - 5);
        // If the "transform" type is missing, this recursive call fails with kInvalidParameter in
        // `status` and nothing is created.
        NodePtr p = createNode(xform, tname + "#", nullptr, status);
        if (!p)
            return nullptr;
        parent = p.get();
    }
    // makeNode only fails on a null type, which was already rejected above.
    NodePtr node = makeNode(type, name, status);
    if (!node)
        return nullptr;
    insertNode(node, parent);
    if (status)
        *status = MStatus::kSuccess;
    return node;
}

NodePtr Scene::createNode(const std::string& typeName, const std::string& name, Node* parent, MStatus* status) {
    NodeTypePtr t = findType(typeName);
    if (!t) {
        if (status)
            *status = MStatus::kInvalidParameter;
        return nullptr;
    }
    return createNode(t, name, parent, status);
}

// The returned record is everything restore() needs. An empty record comes back for a null or
// already removed node.
Scene::Removal Scene::removeNode(const NodePtr& node) {
    Removal r;
    if (!node || !node->alive_)
        return r;
    // Collect the subtree, parents first.
    std::vector<NodePtr> order;
    // Recursive pre-order walk, so each parent comes before its children in `order` and in
    // r.nodes.
    std::function<void(Node*)> collect = [&](Node* n) {
        order.push_back(n->self());
        for (Node* c : n->children_)
            collect(c);
    };
    collect(node.get());
    // Pairs each node with its parent before parent_ is cleared at the end.
    for (auto& n : order)
        r.nodes.emplace_back(n, n->parent_);
    // Connections touching any of them, in scene order.
    std::vector<Connection> keep;
    // Splits connections into those touching any removed node, which go into the record, and the
    // rest, which stay in the scene.
    for (auto& c : connections_) {
        bool touches = false;
        for (auto& n : order)
            if (c.src.node == n || c.dst.node == n)
                touches = true;
        (touches ? r.connections : keep).push_back(c);
    }
    connections_.swap(keep);
    // Runs after the swap, so propagation no longer follows the removed connections. Each
    // destination is dirtied and re-evaluates without its former source.
    for (auto& c : r.connections)
        if (c.dst.node->alive_)
            markDirty(c.dst);
    // Reverse order takes children out before their parents, and removal callbacks see the deepest
    // nodes first.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        NodePtr n = *it;
        for (auto& cb : nodeRemovedCallbacks)
            cb(*n);
        if (n->parent_) {
            auto& sib = n->parent_->children_;
            // Every removed node, including one inside the subtree, leaves its parent's children
            // list. restore re-adds each one from the record.
            sib.erase(std::remove(sib.begin(), sib.end(), n.get()), sib.end());
        }
        n->alive_ = false;
        nodes_.erase(std::remove(nodes_.begin(), nodes_.end(), n), nodes_.end());
    }
    // Drop selection entries naming removed nodes.
    auto prune = [&](MSelectionList& list) {
        MSelectionList kept;
        for (auto& item : list.items()) {
            bool gone = item.node.isNull();
            for (auto& p : item.path.nodes())
                if (!p->alive_)
                    gone = true;
            if (gone)
                continue;
            if (item.isPlug)
                kept.add(item.plug);
            else if (item.path.length() > 0)
                kept.add(item.path, item.component, false);
            else
                kept.add(item.node);
        }
        list = kept;
    };
    prune(active_);
    prune(hilite_);
    // Restore parent links in the record only; the nodes keep their children lists for restore.
    for (auto& e : r.nodes)
        e.first->parent_ = nullptr;
    return r;
}

// Puts nodes back in record order, parents first. postConstructor and onCreate are not rerun,
// because constructed_ stays set.
void Scene::restore(const Removal& removal) {
    for (auto& e : removal.nodes) {
        NodePtr n = e.first;
        // Every recorded node is re-linked to its recorded parent. The find check avoids a
        // duplicate entry in the parent's list.
        n->alive_ = true;
        // Children lists were kept on the removed nodes; re-link only the top node to its old parent.
        n->parent_ = e.second;
        if (e.second) {
            auto& sib = e.second->children_;
            if (std::find(sib.begin(), sib.end(), n.get()) == sib.end())
                sib.push_back(n.get());
        }
        // Another node may have taken the name meanwhile, so the restored node can come back
        // renamed.
        n->name_ = uniqueName(n->name_, n.get());
        nodes_.push_back(n);
        for (auto& cb : nodeAddedCallbacks)
            cb(*n);
    }
    // Connections are appended again, and each destination is dirtied so it pulls from its source
    // on the next read.
    for (auto& c : removal.connections) {
        connections_.push_back(c);
        markDirty(c.dst);
    }
}

// Discards the Removal record, so this deletion cannot be restored.
MStatus Scene::deleteNode(const NodePtr& node) {
    if (!node || !node->alive_)
        return MStatus::kInvalidParameter;
    removeNode(node);
    return MStatus::kSuccess;
}

// Linear scan over the live nodes only, so removed nodes are not found by id.
NodePtr Scene::nodeById(uint64_t id) const {
    for (auto& n : nodes_)
        if (n->id_ == id)
            return n;
    return nullptr;
}

// Splits on '|' and drops empty segments, so "|a||b" gives ["a","b"]. Candidates match the last
// segment, then their ancestors are checked against the earlier segments.
NodePtr Scene::findNode(const std::string& nameOrPath) const {
    if (nameOrPath.empty())
        return nullptr;
    std::vector<std::string> parts;
    bool absolute = nameOrPath[0] == '|';
    {
        std::string cur;
        for (char c : nameOrPath) {
            if (c == '|') {
                if (!cur.empty())
                    parts.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        if (!cur.empty())
            parts.push_back(cur);
    }
    if (parts.empty())
        return nullptr;
    NodePtr found;
    for (auto& n : nodes_) {
        if (n->name_ != parts.back())
            continue;
        // Check the ancestors named in the path.
        Node* p = n->parent_;
        bool ok = true;
        // Walks the parts from the second-to-last down to the first, moving one parent up at each
        // step. For "a|b", a node named b qualifies only if its parent is named a.
        for (size_t i = parts.size() - 1; i-- > 0;) {
            if (!p || p->name_ != parts[i]) {
                ok = false;
                break;
            }
            p = p->parent_;
        }
        // An absolute path must end at the world. A path starting with '|' rejects a match whose
        // named top segment still has a parent.
        if (ok && absolute && p)
            ok = false;
        if (!ok)
            continue;
        // A second match makes the path ambiguous, and the lookup returns null rather than picking
        // one.
        if (found)
            return nullptr; // ambiguous
        found = n;
    }
    return found;
}

// An empty or identical name leaves the node unchanged. Otherwise '#' expansion and clash
// numbering apply through uniqueName.
std::string Scene::renameNode(Node& node, const std::string& newName) {
    if (newName.empty())
        return node.name_;
    if (newName == node.name_)
        return node.name_;
    node.name_ = uniqueName(newName, &node);
    return node.name_;
}

// ---------------- DAG ----------------

MStatus Scene::reparent(Node& child, Node* parent) {
    // Only live DAG nodes can be moved, and only under live, non-shape DAG parents or the world.
    if (!child.type_->isDag || !child.alive_)
        return MStatus::kInvalidParameter;
    if (parent && (!parent->type_->isDag || !parent->alive_ || parent->type_->isShape))
        return MStatus::kInvalidParameter;
    // Walks up from the new parent. Meeting the child means the parent lies inside the child's own
    // subtree, including parent == child.
    for (Node* p = parent; p; p = p->parent_)
        if (p == &child)
            return MStatus::kInvalidParameter; // cycle
    // Re-parenting under the current parent returns early without dirtying anything.
    if (child.parent_ == parent)
        return MStatus::kSuccess;
    if (child.parent_) {
        auto& sib = child.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &child), sib.end());
    }
    child.parent_ = parent;
    if (parent)
        parent->children_.push_back(&child);
    // World-space values below the moved node change.
    for (auto& a : child.allAttributes())
        if (a->worldSpace)
            markDirty(PlugRef{child.self(), a, {}});
    return MStatus::kSuccess;
}

// Scans nodes_ in order, so the result follows the order in which nodes entered the scene.
std::vector<Node*> Scene::roots() const {
    std::vector<Node*> r;
    for (auto& n : nodes_)
        if (n->type_->isDag && !n->parent_)
            r.push_back(n.get());
    return r;
}

// Builds the path from the node up to the world. For example, b under a gives "|a|b".
std::string Scene::fullPathName(const Node& node) const {
    std::string s;
    for (const Node* n = &node; n; n = n->parent_)
        s = "|" + n->name_ + s;
    return s;
}

std::string Scene::partialPathName(const Node& node) const {
    // Names are unique in this host, so the shortest unique path is the name itself.
    return node.name_;
}

// ---------------- connections ----------------

namespace {

// Checks run in this order: message only to message, generic to anything, compound to compound
// with the same child count, numeric to numeric, then typed data. Children of a compound are not
// compared one by one.
bool compatible(const Attribute& s, const Attribute& d) {
    if (s.kind == AttrKind::Message || d.kind == AttrKind::Message)
        return s.kind == d.kind;
    if (s.kind == AttrKind::Generic || d.kind == AttrKind::Generic)
        return true;
    if (s.kind == AttrKind::Compound || d.kind == AttrKind::Compound)
        return s.kind == d.kind && s.children.size() == d.children.size();
    if (s.isNumericLike() || d.isNumericLike())
        return s.isNumericLike() && d.isNumericLike();
    // Typed and matrix data.
    if (s.dataType == MFnData::kAny || d.dataType == MFnData::kAny)
        return true;
    if (s.dataType != d.dataType)
        return false;
    // Two plug-in data attributes must name the same plug-in type id.
    if (s.dataType == MFnData::kPlugin)
        return s.pluginTypeId == d.pluginTypeId;
    return true;
}

} // namespace

// Validates the plugs, then checks for an existing identical connection, then clears the
// destination's other feeds when forced.
MStatus Scene::connect(const PlugRef& src, const PlugRef& dst, bool force) {
    if (src.isNull() || dst.isNull() || !src.node->alive_ || !dst.node->alive_)
        return MStatus::kInvalidParameter;
    if (!src.node->hasAttribute(src.attr.get()) || !dst.node->hasAttribute(dst.attr.get()))
        return MStatus::kInvalidParameter;
    if (!src.ancestorsResolved() || !dst.ancestorsResolved())
        return MStatus::kInvalidParameter;
    if (!src.attr->connectable || !dst.attr->connectable || !src.attr->readable || !dst.attr->writable)
        return MStatus::kInvalidParameter;
    // Array plugs connect only to array plugs, and element or single plugs only to non-array ones.
    if (src.isArrayPlug() != dst.isArrayPlug())
        return MStatus::kInvalidParameter;
    if (!compatible(*src.attr, *dst.attr))
        return MStatus::kInvalidParameter;
    // A plug cannot feed itself or a plug above or below it on the same node.
    if (src.node == dst.node && overlaps(src, dst))
        return MStatus::kInvalidParameter;
    // An identical connection already present counts as success and changes nothing.
    for (auto& c : connections_)
        if (c.src == src && c.dst == dst)
            return MStatus::kSuccess; // already connected
    // Collects feeds into dst and into plugs below it. The loop below adds feeds into its
    // ancestors on the same node.
    std::vector<Connection> existing = connectionsTo(dst, true);
    // Connections into an ancestor of dst also feed it.
    for (auto& c : connections_)
        if (c.dst.node == dst.node && dst.isWithin(c.dst) && !(c.dst == dst))
            existing.push_back(c);
    // Without `force`, any existing feed makes the connection fail. With it, each feed is
    // disconnected first, and the destination keeps the value last pulled through it.
    if (!existing.empty()) {
        if (!force)
            return MStatus::kFailure;
        for (auto& c : existing)
            disconnect(c.src, c.dst);
    }
    // Creates both slots up front so pulls through the new connection have somewhere to read and
    // write.
    slotFor(src, true);
    slotFor(dst, true);
    connections_.push_back(Connection{src, dst});
    markDirty(dst);
    return MStatus::kSuccess;
}

// Looks for an exact src/dst pair. Overlapping plugs do not match.
MStatus Scene::disconnect(const PlugRef& src, const PlugRef& dst) {
    auto it = std::find_if(connections_.begin(), connections_.end(),
                           [&](const Connection& c) { return c.src == src && c.dst == dst; });
    if (it == connections_.end())
        return MStatus::kNotFound;
    Connection c = *it;
    // The destination keeps the last value that flowed in.
    pullConnection(c);
    connections_.erase(it);
    markDirty(c.dst);
    return MStatus::kSuccess;
}

// With `within`, also returns connections into plugs below dst. Connections into plugs above dst
// are not included.
std::vector<Connection> Scene::connectionsTo(const PlugRef& dst, bool within) const {
    std::vector<Connection> r;
    for (auto& c : connections_)
        if (c.dst == dst || (within && c.dst.isWithin(dst)))
            r.push_back(c);
    return r;
}

std::vector<Connection> Scene::connectionsFrom(const PlugRef& src, bool within) const {
    std::vector<Connection> r;
    for (auto& c : connections_)
        if (c.src == src || (within && c.src.isWithin(src)))
            r.push_back(c);
    return r;
}

std::vector<Connection> Scene::connectionsOf(const Node& node) const {
    std::vector<Connection> r;
    for (auto& c : connections_)
        if (c.src.node.get() == &node || c.dst.node.get() == &node)
            r.push_back(c);
    return r;
}

// ---------------- evaluation ----------------

Value* Scene::slotFor(const PlugRef& plug, bool create) {
    // The node stores values per attribute and index path. With `create` false, a missing slot
    // gives null.
    if (plug.isNull())
        return nullptr;
    return plug.node->slot(*plug.attr, plug.indices, create);
}

// A stamp of 0 means the attribute was never dirtied. Otherwise the slot must exist and be stamped
// at or after the dirty stamp. For example, dirtied at 7 and computed at 9 is clean; dirtied again
// at 10 is dirty.
bool Scene::isClean(const PlugRef& plug) const {
    uint64_t d = plug.node->dirtyStamp(plug.attr.get());
    if (d == 0)
        return true;
    // The dirty stamp is kept per attribute, not per index, so dirtying an attribute dirties every
    // element slot under it.
    const Value* v = plug.node->slot(*plug.attr, plug.indices, false);
    return v && v->cleanStamp >= d;
}

void Scene::markClean(const PlugRef& plug) {
    // Creates the slot if needed, so a computed plug with no stored value still records its clean
    // state.
    if (Value* v = slotFor(plug, true))
        v->cleanStamp = cleanMark();
}

void Scene::markDirty(const PlugRef& plug) {
    // The visited list is local, so every call starts a fresh walk.
    std::vector<std::pair<const Node*, const Attribute*>> visited;
    propagateDirty(plug, visited, true);
}

void Scene::valueChanged(const PlugRef& plug) {
    std::vector<std::pair<const Node*, const Attribute*>> visited;
    // Same walk as markDirty, but dirtySelf is false, so the plug's own dirty stamp is left as it
    // was.
    propagateDirty(plug, visited, false);
}

void Scene::propagateDirty(const PlugRef& plug, std::vector<std::pair<const Node*, const Attribute*>>& visited,
                           bool dirtySelf) {
    // Plugs on removed nodes end the walk.
    if (plug.isNull() || !plug.node->alive_)
        return;
    auto key =
        std::make_pair(static_cast<const Node*>(plug.node.get()), static_cast<const Attribute*>(plug.attr.get()));
    // The key ignores indices, so different elements of one attribute share a single visit.
    if (std::find(visited.begin(), visited.end(), key) != visited.end())
        return;
    visited.push_back(key);
    Node& node = *plug.node;
    // Dirtied since the last clean event: everything it affects and feeds was dirtied with it and nothing has
    // become clean since, so there is nothing left to do. This keeps repeated writes (one per weight) cheap.
    if (dirtySelf && node.dirtyStamp(plug.attr.get()) > lastClean_)
        return;
    if (dirtySelf)
        node.dirty_[plug.attr.get()] = nextStamp();

    // attributeAffects, from this attribute, its ancestors and its descendants.
    const auto& affects = node.type_->affects;
    if (!affects.empty()) {
        std::vector<const Attribute*> targets;
        // Affects entries match on any attribute in the same tree as the plug. Writing a
        // compound's child dirties what its parent affects, and the other way round.
        for (auto& e : affects)
            if (sameTree(e.first, plug.attr.get()))
                targets.push_back(e.second);
        for (const Attribute* t : targets) {
            // A name lookup can return a different attribute with the same name, so identity is
            // confirmed by a full scan.
            AttributePtr tp = node.findAttribute(t->name);
            if (tp.get() != t) {
                // Child attributes are found by name too; fall back to a scan for exact identity.
                tp = nullptr;
                for (auto& a : node.allAttributes())
                    if (a.get() == t)
                        tp = a;
            }
            if (tp)
                propagateDirty(PlugRef{plug.node, tp, {}}, visited, true);
        }
    }
    // Downstream connections from any plug overlapping this attribute.
    std::vector<PlugRef> downstream;
    // Takes connections leaving any attribute of this node that is in the same tree as the plug,
    // at any index.
    for (auto& c : connections_)
        if (c.src.node == plug.node && sameTree(c.src.attr.get(), plug.attr.get()))
            downstream.push_back(c.dst);
    for (auto& d : downstream) {
        // A destination is dirtied at its own attribute level.
        visited.erase(std::remove(visited.begin(), visited.end(),
                                  std::make_pair(static_cast<const Node*>(d.node.get()),
                                                 static_cast<const Attribute*>(d.attr.get()))),
                      visited.end());
        propagateDirty(d, visited, true);
    }
    // World-space values of DAG children follow their parent's.
    if (plug.attr->worldSpace && node.type_->isDag) {
        for (Node* child : node.children_)
            for (auto& a : child->allAttributes())
                if (a->worldSpace)
                    propagateDirty(PlugRef{child->self(), a, {}}, visited, true);
    }
}

void Scene::pullConnection(const Connection& c) {
    // Evaluates the source first. This may run its compute or pull further upstream.
    const Value* sv = pull(c.src);
    Value* dv = slotFor(c.dst, true);
    if (!dv)
        return;
    // When the source has a value, it is copied unless both plugs resolve to the same slot.
    if (sv) {
        if (sv != dv)
            copyValue(*dv, *sv);
    } else {
        // A source with no stored value sends the destination's default number and the source's
        // default data.
        Value fresh;
        fresh.number = c.dst.attr->defaultNumber;
        if (c.src.attr->defaultData)
            fresh.data = c.src.attr->defaultData;
        copyValue(*dv, fresh);
    }
    // The destination is marked assigned and clean with a fresh mark, so isClean holds until
    // something upstream dirties it again.
    dv->assigned = true;
    dv->cleanStamp = cleanMark();
}

const Value* Scene::pull(const PlugRef& plug) {
    // Plugs on removed nodes, or with unresolved ancestor indices, have no value.
    if (plug.isNull() || !plug.node->alive_ || !plug.ancestorsResolved())
        return nullptr;
    auto key =
        std::make_pair(static_cast<const Node*>(plug.node.get()), static_cast<const Attribute*>(plug.attr.get()));
    // A re-entered node/attribute means a dependency cycle. The stored value is returned without
    // pulling or computing again.
    if (std::find(evaluating_.begin(), evaluating_.end(), key) != evaluating_.end())
        return slotFor(plug, false); // a cycle: use what is stored
    evaluating_.push_back(key);
    // Incoming connections at, above or below this plug.
    std::vector<Connection> feeds;
    // Feeds into this plug, into its ancestors and into its descendants on the same node are all
    // pulled.
    for (auto& c : connections_)
        if (c.dst.node == plug.node && overlaps(c.dst, plug))
            feeds.push_back(c);
    for (auto& c : feeds)
        pullConnection(c);
    // Compute runs only for affected or world-space attributes that have no incoming feed and are
    // dirty. A connected plug always takes its value from the connection.
    bool computed = plug.node->type_->isAffected(plug.attr.get()) || plug.attr->worldSpace;
    if (feeds.empty() && computed && !isClean(plug))
        compute(plug);
    // Popped on every path after the push, so the stack holds only the plugs currently being
    // evaluated.
    evaluating_.pop_back();
    return slotFor(plug, false);
}

// Tries, in turn, the type's compute function, the plug-in object's compute, and the DAG built-in
// compute. Each is used only while the previous one returned kUnknownParameter.
MStatus Scene::compute(const PlugRef& plug) {
    NodePtr node = plug.node;
    MPlug mplug(plug);
    MDataBlock block(node);
    MStatus s = MStatus::kUnknownParameter;
    if (node->type_->compute)
        s = node->type_->compute(mplug, block);
    if (s == MStatus::kUnknownParameter && node->px_)
        s = node->px_->compute(mplug, block);
    if (s == MStatus::kUnknownParameter && node->type_->isDag)
        s = dagCompute(mplug, block);
    // The plug is marked clean whatever the status. A failed compute is not retried until the plug
    // is dirtied again.
    markClean(plug);
    return s;
}

MStatus Scene::store(const PlugRef& plug, const Value& value, bool force) {
    // Plugs on removed nodes, or with unresolved ancestor indices, cannot be written.
    if (plug.isNull() || !plug.node->alive_ || !plug.ancestorsResolved())
        return MStatus::kInvalidParameter;
    // Without `force`, writing at or below a connected destination fails, because the next pull
    // would overwrite the value.
    if (!force)
        for (auto& c : connections_)
            if (c.dst.node == plug.node && plug.isWithin(c.dst))
                return MStatus::kFailure;
    Value* v = slotFor(plug, true);
    if (!v)
        return MStatus::kFailure;
    copyValue(*v, value);
    v->assigned = true;
    std::vector<std::pair<const Node*, const Attribute*>> visited;
    // Dirties what the plug affects and feeds while leaving the plug itself clean.
    propagateDirty(plug, visited, false);
    v = slotFor(plug, true);
    // cleanMark runs after the propagation, so lastClean_ rises above the stamps just handed out.
    // A later markDirty of those plugs is then not cut short by the early-stop check.
    v->cleanStamp = cleanMark();
    return MStatus::kSuccess;
}

// ---------------- selection and messages ----------------

void Scene::display(DisplayedMessage::Kind kind, const std::string& text) {
    // Every kind is recorded. Only errors update the counter and the last-error text, and
    // clearMessages resets neither.
    messages_.push_back(DisplayedMessage{kind, text});
    if (kind == DisplayedMessage::Error) {
        ++errorsShown_;
        lastError_ = text;
    }
    switch (kind) {
    case DisplayedMessage::Error: std::cout << "// Error: " << text << " //" << std::endl; break;
    case DisplayedMessage::Warning: std::cout << "// Warning: " << text << " //" << std::endl; break;
    case DisplayedMessage::Info: std::cout << text << std::endl; break;
    }
}

// ---------------- reset ----------------

void Scene::reset() {
    // Each pass climbs from the first node to its top ancestor and removes that whole subtree.
    // Every pass removes at least one node, so the loop ends.
    while (!nodes_.empty()) {
        // Remove top-level nodes first so that DAG subtrees go together.
        NodePtr n = nodes_.front();
        while (n->parent_)
            n = n->parent_->self();
        removeNode(n);
    }
    // Connections touching nodes were already dropped by removeNode. The selection lists are
    // emptied outright.
    connections_.clear();
    active_.clear();
    hilite_.clear();
}

// Both overloads wrap the same shared object. A node is only upcast to its Object base.
MObject toMObject(const std::shared_ptr<Object>& object) { return MObject(object); }
MObject toMObject(const NodePtr& node) { return MObject(std::static_pointer_cast<Object>(node)); }

} // namespace mh
