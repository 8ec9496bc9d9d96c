/*
 * Engine callbacks done through the Maya API: vertex counts, input mesh, topology and influences
 * are read, and weights are written back with a warning given once per binding when a write falls
 * short. Writes go through either skinCluster plugs or the skinCluster function set, chosen by the
 * manager's update tracker. A runner spreads engine tasks over Maya's thread pool, with their
 * exceptions carried back to the caller. Process-wide instances of both are installed as the
 * engine defaults and removed again only if they are still the ones installed.
 */
#include "host/maya_host_binding.h"

#include "engine/exceptions.h"
#include "engine/layer.h"
#include "engine/skin_layer_manager.h"
#include "engine/update_lock.h"
#include "engine/vertex_set.h"
#include "host/skin_cluster_access.h"

#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnGeometryFilter.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MItMeshVertex.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MThreadPool.h>

#include <exception>
#include <mutex>

namespace velane {

// ---------------------------------------------------------------- binding

int MayaHostBinding::meshVertexCount(const HostHandle& mesh, uint32_t& count) {
    MStatus status;
    MFnMesh fn(handleObject(mesh), &status);
    if (!status)
        return status.statusCode();
    const int n = fn.numVertices(&status);
    if (!status)
        return status.statusCode();
    // A negative count reported by Maya is clamped to zero before the unsigned cast.
    count = static_cast<uint32_t>(n < 0 ? 0 : n);
    return MStatus::kSuccess;
}

int MayaHostBinding::skinClusterInputMesh(const HostHandle& skinCluster, HostHandle& mesh) {
    MStatus status;
    MFnGeometryFilter fn(handleObject(skinCluster), &status);
    if (!status)
        return status.statusCode();
    MObjectArray inputs;
    status = fn.getInputGeometry(inputs);
    if (!status)
        return status.statusCode();
    // A skinCluster with no input geometry is reported as a failure, and only the first input is
    // returned.
    if (inputs.length() == 0)
        return MStatus::kFailure;
    mesh = mayaHandle(inputs[0]);
    return MStatus::kSuccess;
}

int MayaHostBinding::meshTopology(const HostHandle& mesh, std::vector<std::array<double, 3>>& points,
                                  std::vector<std::vector<uint32_t>>& connected) {
    MObject object = handleObject(mesh);
    MStatus status;
    MPointArray raw;
    MDagPath path = handlePath(mesh);
    // A DAG mesh with no stored path takes its first path, so points come out in world space; mesh
    // data with no path falls back to object space.
    if (!path.isValid() && object.hasFn(MFn::kDagNode))
        MDagPath::getAPathTo(object, path);
    if (path.isValid()) {
        MFnMesh fn(path, &status);
        if (!status)
            return status.statusCode();
        status = fn.getPoints(raw, MSpace::kWorld);
    } else {
        MFnMesh fn(object, &status);
        if (!status)
            return status.statusCode();
        status = fn.getPoints(raw, MSpace::kObject);
    }
    if (!status)
        return status.statusCode();
    points.resize(raw.length());
    for (unsigned int i = 0; i < raw.length(); ++i)
        points[i] = {{raw[i].x, raw[i].y, raw[i].z}};

    // One list per point, so a vertex index the iterator reports beyond the point count is skipped
    // rather than written out of range.
    connected.assign(raw.length(), {});
    MItMeshVertex it(object, &status);
    if (!status)
        return status.statusCode();
    MIntArray around;
    for (; !it.isDone(); it.next()) {
        const int v = it.index();
        if (v < 0 || static_cast<size_t>(v) >= connected.size())
            continue;
        it.getConnectedVertices(around);
        std::vector<uint32_t>& out = connected[static_cast<size_t>(v)];
        out.reserve(around.length());
        for (unsigned int k = 0; k < around.length(); ++k)
            out.push_back(static_cast<uint32_t>(around[k]));
    }
    return MStatus::kSuccess;
}

std::vector<InfluenceInfo> MayaHostBinding::readInfluences(const HostHandle& skinCluster) {
    return velane::readInfluences(SkinClusterPlugs(handleObject(skinCluster)));
}

std::vector<uint32_t> MayaHostBinding::matrixLogicalIndices(const HostHandle& skinCluster) {
    return velane::matrixLogicalIndices(SkinClusterPlugs(handleObject(skinCluster)));
}

// Returns 0 when the node or its skinningMethod plug cannot be found, the same value as a real 0
// setting.
int MayaHostBinding::skinningMethod(const HostHandle& skinCluster) {
    MStatus status;
    MFnDependencyNode fn(handleObject(skinCluster), &status);
    if (!status)
        return 0;
    MPlug plug = fn.findPlug("skinningMethod", true, &status);
    if (!status)
        return 0;
    return plug.asInt();
}

void MayaHostBinding::readSkinWeights(const HostHandle& skinCluster, Layer& layer) {
    velane::readSkinWeights(handleObject(skinCluster), layer);
}

namespace {

// Tells the user, once per binding of the layers, what a write could not do:
// the edits go on reaching the vertices the mesh still has.
void reportWriteOutcome(SkinLayerManager& manager, const MObject& cluster, const MDagPath& meshPath,
                        const SkinWriteOutcome& outcome) {
    UpdateTracker& tracker = manager.updateTracker;
    // A non-negative meshVertices means the mesh and the layers disagree on vertex count. Example:
    // mesh 900, layers 1000 warns "has 900 vertices but its layers were bound to 1000".
    if (outcome.meshVertices >= 0 && !tracker.warnedLostVertices) {
        tracker.warnedLostVertices = true;
        MString mesh = meshPath.partialPathName(), meshCount, layerCount, text;
        meshCount += outcome.meshVertices;
        layerCount += manager.vertexCount;
        text.format("Velane: ^1s has ^2s vertices but its layers were bound to ^3s: their weights reach only the "
                    "mesh's ^2s vertices. Save and reopen the scene to bind the layers to the mesh again.",
                    mesh, meshCount, layerCount);
        MGlobal::displayWarning(text);
    }
    // MStatus's operator! is true on failure, so this warns when the skinCluster refused the
    // weights; the flag keeps it to once per binding.
    if (!outcome.refusal && !tracker.warnedRefusedWrite) {
        tracker.warnedRefusedWrite = true;
        MString text;
        // The mesh path can be invalid once the mesh is deleted, so the message then leaves its
        // name out.
        if (meshPath.isValid())
            text.format("Velane: ^1s refused the layers' weights for ^2s: ^3s", MFnDependencyNode(cluster).name(),
                        meshPath.partialPathName(), outcome.refusal.errorString());
        else
            text.format("Velane: ^1s refused the layers' weights: its mesh is no longer in the scene: ^2s",
                        MFnDependencyNode(cluster).name(), outcome.refusal.errorString());
        MGlobal::displayWarning(text);
    }
}

} // namespace

void MayaHostBinding::writeWeights(SkinLayerManager& manager, const VertexSet& dirty,
                                   const std::vector<uint32_t>& influences, const LayerWeights& root) {
    const MObject cluster = handleObject(manager.skinCluster);
    if (cluster.isNull())
        return;
    // Plug mode cannot report a count mismatch itself, so the vertex count is checked separately,
    // and only until the warning has been given.
    if (manager.updateTracker.skinClusterWriteMode) {
        writeWeightsWithPlugs(cluster, dirty, influences, root);
        if (!manager.updateTracker.warnedLostVertices) {
            const SkinWriteOutcome outcome = plugWriteOutcome(handleObject(manager.inputMesh), dirty);
            if (outcome.meshVertices >= 0)
                reportWriteOutcome(manager, cluster, writePathFor(cluster, handleObject(manager.selectionMesh)),
                                   outcome);
        }
    } else {
        // The function-set path returns its own outcome, refusal included, and reuses the
        // manager's buffer to avoid reallocating on every write.
        MDagPath path = writePathFor(cluster, handleObject(manager.selectionMesh));
        reportWriteOutcome(manager, cluster, path,
                           writeWeightsWithSkinClusterFn(cluster, path, dirty, influences, root, writeBuffer(manager)));
    }
}

void MayaHostBinding::writeBlendWeights(SkinLayerManager& manager, const VertexSet& dirty, const FloatArray& dq) {
    const MObject cluster = handleObject(manager.skinCluster);
    if (cluster.isNull())
        return;
    MDagPath path = writePathFor(cluster, handleObject(manager.selectionMesh));
    reportWriteOutcome(manager, cluster, path, velane::writeBlendWeights(cluster, path, dirty, dq));
}

// The buffer is created on first use and kept, type-erased, in the manager's tracker, so each
// manager reuses its own array across writes.
MDoubleArray& MayaHostBinding::writeBuffer(SkinLayerManager& manager) {
    HostHandle& slot = manager.updateTracker.hostWriteBuffer;
    if (!slot)
        slot = std::make_shared<MDoubleArray>();
    return *std::static_pointer_cast<MDoubleArray>(slot);
}

// ---------------------------------------------------------------- thread pool

namespace {

struct Region;

// One per task: the pool passes each task a single pointer, so the slot carries both the shared
// region and the task's index.
struct TaskSlot {
    Region* region = nullptr;
    uint32_t index = 0;
};

// Lives on the caller's stack for the whole run, which is why the slots can point back into it.
struct Region {
    const std::function<void(uint32_t)>* task = nullptr;
    std::vector<TaskSlot> slots;
    std::mutex errorMutex;
    std::exception_ptr error;
};

MThreadRetVal runTask(void* data) {
    TaskSlot* slot = static_cast<TaskSlot*>(data);
    // An exception cannot cross the pool's threads, so each one is caught here and kept as an
    // exception_ptr.
    try {
        (*slot->region->task)(slot->index);
    } catch (...) {
        // Tasks fail concurrently, so the mutex guards the slot; only the first exception is kept
        // and later ones are dropped.
        std::lock_guard<std::mutex> lock(slot->region->errorMutex);
        if (!slot->region->error)
            slot->region->error = std::current_exception();
    }
    return nullptr;
}

void regionBody(void* data, MThreadRootTask* root) {
    Region* region = static_cast<Region*>(data);
    for (TaskSlot& slot : region->slots)
        MThreadPool::createTask(runTask, &slot, root);
    // Returns only after every task has finished, so the region stays valid for all of them.
    MThreadPool::executeAndJoin(root);
}

} // namespace

void ThreadPoolRunner::run(uint32_t taskCount, const std::function<void(uint32_t task)>& task) {
    // Zero tasks return at once without opening a parallel region.
    if (taskCount == 0)
        return;
    Region region;
    region.task = &task;
    region.slots.resize(taskCount);
    for (uint32_t i = 0; i < taskCount; ++i)
        region.slots[i] = TaskSlot{&region, i};
    // When the pool cannot open a region, every task runs in order on the calling thread, and
    // their exceptions propagate directly.
    if (!MThreadPool::newParallelRegion(regionBody, &region)) {
        // No pool to run on: do the work here.
        for (uint32_t i = 0; i < taskCount; ++i)
            task(i);
        return;
    }
    // Rethrown on the caller's thread once all tasks have joined, so callers see a task failure as
    // an ordinary throw.
    if (region.error)
        std::rethrow_exception(region.error);
}

// Function-local static: one binding for the process, whose address the data nodes and the engine
// default share.
MayaHostBinding& mayaHostBinding() {
    static MayaHostBinding binding;
    return binding;
}

ThreadPoolRunner& threadPoolRunner() {
    static ThreadPoolRunner runner;
    return runner;
}

void installMayaHost() {
    setDefaultHostBinding(&mayaHostBinding());
    setDefaultParallelRunner(&threadPoolRunner());
}

void uninstallMayaHost() {
    // Cleared only when the defaults are still these instances, so a binding installed by someone
    // else is left in place.
    if (defaultHostBinding() == &mayaHostBinding())
        setDefaultHostBinding(nullptr);
    if (&defaultParallelRunner() == &threadPoolRunner())
        setDefaultParallelRunner(nullptr);
}

} // namespace velane
