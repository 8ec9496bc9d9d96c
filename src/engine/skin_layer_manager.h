#pragma once

#include "engine/clipboard_entry.h"
#include "engine/exceptions.h"
#include "engine/host_handle.h"
#include "engine/host_interfaces.h"
#include "engine/layer.h"
#include "engine/mirror_settings.h"
#include "engine/parallel.h"
#include "engine/update_lock.h"
#include "engine/vertex_set.h"
#include "engine/weights_display_state.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace velane {

// Neighbours of one vertex with normalised inverse-distance weights.
struct VertexNeighbours {
    std::vector<uint32_t> vertices;
    std::vector<float> weights;
};

// The mesh adjacency of a manager, built from its input mesh on first use.
struct MeshAdjacency {
    bool built = false;
    std::vector<std::array<double, 3>> points;
    std::vector<VertexNeighbours> neighbours;
};

// Called after every update cycle run by the release of the outermost lock.
using AfterUpdateCallback = void (*)(SkinLayerManager* manager);

// The mirror-effect step of the update cycle: for every dirty layer with an
// active effect (children before parents) it refreshes the mirrored buffers
// for the dirty vertices and adds the vertices they affect to the dirty set.
// None is installed until the mirror effects code provides one.
using MirrorEffectsPreStep = void (*)(SkinLayerManager& manager);
void setMirrorEffectsPreStep(MirrorEffectsPreStep step);
MirrorEffectsPreStep mirrorEffectsPreStep();

// One layer tree bound to one mesh and its skinCluster.
class SkinLayerManager {
public:
    int32_t nextLayerId = 0;
    // Every registered layer, by id (the root included).
    std::map<uint32_t, std::unique_ptr<Layer>> layers;
    uint32_t vertexCount = 0;
    uint32_t influenceLimitPerVertex = 0;
    float pruneFilterThreshold = 0.0f;
    std::vector<ClipboardEntry> clipboard;
    Layer* root = nullptr;
    UpdateTracker updateTracker;
    int32_t updateLockDepth = 0;
    AfterUpdateCallback afterUpdateCallback = nullptr;
    WeightsDisplayState displayState;
    MirrorSettings mirrorSettings;
    Layer* currentLayer = nullptr;
    HostHandle selectionMesh;
    HostHandle inputMesh;
    HostHandle skinCluster;
    // Non-empty while the layer stack saved for this manager could not be read:
    // the saved bytes are kept and written back unchanged, and this text says why
    // edits that would replace them with this (empty) stack are refused.
    std::string unreadSavedLayers;

    // `host` and `runner` default to the process-wide ones (defaultHostBinding,
    // defaultParallelRunner) when null.
    explicit SkinLayerManager(SkinHostBinding* host = nullptr, ParallelRunner* runner = nullptr);
    ~SkinLayerManager();
    SkinLayerManager(const SkinLayerManager&) = delete;
    SkinLayerManager& operator=(const SkinLayerManager&) = delete;

    // The manager's host binding, else the process-wide one (may be null).
    SkinHostBinding* host() const { return host_ ? host_ : defaultHostBinding(); }
    void setHost(SkinHostBinding* host) { host_ = host; }
    ParallelRunner& runner() const { return runner_ ? *runner_ : defaultParallelRunner(); }
    void setRunner(ParallelRunner* runner) { runner_ = runner; }

    // ---- layer registry and tree ----
    // A new unattached layer; id per the registry rule (-1 = next free id).
    Layer* createLayer(int32_t requestedId = -1);
    Layer* findLayer(uint32_t id) const;
    // Detaches a layer (when attached), takes it and its whole subtree out of
    // the registry and hands over their ownership (the layer first), so that
    // no registered layer is left pointing into storage someone else owns.
    // The root cannot be taken.
    std::vector<std::unique_ptr<Layer>> takeSubtree(Layer* layer);
    // Registers layers taken by takeSubtree again under their own ids; those
    // with a mirror effect on are marked for recomputing their mirrored copies.
    void restoreSubtree(std::vector<std::unique_ptr<Layer>>&& taken);
    void setCurrentLayer(Layer* layer);
    void ensureCurrentLayer();
    // Compact JSON array of every layer below the root, depth-first pre-order.
    std::string writeLayerListJson() const;

    // ---- host binding ----
    void setInputMesh(const HostHandle& mesh);
    void setSkinCluster(const HostHandle& cluster);
    void setSelectionMesh(const HostHandle& mesh) { selectionMesh = mesh; }
    void setVertexCount(uint32_t n);
    bool isWeightBlended() const;
    // Call before attaching a new layer: when the root has no children yet, the
    // add is not forced empty and a skinCluster is bound, fills the layer from
    // the skinCluster's current weights and blend weights and marks it dirty
    // (flags 7). Returns whether it did.
    bool fillFirstLayer(Layer* layer, bool forceEmpty);

    // ---- settings ----
    void setInfluenceLimitPerVertex(uint32_t n);
    void setPruneFilterThreshold(float threshold);
    void setMirrorAxis(int32_t axis);
    void setVertexTransferMode(int32_t mode);
    void setMirrorWidth(double width);
    void setInfluencesMapping(const std::vector<InfluencePair>& pairs);
    void recomputeMirrorEffects();

    // ---- mesh adjacency ----
    const VertexNeighbours& adjacency(uint32_t vertex);
    const MeshAdjacency& meshAdjacency();
    // Drops the adjacency so it is rebuilt from the current input mesh.
    void invalidateAdjacency();

    // ---- updates ----
    void markDirty(Layer* layer, uint32_t flags);
    void markDirty(Layer* layer, const VertexSet& vertices);
    void acquireUpdateLock() { ++updateLockDepth; }
    void releaseUpdateLock();
    // Runs the update cycle; returns at once when nothing is dirty.
    void flush();
    // Runs a pending update now, as the end of an edit would, unless updates
    // are held. Group and root weights are made only by updates: a scene
    // just opened has them empty until its first one.
    void bringUpToDate();
    // Recomposes a dirty group's own weights at the given vertices from its
    // children, ahead of the update's composition (for mirror effects, which
    // read the group's weights before the update would compose them).
    void composeGroupWeights(Layer* group, VertexSet& vertices);
    // Forgets the pending update, vertices and layer marks alike (the skin
    // already holds what it would have written).
    void discardPendingUpdate();

private:
    void markLayer(Layer* layer);
    void prepareLayer(Layer* layer);
    void composeChunk(const VertexSet& dirty, uint32_t first, uint32_t count, uint32_t flags);
    void composeLayer(Layer* layer, const uint32_t* verts, uint32_t n, uint32_t flags);
    void composeDqOnly(Layer* layer, const uint32_t* verts, uint32_t n);
    void collectInfluencesAtDirty(const VertexSet& dirty, std::set<uint32_t>& out) const;
    void clearDirtyMarks(Layer* layer);
    // Empties the dirty set and its change flags.
    void resetDirtySet();
    // Mirror effects plug in here: refresh mirrored buffers of dirty layers
    // and grow the dirty set by the vertices they affect.
    void applyMirrorEffectsPreStep();

    SkinHostBinding* host_ = nullptr;
    ParallelRunner* runner_ = nullptr;
    MeshAdjacency adjacency_;
};

} // namespace velane
