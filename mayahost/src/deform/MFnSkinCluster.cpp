// MFnGeometryFilter and MFnSkinCluster over the built-in skinCluster node.
#include <maya/MFnGeometryFilter.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MFnSkinCluster.h>

#include "core/builtin.h"
#include "core/component.h"
#include "core/scene.h"
#include "deform/skin_cluster.h"
#include "geom/mesh_data.h"

#include <algorithm>
#include <cmath>

namespace {

// Writes the code only when the caller passed a status pointer, so every method here can treat
// ReturnStatus as optional.
template <class T>
void setStatus(MStatus* s, T code) {
    if (s)
        *s = code;
}

// Builds a plug reference by looking up, in the node type's attribute list, the shared pointer
// that owns the given raw attribute; if none matches, r.attr stays empty. The indices are stored
// as given, outermost first.
mh::PlugRef plugOf(const mh::NodePtr& node, const mh::Attribute* attr, std::vector<int> indices) {
    mh::PlugRef r;
    r.node = node;
    for (const mh::AttributePtr& a : node->type()->attributes)
        if (a.get() == attr) {
            r.attr = a;
            break;
        }
    r.indices = std::move(indices);
    return r;
}

// Every public method starts here. Any object that does not resolve to a skin cluster node yields
// null, so the method fails with kInvalidParameter or kNotFound instead of touching another node
// type.
mh::NodePtr deformerNode(const MObject& obj) {
    mh::NodePtr n = mh::nodeOf(obj);
    if (!n || !mh::isSkinClusterNode(*n))
        return nullptr;
    return n;
}

// (plug index, source node) of every connected input[].inputGeometry.
std::vector<std::pair<unsigned, mh::NodePtr>> inputs(const mh::NodePtr& node) {
    std::vector<std::pair<unsigned, mh::NodePtr>> out;
    const auto& a = mh::skinClusterAttrs();
    // Only connections that land on inputGeometry with a non-negative first index are kept; that
    // index is the element of input[]. The sort gives ascending plug order whatever order the
    // scene reports, e.g. sources at input[2] and input[0] come back as [(0,A),(2,B)].
    for (const mh::Connection& c : mh::Scene::get().connectionsTo(plugOf(node, a.input, {-1}), true))
        if (c.dst.attr.get() == a.inputGeometry && !c.dst.indices.empty() && c.dst.indices[0] >= 0)
            out.emplace_back(static_cast<unsigned>(c.dst.indices[0]), c.src.node);
    std::sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    return out;
}

// (plug index, destination node) of every connected outputGeometry[].
std::vector<std::pair<unsigned, mh::NodePtr>> outputs(const mh::NodePtr& node) {
    std::vector<std::pair<unsigned, mh::NodePtr>> out;
    const auto& a = mh::skinClusterAttrs();
    // Unlike inputs(), no attribute is compared; each connection from outputGeometry with a
    // non-negative element index counts. The result is sorted by plug index, as in inputs().
    for (const mh::Connection& c : mh::Scene::get().connectionsFrom(plugOf(node, a.outputGeometry, {-1}), true))
        if (!c.src.indices.empty() && c.src.indices[0] >= 0)
            out.emplace_back(static_cast<unsigned>(c.src.indices[0]), c.dst.node);
    std::sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// MFnGeometryFilter

MFnGeometryFilter::MFnGeometryFilter(const MObject& object, MStatus* ReturnStatus) {
    MStatus s = setObject(object);
    setStatus(ReturnStatus, s);
}

// The array is cleared only after the node is validated, so on failure the caller's array is left
// as it was. Shapes come out in ascending input plug order.
MStatus MFnGeometryFilter::getInputGeometry(MObjectArray& objects) const {
    mh::NodePtr node = deformerNode(obj_);
    if (!node)
        return MStatus::kInvalidParameter;
    objects.clear();
    for (auto& [idx, src] : inputs(node))
        objects.append(mh::toMObject(src));
    return MStatus::kSuccess;
}

MStatus MFnGeometryFilter::getOutputGeometry(MObjectArray& objects) const {
    mh::NodePtr node = deformerNode(obj_);
    if (!node)
        return MStatus::kInvalidParameter;
    objects.clear();
    for (auto& [idx, dst] : outputs(node))
        objects.append(mh::toMObject(dst));
    return MStatus::kSuccess;
}

// Linear search over the sorted inputs; an unconnected index fails the same way as an invalid
// node.
MObject MFnGeometryFilter::inputShapeAtIndex(unsigned int plugIndex, MStatus* ReturnStatus) const {
    mh::NodePtr node = deformerNode(obj_);
    if (node)
        for (auto& [idx, src] : inputs(node))
            if (idx == plugIndex) {
                setStatus(ReturnStatus, MStatus::kSuccess);
                return mh::toMObject(src);
            }
    setStatus(ReturnStatus, MStatus::kInvalidParameter);
    return MObject();
}

// Same search as inputShapeAtIndex, over the output connections.
MObject MFnGeometryFilter::outputShapeAtIndex(unsigned int plugIndex, MStatus* ReturnStatus) const {
    mh::NodePtr node = deformerNode(obj_);
    if (node)
        for (auto& [idx, dst] : outputs(node))
            if (idx == plugIndex) {
                setStatus(ReturnStatus, MStatus::kSuccess);
                return mh::toMObject(dst);
            }
    setStatus(ReturnStatus, MStatus::kInvalidParameter);
    return MObject();
}

// Compares scene nodes rather than MObjects. The 0 returned on failure is also a valid plug index,
// so callers must check the status.
unsigned int MFnGeometryFilter::indexForOutputShape(const MObject& shape, MStatus* ReturnStatus) const {
    mh::NodePtr node = deformerNode(obj_);
    mh::NodePtr target = mh::nodeOf(shape);
    if (node && target)
        for (auto& [idx, dst] : outputs(node))
            if (dst == target) {
                setStatus(ReturnStatus, MStatus::kSuccess);
                return idx;
            }
    setStatus(ReturnStatus, MStatus::kInvalidParameter);
    return 0;
}

// Fails with the status of outputShapeAtIndex when nothing is connected at plugIndex; otherwise
// the result is whatever path getAPathTo finds for that shape.
MStatus MFnGeometryFilter::getPathAtIndex(unsigned int plugIndex, MDagPath& path) const {
    MStatus s;
    MObject shape = outputShapeAtIndex(plugIndex, &s);
    if (!s)
        return s;
    return MDagPath::getAPathTo(shape, path);
}

// Counts connected outputs, not the highest index: outputs at plug indices 0 and 3 give 2.
unsigned int MFnGeometryFilter::numOutputConnections(MStatus* ReturnStatus) const {
    mh::NodePtr node = deformerNode(obj_);
    setStatus(ReturnStatus, node ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return node ? static_cast<unsigned>(outputs(node).size()) : 0u;
}

// Maps a position in the sorted output list to its sparse plug index: with outputs at 0 and 3,
// connectionIndex 1 returns 3 and connectionIndex 2 fails.
unsigned int MFnGeometryFilter::indexForOutputConnection(unsigned int connectionIndex, MStatus* ReturnStatus) const {
    mh::NodePtr node = deformerNode(obj_);
    if (node) {
        auto outs = outputs(node);
        if (connectionIndex < outs.size()) {
            setStatus(ReturnStatus, MStatus::kSuccess);
            return outs[connectionIndex].first;
        }
    }
    setStatus(ReturnStatus, MStatus::kInvalidParameter);
    return 0;
}

// Reads the attribute by name and narrows it to float; 0 on an invalid node.
float MFnGeometryFilter::envelope(MStatus* ReturnStatus) const {
    mh::NodePtr node = deformerNode(obj_);
    setStatus(ReturnStatus, node ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return node ? static_cast<float>(mh::readNumber(*node, "envelope")) : 0.0f;
}

// Writes through the scene's store, so any failure of the store itself is what the caller
// receives.
MStatus MFnGeometryFilter::setEnvelope(float envelope) {
    mh::NodePtr node = deformerNode(obj_);
    if (!node)
        return MStatus::kInvalidParameter;
    mh::Value v;
    v.number = envelope;
    return mh::Scene::get().store(plugOf(node, mh::skinClusterAttrs().envelope, {-1}), v);
}

// ---------------------------------------------------------------------------------------------------------------
// MFnSkinCluster

MFnSkinCluster::MFnSkinCluster(const MObject& object, MStatus* ReturnStatus) {
    MStatus s = setObject(object);
    setStatus(ReturnStatus, s);
}

namespace {

// Resolves the output shape named by path to its plug index and vertex count.
MStatus outputFor(const mh::NodePtr& node, const MDagPath& path, int& vertexCount) {
    // Accepts either a mesh shape path or a path to a transform with a mesh below it; anything
    // without mesh function set support is rejected before any lookup.
    MDagPath p(path);
    if (!p.isValid())
        return MStatus::kInvalidParameter;
    if (!p.hasFn(MFn::kMesh))
        return MStatus::kInvalidParameter;
    if (p.apiType() != MFn::kMesh) {
        // A transform: take the output shape directly below it.
        unsigned n = 0;
        // The inner loop does not break, but found stops the outer loop after the first shape that
        // is one of this deformer's outputs.
        p.numberOfShapesDirectlyBelow(n);
        bool found = false;
        for (unsigned i = 0; i < n && !found; ++i) {
            MDagPath c(path);
            c.extendToShapeDirectlyBelow(i);
            for (auto& [idx, dst] : outputs(node))
                if (dst == mh::nodeOf(c.node())) {
                    p = c;
                    found = true;
                }
        }
        if (!found)
            return MStatus::kInvalidParameter;
    }
    // The shape must be an output of this deformer; a mesh that is not connected fails even if it
    // is valid.
    mh::NodePtr shape = mh::nodeOf(p.node());
    for (auto& [idx, dst] : outputs(node))
        if (dst == shape) {
            // The vertex count is that of the deformer's input geometry at this index.
            const mh::Value* v =
                mh::Scene::get().pull(plugOf(node, mh::skinClusterAttrs().inputGeometry, {int(idx), -1}));
            // When the input geometry cannot be pulled or is not mesh data, the count is 0. Then a
            // null component means no vertices and any explicit vertex index is rejected.
            auto mesh = v && v->data ? std::dynamic_pointer_cast<mh::MeshDataValue>(v->data) : nullptr;
            vertexCount = mesh ? mesh->geom.numVertices() : 0;
            return MStatus::kSuccess;
        }
    return MStatus::kInvalidParameter;
}

// Vertex list of a component (all vertices for a null or complete component). Fails on other component types or
// out-of-range vertices.
MStatus componentVertices(const MObject& components, int vertexCount, std::vector<int>& out, bool& whole) {
    // Example: with vertexCount 4, a null or complete component gives [0,1,2,3] and whole = true.
    // An explicit list keeps its own order and any duplicates, and is rejected if any element
    // falls outside [0, vertexCount).
    out.clear();
    whole = false;
    auto comp = components.isNull() ? nullptr : std::dynamic_pointer_cast<mh::Component>(components.mhObject());
    if (!components.isNull() && (!comp || comp->apiType() != MFn::kMeshVertComponent))
        return MStatus::kInvalidParameter;
    if (!comp || comp->complete) {
        whole = true;
        out.resize(vertexCount);
        for (int v = 0; v < vertexCount; ++v)
            out[v] = v;
        return MStatus::kSuccess;
    }
    for (int v : comp->elements)
        if (v < 0 || v >= vertexCount)
            return MStatus::kInvalidParameter;
    out = comp->elements;
    return MStatus::kSuccess;
}

// The per-call view that open() fills for the weight accessors: the node, its weight state, the
// influences and the vertices to touch. Callers index influences by their position in logical, and
// the value stored there is the logical index used in the weight rows and matrix[] plugs.
struct Access {
    mh::NodePtr node;
    mh::SkinClusterState* state = nullptr;
    std::vector<unsigned> logical; // physical -> logical
    std::vector<int> vertices;
    bool whole = false;
};

// The steps run in this order because each needs the one before: the vertex count from the output
// is what bounds the component check. On failure, a is only partly filled and must not be used.
MStatus open(const MObject& obj, const MDagPath& path, const MObject& components, Access& a) {
    a.node = deformerNode(obj);
    if (!a.node)
        return MStatus::kInvalidParameter;
    int vertexCount = 0;
    MStatus s = outputFor(a.node, path, vertexCount);
    if (!s)
        return s;
    s = componentVertices(components, vertexCount, a.vertices, a.whole);
    if (!s)
        return s;
    a.state = mh::skinClusterState(*a.node);
    a.logical = mh::influenceLogicalIndices(*a.node);
    return MStatus::kSuccess;
}

} // namespace

// Influences are listed in logical-index order. One is skipped when its matrix[] element has no
// incoming connection, its source is not a DAG node, or no path to it is found, so the returned
// count can be smaller than the number of logical indices.
unsigned int MFnSkinCluster::influenceObjects(MDagPathArray& paths, MStatus* ReturnStatus) const {
    paths.clear();
    mh::NodePtr node = deformerNode(obj_);
    if (!node) {
        setStatus(ReturnStatus, MStatus::kInvalidParameter);
        return 0;
    }
    const auto& a = mh::skinClusterAttrs();
    for (unsigned logical : mh::influenceLogicalIndices(*node)) {
        auto conns = mh::Scene::get().connectionsTo(plugOf(node, a.matrix, {int(logical)}));
        if (conns.empty())
            continue;
        MObject src = mh::toMObject(conns.front().src.node);
        if (!src.hasFn(MFn::kDagNode))
            continue;
        MDagPath p;
        if (MDagPath::getAPathTo(src, p))
            paths.append(p);
    }
    setStatus(ReturnStatus, MStatus::kSuccess);
    return paths.length();
}

// Returns the logical index, not the position in influenceObjects(); only the first incoming
// connection of each matrix[] element is compared with the target.
unsigned int MFnSkinCluster::indexForInfluenceObject(const MDagPath& mpath, MStatus* ReturnStatus) const {
    mh::NodePtr node = deformerNode(obj_);
    mh::NodePtr target = mpath.isValid() ? mh::nodeOf(mpath.node()) : nullptr;
    if (node && target) {
        const auto& a = mh::skinClusterAttrs();
        for (unsigned logical : mh::influenceLogicalIndices(*node)) {
            auto conns = mh::Scene::get().connectionsTo(plugOf(node, a.matrix, {int(logical)}));
            if (!conns.empty() && conns.front().src.node == target) {
                setStatus(ReturnStatus, MStatus::kSuccess);
                return logical;
            }
        }
    }
    setStatus(ReturnStatus, MStatus::kNotFound);
    return 0;
}

// Vertex-major layout: the weight for vertex k and influence e sits at k * influenceCount + e.
// Example: 2 vertices and 3 influences give 6 entries, and vertex 1, influence 2 is entry 5. A
// missing weight reads as 0 because w starts at 0 and the lookup's result is not checked.
MStatus MFnSkinCluster::getWeights(const MDagPath& path, const MObject& components, MDoubleArray& weights,
                                   unsigned int& influenceCount) const {
    Access a;
    MStatus s = open(obj_, path, components, a);
    if (!s)
        return s;
    influenceCount = static_cast<unsigned>(a.logical.size());
    weights.setLength(static_cast<unsigned>(a.vertices.size() * a.logical.size()));
    for (size_t k = 0; k < a.vertices.size(); ++k)
        for (size_t e = 0; e < a.logical.size(); ++e) {
            double w = 0;
            a.state->weight(a.vertices[k], a.logical[e], w);
            weights[static_cast<unsigned>(k * a.logical.size() + e)] = w;
        }
    return MStatus::kSuccess;
}

// The one-influence form, routed through the index-array overload.
MStatus MFnSkinCluster::getWeights(const MDagPath& path, const MObject& components, unsigned int influenceIndex,
                                   MDoubleArray& weights) const {
    MIntArray one;
    one.append(static_cast<int>(influenceIndex));
    return getWeights(path, components, one, weights);
}

// The indices are positions into a.logical. All of them are checked before weights is resized, so
// an out-of-range index leaves the output untouched. The layout is vertex-major, with ni entries
// per vertex.
MStatus MFnSkinCluster::getWeights(const MDagPath& path, const MObject& components, MIntArray& influenceIndices,
                                   MDoubleArray& weights) const {
    Access a;
    MStatus s = open(obj_, path, components, a);
    if (!s)
        return s;
    const unsigned ni = influenceIndices.length();
    for (unsigned e = 0; e < ni; ++e)
        if (influenceIndices[e] < 0 || static_cast<size_t>(influenceIndices[e]) >= a.logical.size())
            return MStatus::kInvalidParameter;
    weights.setLength(static_cast<unsigned>(a.vertices.size()) * ni);
    for (size_t k = 0; k < a.vertices.size(); ++k)
        for (unsigned e = 0; e < ni; ++e) {
            double w = 0;
            a.state->weight(a.vertices[k], a.logical[influenceIndices[e]], w);
            weights[static_cast<unsigned>(k) * ni + e] = w;
        }
    return MStatus::kSuccess;
}

// A single value with a single index has length equal to ni, so it is broadcast to every target
// vertex.
MStatus MFnSkinCluster::setWeights(const MDagPath& path, const MObject& components, unsigned int jointIndex,
                                   double value, bool normalize, MDoubleArray* oldValues) {
    MIntArray one;
    one.append(static_cast<int>(jointIndex));
    MDoubleArray v;
    v.append(value);
    return setWeights(path, components, one, v, normalize, oldValues);
}

// Values are either one per (vertex, influence) pair, vertex-major, or one per influence applied
// to every vertex. When there is one vertex, both layouts have the same length and the per-vertex
// reading is taken, which indexes the same entries. Every check runs before the write is recorded
// or any weight changes.
MStatus MFnSkinCluster::setWeights(const MDagPath& path, const MObject& components, MIntArray& influenceIndices,
                                   MDoubleArray& values, bool normalize, MDoubleArray* oldValues) {
    Access a;
    MStatus s = open(obj_, path, components, a);
    if (!s)
        return s;
    const unsigned ni = influenceIndices.length();
    const size_t nv = a.vertices.size();
    if (ni == 0)
        return MStatus::kInvalidParameter;
    const bool perVertex = values.length() == nv * ni;
    if (!perVertex && values.length() != ni)
        return MStatus::kInvalidParameter;
    // Translates caller positions into logical indices, which are what the rows store.
    std::vector<unsigned> logical(ni);
    for (unsigned e = 0; e < ni; ++e) {
        if (influenceIndices[e] < 0 || static_cast<size_t>(influenceIndices[e]) >= a.logical.size())
            return MStatus::kInvalidParameter;
        logical[e] = a.logical[influenceIndices[e]];
    }
    mh::SkinWriteCall call;
    call.kind = mh::SkinWriteCall::SetWeights;
    call.skinCluster = a.node->name();
    call.vertexCount = static_cast<unsigned>(nv);
    call.wholeMesh = a.whole;
    if (!a.whole)
        call.vertices = a.vertices;
    // The recorded influences are the caller's positions, not the translated logical indices.
    call.influences.assign(&influenceIndices[0], &influenceIndices[0] + ni);
    call.normalize = normalize;
    mh::recordSkinWrite(std::move(call));

    if (oldValues)
        oldValues->setLength(static_cast<unsigned>(nv) * ni);
    // The given influences in ascending logical order, so that each row is merged with them in one pass.
    std::vector<unsigned> order(ni);
    for (unsigned e = 0; e < ni; ++e)
        order[e] = e;
    std::sort(order.begin(), order.end(), [&](unsigned x, unsigned y) { return logical[x] < logical[y]; });
    // Duplicates end up adjacent after the sort: logical [5,2,5] sorts to 2,5,5, so repeated
    // becomes true.
    bool repeated = false;
    for (unsigned e = 1; e < ni; ++e)
        repeated = repeated || logical[order[e]] == logical[order[e - 1]];
    std::vector<unsigned> sortedLogical(ni);
    for (unsigned o = 0; o < ni; ++o)
        sortedLogical[o] = logical[order[o]];
    const double* valueData = values.length() ? &values[0] : nullptr;
    // Position of each given influence in the sorted order, by logical index, while the indices are small enough
    // for a table: a row whose influences are all among the given ones is then rebuilt from the given values alone,
    // without merging it entry by entry (the merge branches on every entry, which costs most of a large write).
    constexpr unsigned kNotGiven = ~0u;
    std::vector<unsigned> slotOf;
    // Example: sortedLogical [1,4] gives slotOf = [N,0,N,N,1], where N is kNotGiven. With
    // duplicates, or a highest index of 65536 or more, the table stays empty and every row takes
    // the merge path.
    if (!repeated && sortedLogical.back() < 65536u) {
        slotOf.assign(sortedLogical.back() + 1, kNotGiven);
        for (unsigned o = 0; o < ni; ++o)
            slotOf[sortedLogical[o]] = o;
    }
    const size_t slots = slotOf.size();
    std::vector<std::pair<unsigned, double>> merged;
    for (size_t k = 0; k < nv; ++k) {
        const unsigned v = static_cast<unsigned>(a.vertices[k]);
        // base picks the vertex's block of values in the per-vertex layout, or block 0 when one
        // set of values is shared by all vertices.
        const unsigned base = perVertex ? static_cast<unsigned>(k) * ni : 0;
        double given = 0;
        // given sums every value, duplicates included, so it feeds the normalization below.
        if (repeated) {
            // An influence given twice: the later value wins, as if each were set in turn.
            for (unsigned e = 0; e < ni; ++e) {
                double old = 0;
                a.state->weight(v, logical[e], old);
                if (oldValues)
                    (*oldValues)[static_cast<unsigned>(k) * ni + e] = old;
                const double w = values[base + e];
                a.state->setWeight(v, logical[e], w, true);
                given += w;
            }
        } else {
            static const std::vector<std::pair<unsigned, double>> kNoRow;
            // A vertex without a stored or flagged row is treated as an empty row, so the merge
            // below simply inserts the given values.
            const bool present = v < a.state->rows.size() && a.state->rowPresent.has(v);
            const auto& row = present ? a.state->rows[v] : kNoRow;
            const size_t rs = row.size();
#if defined(__GNUC__)
            // Each row lives in its own allocation: ask for the rows a few vertices ahead.
            constexpr size_t kAhead = 8;
            if (k + kAhead < nv) {
                const unsigned next = static_cast<unsigned>(a.vertices[k + kAhead]);
                if (next < a.state->rows.size())
                    __builtin_prefetch(a.state->rows[next].data());
            }
#endif
            // covered means every existing entry is one of the given influences; an empty row
            // counts as covered whenever the table exists. Both paths rely on rows being sorted by
            // ascending logical index, and both produce a sorted row.
            bool covered = slots != 0;
            for (size_t r = 0; covered && r < rs; ++r)
                covered = row[r].first < slots && slotOf[row[r].first] != kNotGiven;
            // The worst case is every old entry plus every given one. An entry is always written
            // at out[m], but m moves on only for a non-zero value, so a zero is overwritten by the
            // next write. Example: values [0.3,0,0.7] for logical [1,2,3] leave (1,0.3),(3,0.7).
            merged.resize(rs + ni);
            std::pair<unsigned, double>* out = merged.data();
            size_t m = 0, r = 0;
            unsigned kept = 0;
            if (covered) {
                if (oldValues) {
                    // slotOf maps a logical index to its sorted position, and order maps that back
                    // to the caller's position, so each old weight lands in the caller's column.
                    double* old = &(*oldValues)[static_cast<unsigned>(k) * ni];
                    std::fill(old, old + ni, 0.0);
                    for (const auto& [inf, w] : row)
                        old[order[slotOf[inf]]] = w;
                }
                // Every given value is written, and kept when it is not 0.
                for (unsigned o = 0; o < ni; ++o) {
                    const double w = valueData[base + order[o]];
                    out[m] = {sortedLogical[o], w};
                    m += w != 0.0 ? 1u : 0u;
                }
                kept = static_cast<unsigned>(m);
            } else {
                // Merged without a branch on the values: every given value is written, and kept when it is not 0.
                for (unsigned o = 0; o < ni; ++o) {
                    const unsigned e = order[o];
                    const unsigned inf = sortedLogical[o];
                    // Old entries below the current given influence are copied through unchanged.
                    // An entry equal to it is consumed, and its weight becomes the old value,
                    // because the given value replaces it.
                    while (r < rs && row[r].first < inf)
                        out[m++] = row[r++];
                    const bool match = r < rs && row[r].first == inf;
                    const double old = match ? row[r].second : 0.0;
                    r += match ? 1 : 0;
                    if (oldValues)
                        (*oldValues)[static_cast<unsigned>(k) * ni + e] = old;
                    const double w = valueData[base + e];
                    out[m] = {inf, w};
                    const unsigned nz = w != 0.0 ? 1u : 0u;
                    m += nz;
                    kept += nz;
                }
                // Old entries above the highest given influence are copied through unchanged.
                while (r < rs)
                    out[m++] = row[r++];
            }
            // Summed apart (in the same order), and only when needed: kept in the loops above, the running sum
            // made every step wait for the one before.
            if (normalize)
                for (unsigned o = 0; o < ni; ++o)
                    given += valueData[base + order[o]];
            // A missing row is created only when at least one given value is non-zero; writing
            // only zeros to an absent vertex stores nothing.
            if (present || kept) {
                if (v >= a.state->rows.size())
                    a.state->rows.resize(v + 1);
                if (kept)
                    a.state->rowPresent.add(v);
                a.state->rows[v].assign(out, out + m);
            }
        }
        // Normalization needs a stored row; vertices past the end of rows are skipped.
        if (!normalize || v >= a.state->rows.size())
            continue;
        // Rescale the influences that were not given so the row adds up to 1; when they cannot absorb the rest,
        // rescale the given ones instead.
        auto& row = a.state->rows[v];
        double others = 0;
        for (const auto& [inf, w] : row)
            if (std::find(logical.begin(), logical.end(), inf) == logical.end())
                others += w;
        // Example: given 0.6 and others 0.8 scale each other weight by 0.4 / 0.8 = 0.5. Given 1.2
        // makes rest negative, so others are zeroed and the given weights are divided by 1.2. When
        // given and others are both 0, the row is left alone.
        const double rest = 1.0 - given;
        if (others > 0 && rest >= 0) {
            for (auto& [inf, w] : row)
                if (std::find(logical.begin(), logical.end(), inf) == logical.end())
                    w *= rest / others;
        } else if (given > 0) {
            for (auto& [inf, w] : row) {
                if (std::find(logical.begin(), logical.end(), inf) == logical.end())
                    w = 0;
                else
                    w /= given;
            }
        }
        // Drops the zeros that the rescaling can produce, so rows hold only non-zero weights.
        row.erase(std::remove_if(row.begin(), row.end(), [](const auto& p) { return p.second == 0.0; }), row.end());
    }
    // Notifies the node only after every vertex is written.
    mh::skinWeightsChanged(*a.node);
    return MStatus::kSuccess;
}

// One blend value per target vertex, in component order.
MStatus MFnSkinCluster::getBlendWeights(const MDagPath& path, const MObject& components, MDoubleArray& weights) const {
    Access a;
    MStatus s = open(obj_, path, components, a);
    if (!s)
        return s;
    weights.setLength(static_cast<unsigned>(a.vertices.size()));
    for (size_t k = 0; k < a.vertices.size(); ++k)
        weights[static_cast<unsigned>(k)] = a.state->blendOf(static_cast<unsigned>(a.vertices[k]));
    return MStatus::kSuccess;
}

MStatus MFnSkinCluster::setBlendWeights(const MDagPath& path, const MObject& components, const MDoubleArray& weights) {
    Access a;
    MStatus s = open(obj_, path, components, a);
    if (!s)
        return s;
    // Exactly one weight per target vertex is required; a length mismatch is rejected before
    // anything is recorded.
    if (weights.length() != a.vertices.size())
        return MStatus::kInvalidParameter;
    mh::SkinWriteCall call;
    call.kind = mh::SkinWriteCall::SetBlendWeights;
    call.skinCluster = a.node->name();
    call.vertexCount = static_cast<unsigned>(a.vertices.size());
    call.wholeMesh = a.whole;
    if (!a.whole)
        call.vertices = a.vertices;
    mh::recordSkinWrite(std::move(call));
    // The write is recorded first, then applied vertex by vertex, then the node is notified once.
    for (size_t k = 0; k < a.vertices.size(); ++k)
        a.state->setBlend(static_cast<unsigned>(a.vertices[k]), weights[static_cast<unsigned>(k)]);
    mh::skinBlendWeightsChanged(*a.node);
    return MStatus::kSuccess;
}

// path names an influence, not a geometry. Its logical index selects the column, and the selection
// is built on the first output shape, the one with the lowest plug index.
MStatus MFnSkinCluster::getPointsAffectedByInfluence(const MDagPath& path, MSelectionList& result,
                                                     MDoubleArray& weights) {
    mh::NodePtr node = deformerNode(obj_);
    if (!node)
        return MStatus::kInvalidParameter;
    MStatus s;
    const unsigned logical = indexForInfluenceObject(path, &s);
    if (!s)
        return s;
    auto outs = outputs(node);
    if (outs.empty())
        return MStatus::kFailure;
    MDagPath shapePath;
    MDagPath::getAPathTo(mh::toMObject(outs.front().second), shapePath);
    mh::SkinClusterState& st = *mh::skinClusterState(*node);
    MFnSingleIndexedComponent compFn;
    MObject comp = compFn.create(MFn::kMeshVertComponent);
    weights.clear();
    // Scans every stored row in ascending vertex order, so weights lines up with the vertices
    // added to the component. Only non-zero weights count.
    for (size_t v = 0; v < st.rows.size(); ++v) {
        double w = 0;
        if (st.weight(static_cast<unsigned>(v), logical, w) && w != 0) {
            compFn.addElement(static_cast<int>(v));
            weights.append(w);
        }
    }
    result.clear();
    // The shape is added only when at least one vertex is affected; otherwise result is left empty
    // while the call still succeeds.
    if (weights.length() > 0)
        result.add(shapePath, comp);
    return MStatus::kSuccess;
}
