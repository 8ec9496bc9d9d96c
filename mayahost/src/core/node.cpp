// Node types, plug addresses and node value storage.
#include "core/node.h"
#include "core/scene.h"

#include <maya/MPxNode.h>

#include <algorithm>

namespace mh {

// ---------------- NodeType ----------------

void NodeType::addAttribute(const AttributePtr& attribute) {
    if (!attribute)
        return;
    // Duplicates are skipped by pointer identity, and children are added recursively, so the list
    // holds the whole attribute tree.
    if (std::find(attributes.begin(), attributes.end(), attribute) == attributes.end())
        attributes.push_back(attribute);
    for (auto& c : attribute->children)
        addAttribute(c);
}

MStatus NodeType::addAttribute(const MObject& attribute) {
    AttributePtr a = attributePtrOf(attribute);
    if (!a)
        return MStatus::kInvalidParameter;
    // Names must be unique within the type.
    for (auto& e : attributes)
        if (e != a &&
            (e->name == a->name || e->shortName == a->shortName || e->name == a->shortName || e->shortName == a->name))
            return MStatus::kFailure;
    addAttribute(a);
    return MStatus::kSuccess;
}

MStatus NodeType::attributeAffects(const MObject& whenChanges, const MObject& isAffected) {
    Attribute* a = attributeOf(whenChanges);
    Attribute* b = attributeOf(isAffected);
    if (!a || !b)
        return MStatus::kInvalidParameter;
    // affects is a multimap from whenChanges to isAffected. A repeated pair is ignored, so each
    // target is normally recorded once.
    auto range = affects.equal_range(a);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == b)
            return MStatus::kSuccess;
    affects.emplace(a, b);
    affectedTargets_.push_back(b);
    return MStatus::kSuccess;
}

void NodeType::inherit(const NodeType& base) {
    for (auto& a : base.attributes)
        addAttribute(a);
    for (auto& e : base.affects) {
        affects.emplace(e.first, e.second);
        affectedTargets_.push_back(e.second);
    }
}

AttributePtr NodeType::findAttribute(const std::string& n) const {
    // Long names are searched across the whole list before any short name, so a long-name match
    // always wins.
    for (auto& a : attributes)
        if (a->name == n)
            return a;
    for (auto& a : attributes)
        if (a->shortName == n)
            return a;
    return nullptr;
}

bool NodeType::isAffected(const Attribute* attribute) const {
    // Ancestors are checked too, so a child of an affected compound counts as affected.
    for (const Attribute* a = attribute; a; a = a->parent)
        if (std::find(affectedTargets_.begin(), affectedTargets_.end(), a) != affectedTargets_.end())
            return true;
    return false;
}

// ---------------- PlugRef ----------------

bool PlugRef::ancestorsResolved() const {
    if (!attr)
        return false;
    auto c = attr->chain();
    // Every array level above the leaf needs a non-negative index; the leaf itself may be
    // unresolved. Example: chain [arr, x] with indices {} is false, and {3} is true.
    for (size_t i = 0; i + 1 < c.size(); ++i)
        if (c[i]->array && (i >= indices.size() || indices[i] < 0))
            return false;
    return true;
}

bool PlugRef::isArrayPlug() const { return attr && attr->array && (indices.empty() || indices.back() < 0); }
bool PlugRef::isElementPlug() const { return attr && attr->array && !indices.empty() && indices.back() >= 0; }

bool PlugRef::isWithin(const PlugRef& o) const {
    // This is true when this plug equals or lies inside o. Example: o = n.arr (indices {-1}) and
    // this = n.arr[2].x (indices {2}) gives true.
    if (node != o.node || !attr || !o.attr)
        return false;
    if (!o.attr->isAncestorOf(attr.get()))
        return false;
    size_t n = o.indices.size();
    if (indices.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (o.indices[i] < 0) {
            // The other plug is the whole array at this level only when it is its leaf.
            if (i + 1 == n)
                continue;
            // A negative index in o above its leaf matches only a negative index here.
            if (indices[i] >= 0)
                return false;
        } else if (indices[i] != o.indices[i]) {
            return false;
        }
    }
    return true;
}

