/*
 * Keeps every layer in an id-keyed registry that owns them, with a root layer made by the
 * constructor, and ties the tree to a host mesh and skinCluster. Binding a mesh reads its vertex
 * count, drops the cached adjacency and grows every layer's buffers to that count. Setting changes
 * either mark the root dirty or have layers with an active mirror effect recompute. Subtrees can
 * be taken out of the registry and put back, and the mesh adjacency is built from the host on
 * first use and cached until invalidated.
 */
#include "engine/skin_layer_manager.h"

#include <cmath>
#include <stdexcept>

namespace velane {

namespace {

// Declared here because restoreSubtree, above its definition, calls it.
void fitLayer(Layer& layer, uint32_t n);

const char* const kReadMeshMessage = "could not read mesh for SkinLayerManager::setInputMesh";

// Replaces whatever the set held with every vertex, so the whole mesh is recoloured.
void setAllVertices(VertexSet& set, uint32_t vertexCount) {
    set.clear();
    set.setRange(0, vertexCount);
}

} // namespace

// With nextLayerId still 0, createLayer(-1) gives the root id 0 and leaves the counter at 1.
SkinLayerManager::SkinLayerManager(SkinHostBinding* host, ParallelRunner* runner) : host_(host), runner_(runner) {
    updateTracker.manager = this;
    mirrorSettings.manager = this;
    root = createLayer(-1);
    root->name = "<root>";
}

SkinLayerManager::~SkinLayerManager() = default;

// A request above the counter moves it up, so later ids stay above it; a lower or -1 request takes
// the counter instead. For example, with the counter at 3, requesting 7 gives id 7 (next 8), while
// requesting 2 gives id 3.
Layer* SkinLayerManager::createLayer(int32_t requestedId) {
    if (requestedId > nextLayerId)
        nextLayerId = requestedId;
    uint32_t id = static_cast<uint32_t>(nextLayerId++);
    auto layer = std::make_unique<Layer>(*this, id);
    Layer* raw = layer.get();
    layers[id] = std::move(layer);
    return raw;
}

Layer* SkinLayerManager::findLayer(uint32_t id) const {
    auto it = layers.find(id);
    return it == layers.end() ? nullptr : it->second.get();
}

// Children are pushed in reverse so they pop in order, which makes `taken` a depth-first pre-order
// list with the given layer first. A null layer or the root gives an empty list.
std::vector<std::unique_ptr<Layer>> SkinLayerManager::takeSubtree(Layer* layer) {
    std::vector<std::unique_ptr<Layer>> taken;
    if (!layer || layer == root)
        return taken;
    if (layer->parent)
        layer->setParent(nullptr, -1);
    std::vector<Layer*> pending{layer};
    while (!pending.empty()) {
        Layer* l = pending.back();
        pending.pop_back();
        auto it = layers.find(l->id);
        // Only the entry holding this very layer is moved, so a different layer registered under
        // the same id stays in the registry.
        if (it != layers.end() && it->second.get() == l) {
            taken.push_back(std::move(it->second));
            layers.erase(it);
        }
        for (auto c = l->children.rbegin(); c != l->children.rend(); ++c)
            pending.push_back(*c);
    }
    return taken;
}

// On an id clash the throw comes after the earlier layers are registered again; their slots in
// `taken` are then null and the rest still own their layers.
void SkinLayerManager::restoreSubtree(std::vector<std::unique_ptr<Layer>>&& taken) {
    for (auto& layer : taken) {
        if (!layer)
            continue;
        if (layers.count(layer->id))
            throw std::logic_error("layer id already registered");
        uint32_t id = layer->id;
        // The vertex count may have changed while the layers were out.
        fitLayer(*layer, vertexCount);
        Layer* back = layer.get();
        layers[id] = std::move(layer);
        // So may the mirror settings, which only recompute the layers registered
        // at the time: the mirrored copies are made again.
        if (back->effects.config.anyActive())
            back->effects.callRecompute();
    }
    // Every slot left here has already been moved into the registry.
    taken.clear();
}

// Selecting the root means no current layer; the lock lets a pending update run when it is
// released.
void SkinLayerManager::setCurrentLayer(Layer* layer) {
    UpdateLock lock(*this);
    currentLayer = (layer == root) ? nullptr : layer;
    setAllVertices(displayState.recolour, vertexCount);
}

// Selects the root's first child only when nothing is selected and such a child exists.
void SkinLayerManager::ensureCurrentLayer() {
    if (currentLayer || root->children.empty())
        return;
    UpdateLock lock(*this);
    currentLayer = root->children.front();
    setAllVertices(displayState.recolour, vertexCount);
}

// The vertex count is read before anything changes, so a failing read leaves the previous mesh,
// adjacency and buffers in place.
void SkinLayerManager::setInputMesh(const HostHandle& mesh) {
    SkinHostBinding* h = host();
    if (!h)
        throw StatusException(StatusCode::kFailure, kReadMeshMessage);
    uint32_t count = 0;
    int status = h->meshVertexCount(mesh, count);
    if (status != 0)
        throw StatusException(status, kReadMeshMessage);
    inputMesh = mesh;
    invalidateAdjacency();
    setVertexCount(count);
}

// setInputMesh runs before the cluster is stored, so a mesh failure leaves the old cluster bound.
// Write mode turns on if any influence lacks a path, and both warnings are re-armed for the new
// cluster.
void SkinLayerManager::setSkinCluster(const HostHandle& cluster) {
    SkinHostBinding* h = host();
    if (!h)
        throw StatusException(StatusCode::kFailure, kReadMeshMessage);
    HostHandle mesh;
    int status = h->skinClusterInputMesh(cluster, mesh);
    if (status != 0)
        throw StatusException(status, kReadMeshMessage);
    setInputMesh(mesh);
    skinCluster = cluster;
    bool anyWithoutPath = false;
    for (const InfluenceInfo& info : h->readInfluences(cluster))
        if (!info.hasPath())
            anyWithoutPath = true;
    updateTracker.skinClusterWriteMode = anyWithoutPath;
    updateTracker.warnedLostVertices = false;
    updateTracker.warnedRefusedWrite = false;
}

namespace {

// Gives a layer's buffers n rows / entries (arrays only grow).
void fitLayer(Layer& layer, uint32_t n) {
    // Mask and dq are grown only when they already exist, with the new entries set to 0.
    if (layer.mask.exists())
        layer.mask.grow(n, 0.0f);
    if (layer.dq.exists())
        layer.dq.grow(n, 0.0f);
    layer.weights.setRowCount(n);
    // The mirrored buffers stand in for the layer's own during composition,
    // so they follow the same vertex count.
    LayerEffects& fx = layer.effects;
    // Mirrored weights are resized when they hold data or already have rows.
    if (fx.mirroredWeights.hasData() || fx.mirroredWeights.rows)
        fx.mirroredWeights.setRowCount(n);
    if (fx.mirroredMask.exists())
        fx.mirroredMask.grow(n, 0.0f);
    if (fx.mirroredDq.exists())
        fx.mirroredDq.grow(n, 0.0f);
}

} // namespace

// Covers every registered layer, the root included.
void SkinLayerManager::setVertexCount(uint32_t n) {
    vertexCount = n;
    for (auto& entry : layers)
        fitLayer(*entry.second, n);
}

// False with no cluster or no host.
bool SkinLayerManager::isWeightBlended() const {
    SkinHostBinding* h = host();
    if (!skinCluster || !h)
        return false;
    return h->skinningMethod(skinCluster) == 2;
}

bool SkinLayerManager::fillFirstLayer(Layer* layer, bool forceEmpty) {
    SkinHostBinding* h = host();
    if (!layer || forceEmpty || !root->children.empty() || !skinCluster || !h)
        return false;
    // The lock makes the dirty layer's update run when it is released, unless an outer lock is
    // held.
    UpdateLock lock(*this);
    h->readSkinWeights(skinCluster, *layer);
    markDirty(layer, kChangeAll);
    return true;
}

// markDirty on the root marks every vertex, so each row is re-limited on the next update.
void SkinLayerManager::setInfluenceLimitPerVertex(uint32_t n) {
    influenceLimitPerVertex = n;
    markDirty(root, kChangeWeights);
}

void SkinLayerManager::setPruneFilterThreshold(float threshold) {
    pruneFilterThreshold = threshold;
    markDirty(root, kChangeWeights);
}

// An unchanged axis returns early, keeping the cached mirror mapping; a new axis clears it before
// recomputing.
void SkinLayerManager::setMirrorAxis(int32_t axis) {
    if (axis == mirrorSettings.axis)
        return;
    mirrorSettings.axis = axis;
    mirrorSettings.mirrorMapping.clear();
    recomputeMirrorEffects();
}

void SkinLayerManager::setVertexTransferMode(int32_t mode) {
    if (mode == mirrorSettings.vertexTransferMode)
        return;
    mirrorSettings.vertexTransferMode = mode;
    mirrorSettings.mirrorMapping.clear();
    recomputeMirrorEffects();
}

// Unlike axis and transfer mode, this neither compares with the old value nor clears the mapping.
void SkinLayerManager::setMirrorWidth(double width) {
    mirrorSettings.mirrorWidth = width;
    recomputeMirrorEffects();
}

void SkinLayerManager::setInfluencesMapping(const std::vector<InfluencePair>& pairs) {
    mirrorSettings.influencesMapping = pairs;
    recomputeMirrorEffects();
}

void SkinLayerManager::recomputeMirrorEffects() {
    for (auto& entry : layers) {
        Layer& layer = *entry.second;
        if (layer.effects.config.anyActive())
            layer.effects.callRecompute();
    }
}

void SkinLayerManager::invalidateAdjacency() { adjacency_ = MeshAdjacency(); }

// The adjacency is built into a local and moved in only at the end, so a throw leaves the cache
// unbuilt. Each neighbour weight is proportional to 1/distance: at distances 1 and 3, sum=4 gives
// 4 and 1.33, which normalise to 0.75 and 0.25.
const MeshAdjacency& SkinLayerManager::meshAdjacency() {
    if (adjacency_.built)
        return adjacency_;
    SkinHostBinding* h = host();
    if (!h || !inputMesh)
        throw StatusException(StatusCode::kFailure, "could not read mesh adjacency: no mesh bound");
    MeshAdjacency built;
    std::vector<std::vector<uint32_t>> connected;
    int status = h->meshTopology(inputMesh, built.points, connected);
    if (status != 0)
        throw StatusException(status, "could not read mesh adjacency");
    const size_t n = built.points.size();
    built.neighbours.resize(n);
    // Vertices past the host's connection list keep empty neighbour lists.
    for (size_t v = 0; v < n && v < connected.size(); ++v) {
        VertexNeighbours& nb = built.neighbours[v];
        nb.vertices = connected[v];
        std::vector<double> distance(nb.vertices.size());
        double sum = 0.0;
        for (size_t i = 0; i < nb.vertices.size(); ++i) {
            const auto& a = built.points[v];
            // at() throws for a neighbour index beyond the points.
            const auto& b = built.points.at(nb.vertices[i]);
            double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
            // The small addend keeps coincident points from dividing by zero below.
            distance[i] = std::sqrt(dx * dx + dy * dy + dz * dz) + 1e-6;
            sum += distance[i];
        }
        double total = 0.0;
        for (size_t i = 0; i < distance.size(); ++i) {
            distance[i] = sum / distance[i];
            total += distance[i];
        }
        nb.weights.resize(distance.size());
        for (size_t i = 0; i < distance.size(); ++i)
            nb.weights[i] = static_cast<float>(distance[i] / total);
    }
    built.built = true;
    adjacency_ = std::move(built);
    return adjacency_;
}

// May also throw from meshAdjacency when no mesh is bound or the read fails.
const VertexNeighbours& SkinLayerManager::adjacency(uint32_t vertex) {
    const MeshAdjacency& a = meshAdjacency();
    if (vertex >= a.neighbours.size())
        throw std::out_of_range("vertex index beyond the mesh's vertex count");
    return a.neighbours[vertex];
}

} // namespace velane
