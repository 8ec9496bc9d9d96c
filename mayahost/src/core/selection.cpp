// Components, selection lists, their iterator and MGlobal's selection and message functions.
#include "core/events.h"
#include "core/scene.h"

#include <maya/MFnComponent.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MGlobal.h>
#include <maya/MItSelectionList.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include <algorithm>
#include <functional>
#include <cctype>
#include <set>

using mh::Component;
using mh::Node;
using mh::NodePtr;
using mh::Scene;

namespace {

// Writes a status only when the caller passed a pointer. A true condition gives kSuccess and a
// false one gives the supplied code, which is kFailure unless another is passed.
void ok(MStatus* rs, bool good, MStatus::MStatusCode bad = MStatus::kFailure) {
    if (rs)
        *rs = good ? MStatus::kSuccess : bad;
}

// Returns the Component behind an MObject, or null when the object is null or wraps another kind
// of object. Every function set below therefore treats a non-component object as having no
// component.
std::shared_ptr<Component> compOf(const MObject& o) {
    if (o.isNull())
        return nullptr;
    return std::dynamic_pointer_cast<Component>(o.mhObject());
}

// Expands a component to its element indices. A complete component stores only a count, so
// completeCount 3 gives {0,1,2} and a negative count gives an empty list. An incomplete component
// returns its stored elements unchanged, in insertion order and with any duplicates.
std::vector<int> elementsOf(const Component& c) {
    if (c.complete) {
        std::vector<int> all(static_cast<size_t>(std::max(0, c.completeCount)));
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = static_cast<int>(i);
        return all;
    }
    return c.elements;
}

// Compares components by type and element set, not by identity. Two null or non-component objects
// count as equal, so two whole-object selections match. Sorting makes {2,0,1} equal {0,1,2}, and a
// complete component of count 3 equals an explicit {0,1,2}. Duplicates are kept, so {1,1} differs
// from {1}, and weights are ignored.
bool sameComponent(const MObject& a, const MObject& b) {
    auto ca = compOf(a), cb = compOf(b);
    if (!ca && !cb)
        return true;
    if (!ca || !cb)
        return false;
    if (ca == cb)
        return true;
    if (ca->apiType() != cb->apiType())
        return false;
    auto ea = elementsOf(*ca), eb = elementsOf(*cb);
    std::sort(ea.begin(), ea.end());
    std::sort(eb.begin(), eb.end());
    return ea == eb;
}

// Maya's glob: '*' any run, '?' one character.
bool globMatch(const char* p, const char* s) {
    // An exhausted pattern matches only an exhausted string.
    if (*p == '\0')
        return *s == '\0';
    // A star first tries to match nothing, then consumes one character of s and retries with the
    // same star. For example, "p*1" against "pCube1" keeps consuming characters until only "1" is
    // left for the rest of the pattern.
    if (*p == '*')
        return globMatch(p + 1, s) || (*s && globMatch(p, s + 1));
    if (*s && (*p == '?' || *p == *s))
        return globMatch(p + 1, s + 1);
    return false;
}

// "name[3]" -> ("name", 3); "name" -> ("name", -1); "name[*]" -> ("name", -2); "name[a:b]" -> range.
struct Part {
    // Text before the opening bracket.
    std::string name;
    // Set whenever the segment has brackets at all.
    bool hasIndex = false;
    // Set only for "[*]".
    bool all = false;
    // Inclusive index range; a single index gives from == to.
    int from = -1, to = -1;
};

// Splits one dotted segment into name and index range. "vtx[2:5]" gives from 2 and to 5. "vtx[4]"
// gives from = to = 4, because a missing colon reuses the first number. "vtx[5:2]", "vtx[-1]" and
// "vtx[2" all fail, as does an empty name such as "[3]".
bool parsePart(const std::string& text, Part& part) {
    size_t b = text.find('[');
    part.name = text.substr(0, b);
    if (part.name.empty())
        return false;
    if (b == std::string::npos)
        return true;
    if (text.back() != ']')
        return false;
    // Takes the text between '[' and the final ']'. For "e[12]", b is 1 and the size is 5, so the
    // length is 5-1-2 = 2 and inner is "12".
    std::string inner = text.substr(b + 1, text.size() - b - 2);
    part.hasIndex = true;
    if (inner == "*") {
        part.all = true;
        return true;
    }
    size_t colon = inner.find(':');
    // With no colon, substr(0, npos) takes the whole inner text.
    MString a(inner.substr(0, colon).c_str());
    MString c(colon == std::string::npos ? a.asChar() : inner.substr(colon + 1).c_str());
    if (!a.isInt() || !c.isInt())
        return false;
    part.from = a.asInt();
    part.to = c.asInt();
    return part.from >= 0 && part.to >= part.from;
}

// Shape under a transform used for component names: the first non-intermediate shape.
NodePtr componentShape(const NodePtr& n) {
    if (n->type()->isShape)
        return n;
    for (Node* c : n->children())
        if (c->type()->isShape) {
            auto io = c->findAttribute("intermediateObject");
            // Index -1 addresses the attribute itself rather than an array element.
            const mh::Value* v = io ? Scene::get().pull(mh::PlugRef{c->self(), io, {-1}}) : nullptr;
            if (!v || v->number == 0.0)
                return c->self();
        }
    return nullptr;
}

MFn::Type componentTypeFor(const std::string& name) {
    if (name == "vtx")
        return MFn::kMeshVertComponent;
    if (name == "e")
        return MFn::kMeshEdgeComponent;
    if (name == "f")
        return MFn::kMeshPolygonComponent;
    return MFn::kInvalid;
}

// Sorts, removes duplicates and joins consecutive values into inclusive ranges. For example,
// {5,1,2,3,3,7} becomes (1,3), (5,5), (7,7). itemString uses these ranges to print compact
// component names.
std::vector<std::pair<int, int>> runs(std::vector<int> e) {
    std::sort(e.begin(), e.end());
    e.erase(std::unique(e.begin(), e.end()), e.end());
    std::vector<std::pair<int, int>> r;
    for (int v : e) {
        if (!r.empty() && r.back().second + 1 == v)
            r.back().second = v;
        else
            r.emplace_back(v, v);
    }
    return r;
}

// Inverse of componentTypeFor for the three mesh component types; any other type is printed as
// "comp".
const char* componentName(MFn::Type t) {
    switch (t) {
    case MFn::kMeshVertComponent: return "vtx";
    case MFn::kMeshEdgeComponent: return "e";
    case MFn::kMeshPolygonComponent: return "f";
    default: return "comp";
    }
}

} // namespace

