/*
 * Implements the vln2Tools layer operations. SingleChangeTool::prepare resolves the target (a
 * named Maya node or the imported reference mesh), finds the layer by id, takes a snapshot of it
 * and reads the selection weights, all before any doIt runs. doIt then checks the options, reads
 * the mesh and changes the layer's weights. undoIt and redoIt replay the snapshot only while the
 * same layer object still sits in the manager under its id. After replaying, they queue every
 * vertex for recolouring. The three tools flood the layer with a brush, give vertices to their
 * closest joint, or unify weights over groups of vertices.
 */
#include "tools/layer_tools.h"

#include "commands/layers_cmd.h"
#include "engine/exceptions.h"
#include "host/layer_data_node.h"
#include "host/mesh_topology.h"
#include "host/reference_mesh.h"
#include "host/skin_cluster_access.h"
#include "host/status.h"
#include "paint/core/brush_stroke.h"
#include "paint/core/paint_settings.h"
#include "paint/core/selection_view.h"
#include "tools/closest_joint.h"
#include "tools/unify_weights.h"

#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MSelectionList.h>

#include <algorithm>
#include <vector>

namespace velane {

namespace {

[[noreturn]] void fail(StatusCode code, const std::string& message) { throw StatusException(code, message); }

// The logical indices of the manager's skinCluster influences; unchecked
// without a skinCluster (the reference mesh), where nothing is written to one.
struct Influences {
    // False means there was no skinCluster to ask, so requireInfluence then only rejects negative
    // indices.
    bool checked = false;
    std::vector<uint32_t> indices;
};
Influences influenceIndices(const SkinLayerManager& manager) {
    SkinHostBinding* host = manager.host();
    if (!host || !manager.skinCluster)
        return {};
    return {true, host->matrixLogicalIndices(manager.skinCluster)};
}

// Refuses what the skinCluster write would address as no influence.
void requireInfluence(const Influences& existing, int64_t influence) {
    const auto& known = existing.indices;
    // With no skinCluster any non-negative index passes; with one, the index must be among its
    // matrix logical indices.
    if (influence < 0 ||
        (existing.checked && std::find(known.begin(), known.end(), static_cast<uint64_t>(influence)) == known.end()))
        fail(StatusCode::kInvalidParameter,
             "vln2Tools: " + std::to_string(influence) + " is not an influence of the skinCluster");
}

} // namespace

// ---------------------------------------------------------------- targets

SkinLayerManager* resolveToolTarget(const std::string& name) {
    if (name == kReferenceMeshName)
        return referenceMesh().manager.get(); // null until a JSON weights file is imported
    MSelectionList list;
    // A name Maya cannot resolve gives null rather than throwing; requireToolTarget turns that
    // into a message.
    if (!list.add(MString(name.c_str())))
        return nullptr;
    // A name can match several nodes; the first one that has a layer manager wins.
    for (unsigned int i = 0; i < list.length(); ++i) {
        MObject object;
        if (!list.getDependNode(i, object))
            continue;
        if (SkinLayerManager* manager = managerFor(object))
            return manager;
    }
    return nullptr;
}

bool isReferenceManager(const SkinLayerManager* manager) { return manager && manager == referenceMesh().manager.get(); }

SkinLayerManager& requireToolTarget(const ToolOptions& options, const char* member) {
    const char* name = options.nodeName(member);
    if (!name)
        fail(StatusCode::kFailure, std::string("vln2Tools: \"") + member + "\" must name a mesh with layers");
    SkinLayerManager* manager = resolveToolTarget(name);
    // The reference name with no manager means no JSON weights file has been imported yet, which
    // gets its own message.
    if (!manager && name == std::string(kReferenceMeshName))
        fail(StatusCode::kFailure,
             std::string("vln2Tools: \"") + member + "\": no JSON weights file has been imported");
    if (!manager)
        fail(StatusCode::kFailure,
             std::string("vln2Tools: \"") + member + "\": \"" + name + "\" is not a mesh with layers");
    return *manager;
}

MStatus readNeighbourTable(MeshNeighbourTable& table, const MObject& mesh) {
    // The table is filled inside the callback, so callers check the returned status before using
    // it.
    return withMeshTopology(mesh,
                            [&](uint32_t vertexCount, const float* points, const uint32_t* edges, uint32_t edgeCount) {
                                buildNeighbourTable(table, vertexCount, points, edges, edgeCount);
                            });
}

// ---------------------------------------------------------------- layer tools

void SingleChangeTool::prepare(const ToolOptions& options) {
    SkinLayerManager& target = requireToolTarget(options, "target");
    if (!options.has("layer"))
        fail(StatusCode::kInvalidParameter, "vln2Tools: \"layer\" is required");
    const int32_t id = options.integer("layer");
    Layer* found = findLayerById(target, id, false);
    if (!found)
        fail(StatusCode::kInvalidParameter, "vln2Tools: no layer with id " + std::to_string(id));
    manager = &target;
    // Records whether the change is to the imported reference mesh rather than a scene mesh.
    changedReferenceMesh = isReferenceManager(manager);
    layer = found;
    // The id is kept apart from the pointer so layerIsLive can later tell whether the layer was
    // removed or replaced.
    layerId = found->id;
    snapshot = LayerDataSnapshot(found);
    // Selection weights are read once, at prepare time, and every doIt uses this copy.
    computeSelectionWeights(selection, handleObject(target.selectionMesh));
}

MObject SingleChangeTool::inputMesh() const { return handleObject(manager->inputMesh); }

// Both checks are needed: the pointer must still be found under the stored id, so neither a new
// layer at the same address nor a replacement with the same id passes.
bool SingleChangeTool::layerIsLive() const { return manager && layer && manager->findLayer(layerId) == layer; }

void SingleChangeTool::restore(bool after) {
    if (!layerIsLive())
        return;
    UpdateLock lock(*manager);
    if (after)
        snapshot.redo();
    else
        snapshot.undo();
    // A snapshot replay can touch any vertex, so the whole range 0..vertexCount is queued for
    // recolouring.
    manager->displayState.recolour.clear();
    manager->displayState.recolour.setRange(0, manager->vertexCount);
}

// Always success: a layer that is gone makes undo do nothing rather than fail.
MStatus SingleChangeTool::undoIt() {
    restore(false);
    return MStatus::kSuccess;
}

MStatus SingleChangeTool::redoIt() {
    restore(true);
    return MStatus::kSuccess;
}

MStatus FloodWeightsTool::doIt(const ToolOptions& options) {
    prepare(options);
    BrushSettings settings;
    settings.mode = options.integer("mode");
    settings.intensity = options.number("intensity");
    // A flood applies full strength; the intensity option sets the amount.
    settings.strength = 1.0f;
    settings.iterations = options.integer("iterations");
    settings.influencesLimit = options.integer("influencesLimit");
    settings.interactiveMirror = options.flag("mirror");
    settings.redistributeRemovedWeight = options.flag("distributeRemovedWeight");
    settings.fixedInfluencesPerVertex = options.flag("fixedInfluencesPerVertex");
    // Surface projection and no joint sampling at stroke start are fixed here, whatever the
    // options say.
    settings.brushProjectionMode = kProjectSurface;
    settings.sampleJointOnStrokeStart = false;

    // A non-negative target must be a skinCluster influence; negatives down to kPaintTargetDq
    // pass, and anything lower is refused.
    const int32_t target = options.influence("influence");
    if (target >= 0)
        requireInfluence(influenceIndices(*manager), target);
    else if (target < kPaintTargetDq)
        fail(StatusCode::kInvalidParameter, "vln2Tools: paint target " + std::to_string(target) + " does not exist");

    MeshNeighbourTable neighbours;
    throwIfFailed(readNeighbourTable(neighbours, inputMesh()), "vln2Tools: cannot read the mesh");
    // The neighbour table is indexed by vertex, so a mesh whose vertex count differs from the
    // layers' is refused before flood runs.
    if (neighbours.vertexCount != manager->vertexCount)
        fail(StatusCode::kFailure, "vln2Tools: the mesh does not match the layers' vertex count");
    flood(*layer, target, settings, snapshot, neighbours, SelectionWeightsView(selection.weights));
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------- closest joint

namespace {

Point3f toFloat(const std::array<double, 3>& p) {
    return {{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])}};
}

// The bones of each candidate: one per child joint among the influences (in
// influence order), else the candidate's point. A candidate without an
// influence record (every candidate of the reference mesh, which has no
// skinCluster) is a point at the origin, where an unset bindPreMatrix element
// puts it; it stays a candidate, so no vertex goes to an influence not asked for.
std::vector<JointSegment> jointSegments(const std::vector<InfluenceInfo>& influences,
                                        const std::vector<int32_t>& candidates) {
    // A linear search per candidate; the logical index is widened to 64 bits so the signed
    // candidate compares correctly with it.
    auto record = [&](int32_t index) -> const InfluenceInfo* {
        for (const InfluenceInfo& info : influences)
            if (static_cast<int64_t>(info.logicalIndex) == index)
                return &info;
        return nullptr;
    };
    std::vector<JointSegment> segments;
    for (int32_t b : candidates) {
        const InfluenceInfo* joint = record(b);
        if (!joint) {
            const Point3f origin{{0.0f, 0.0f, 0.0f}};
            // A zero-length segment at the origin is pointOnly, so its distance is the vertex's
            // distance from the origin.
            segments.push_back(makeJointSegment(b, origin, origin));
            continue;
        }
        const Point3f start = toFloat(joint->pivot);
        const MDagPath jointPath = handlePath(joint->path);
        bool anyChild = false;
        if (jointPath.isValid()) {
            for (const InfluenceInfo& child : influences) {
                // A child is any influence whose DAG path, with its last element popped, equals
                // this joint's path; pop fails on a root path, which is then skipped.
                MDagPath parent = handlePath(child.path);
                if (!parent.isValid() || !parent.pop() || !(parent == jointPath))
                    continue;
                // Each child adds one segment: a joint with three child influences gives three
                // bones, and the nearest of them decides.
                segments.push_back(makeJointSegment(b, start, toFloat(child.pivot)));
                anyChild = true;
            }
        }
        // A joint with no child influence becomes a point at its pivot.
        if (!anyChild)
            segments.push_back(makeJointSegment(b, start, start));
    }
    return segments;
}

} // namespace

