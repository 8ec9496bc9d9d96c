// The process-wide scene: node types, nodes, DAG, connections, evaluation, selection and messages.
#pragma once
#include "core/component.h"
#include "core/data.h"
#include "core/node.h"
#include <maya/MObject.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MPxNode;

namespace mh {

struct Connection {
    PlugRef src;
    PlugRef dst;
};

// One line shown by MGlobal::displayError/displayWarning/displayInfo.
struct DisplayedMessage {
    enum Kind { Info, Warning, Error } kind;
    std::string text;
};

class Scene {
public:
    static Scene& get();

    // ---- types ----
    void registerType(const NodeTypePtr& type);
    MStatus deregisterType(const std::string& name);
    NodeTypePtr findType(const std::string& name) const;
    NodeTypePtr findType(const MTypeId& id) const;
    const std::vector<NodeTypePtr>& types() const { return types_; }

    MStatus registerDataType(const PluginDataType& type);
    MStatus deregisterDataType(const std::string& name);
    const PluginDataType* findDataType(const MTypeId& id) const;
    const PluginDataType* findDataType(const std::string& name) const;

    // ---- nodes ----
    // Creates a node; `name` empty gives the type's default name with a number. A DAG node without
    // a parent is placed under the world; a shape without a parent gets a new transform parent as in Maya.
    NodePtr createNode(const NodeTypePtr& type, const std::string& name = std::string(), Node* parent = nullptr,
                       MStatus* status = nullptr);
    NodePtr createNode(const std::string& typeName, const std::string& name = std::string(), Node* parent = nullptr,
                       MStatus* status = nullptr);
    // Removes a node, its connections and (for DAG nodes) its descendants.
    MStatus deleteNode(const NodePtr& node);
    // What a removal took out, so that it can be put back (modifier undo).
    struct Removal {
        std::vector<std::pair<NodePtr, Node*>> nodes; // node and its former parent, parents first
        std::vector<Connection> connections;
    };
    Removal removeNode(const NodePtr& node);
    void restore(const Removal& removal);
    // Puts a node created outside the scene (modifier createNode before doIt) into it, or takes it out again.
    void insertNode(const NodePtr& node, Node* parent);
    // Creates a node object without adding it to the scene (see insertNode).
    NodePtr makeNode(const NodeTypePtr& type, const std::string& name, MStatus* status = nullptr);
    // Name lookup: plain name, full path "|a|b" or partial path "a|b". Null when absent or ambiguous.
    NodePtr findNode(const std::string& nameOrPath) const;
    const std::vector<NodePtr>& nodes() const { return nodes_; }
    // Renames with Maya's rules ('#' becomes a number, clashes get a number appended). Returns the new name.
    std::string renameNode(Node& node, const std::string& newName);
    std::string uniqueName(const std::string& base, const Node* except = nullptr) const;
    NodePtr nodeById(uint64_t id) const;

    // ---- DAG ----
    // Moves `child` under `parent` (null: the world). Fails on cycles.
    MStatus reparent(Node& child, Node* parent);
    // World-level DAG nodes in creation order.
    std::vector<Node*> roots() const;
    std::string fullPathName(const Node& node) const;
    std::string partialPathName(const Node& node) const;

    // ---- connections ----
    MStatus connect(const PlugRef& src, const PlugRef& dst, bool force = false);
    MStatus disconnect(const PlugRef& src, const PlugRef& dst);
    const std::vector<Connection>& connections() const { return connections_; }
    // Connections into plug (exactly) or, with `within`, into plugs below it.
    std::vector<Connection> connectionsTo(const PlugRef& dst, bool within = false) const;
    std::vector<Connection> connectionsFrom(const PlugRef& src, bool within = false) const;
    // All connections touching a node, as source or destination.
    std::vector<Connection> connectionsOf(const Node& node) const;