// ---------------- MFnComponent ----------------

MFnComponent::MFnComponent(const MObject& object, MStatus* rs) {
    MStatus s = setObject(object);
    if (rs)
        *rs = s;
}
int MFnComponent::elementCount(MStatus* rs) {
    auto c = compOf(obj_);
    ok(rs, c != nullptr);
    if (!c)
        return 0;
    // A complete component reports its stored count, and an incomplete one counts stored elements
    // including duplicates.
    return c->complete ? c->completeCount : static_cast<int>(c->elements.size());
}
MFn::Type MFnComponent::componentType(MStatus* rs) {
    auto c = compOf(obj_);
    ok(rs, c != nullptr);
    return c ? c->apiType() : MFn::kInvalid;
}
bool MFnComponent::isEmpty(MStatus* rs) const {
    auto c = compOf(obj_);
    ok(rs, c != nullptr);
    // A non-component object counts as empty.
    return !c || (c->complete ? c->completeCount == 0 : c->elements.empty());
}
bool MFnComponent::isEqual(const MObject& other, MStatus* rs) const {
    // The status reflects only this function set's own object; other may be any object.
    ok(rs, compOf(obj_) != nullptr);
    return sameComponent(obj_, other);
}
bool MFnComponent::isComplete(MStatus* rs) const {
    auto c = compOf(obj_);
    ok(rs, c != nullptr);
    return c && c->complete;
}
void MFnComponent::setComplete(bool complete) {
    // Only the flag changes. Setting it on a component whose completeCount is still 0 makes the
    // component read as empty.
    if (auto c = compOf(obj_))
        c->complete = complete;
}
bool MFnComponent::hasWeights() const {
    auto c = compOf(obj_);
    return c && c->hasWeights;
}
// Valid indices are the same as for elementCount. A component without weights, or with a weights
// list shorter than the index, reports influence 1 and seam 0, the same default that setWeight and
// the add functions fill in.
MWeight MFnComponent::weight(int index, MStatus* rs) const {
    auto c = compOf(obj_);
    int n = c ? (c->complete ? c->completeCount : static_cast<int>(c->elements.size())) : 0;
    if (!c || index < 0 || index >= n) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MWeight();
    }
    ok(rs, true);
    if (!c->hasWeights || static_cast<size_t>(index) >= c->weights.size())
        return MWeight(1.0f, 0.0f);
    return MWeight(c->weights[static_cast<size_t>(index)].first, c->weights[static_cast<size_t>(index)].second);
}
MStatus MFnComponent::setWeight(int index, const MWeight& weight) {
    auto c = compOf(obj_);
    int n = c ? (c->complete ? c->completeCount : static_cast<int>(c->elements.size())) : 0;
    if (!c || index < 0 || index >= n)
        return MStatus::kInvalidParameter;
    // The first weight set on an unweighted component fills every slot with (1,0), so the other
    // indices keep reading the default.
    if (!c->hasWeights)
        c->weights.assign(static_cast<size_t>(n), {1.0f, 0.0f});
    // Covers elements added after weights already existed.
    if (c->weights.size() < static_cast<size_t>(n))
        c->weights.resize(static_cast<size_t>(n), {1.0f, 0.0f});
    c->hasWeights = true;
    c->weights[static_cast<size_t>(index)] = {weight.influence(), weight.seam()};
    return MStatus::kSuccess;
}
MStatus MFnComponent::setWeights(const MWeight& weight) {
    auto c = compOf(obj_);
    if (!c)
        return MStatus::kFailure;
    size_t n = c->complete ? static_cast<size_t>(c->completeCount) : c->elements.size();
    // Overwrites every slot, discarding any earlier per-element weights.
    c->weights.assign(n, {weight.influence(), weight.seam()});
    c->hasWeights = true;
    return MStatus::kSuccess;
}