MStatus AssignToClosestJointTool::doIt(const ToolOptions& options) {
    prepare(options);
    // Without candidates every vertex goes to influence 0. Whatever a vertex
    // goes to must be an influence, or the skinCluster write would address none.
    const std::vector<uint32_t> listed = options.indexList("influences");
    const Influences existing = influenceIndices(*manager);
    // With an empty list closestInfluence returns 0 for every vertex, so influence 0 must exist.
    if (listed.empty())
        requireInfluence(existing, 0);
    std::vector<int32_t> candidates;
    for (uint32_t index : listed) {
        // Every listed index is checked; a duplicate adds tied segments, and ties keep the first
        // one.
        requireInfluence(existing, index);
        candidates.push_back(static_cast<int32_t>(index));
    }

    // Without a skinCluster (the reference mesh) there are no joint records:
    // the candidates are points at the origin, and the first listed wins.
    const std::vector<JointSegment> segments =
        jointSegments(manager->skinCluster ? readInfluences(SkinClusterPlugs(handleObject(manager->skinCluster)))
                                           : std::vector<InfluenceInfo>(),
                      candidates);

    MStatus status;
    MFnMesh mesh(inputMesh(), &status);
    throwIfFailed(status, "vln2Tools: cannot read the mesh");
    const int meshVertices = mesh.numVertices(&status);
    throwIfFailed(status, "vln2Tools: cannot read the mesh");
    // Only vertices that both the mesh and the layers have are processed; a negative mesh count
    // becomes 0.
    const uint32_t count = std::min(static_cast<uint32_t>(std::max(meshVertices, 0)), manager->vertexCount);
    const SelectionWeightsView view(selection.weights);

    // The lock is held from the capture through markDirty.
    UpdateLock lock(*manager);
    VertexSet vertices = VertexSet::list(closestJointVertices(count, view), kChangeWeights);
    // Weights are captured before assignClosestJoints writes, so undo restores exactly these rows.
    snapshot.captureWeights(vertices);
    // Raw points are the mesh's object-space positions, 3 floats per vertex, indexed by vertex id
    // in assignClosestJoints.
    const float* points = mesh.getRawPoints(&status);
    throwIfFailed(status, "vln2Tools: cannot read the mesh's points");
    assignClosestJoints(layer->weights, vertices.toVector(), points, segments, view, manager->runner());
    manager->markDirty(layer, vertices);
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------- unify

MStatus UnifyWeightsTool::doIt(const ToolOptions& options) {
    prepare(options);
    // overallEffect defaults to 1.0 when the option is absent.
    const double overallEffect = options.fraction("overallEffect", 1.0);
    const bool singleCluster = options.flag("singleClusterMode");

    UpdateLock lock(*manager);
    MeshNeighbourTable neighbours;
    throwIfFailed(readNeighbourTable(neighbours, inputMesh()), "vln2Tools: cannot read the mesh");
    // Only vertices present in both the mesh and the layers are grouped.
    const uint32_t count = std::min(neighbours.vertexCount, manager->vertexCount);
    const SelectionWeightsView view(selection.weights);
    const UnifyGroups groups = findUnifyGroups(neighbours, count, view, singleCluster);
    // The unified rows are computed from the current weights before anything is written.
    const std::vector<float> rows = unifiedRows(layer->weights, groups);

    std::vector<uint32_t> members;
    // A negative group means the vertex is in no group and stays unchanged, so only group members
    // are captured for undo.
    for (uint32_t v = 0; v < count; ++v)
        if (groups.group[v] >= 0)
            members.push_back(v);
    snapshot.captureWeights(VertexSet::list(members, kChangeWeights));
    blendToUnifiedRows(layer->weights, groups, rows, view, overallEffect);
    // markDirty here receives only the change kind, not the member set.
    manager->markDirty(layer, kChangeWeights);
    return MStatus::kSuccess;
}

} // namespace velane
