#pragma once

#include "engine/host_handle.h"
#include "engine/vertex_set.h"

#include <cstdint>
#include <set>

namespace velane {

class SkinLayerManager;

// Per-manager dirty bookkeeping.
struct UpdateTracker {
    SkinLayerManager* manager = nullptr;
    // Vertices to recompose at the next flush, with their change flags.
    VertexSet dirty;
    // Influence logical indices to write to the skinCluster.
    std::set<uint32_t> influencesToWrite;
    // true = "plug", false = "skinClusterFn".
    bool skinClusterWriteMode = true;
    // Kept for the host side's write-back: a buffer it reuses across flushes.
    HostHandle hostWriteBuffer;
    // Whether the host side has warned, since the manager was last bound, that
    // the mesh lost vertices under the layers / that a write was refused.
    bool warnedLostVertices = false;
    bool warnedRefusedWrite = false;
};

// Holds the manager's update depth; the release of the outermost lock runs
// the update cycle and then the after-update callback.
class UpdateLock {
public:
    explicit UpdateLock(SkinLayerManager& manager);
    // May throw what the update cycle throws, unless the scope is already
    // being left by an exception (then the cycle's error is dropped).
    ~UpdateLock() noexcept(false);
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

private:
    SkinLayerManager& manager_;
    int uncaught_;
};

} // namespace velane