// ---------------- MFnSingleIndexedComponent ----------------

MFnSingleIndexedComponent::MFnSingleIndexedComponent(const MObject& object, MStatus* rs) {
    MStatus s = setObject(object);
    if (rs)
        *rs = s;
}
MObject MFnSingleIndexedComponent::create(MFn::Type compType, MStatus* rs) {
    // Accepts only types that MFn reports as single-indexed components.
    if (!mh::apiTypeHasFn(compType, MFn::kSingleIndexedComponent)) {
        ok(rs, false, MStatus::kInvalidParameter);
        return MObject();
    }
    // The new component becomes this function set's object, so later addElement calls fill it.
    obj_ = MObject(std::static_pointer_cast<mh::Object>(std::make_shared<Component>(compType)));
    ok(rs, true);
    return obj_;
}
MStatus MFnSingleIndexedComponent::addElement(int element) {
    auto c = compOf(obj_);
    if (!c || element < 0)
        return MStatus::kInvalidParameter;
    // A complete component already covers every index, so the call succeeds without storing
    // anything.
    if (c->complete)
        return MStatus::kSuccess;
    // Duplicates are not filtered here. A weighted component gets a default weight for each new
    // element to keep weights aligned with elements.
    c->elements.push_back(element);
    if (c->hasWeights)
        c->weights.emplace_back(1.0f, 0.0f);
    return MStatus::kSuccess;
}
MStatus MFnSingleIndexedComponent::addElements(MIntArray& elements) {
    auto c = compOf(obj_);
    if (!c)
        return MStatus::kInvalidParameter;
    // Every entry is validated before anything is inserted, so one negative value leaves the
    // component unchanged.
    for (unsigned i = 0; i < elements.length(); ++i)
        if (elements[i] < 0)
            return MStatus::kInvalidParameter;
    if (c->complete)
        return MStatus::kSuccess;
    const unsigned n = elements.length();
    c->elements.reserve(c->elements.size() + n);
    for (unsigned i = 0; i < n; ++i)
        c->elements.push_back(elements[i]);
    // Pads the weights with the default for each appended element.
    if (c->hasWeights)
        c->weights.resize(c->elements.size(), {1.0f, 0.0f});
    return MStatus::kSuccess;
}
int MFnSingleIndexedComponent::element(int index, MStatus* rs) const {
    auto c = compOf(obj_);
    int n = c ? (c->complete ? c->completeCount : static_cast<int>(c->elements.size())) : 0;
    if (!c || index < 0 || index >= n) {
        ok(rs, false, MStatus::kInvalidParameter);
        return -1;
    }
    ok(rs, true);
    // For a complete component, a position is its own index.
    return c->complete ? index : c->elements[static_cast<size_t>(index)];
}
MStatus MFnSingleIndexedComponent::getElements(MIntArray& elements) const {
    elements.clear();
    auto c = compOf(obj_);
    if (!c)
        return MStatus::kFailure;
    for (int e : elementsOf(*c))
        elements.append(e);
    return MStatus::kSuccess;
}
MStatus MFnSingleIndexedComponent::setCompleteData(int numElements) {
    auto c = compOf(obj_);
    if (!c || numElements < 0)
        return MStatus::kInvalidParameter;
    // Switches to complete form and drops the explicit list; existing weights are left as they
    // are.
    c->complete = true;
    c->completeCount = numElements;
    c->elements.clear();
    return MStatus::kSuccess;
}
MStatus MFnSingleIndexedComponent::getCompleteData(int& numElements) const {
    auto c = compOf(obj_);
    if (!c)
        return MStatus::kFailure;
    // An incomplete component reports 0 even if it holds elements.
    numElements = c->complete ? c->completeCount : 0;
    return MStatus::kSuccess;
}

// ---------------- MSelectionList ----------------