    // ---- values and evaluation ----
    // Evaluated value of a plug (pulling connections and running compute). Null when the plug has no
    // stored value (the attribute default applies). Internal attributes are not routed here.
    const Value* pull(const PlugRef& plug);
    // Stores a value into a plug and propagates dirtiness. Fails on non-writable or connected destinations
    // unless `force`.
    MStatus store(const PlugRef& plug, const Value& value, bool force = false);
    // Mutable slot for direct writes by compute or by host code; the caller then calls markClean/markDirty.
    Value* slotFor(const PlugRef& plug, bool create);
    void markDirty(const PlugRef& plug);
    // Propagates a change of a plug's value to what it affects and feeds, leaving the plug itself clean.
    void valueChanged(const PlugRef& plug);
    void markClean(const PlugRef& plug);
    bool isClean(const PlugRef& plug) const;
    uint64_t nextStamp() { return ++stamp_; }
    // Stamp for a value that becomes clean; every clean value must take its stamp from here (or markClean), since
    // dirty propagation stops at plugs that were already dirtied after the last clean event.
    uint64_t cleanMark() { return lastClean_ = ++stamp_; }

    // ---- selection and messages ----
    MSelectionList& activeSelection() { return active_; }
    MSelectionList& hiliteList() { return hilite_; }
    void display(DisplayedMessage::Kind kind, const std::string& text);
    const std::vector<DisplayedMessage>& messages() const { return messages_; }
    void clearMessages() { messages_.clear(); }
    // Errors displayed since start-up (not reset by clearMessages), and the text of the last one.
    uint64_t errorsShown() const { return errorsShown_; }
    const std::string& lastErrorShown() const { return lastError_; }

    // ---- plug-in node registration helpers (used by MFnPlugin) ----
    // The type whose initializer is running; MPxNode::addAttribute/attributeAffects act on it.
    NodeTypePtr initializingType;
    MStatus registerPluginNode(const std::string& name, const MTypeId& id, std::function<MPxNode*()> creator,
                               std::function<MStatus()> initialize, MFn::Type apiType, bool dag, bool shape,
                               const std::string& classification, const std::string& pluginName);

    // ---- file -new ----
    // Deletes every node and clears selection, messages kept; types stay registered.
    void reset();

    // Called with each new node after its creation (scene readers, callbacks).
    std::vector<std::function<void(Node&)>> nodeAddedCallbacks;
    std::vector<std::function<void(Node&)>> nodeRemovedCallbacks;

private:
    Scene();
    void ensureBuiltins();
    void propagateDirty(const PlugRef& plug, std::vector<std::pair<const Node*, const Attribute*>>& visited,
                        bool dirtySelf);
    MStatus compute(const PlugRef& plug);
    void pullConnection(const Connection& c);
    std::vector<std::pair<const Node*, const Attribute*>> evaluating_;
    void detach(Node& node);

    std::vector<NodeTypePtr> types_;
    std::vector<std::unique_ptr<PluginDataType>> dataTypes_;
    std::vector<NodePtr> nodes_;
    std::vector<Connection> connections_;
    uint64_t nextId_ = 1;
    uint64_t stamp_ = 1;
    uint64_t lastClean_ = 0;
    MSelectionList active_;
    MSelectionList hilite_;
    std::vector<DisplayedMessage> messages_;
    uint64_t errorsShown_ = 0;
    std::string lastError_;
    bool builtinsDone_ = false;
};

// Built-in node type registration. A registrar runs once when the scene is first used:
//   static mh::BuiltinRegistrar reg([] { mh::Scene::get().registerType(makeMeshType()); });
// Registrars run in order of their `order` argument (transform/joint use 0; others 10 or more).
struct BuiltinRegistrar {
    BuiltinRegistrar(std::function<void()> fn, int order = 10);
};

// MObject wrapping helpers.
MObject toMObject(const std::shared_ptr<Object>& object);
MObject toMObject(const NodePtr& node);

} // namespace mh
