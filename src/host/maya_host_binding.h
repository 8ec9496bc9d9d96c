#pragma once

// The layer engine's host interfaces implemented over the Maya API: the mesh
// and skinCluster queries of a manager, the write-back of composed weights, and
// parallel work on Maya's thread pool.

#include "engine/host_interfaces.h"
#include "engine/parallel.h"

#include <maya/MDoubleArray.h>
#include <maya/MObject.h>

#include <functional>

namespace velane {

class SkinLayerManager;

class MayaHostBinding final : public SkinHostBinding {
public:
    int meshVertexCount(const HostHandle& mesh, uint32_t& count) override;
    int skinClusterInputMesh(const HostHandle& skinCluster, HostHandle& mesh) override;
    int meshTopology(const HostHandle& mesh, std::vector<std::array<double, 3>>& points,
                     std::vector<std::vector<uint32_t>>& connected) override;
    std::vector<InfluenceInfo> readInfluences(const HostHandle& skinCluster) override;
    std::vector<uint32_t> matrixLogicalIndices(const HostHandle& skinCluster) override;
    int skinningMethod(const HostHandle& skinCluster) override;
    void readSkinWeights(const HostHandle& skinCluster, Layer& layer) override;
    void writeWeights(SkinLayerManager& manager, const VertexSet& dirty, const std::vector<uint32_t>& influences,
                      const LayerWeights& root) override;
    void writeBlendWeights(SkinLayerManager& manager, const VertexSet& dirty, const FloatArray& dq) override;

    // The values buffer of a manager's "skinClusterFn" writes, kept in its
    // update tracker across flushes.
    static MDoubleArray& writeBuffer(SkinLayerManager& manager);
};

// Runs parallel tasks as a Maya thread-pool parallel region: one task per chunk,
// joined before returning. Without an initialised pool the tasks run on the
// calling thread. An exception thrown by a task is rethrown after the join.
class ThreadPoolRunner final : public ParallelRunner {
public:
    void run(uint32_t taskCount, const std::function<void(uint32_t task)>& task) override;
};

// The process-wide binding and runner of the plug-in.
MayaHostBinding& mayaHostBinding();
ThreadPoolRunner& threadPoolRunner();
// Makes them the engine's defaults (on plug-in load) and restores the engine's
// own (on unload).
void installMayaHost();
void uninstallMayaHost();

} // namespace velane