std::string PlugRef::name(bool longNames, bool withNode) const {
    std::string s;
    if (withNode && node)
        s = node->name() + ".";
    if (!attr)
        return s;
    auto c = attr->chain();
    // The output looks like "node.arr[2].x"; brackets appear only on array levels with a
    // non-negative index.
    for (size_t i = 0; i < c.size(); ++i) {
        if (i)
            s += ".";
        s += longNames ? c[i]->name : c[i]->shortName;
        if (c[i]->array && i < indices.size() && indices[i] >= 0)
            s += "[" + std::to_string(indices[i]) + "]";
    }
    return s;
}

// ---------------- Node ----------------

Node::Node(const NodeTypePtr& type, uint64_t id) : type_(type), id_(id) {
    if (type_ && type_->creator) {
        // The node owns the instance returned by the type's creator. Types without a creator get
        // none.
        px_.reset(type_->creator());
    }
}

Node::~Node() = default;

MFn::Type Node::apiType() const { return type_ ? type_->apiType : MFn::kInvalid; }

AttributePtr Node::findAttribute(const std::string& n) const {
    // Type attributes win over dynamic ones. Among dynamic ones, long names are tried before short
    // names.
    if (auto a = type_->findAttribute(n))
        return a;
    for (auto& a : dynamic_)
        if (a->name == n)
            return a;
    for (auto& a : dynamic_)
        if (a->shortName == n)
            return a;
    return nullptr;
}

std::vector<AttributePtr> Node::allAttributes() const {
    std::vector<AttributePtr> all = type_->attributes;
    all.insert(all.end(), dynamic_.begin(), dynamic_.end());
    return all;
}

bool Node::hasAttribute(const Attribute* attribute) const {
    const Attribute* top = attribute;
    // Only the top-level ancestor is looked up, so any descendant of an owned attribute counts.
    while (top && top->parent)
        top = top->parent;
    for (auto& a : type_->attributes)
        if (a.get() == top)
            return true;
    for (auto& a : dynamic_)
        if (a.get() == top)
            return true;
    return false;
}

MStatus Node::addDynamicAttribute(const AttributePtr& attribute) {
    // Only top-level attributes can be added, and both names must be unused on the node. Children
    // are flattened into dynamic_ and marked dynamic.
    if (!attribute || attribute->parent)
        return MStatus::kInvalidParameter;
    if (findAttribute(attribute->name) || findAttribute(attribute->shortName))
        return MStatus::kFailure;
    std::vector<AttributePtr> add;
    std::function<void(const AttributePtr&)> collect = [&](const AttributePtr& a) {
        a->dynamic = true;
        add.push_back(a);
        for (auto& c : a->children)
            collect(c);
    };
    collect(attribute);
    dynamic_.insert(dynamic_.end(), add.begin(), add.end());
    return MStatus::kSuccess;
}

MStatus Node::removeDynamicAttribute(const AttributePtr& attribute) {
    if (!attribute || !attribute->dynamic)
        return MStatus::kInvalidParameter;
    auto it = std::find(dynamic_.begin(), dynamic_.end(), attribute);
    if (it == dynamic_.end())
        return MStatus::kInvalidParameter;
    // This removes the attribute and all its descendants. Values are keyed by top-level attribute,
    // so erasing that key drops the whole stored tree.
    dynamic_.erase(std::remove_if(dynamic_.begin(), dynamic_.end(),
                                  [&](const AttributePtr& a) { return attribute->isAncestorOf(a.get()); }),
                   dynamic_.end());
    values_.erase(attribute.get());
    return MStatus::kSuccess;
}

