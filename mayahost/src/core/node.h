// Node types and node instances.
#pragma once
#include "core/attribute.h"
#include "core/object.h"
#include "core/value.h"
#include <maya/MStatus.h>
#include <maya/MTypeId.h>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class MPlug;
class MDataBlock;
class MDataHandle;
class MPxNode;

namespace mh {

class Node;

// Description of a node type (built-in or plug-in).
class NodeType {
public:
    std::string name;
    MTypeId id;
    MFn::Type apiType = MFn::kDependencyNode;
    bool isDag = false;
    bool isShape = false;
    bool isTransform = false;
    bool isPlugin = false;
    std::string classification;
    std::string pluginName;
    // Default base of new node names ("transform" -> "transform1").
    std::string defaultName;

    // Static attributes: every attribute of the type (top-level and compound children), in creation order.
    std::vector<AttributePtr> attributes;
    // attributeAffects: input -> outputs.
    std::multimap<const Attribute*, const Attribute*> affects;

    // Built-in compute; returns kUnknownParameter for plugs it does not compute.
    std::function<MStatus(const MPlug& plug, MDataBlock& block)> compute;
    // Creates the MPxNode of a plug-in type.
    std::function<MPxNode*()> creator;
    // Called after a node of this type was created (built-in set-up, e.g. an empty mesh).
    std::function<void(Node& node)> onCreate;

    // Adds an attribute object (from an MFn*Attribute create) with its children.
    MStatus addAttribute(const MObject& attribute);
    void addAttribute(const AttributePtr& attribute);
    MStatus attributeAffects(const MObject& whenChanges, const MObject& isAffected);
    // Copies the attributes and affects of a base type first (e.g. joint from transform).
    void inherit(const NodeType& base);

    AttributePtr findAttribute(const std::string& nameOrShortName) const;
    bool isAffected(const Attribute* attribute) const;

private:
    std::vector<const Attribute*> affectedTargets_;
};

using NodeTypePtr = std::shared_ptr<NodeType>;

// A plug address: node, attribute and one logical index per level of the attribute chain
// (-1 where the level is not an array or no index is chosen).
struct PlugRef {
    std::shared_ptr<Node> node;
    AttributePtr attr;
    std::vector<int> indices;

    bool isNull() const { return !node || !attr; }
    // Every array level above the leaf has an index.
    bool ancestorsResolved() const;
    bool isArrayPlug() const;   // leaf is an array, no index chosen
    bool isElementPlug() const; // leaf is an array with an index
    bool operator==(const PlugRef& o) const { return node == o.node && attr == o.attr && indices == o.indices; }
    bool operator!=(const PlugRef& o) const { return !(*this == o); }
    // True when this plug is `o` or lies below it (a child or element of it).
    bool isWithin(const PlugRef& o) const;
    // Name as in Maya, "node.attr[3].child"; `longNames` chooses long or short attribute names.
    std::string name(bool longNames = true, bool withNode = true) const;
};

// Custom storage for the values of one top-level array attribute and everything below it (e.g. a deformer's
// per-vertex weights, where a million vertices must not become a million Value maps). When a node has one for an
// attribute, MPlug's element queries and numeric reads/writes in that subtree go through it instead of Node::slot.
// MDataBlock/MDataHandle and connections do not use it: the owner reads its storage directly in compute.
class ArrayStorage {
public:
    virtual ~ArrayStorage() = default;
    // Existing logical indices (ascending) of the array level `attr` (the top attribute or an array child);
    // `indices` are the PlugRef indices of the levels above `attr`.
    virtual void existingIndices(const Attribute& attr, const std::vector<int>& indices,
                                 std::vector<unsigned>& out) const = 0;
    // Number of existing elements of the array level `attr`, and the logical index of the element at a physical
    // index (false when out of range). Storages for large arrays answer both in constant time.
    virtual size_t elementCount(const Attribute& attr, const std::vector<int>& indices) const;
    virtual bool elementAt(const Attribute& attr, const std::vector<int>& indices, size_t physical,
                           unsigned& logical) const;
    // Numeric value at a leaf plug (full PlugRef indices); false when absent (the attribute default applies).
    virtual bool get(const Attribute& leaf, const std::vector<int>& indices, double& value) const = 0;
    // Stores a numeric value, creating the elements on the way.
    virtual MStatus set(const Attribute& leaf, const std::vector<int>& indices, double value) = 0;
    // Removes an element (the array level `attr`, full indices down to it).
    virtual void removeElement(const Attribute& attr, const std::vector<int>& indices) = 0;
};

class Node : public Object {
public:
    Node(const NodeTypePtr& type, uint64_t id);
    ~Node() override;
    MFn::Type apiType() const override;
    bool alive() const override { return alive_; }

    uint64_t id() const { return id_; }
    const NodeTypePtr& type() const { return type_; }
    const std::string& name() const { return name_; }
    std::shared_ptr<Node> self() { return std::static_pointer_cast<Node>(shared_from_this()); }

    // Plug-in node instance (null for built-in types).
    MPxNode* userNode() const { return px_.get(); }

    // Attributes: static of the type, then dynamic ones of this node.
    AttributePtr findAttribute(const std::string& nameOrShortName) const;
    std::vector<AttributePtr> allAttributes() const;
    const std::vector<AttributePtr>& dynamicAttributes() const { return dynamic_; }
    bool hasAttribute(const Attribute* attribute) const;
    MStatus addDynamicAttribute(const AttributePtr& attribute);
    MStatus removeDynamicAttribute(const AttributePtr& attribute);

    // Value slot for a plug; null when absent and `create` is false. The chain indices must be resolved
    // for every array level above the leaf.
    Value* slot(const Attribute& attr, const std::vector<int>& indices, bool create);
    // Top-level value storage.
    std::unordered_map<const Attribute*, Value>& values() { return values_; }

    // Dirty bookkeeping: an attribute's values are dirty when their cleanStamp is below its dirty stamp.
    uint64_t dirtyStamp(const Attribute* attr) const;
    void setDirtyStamp(const Attribute* attr, uint64_t stamp) { dirty_[attr] = stamp; }

    // DAG hierarchy (single parent; no instancing).
    Node* parent() const { return parent_; }
    const std::vector<Node*>& children() const { return children_; }

    bool existWithoutInConnections = false;
    bool existWithoutOutConnections = false;
    bool lockedNode = false;
    bool doNotWrite = false; // left out of saved scenes, with its DAG children
    // Free slot for a built-in type's own state (e.g. mesh geometry caches).
    std::shared_ptr<void> builtinState;
    // Custom storages, keyed by top-level attribute (see ArrayStorage).
    std::unordered_map<const Attribute*, std::shared_ptr<ArrayStorage>> arrayStorage;
    // Storage responsible for an attribute (looked up through its top-level attribute), or null.
    ArrayStorage* storageFor(const Attribute* attr) const;

private:
    friend class Scene;
    NodeTypePtr type_;
    uint64_t id_;
    std::string name_;
    bool alive_ = true;
    bool constructed_ = false;
    std::unique_ptr<MPxNode> px_;
    std::vector<AttributePtr> dynamic_;
    std::unordered_map<const Attribute*, Value> values_;
    std::unordered_map<const Attribute*, uint64_t> dirty_;
    Node* parent_ = nullptr;
    std::vector<Node*> children_;
};

using NodePtr = std::shared_ptr<Node>;

// The internal node behind an MObject, or null.
NodePtr nodeOf(const MObject& object);

} // namespace mh