MStatus MSelectionList::clear() {
    items_.clear();
    return MStatus::kSuccess;
}
bool MSelectionList::isEmpty(MStatus* rs) const {
    ok(rs, true);
    return items_.empty();
}
unsigned int MSelectionList::length(MStatus* rs) const {
    ok(rs, true);
    return static_cast<unsigned int>(items_.size());
}

// Parses a Maya-style name. Without a dot, a name containing '*' or '?' adds every scene node
// whose name matches, failing if none does; otherwise the name must be an exact node. With a dot,
// it is either a mesh component such as "pCube1.vtx[0:3]" or a plug path such as "node.pts[2].px".
// The bool parameter is ignored.
MStatus MSelectionList::add(const MString& matchString, bool) {
    std::string text = matchString.asChar();
    if (text.empty())
        return MStatus::kInvalidParameter;
    Scene& scene = Scene::get();
    size_t dot = text.find('.');
    std::string nodePart = text.substr(0, dot);
    if (dot == std::string::npos) {
        if (nodePart.find_first_of("*?") != std::string::npos) {
            bool any = false;
            for (auto& n : scene.nodes())
                if (globMatch(nodePart.c_str(), n->name().c_str())) {
                    // Each match goes through add(MObject), so DAG nodes become path items and
                    // repeated nodes are skipped.
                    add(mh::toMObject(n));
                    any = true;
                }
            return any ? MStatus::kSuccess : MStatus::kInvalidParameter;
        }
        NodePtr n = scene.findNode(nodePart);
        if (!n)
            return MStatus::kInvalidParameter;
        return add(mh::toMObject(n));
    }
    // In dotted names the node part must be exact; wildcards are not expanded here.
    NodePtr n = scene.findNode(nodePart);
    if (!n)
        return MStatus::kInvalidParameter;
    std::vector<std::string> parts;
    {
        // Splits at dots outside brackets. For example, "pts[3].px" gives {"pts[3]", "px"} and
        // "f[0:2]" stays one part.
        std::string rest = text.substr(dot + 1), cur;
        int depth = 0;
        for (char c : rest) {
            if (c == '[')
                ++depth;
            if (c == ']')
                --depth;
            if (c == '.' && depth == 0) {
                parts.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        parts.push_back(cur);
    }
    // Components: node.vtx[..], node.e[..], node.f[..] on a mesh or its transform.
    if (parts.size() == 1 && n->type()->isDag) {
        Part p;
        if (!parsePart(parts[0], p))
            return MStatus::kInvalidParameter;
        MFn::Type ct = componentTypeFor(p.name);
        // Names other than vtx, e and f fall through to plug parsing, for example "pCube1.tx".
        if (ct != MFn::kInvalid) {
            // Resolving through componentShape lets both "pCube1.vtx[0]" and "pCubeShape1.vtx[0]"
            // address the mesh shape.
            NodePtr shape = componentShape(n);
            if (!shape || !mh::apiTypeHasFn(shape->apiType(), MFn::kMesh))
                return MStatus::kInvalidParameter;
            MDagPath path;
            MDagPath::getAPathTo(mh::toMObject(shape), path);
            MFnSingleIndexedComponent fn;
            MObject comp = fn.create(ct);
            // "f" and "f[*]" add every index explicitly rather than building a complete component.
            // An explicit range adds from..to inclusive and is not checked against the mesh's
            // counts.
            if (!p.hasIndex || p.all) {
                MFnMesh mesh(path);
                int count = ct == MFn::kMeshVertComponent   ? mesh.numVertices()
                            : ct == MFn::kMeshEdgeComponent ? mesh.numEdges()
                                                            : mesh.numPolygons();
                for (int i = 0; i < count; ++i)
                    fn.addElement(i);
            } else {
                for (int i = p.from; i <= p.to; ++i)
                    fn.addElement(i);
            }
            // Merging means that selecting more vertices of the same shape extends the existing
            // item.
            return add(path, comp, true);
        }
    }
    // A plug: attr, attr[i], attr[i].child ...
    mh::PlugRef ref;
    ref.node = n;
    for (size_t i = 0; i < parts.size(); ++i) {
        Part p;
        // A plug segment may carry at most one index; "[*]" and ranges are rejected.
        if (!parsePart(parts[i], p) || p.all || (p.hasIndex && p.from != p.to))
            return MStatus::kInvalidParameter;
        mh::AttributePtr a;
        if (i == 0) {
            // The first segment is looked up on the node by name.
            a = n->findAttribute(p.name);
            // Only top-level attributes (or unambiguous children) start a path.
        } else {
            // A child segment is checked against each child of the current attribute; if several
            // match, the last one wins.
            for (auto& c : ref.attr->children)
                if (c->matchesName(p.name))
                    a = c;
        }
        if (!a)
            return MStatus::kInvalidParameter;
        if (i == 0) {
            ref.attr = a;
            // Creates one index slot per nesting level of the attribute, all unindexed. Each child
            // step appends a slot, and a bracketed index fills the slot of the current level.
            ref.indices.assign(a->depth(), -1);
        } else {
            ref.attr = a;
            ref.indices.push_back(-1);
        }
        if (p.hasIndex) {
            // Indexing a non-array attribute fails.
            if (!a->array)
                return MStatus::kInvalidParameter;
            ref.indices.back() = p.from;
        }
    }
    return add(MPlug(ref));
}

// DAG nodes are handed to the path overload with no component. Other nodes are added once, and the
// second parameter is used only on the DAG path.
MStatus MSelectionList::add(const MObject& object, bool mergeWithExisting) {
    NodePtr n = mh::nodeOf(object);
    if (!n) {
        // A component alone cannot be selected without its path.
        return MStatus::kInvalidParameter;
    }
    if (n->type()->isDag) {
        MDagPath p;
        MDagPath::getAPathTo(object, p);
        return add(p, MObject::kNullObj, mergeWithExisting);
    }
    // Only other whole-node items count as duplicates; plug items on the same node do not.
    for (auto& it : items_)
        if (!it.isPlug && it.path.length() == 0 && it.node == object)
            return MStatus::kSuccess;
    Item item;
    item.node = object;
    items_.push_back(item);
    return MStatus::kSuccess;
}

// For items on the same path, an equal component (including both null) makes the call a no-op.
// With merging on and matching component types, the union replaces that item's component.
// Otherwise a new item is appended, so a whole-object item and a vertex item on one path can
// coexist, as can vertex and edge items.
MStatus MSelectionList::add(const MDagPath& object, const MObject& component, bool mergeWithExisting) {
    if (!object.isValid())
        return MStatus::kInvalidParameter;
    auto comp = compOf(component);
    for (auto& it : items_) {
        if (it.isPlug || !(it.path == object))
            continue;
        if (sameComponent(it.component, component))
            return MStatus::kSuccess;
        auto existing = compOf(it.component);
        if (mergeWithExisting && comp && existing && existing->apiType() == comp->apiType()) {
            // Merge into a new component so that the caller's object stays untouched.
            auto merged = std::make_shared<Component>(comp->apiType());
            // The merged list holds the existing elements first, then new ones not yet seen, and
            // each element keeps the weight from the source it was first taken from. For existing
            // {0,1} and new {1,2}, the result is {0,1,2}, and element 1 keeps the existing item's
            // weight.
            std::set<int> seen;
            auto take = [&](const Component& c) {
                auto e = elementsOf(c);
                for (size_t i = 0; i < e.size(); ++i)
                    if (seen.insert(e[i]).second) {
                        merged->elements.push_back(e[i]);
                        if (c.hasWeights && i < c.weights.size()) {
                            merged->hasWeights = true;
                            // Pads with defaults for earlier elements taken from an unweighted
                            // source, so the appended weight sits at the same position as its
                            // element.
                            merged->weights.resize(merged->elements.size() - 1, {1.0f, 0.0f});
                            merged->weights.push_back(c.weights[i]);
                        } else if (merged->hasWeights) {
                            // An unweighted element arriving after weights began gets the default.
                            merged->weights.resize(merged->elements.size(), {1.0f, 0.0f});
                        }
                    }
            };
            take(*existing);
            take(*comp);
            // Pads to full length when the last elements came from an unweighted source.
            if (merged->hasWeights)
                merged->weights.resize(merged->elements.size(), {1.0f, 0.0f});
            // Only the list's MObject is swapped; both source Component objects stay unchanged.
            it.component = MObject(std::static_pointer_cast<mh::Object>(merged));
            return MStatus::kSuccess;
        }
    }
    Item item;
    item.node = object.node();
    item.path = object;
    item.component = component;
    items_.push_back(item);
    return MStatus::kSuccess;
}

MStatus MSelectionList::add(const MPlug& plug, bool) {
    if (plug.isNull())
        return MStatus::kInvalidParameter;
    // Plugs are deduplicated by MPlug equality.
    for (auto& it : items_)
        if (it.isPlug && it.plug == plug)
            return MStatus::kSuccess;
    Item item;
    item.node = plug.node();
    item.plug = plug;
    item.isPlug = true;
    items_.push_back(item);
    return MStatus::kSuccess;
}

// For each incoming item, finds the last existing item of the same kind with an equal plug, or an
// equal path, node and component set. Normal merging adds unmatched items through the add
// overloads, so deduplication and component merging apply. Removal erases one match. XOR erases
// the match or appends a raw copy. Matching needs exact component equality, so removing vtx[1]
// leaves an item holding vtx[0:2] untouched.
MStatus MSelectionList::merge(const MSelectionList& other, MergeStrategy strategy) {
    for (auto& it : other.items_) {
        int found = -1;
        for (size_t i = 0; i < items_.size(); ++i) {
            const Item& m = items_[i];
            bool same =
                m.isPlug == it.isPlug &&
                (it.isPlug ? m.plug == it.plug
                           : (m.path == it.path && m.node == it.node && sameComponent(m.component, it.component)));
            if (same)
                found = static_cast<int>(i);
        }
        if (strategy == kMergeNormal) {
            if (found < 0) {
                if (it.isPlug)
                    add(it.plug);
                else if (it.path.length())
                    add(it.path, it.component, true);
                else
                    add(it.node);
            }
        } else if (strategy == kRemoveFromList) {
            if (found >= 0)
                items_.erase(items_.begin() + found);
        } else {
            if (found >= 0)
                items_.erase(items_.begin() + found);
            else
                items_.push_back(it);
        }
    }
    return MStatus::kSuccess;
}

MStatus MSelectionList::merge(const MDagPath& object, const MObject& component, MergeStrategy strategy) {
    MSelectionList l;
    // Wrapping the pair in a one-item list makes the same matching rules apply as for a whole
    // list.
    MStatus s = l.add(object, component);
    if (!s)
        return s;
    return merge(l, strategy);
}

MStatus MSelectionList::remove(unsigned int index) {
    if (index >= items_.size())
        return MStatus::kInvalidParameter;
    items_.erase(items_.begin() + index);
    return MStatus::kSuccess;
}

MStatus MSelectionList::replace(unsigned int index, const MObject& item) {
    if (index >= items_.size())
        return MStatus::kInvalidParameter;
    MSelectionList one;
    // Going through add turns a DAG node into a path item and rejects a component object on its
    // own.
    MStatus s = one.add(item);
    if (!s || one.items_.empty())
        return MStatus::kInvalidParameter;
    items_[index] = one.items_.front();
    return MStatus::kSuccess;
}

MStatus MSelectionList::toggle(const MDagPath& object, const MObject& component) {
    // Adds the pair when no exactly equal item exists; otherwise removes that item.
    return merge(object, component, kXORWithList);
}

MStatus MSelectionList::getDependNode(unsigned int index, MObject& depNode) const {
    if (index >= items_.size())
        return MStatus::kInvalidParameter;
    // A plug item reports the node that owns the plug.
    depNode = items_[index].isPlug ? items_[index].plug.node() : items_[index].node;
    return depNode.isNull() ? MStatus::kFailure : MStatus::kSuccess;
}

MStatus MSelectionList::getDagPath(unsigned int index, MDagPath& dagPath, MObject& component) const {
    if (index >= items_.size())
        return MStatus::kInvalidParameter;
    const Item& it = items_[index];
    // Plug items and non-DAG node items have no path, so they fail here.
    if (it.isPlug || it.path.length() == 0)
        return MStatus::kFailure;
    dagPath = it.path;
    // Comparing addresses lets callers pass the shared null object to mean "component not wanted"
    // without overwriting it.
    if (&component != &MObject::kNullObj)
        component = it.component;
    return MStatus::kSuccess;
}

MStatus MSelectionList::getPlug(unsigned int index, MPlug& plug) const {
    if (index >= items_.size() || !items_[index].isPlug)
        return MStatus::kInvalidParameter;
    plug = items_[index].plug;
    return MStatus::kSuccess;
}

// Any non-plug item whose stored node equals the object matches, whatever its component. DAG items
// store the path's node, so items that carry components on that node match too.
bool MSelectionList::hasItem(const MObject& item, MStatus* rs) const {
    ok(rs, true);
    for (auto& it : items_)
        if (!it.isPlug && it.node == item)
            return true;
    return false;
}

// The component must match exactly, and a null component matches only whole-object items.
bool MSelectionList::hasItem(const MDagPath& item, const MObject& component, MStatus* rs) const {
    ok(rs, true);
    for (auto& it : items_)
        if (!it.isPlug && it.path == item && sameComponent(it.component, component))
            return true;
    return false;
}

namespace {
// A component item can yield several space-separated names, one per run of consecutive indices.
// For example, vertices {0,1,2,5} on the shape path under pCube1 give "pCube1.vtx[0:2]
// pCube1.vtx[5]". An empty component yields an empty string.
std::string itemString(const MSelectionList::Item& it) {
    if (it.isPlug)
        return it.plug.name().asChar();
    if (it.path.length() == 0) {
        NodePtr n = mh::nodeOf(it.node);
        return n ? n->name() : std::string();
    }
    auto c = compOf(it.component);
    if (!c)
        return it.path.partialPathName().asChar();
    // Components are named through the shape's transform, as Maya lists them.
    MDagPath p = it.path;
    // A shape path is shortened to its transform, but only when the path has more than one node.
    if (p.nodes().size() > 1 && p.nodes().back()->type()->isShape)
        p.pop();
    std::string base = p.partialPathName().asChar();
    std::string s;
    for (auto& r : runs(elementsOf(*c))) {
        if (!s.empty())
            s += " ";
        s += base + "." + componentName(c->apiType()) + "[" + std::to_string(r.first);
        if (r.second != r.first)
            s += ":" + std::to_string(r.second);
        s += "]";
    }
    return s;
}
} // namespace

MStatus MSelectionList::getSelectionStrings(MStringArray& array) const {
    array.clear();
    for (auto& it : items_) {
        MStringArray parts;
        // Splitting turns each run into its own array entry, as Maya reports them.
        MString(itemString(it).c_str()).split(' ', parts);
        for (unsigned i = 0; i < parts.length(); ++i)
            array.append(parts[i]);
    }
    return MStatus::kSuccess;
}

MStatus MSelectionList::getSelectionStrings(unsigned int index, MStringArray& array) const {
    array.clear();
    if (index >= items_.size())
        return MStatus::kInvalidParameter;
    MString(itemString(items_[index]).c_str()).split(' ', array);
    return MStatus::kSuccess;
}

// ---------------- MItSelectionList ----------------

MItSelectionList::MItSelectionList(const MSelectionList& list, MFn::Type filter, MStatus* rs)
    : list_(list), filter_(filter) {
    // Positions the iterator on the first matching item, so isDone may already be true.
    ok(rs, true);
    skip();
}

bool MItSelectionList::matches(unsigned int index) const {
    // kInvalid disables filtering.
    if (filter_ == MFn::kInvalid)
        return true;
    const auto& it = list_.items()[index];
    // A plug is tested through the node that owns it.
    if (it.isPlug)
        return it.plug.node().hasFn(filter_);
    // Testing the component first lets a filter such as kMeshVertComponent select vertex items.
    // The path and then the node are tried next.
    if (!it.component.isNull() && it.component.hasFn(filter_))
        return true;
    if (it.path.length())
        return it.path.hasFn(filter_);
    return it.node.hasFn(filter_);
}

void MItSelectionList::skip() {
    // Advances past items the filter rejects; it stops at the end of the list.
    while (index_ < list_.items().size() && !matches(index_))
        ++index_;
}

bool MItSelectionList::isDone(MStatus* rs) {
    ok(rs, true);
    return index_ >= list_.items().size();
}
MStatus MItSelectionList::next() {
    // Calling next at the end fails and does not wrap around.
    if (index_ >= list_.items().size())
        return MStatus::kFailure;
    ++index_;
    skip();
    return MStatus::kSuccess;
}
MStatus MItSelectionList::reset() {
    index_ = 0;
    skip();
    return MStatus::kSuccess;
}
MStatus MItSelectionList::setFilter(MFn::Type filter) {
    filter_ = filter;
    // Changing the filter restarts from the first matching item.
    return reset();
}
MStatus MItSelectionList::getDependNode(MObject& depNode) {
    if (index_ >= list_.items().size())
        return MStatus::kFailure;
    return list_.getDependNode(index_, depNode);
}
MStatus MItSelectionList::getDagPath(MDagPath& dagPath, MObject& component) {
    if (index_ >= list_.items().size())
        return MStatus::kFailure;
    return list_.getDagPath(index_, dagPath, component);
}
MStatus MItSelectionList::getDagPath(MDagPath& dagPath) {
    if (index_ >= list_.items().size())
        return MStatus::kFailure;
    // Uses the list's two-argument overload, which leaves the component untouched.
    return list_.getDagPath(index_, dagPath);
}
MStatus MItSelectionList::getPlug(MPlug& plug) const {
    if (index_ >= list_.items().size())
        return MStatus::kFailure;
    return list_.getPlug(index_, plug);
}
MStatus MItSelectionList::getStrings(MStringArray& array) const {
    if (index_ >= list_.items().size())
        return MStatus::kFailure;
    return list_.getSelectionStrings(index_, array);
}
MItSelectionList::selItemType MItSelectionList::itemType(MStatus* rs) const {
    if (index_ >= list_.items().size()) {
        ok(rs, false);
        return kUnknownItem;
    }
    ok(rs, true);
    const auto& it = list_.items()[index_];
    if (it.isPlug)
        return kPlugSelectionItem;
    // Path items, including items with components, are DAG items; other non-plug items are plain
    // dependency nodes.
    return it.path.length() ? kDagSelectionItem : kDNselectionItem;
}
bool MItSelectionList::hasComponents(MStatus* rs) const {
    if (index_ >= list_.items().size()) {
        ok(rs, false);
        return false;
    }
    ok(rs, true);
    // An item has components only when its component object is non-null.
    return !list_.items()[index_].component.isNull();
}

// ---------------- MGlobal (selection and messages) ----------------

MGlobal::MMayaState MGlobal::mayaState(MStatus* rs) {
    ok(rs, true);
    // Always reports batch mode.
    return kBatch;
}
MString MGlobal::mayaVersion() { return "2018"; }
int MGlobal::apiVersion() { return 20180000; }

MStatus MGlobal::getActiveSelectionList(MSelectionList& dest, bool) {
    // Copies the scene's active list; the second parameter is ignored.
    dest = Scene::get().activeSelection();
    return MStatus::kSuccess;
}

namespace {
MStatus adjust(MSelectionList& target, const MSelectionList& src, MGlobal::ListAdjustment a) {
    switch (a) {
    // Replace copies src wholesale. Add appends only items the target lacks, at the end of the
    // list.
    case MGlobal::kReplaceList: target = src; return MStatus::kSuccess;
    case MGlobal::kAddToList: return target.merge(src, MSelectionList::kMergeNormal);
    case MGlobal::kAddToHeadOfList: {
        // Builds src first and then merges the target behind it, so src items come first and
        // target items already present are not repeated.
        MSelectionList head = src;
        head.merge(target, MSelectionList::kMergeNormal);
        target = head;
        return MStatus::kSuccess;
    }
    case MGlobal::kRemoveFromList: return target.merge(src, MSelectionList::kRemoveFromList);
    case MGlobal::kXORWithList: return target.merge(src, MSelectionList::kXORWithList);
    }
    // Reached only for adjustment values the switch does not list.
    return MStatus::kInvalidParameter;
}
} // namespace

namespace {
// Raises "SelectionChanged" when the active list's contents changed.
MStatus changeActive(const std::function<MStatus(MSelectionList&)>& change) {
    MSelectionList& active = Scene::get().activeSelection();
    MStringArray before, after;
    active.getSelectionStrings(before);
    MStatus s = change(active);
    active.getSelectionStrings(after);
    bool same = before.length() == after.length();
    for (unsigned i = 0; same && i < before.length(); ++i)
        same = before[i] == after[i];
    if (!same)
        mh::raiseEvent("SelectionChanged");
    return s;
}
} // namespace

MStatus MGlobal::setActiveSelectionList(const MSelectionList& src, ListAdjustment listAdjustment) {
    // The lambda runs synchronously inside changeActive, so capturing by reference is sufficient.
    return changeActive([&](MSelectionList& active) { return adjust(active, src, listAdjustment); });
}
MStatus MGlobal::getSelectionListByName(const MString& name, MSelectionList& list) {
    // Clears first so the list holds only what the name resolves to.
    list.clear();
    return list.add(name);
}
MStatus MGlobal::selectByName(const MString& name, ListAdjustment listAdjustment) {
    MSelectionList l;
    // Parsing into a temporary list means a bad name leaves the active list unchanged and raises
    // no event.
    MStatus s = l.add(name);
    if (!s)
        return s;
    return setActiveSelectionList(l, listAdjustment);
}
MStatus MGlobal::select(const MObject& object, ListAdjustment listAdjustment) {
    MSelectionList l;
    // A component object on its own fails here, because add(MObject) needs a node.
    MStatus s = l.add(object);
    if (!s)
        return s;
    return setActiveSelectionList(l, listAdjustment);
}
MStatus MGlobal::select(const MDagPath& object, const MObject& component, ListAdjustment listAdjustment) {
    MSelectionList l;
    MStatus s = l.add(object, component);
    if (!s)
        return s;
    return setActiveSelectionList(l, listAdjustment);
}
MStatus MGlobal::clearSelectionList() {
    // Clearing raises the event only when the list held something.
    return changeActive([](MSelectionList& active) { return active.clear(); });
}
MStatus MGlobal::getHiliteList(MSelectionList& list) {
    // The hilite list is read and written directly, with no change event.
    list = Scene::get().hiliteList();
    return MStatus::kSuccess;
}
MStatus MGlobal::setHiliteList(const MSelectionList& list) {
    Scene::get().hiliteList() = list;
    return MStatus::kSuccess;
}

void MGlobal::displayInfo(const MString& theMessage) {
    // Messages are forwarded to the scene tagged with their severity.
    Scene::get().display(mh::DisplayedMessage::Info, theMessage.asChar());
}
void MGlobal::displayWarning(const MString& theWarning) {
    Scene::get().display(mh::DisplayedMessage::Warning, theWarning.asChar());
}
void MGlobal::displayError(const MString& theError) {
    Scene::get().display(mh::DisplayedMessage::Error, theError.asChar());
}