namespace {
void initValue(Value& v, const Attribute& a) {
    // At an array level no data or children are made; elements are filled in by initElement when
    // first created.
    v.number = a.defaultNumber;
    if (a.defaultData && !a.array)
        v.data = a.defaultData->clone();
    if (a.kind == AttrKind::Compound && !a.array)
        v.children.resize(a.children.size());
    if (!a.array)
        for (size_t i = 0; i < a.children.size(); ++i)
            initValue(v.children[i], *a.children[i]);
}
void initElement(Value& v, const Attribute& a) {
    // An element gets the full defaults, including its compound children.
    v.number = a.defaultNumber;
    if (a.defaultData)
        v.data = a.defaultData->clone();
    if (a.kind == AttrKind::Compound) {
        v.children.resize(a.children.size());
        for (size_t i = 0; i < a.children.size(); ++i)
            initValue(v.children[i], *a.children[i]);
    }
}
} // namespace

// This walks the attribute chain from the top-level value, creating missing storage only when
// create is set; otherwise a missing level yields null. A whole array (negative or absent index)
// is valid only as the leaf.
Value* Node::slot(const Attribute& attr, const std::vector<int>& indices, bool create) {
    auto chain = attr.chain();
    const Attribute* top = chain.front();
    auto it = values_.find(top);
    if (it == values_.end()) {
        if (!create)
            return nullptr;
        it = values_.emplace(top, Value()).first;
        initValue(it->second, *top);
    }
    Value* v = &it->second;
    for (size_t i = 0; i < chain.size(); ++i) {
        const Attribute* a = chain[i];
        if (i > 0) {
            // Step into the child value of the parent compound.
            if (v->children.size() <= a->childIndex) {
                if (!create)
                    return nullptr;
                // The children vector grows to the parent's current child count, and the new
                // entries are default-initialised.
                size_t old = v->children.size();
                v->children.resize(a->parent->children.size());
                for (size_t k = old; k < v->children.size(); ++k)
                    initValue(v->children[k], *a->parent->children[k]);
            }
            v = &v->children[a->childIndex];
        }
        if (a->array) {
            int idx = i < indices.size() ? indices[i] : -1;
            if (idx < 0) {
                // The whole array: only valid at the leaf.
                if (i + 1 != chain.size())
                    return nullptr;
                return v;
            }
            // Elements are keyed by logical index and stored sparsely. Example: index 5 creates
            // only element 5.
            auto e = v->elements.find(static_cast<unsigned int>(idx));
            if (e == v->elements.end()) {
                if (!create)
                    return nullptr;
                e = v->elements.emplace(static_cast<unsigned int>(idx), Value()).first;
                initElement(e->second, *a);
            }
            v = &e->second;
        }
    }
    return v;
}

size_t ArrayStorage::elementCount(const Attribute& attr, const std::vector<int>& indices) const {
    std::vector<unsigned> all;
    existingIndices(attr, indices, all);
    return all.size();
}

bool ArrayStorage::elementAt(const Attribute& attr, const std::vector<int>& indices, size_t physical,
                             unsigned& logical) const {
    std::vector<unsigned> all;
    // Physical position maps to logical index. Example: existing {0,3,7} with physical 1 gives
    // logical 3; physical 3 returns false.
    existingIndices(attr, indices, all);
    if (physical >= all.size())
        return false;
    logical = all[physical];
    return true;
}

ArrayStorage* Node::storageFor(const Attribute* attr) const {
    if (arrayStorage.empty() || !attr)
        return nullptr;
    // Storage is keyed by top-level attribute, so any child maps to its root.
    while (attr->parent)
        attr = attr->parent;
    auto it = arrayStorage.find(attr);
    return it == arrayStorage.end() ? nullptr : it->second.get();
}

uint64_t Node::dirtyStamp(const Attribute* attr) const {
    uint64_t s = 0;
    // The result is the largest stamp on the attribute or any ancestor, or 0 if none is recorded.
    for (const Attribute* a = attr; a; a = a->parent) {
        auto it = dirty_.find(a);
        if (it != dirty_.end())
            s = std::max(s, it->second);
    }
    return s;
}

NodePtr nodeOf(const MObject& object) {
    if (object.isNull())
        return nullptr;
    // This yields null for a null object or one that does not hold a Node.
    return std::dynamic_pointer_cast<Node>(object.mhObject());
}

} // namespace mh
