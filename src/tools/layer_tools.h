#pragma once

// The tools of vln2Tools that rewrite one layer: flood, closest joint and
// unify. Each records the prior values of what it changes, so the command's
// undo and redo give back exactly the layer data before and after.

#include "engine/layer_backup.h"
#include "engine/skin_layer_manager.h"
#include "host/selection_weights.h"
#include "paint/core/mesh_neighbours.h"
#include "tools/tool_options.h"

#include <maya/MObject.h>
#include <maya/MStatus.h>

#include <cstdint>
#include <string>

namespace velane {

// The name a tool's "target" or "source" gives for the mesh of the last
// imported JSON weights file.
constexpr const char* kReferenceMeshName = "-reference-mesh-";

// The layers of the node a tool's "target" or "source" names: the first item
// of that name (as a selection list takes it) whose skinCluster has layers.
// Null when the text names nothing with layers.
SkinLayerManager* resolveToolTarget(const std::string& name);

// The manager the option `member` names; throws (failure, with a message
// naming the member) when it is missing, not a string or resolves to nothing.
SkinLayerManager& requireToolTarget(const ToolOptions& options, const char* member);

// Reads the neighbour table of a mesh from its points and edges.
MStatus readNeighbourTable(MeshNeighbourTable& table, const MObject& mesh);

// One operation of the tools command; its doIt reads the call's options.
class SingleTool {
public:
    virtual ~SingleTool() = default;
    virtual MStatus doIt(const ToolOptions& options) = 0;
    virtual MStatus redoIt() = 0;
    virtual MStatus undoIt() = 0;
    // False once the tool changed the reference mesh: the next import destroys
    // that manager, so an undo entry must not keep pointing at it.
    bool undoable() const { return !changedReferenceMesh; }

protected:
    bool changedReferenceMesh = false;
};

// Whether the manager is the reference mesh's (the slot of the last JSON import).
bool isReferenceManager(const SkinLayerManager* manager);

// A tool that changes one layer of one mesh, recording into its snapshot.
class SingleChangeTool : public SingleTool {
public:
    // Inside an update lock: the snapshot's values after (redo) or before
    // (undo) the change, and the whole mesh recoloured. Nothing happens when
    // doIt stopped before finding its layer, or the layer has left the tree.
    MStatus redoIt() override;
    MStatus undoIt() override;

protected:
    // Finds the target manager ("target") and the layer ("layer"), binds the
    // snapshot to the layer and reads the selection of the manager's mesh.
    void prepare(const ToolOptions& options);
    // The mesh the layers' vertex indices refer to (the skinCluster's input).
    MObject inputMesh() const;

    SkinLayerManager* manager = nullptr;
    Layer* layer = nullptr;
    uint32_t layerId = 0;
    LayerDataSnapshot snapshot;
    VertexSelectionWeights selection;

private:
    bool layerIsLive() const;
    // The snapshot's values after the change (redo) or before it (undo).
    void restore(bool after);
};

// "floodWeights": one stamp of a paint mode over the whole layer, weighted by
// the selection.
class FloodWeightsTool : public SingleChangeTool {
public:
    MStatus doIt(const ToolOptions& options) override;
};

// "closestJoint": every selected vertex to the influence whose bone is nearest.
class AssignToClosestJointTool : public SingleChangeTool {
public:
    MStatus doIt(const ToolOptions& options) override;
};

// "unifyWeights": every connected region of the selection to one averaged row.
class UnifyWeightsTool : public SingleChangeTool {
public:
    MStatus doIt(const ToolOptions& options) override;
};

} // namespace velane
