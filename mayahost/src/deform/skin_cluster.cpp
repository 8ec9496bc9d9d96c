/*
 * Defines the skinCluster node type and the sparse per-vertex weight store behind it. Registration
 * builds the attributes and records their addresses in g_attrs. Each node's creation installs one
 * SkinClusterState, reached through builtinState and through two ArrayStorage adapters, so plug
 * reads and writes on weightList and blendWeights touch the same rows that binding and compute
 * use. computeSkinCluster pulls the input mesh and influence matrices, flattens the rows into an
 * offsets/entries table, and runs skinPoints serially or split across the task pool. PresenceIndex
 * tracks which logical rows exist, and recordSkinWrite keeps a bounded log of weight writes.
 */
#include "deform/skin_cluster.h"

#include "core/builtin.h"
#include "core/scene.h"
#include "deform/skinning.h"
#include "geom/mesh_data.h"
#include "thread/task_pool.h"

#include <maya/MDataBlock.h>
#include <maya/MPlug.h>

#include <algorithm>

namespace mh {

namespace {

// Filled at registration; the adapters and compute identify attributes by comparing these
// addresses.
SkinClusterAttrs g_attrs;

AttributePtr makeAttr(const char* name, const char* shortName, AttrKind kind) {
    auto a = std::make_shared<Attribute>();
    a->name = name;
    a->shortName = shortName;
    a->kind = kind;
    return a;
}

// childIndex is the child's position among the parent's children at the time it is added.
void addChild(const AttributePtr& parent, const AttributePtr& child) {
    child->parent = parent.get();
    child->childIndex = static_cast<unsigned>(parent->children.size());
    parent->children.push_back(child);
}

// Finds the shared pointer by scanning the node type's attribute list for the same address; when
// nothing matches, attr stays empty.
PlugRef plugOf(const NodePtr& node, const Attribute* attr, std::vector<int> indices) {
    PlugRef r;
    r.node = node;
    for (const AttributePtr& a : node->type()->attributes)
        if (a.get() == attr) {
            r.attr = a;
            break;
        }
    r.indices = std::move(indices);
    return r;
}

// Matrices of every existing element of an array matrix attribute, by logical index.
std::vector<std::pair<unsigned, MMatrix>> matrixElements(const NodePtr& node, const Attribute* attr) {
    std::vector<std::pair<unsigned, MMatrix>> out;
    const Value* v = Scene::get().pull(plugOf(node, attr, {-1}));
    if (!v)
        return out;
    for (const auto& [idx, element] : v->elements) {
        MMatrix m;
        if (auto md = std::dynamic_pointer_cast<MatrixDataValue>(element.data))
            m = md->matrix;
        out.emplace_back(idx, m);
    }
    return out;
}

Mat4d toMat4(const MMatrix& m) {
    Mat4d r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m.matrix[i][j];
    return r;
}

// Plug access to weightList[v].weights[i] over the node's rows.
class WeightListStorage : public ArrayStorage {
public:
    explicit WeightListStorage(std::shared_ptr<SkinClusterState> st) : st_(std::move(st)) {}
    // weightList lists the present rows. weights needs the row in indices[0], and a missing,
    // negative or absent row gives an empty list.
    void existingIndices(const Attribute& attr, const std::vector<int>& indices,
                         std::vector<unsigned>& out) const override {
        out.clear();
        if (&attr == g_attrs.weightList) {
            st_->rowPresent.list(out);
        } else if (&attr == g_attrs.weights && !indices.empty() && indices[0] >= 0) {
            const unsigned v = static_cast<unsigned>(indices[0]);
            if (v < st_->rows.size() && st_->rowPresent.has(v))
                for (const auto& e : st_->rows[v])
                    out.push_back(e.first);
        }
    }
    size_t elementCount(const Attribute& attr, const std::vector<int>& indices) const override {
        if (&attr == g_attrs.weightList)
            return st_->rowPresent.count();
        if (&attr == g_attrs.weights && !indices.empty() && indices[0] >= 0) {
            const unsigned v = static_cast<unsigned>(indices[0]);
            return v < st_->rows.size() && st_->rowPresent.has(v) ? st_->rows[v].size() : 0;
        }
        return 0;
    }
    // For weights, physical position p is the p-th entry of the row sorted by influence, so the
    // row [(2,0.3),(5,0.7)] maps physical 1 to logical 5.
    bool elementAt(const Attribute& attr, const std::vector<int>& indices, size_t physical,
                   unsigned& logical) const override {
        if (&attr == g_attrs.weightList)
            return st_->rowPresent.at(physical, logical);
        if (&attr == g_attrs.weights && !indices.empty() && indices[0] >= 0) {
            const unsigned v = static_cast<unsigned>(indices[0]);
            if (v >= st_->rows.size() || !st_->rowPresent.has(v) || physical >= st_->rows[v].size())
                return false;
            logical = st_->rows[v][physical].first;
            return true;
        }
        return false;
    }
    // Only the weights leaf holds numbers, and it needs both the vertex and the influence index.
    bool get(const Attribute& leaf, const std::vector<int>& indices, double& value) const override {
        if (&leaf != g_attrs.weights || indices.size() < 2 || indices[0] < 0 || indices[1] < 0)
            return false;
        return st_->weight(static_cast<unsigned>(indices[0]), static_cast<unsigned>(indices[1]), value);
    }
    // Goes through setWeight without eraseZero, so writing 0 keeps a zero entry rather than
    // removing it.
    MStatus set(const Attribute& leaf, const std::vector<int>& indices, double value) override {
        if (&leaf != g_attrs.weights || indices.size() < 2 || indices[0] < 0 || indices[1] < 0)
            return MStatus::kInvalidParameter;
        st_->setWeight(static_cast<unsigned>(indices[0]), static_cast<unsigned>(indices[1]), value);
        return MStatus::kSuccess;
    }
    // Removing a weightList element frees the whole row; removing a weights element takes out a
    // single influence entry.
    void removeElement(const Attribute& attr, const std::vector<int>& indices) override {
        if (&attr == g_attrs.weightList && !indices.empty() && indices[0] >= 0)
            st_->removeRow(static_cast<unsigned>(indices[0]));
        else if (&attr == g_attrs.weights && indices.size() >= 2 && indices[0] >= 0 && indices[1] >= 0)
            st_->removeWeight(static_cast<unsigned>(indices[0]), static_cast<unsigned>(indices[1]));
    }

private:
    // Shared with the node's builtinState and with the blend adapter.
    std::shared_ptr<SkinClusterState> st_;
};

// Plug access to blendWeights[v].
class BlendWeightStorage : public ArrayStorage {
public:
    explicit BlendWeightStorage(std::shared_ptr<SkinClusterState> st) : st_(std::move(st)) {}
    // The attribute and outer indices are ignored because this adapter is installed only for
    // blendWeights, a flat array.
    void existingIndices(const Attribute&, const std::vector<int>&, std::vector<unsigned>& out) const override {
        st_->blendPresent.list(out);
    }
    size_t elementCount(const Attribute&, const std::vector<int>&) const override { return st_->blendPresent.count(); }
    bool elementAt(const Attribute&, const std::vector<int>&, size_t physical, unsigned& logical) const override {
        return st_->blendPresent.at(physical, logical);
    }
    bool get(const Attribute&, const std::vector<int>& indices, double& value) const override {
        if (indices.empty() || indices[0] < 0)
            return false;
        const unsigned v = static_cast<unsigned>(indices[0]);
        if (!st_->blendPresent.has(v))
            return false;
        value = st_->blend[v];
        return true;
    }
    MStatus set(const Attribute&, const std::vector<int>& indices, double value) override {
        if (indices.empty() || indices[0] < 0)
            return MStatus::kInvalidParameter;
        st_->setBlend(static_cast<unsigned>(indices[0]), value);
        return MStatus::kSuccess;
    }
    void removeElement(const Attribute&, const std::vector<int>& indices) override {
        if (indices.empty() || indices[0] < 0)
            return;
        const unsigned v = static_cast<unsigned>(indices[0]);
        // The value is zeroed as well as unmarked, so a later setBlend starts from a clean slot.
        if (st_->blendPresent.has(v)) {
            st_->blendPresent.remove(v);
            st_->blend[v] = 0.0;
        }
    }

private:
    std::shared_ptr<SkinClusterState> st_;
};

// One contiguous vertex range [begin, end) written into the shared output buffer.
struct SkinTask {
    const SkinJob* job;
    float* out;
    int begin, end;
};

void* runSkinTask(void* d) {
    auto* t = static_cast<SkinTask*>(d);
    // The job is copied so that each task sets its own range; the offsets, entries and matrices it
    // points to are shared and only read.
    SkinJob job = *t->job;
    job.begin = t->begin;
    job.end = t->end;
    skinPoints(job, t->out);
    return nullptr;
}

MStatus computeSkinCluster(const MPlug& plug, MDataBlock& block) {
    const PlugRef& ref = plug.ref();
    if (ref.attr.get() != g_attrs.outputGeometry)
        return MStatus::kUnknownParameter;
    const NodePtr& node = block.node();
    Scene& scene = Scene::get();
    // The plug's last index selects the outputGeometry element; a missing or negative index means
    // the whole array.
    const int element = ref.indices.empty() ? -1 : ref.indices.back();
    if (element < 0) {
        // The whole array: compute every element that has an input.
        const Value* in = scene.pull(plugOf(node, g_attrs.input, {-1}));
        if (in)
            for (const auto& e : in->elements)
                scene.pull(plugOf(node, g_attrs.outputGeometry, {int(e.first)}));
        return MStatus::kSuccess;
    }
    Value* outSlot = scene.slotFor(ref, true);
    auto inVal = scene.pull(plugOf(node, g_attrs.inputGeometry, {element, -1}));
    auto inMesh = inVal && inVal->data ? std::dynamic_pointer_cast<MeshDataValue>(inVal->data) : nullptr;
    // With no input mesh the output is cleared and marked clean, so downstream reads null data
    // instead of a stale mesh.
    if (!inMesh) {
        outSlot->data.reset();
        outSlot->assigned = true;
        scene.markClean(ref);
        return MStatus::kSuccess;
    }
    // The output starts as a copy of the input, and its points are then overwritten in place.
    auto out = std::make_shared<MeshDataValue>(*inMesh);
    const double envelope = readNumber(*node, "envelope");
    const int method = static_cast<int>(readNumber(*node, "skinningMethod"));
    SkinClusterState& st = *skinClusterState(*node);

    // Influence slots: every logical index present on matrix; bindPreMatrix missing counts as identity.
    auto mats = matrixElements(node, g_attrs.matrix);
    auto pres = matrixElements(node, g_attrs.bindPreMatrix);
    std::vector<Mat4d> skinMats;
    std::vector<int> slotOf; // logical index -> slot, -1 for none
    // Compacts sparse influence indices into slots. With matrix elements {0, 3}, slotOf is [0, -1,
    // -1, 1], so weights on influence 3 use skinMats[1].
    for (const auto& [idx, m] : mats) {
        MMatrix pre;
        for (const auto& p : pres)
            if (p.first == idx)
                pre = p.second;
        if (slotOf.size() <= idx)
            slotOf.resize(idx + 1, -1);
        slotOf[idx] = static_cast<int>(skinMats.size());
        // Row vectors pass through the left factor first, so a point is taken by the bind-pre
        // matrix and then by the current world matrix.
        skinMats.push_back(toMat4(pre * m));
    }
    const int nv = out->geom.numVertices();
    std::vector<int> offsets(nv + 1, 0);
    std::vector<SkinEntry> entries;
    // Vertex v's entries lie in [offsets[v], offsets[v+1]). Missing rows and weights on influences
    // without a matrix element add nothing.
    for (int v = 0; v < nv; ++v) {
        offsets[v] = static_cast<int>(entries.size());
        if (static_cast<size_t>(v) < st.rows.size() && st.rowPresent.has(static_cast<unsigned>(v)))
            for (const auto& [inf, w] : st.rows[v])
                if (inf < slotOf.size() && slotOf[inf] >= 0)
                    entries.emplace_back(slotOf[inf], w);
    }
    offsets[nv] = static_cast<int>(entries.size());
    std::vector<double> blend;
    // Per-vertex blend values are built only for Weight Blended (2); for the other methods the job
    // gets a null pointer.
    if (method == 2) {
        blend.resize(nv, 0.0);
        for (int v = 0; v < nv; ++v)
            blend[v] = st.blendOf(v);
    }
    SkinJob job;
    job.points = inMesh->geom.points.data();
    job.numVertices = nv;
    job.offsets = &offsets;
    job.entries = &entries;
    job.matrices = &skinMats;
    job.blendWeights = blend.empty() ? nullptr : blend.data();
    // Any value other than 1 or 2 falls back to linear.
    job.method = method == 1   ? SkinMethod::DualQuaternion
                 : method == 2 ? SkinMethod::WeightBlended
                               : SkinMethod::Linear;
    // normalizeWeights "Post": weights are divided by their sum when deforming instead of when edited.
    job.normalize = static_cast<int>(readNumber(*node, "normalizeWeights")) == 2;
    float* dst = out->geom.points.data();
    // At 20000 vertices or more the work splits into chunks of ceil(nv/16), for example nv=20000
    // gives 16 tasks of 1250 vertices. The tasks vector is complete before any address is taken,
    // so no reallocation moves an entry the group already holds.
    if (nv >= 20000) {
        TaskGroup group;
        std::vector<SkinTask> tasks;
        const int chunk = (nv + 15) / 16;
        for (int b = 0; b < nv; b += chunk)
            tasks.push_back({&job, dst, b, std::min(nv, b + chunk)});
        for (auto& t : tasks)
            group.add(runSkinTask, &t);
        TaskPool::instance().run(group);
    } else {
        skinPoints(job, dst);
    }
    // Blends between input and deformed points: with envelope 0.5, an input of 0 and a deformed
    // value of 2 give 1. The loop is skipped at exactly 1.
    if (envelope != 1.0) {
        const float* src = inMesh->geom.points.data();
        for (size_t k = 0; k < out->geom.points.size(); ++k)
            dst[k] = static_cast<float>(src[k] + envelope * (double(dst[k]) - src[k]));
    }
    out->geom.pointsChanged();
    outSlot->data = out;
    outSlot->assigned = true;
    scene.markClean(ref);
    return MStatus::kSuccess;
}

void registerSkinClusterType() {
    Scene& scene = Scene::get();
    auto type = std::make_shared<NodeType>();
    type->name = "skinCluster";
    type->id = MTypeId(0x46534b4e); // "FSKN"
    type->apiType = MFn::kSkinClusterFilter;
    type->defaultName = "skinCluster";
    if (NodeTypePtr base = scene.findType("node"))
        type->inherit(*base);

    addNumeric(*type, "envelope", "en", MFnNumericData::kFloat, 1.0)->keyable = true;
    auto input = makeAttr("input", "ip", AttrKind::Compound);
    input->array = true;
    auto inputGeometry = makeAttr("inputGeometry", "ig", AttrKind::Typed);
    inputGeometry->dataType = MFnData::kMesh;
    // inputGeometry and outputGeometry arrive through connections or compute and are not saved
    // with the node.
    inputGeometry->storable = false;
    auto groupId = makeAttr("groupId", "gi", AttrKind::Numeric);
    groupId->numericType = MFnNumericData::kInt;
    addChild(input, inputGeometry);
    addChild(input, groupId);
    type->addAttribute(input);
    auto outputGeometry = addTyped(*type, "outputGeometry", "og", MFnData::kMesh, true);
    outputGeometry->writable = false;
    outputGeometry->storable = false;
    outputGeometry->usesArrayDataBuilder = true;

    auto weightList = makeAttr("weightList", "wl", AttrKind::Compound);
    weightList->array = true;
    weightList->usesArrayDataBuilder = true;
    auto weights = makeAttr("weights", "w", AttrKind::Numeric);
    weights->numericType = MFnNumericData::kDouble;
    weights->array = true;
    weights->usesArrayDataBuilder = true;
    addChild(weightList, weights);
    type->addAttribute(weightList);
    auto matrix = addMatrix(*type, "matrix", "ma", true);
    auto bindPreMatrix = addMatrix(*type, "bindPreMatrix", "pm", true);
    addEnum(*type, "normalizeWeights", "nw", {{"None", 0}, {"Interactive", 1}, {"Post", 2}}, 1);
    addNumeric(*type, "maxInfluences", "mi", MFnNumericData::kInt, 5.0);
    addNumeric(*type, "maintainMaxInfluences", "mmi", MFnNumericData::kBoolean, 0.0);
    auto skinningMethod =
        addEnum(*type, "skinningMethod", "sm", {{"Classic Linear", 0}, {"Dual Quaternion", 1}, {"Weight Blended", 2}});
    auto blendWeights = addNumeric(*type, "blendWeights", "bw", MFnNumericData::kDouble);
    blendWeights->array = true;
    blendWeights->usesArrayDataBuilder = true;

    const MObject outObj(std::static_pointer_cast<Object>(outputGeometry));
    // Each attribute listed dirties outputGeometry. maxInfluences, maintainMaxInfluences and
    // groupId are not listed, so changing them does not trigger a recompute.
    for (const AttributePtr& a :
         {input, inputGeometry, weightList, weights, matrix, bindPreMatrix, skinningMethod, blendWeights,
          type->findAttribute("envelope"), type->findAttribute("normalizeWeights")})
        type->attributeAffects(MObject(std::static_pointer_cast<Object>(a)), outObj);
    type->compute = computeSkinCluster;
    // One state object is shared by builtinState and both adapters, which keeps plug access and
    // compute on the same rows.
    type->onCreate = [](Node& node) {
        auto st = std::make_shared<SkinClusterState>();
        node.builtinState = st;
        node.arrayStorage[g_attrs.weightList] = std::make_shared<WeightListStorage>(st);
        node.arrayStorage[g_attrs.blendWeights] = std::make_shared<BlendWeightStorage>(st);
    };

    // These pointers stay null until this function runs.
    g_attrs.matrix = matrix.get();
    g_attrs.bindPreMatrix = bindPreMatrix.get();
    g_attrs.weightList = weightList.get();
    g_attrs.weights = weights.get();
    g_attrs.blendWeights = blendWeights.get();
    g_attrs.skinningMethod = skinningMethod.get();
    g_attrs.normalizeWeights = type->findAttribute("normalizeWeights").get();
    g_attrs.maxInfluences = type->findAttribute("maxInfluences").get();
    g_attrs.maintainMaxInfluences = type->findAttribute("maintainMaxInfluences").get();
    g_attrs.envelope = type->findAttribute("envelope").get();
    g_attrs.input = input.get();
    g_attrs.inputGeometry = inputGeometry.get();
    g_attrs.groupId = groupId.get();
    g_attrs.outputGeometry = outputGeometry.get();
    scene.registerType(type);
}

BuiltinRegistrar g_skinRegistrar(registerSkinClusterType, 20);

std::vector<SkinWriteCall> g_log;

} // namespace

// Calls Scene::get() before returning g_attrs, whose pointers are null until
// registerSkinClusterType has run.
const SkinClusterAttrs& skinClusterAttrs() {
    Scene::get();
    return g_attrs;
}

// Starting from the order [0,1,2], adding 5 appends it; then adding 3 clears ordered_, and the
// next physical access rebuilds the order.
void PresenceIndex::add(unsigned v) {
    if (has(v))
        return;
    if (v >= present_.size())
        present_.resize(v + 1, 0);
    present_[v] = 1;
    // Appending after the last existing index keeps the physical order.
    if (ordered_ && (order_.empty() || order_.back() < v))
        order_.push_back(v);
    else
        ordered_ = false;
}

// Removing the current last index keeps the order valid, and any other removal forces a reindex.
// present_ never shrinks, so extent() is unchanged.
void PresenceIndex::remove(unsigned v) {
    if (!has(v))
        return;
    present_[v] = 0;
    if (ordered_ && !order_.empty() && order_.back() == v)
        order_.pop_back();
    else
        ordered_ = false;
}

void PresenceIndex::assignDense(size_t n) {
    present_.assign(n, 1);
    order_.resize(n);
    for (size_t v = 0; v < n; ++v)
        order_[v] = static_cast<unsigned>(v);
    ordered_ = true;
}

// Rebuilds the order by scanning all of present_. It is const because order_ and ordered_ are
// mutable caches.
void PresenceIndex::reindex() const {
    if (ordered_)
        return;
    order_.clear();
    for (size_t v = 0; v < present_.size(); ++v)
        if (present_[v])
            order_.push_back(static_cast<unsigned>(v));
    ordered_ = true;
}

size_t PresenceIndex::count() const {
    reindex();
    return order_.size();
}

bool PresenceIndex::at(size_t p, unsigned& logical) const {
    reindex();
    if (p >= order_.size())
        return false;
    logical = order_[p];
    return true;
}

void PresenceIndex::list(std::vector<unsigned>& out) const {
    reindex();
    out = order_;
}

// Pairing i with -1e300 makes lower_bound land on the first entry whose influence is at least i,
// since that weight sorts below any real weight.
bool SkinClusterState::weight(unsigned v, unsigned i, double& value) const {
    if (v >= rows.size() || !rowPresent.has(v))
        return false;
    const auto& r = rows[v];
    auto it = std::lower_bound(r.begin(), r.end(), std::make_pair(i, -1e300));
    if (it == r.end() || it->first != i)
        return false;
    value = it->second;
    return true;
}

// Grows rows as needed, marks the row present and inserts at the lower_bound position, keeping
// each row in ascending influence order with no duplicates.
void SkinClusterState::setWeight(unsigned v, unsigned i, double value, bool eraseZero) {
    if (eraseZero && value == 0.0) {
        removeWeight(v, i);
        return;
    }
    if (v >= rows.size())
        rows.resize(v + 1);
    rowPresent.add(v);
    auto& r = rows[v];
    auto it = std::lower_bound(r.begin(), r.end(), std::make_pair(i, -1e300));
    if (it != r.end() && it->first == i)
        it->second = value;
    else
        r.insert(it, {i, value});
}

// The row stays present even when its last entry is erased.
void SkinClusterState::removeWeight(unsigned v, unsigned i) {
    if (v >= rows.size())
        return;
    auto& r = rows[v];
    auto it = std::lower_bound(r.begin(), r.end(), std::make_pair(i, -1e300));
    if (it != r.end() && it->first == i)
        r.erase(it);
}

// Clears and releases the row's memory, then marks it absent.
void SkinClusterState::removeRow(unsigned v) {
    if (v >= rows.size())
        return;
    rows[v].clear();
    rows[v].shrink_to_fit();
    rowPresent.remove(v);
}

// Grows blend with zeros up to v before storing, then marks v present.
void SkinClusterState::setBlend(unsigned v, double value) {
    if (v >= blend.size())
        blend.resize(v + 1, 0.0);
    blend[v] = value;
    blendPresent.add(v);
}

size_t SkinClusterState::presentRowCount() const { return rowPresent.count(); }

bool isSkinClusterNode(const Node& node) { return node.type() && node.type()->name == "skinCluster"; }

// The static_cast depends on onCreate having put a SkinClusterState into builtinState for every
// skinCluster node.
SkinClusterState* skinClusterState(Node& node) {
    if (!isSkinClusterNode(node) || !node.builtinState)
        return nullptr;
    return static_cast<SkinClusterState*>(node.builtinState.get());
}

// Merges the stored elements with connected destination indices, then sorts and deduplicates them.
std::vector<unsigned> influenceLogicalIndices(Node& skinCluster) {
    std::vector<unsigned> out;
    const Value* v = skinCluster.slot(*skinClusterAttrs().matrix, {-1}, false);
    if (v)
        for (const auto& e : v->elements)
            out.push_back(e.first);
    // Connected elements that hold no value yet still exist.
    for (const Connection& c : Scene::get().connectionsTo(plugOf(skinCluster.self(), g_attrs.matrix, {-1}), true))
        if (!c.dst.indices.empty() && c.dst.indices[0] >= 0)
            out.push_back(static_cast<unsigned>(c.dst.indices[0]));
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Dirties the whole weightList array, which is listed as affecting outputGeometry.
void skinWeightsChanged(Node& skinCluster) {
    Scene::get().valueChanged(plugOf(skinCluster.self(), skinClusterAttrs().weightList, {-1}));
}

void skinBlendWeightsChanged(Node& skinCluster) {
    Scene::get().valueChanged(plugOf(skinCluster.self(), skinClusterAttrs().blendWeights, {-1}));
}

std::vector<SkinWriteCall>& skinWriteLog() { return g_log; }

// Before appending, drops the oldest calls until fewer than 10000 remain and the vertex total,
// counting the new call, is at most 16777216 (16 << 20). A full log of 10000 calls therefore loses
// one. A single call over the vertex limit empties the log and is still stored.
void recordSkinWrite(SkinWriteCall call) {
    size_t stored = call.vertices.size();
    for (const SkinWriteCall& c : g_log)
        stored += c.vertices.size();
    size_t drop = 0;
    while (drop < g_log.size() && (g_log.size() - drop >= 10000 || stored > (size_t(16) << 20))) {
        stored -= g_log[drop].vertices.size();
        ++drop;
    }
    g_log.erase(g_log.begin(), g_log.begin() + static_cast<std::ptrdiff_t>(drop));
    g_log.push_back(std::move(call));
}
void clearSkinWriteLog() { g_log.clear(); }

} // namespace mh
