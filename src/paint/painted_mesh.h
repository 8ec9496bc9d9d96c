#pragma once

// The mesh a manager paints, read from Maya for the brush: its neighbour table
// and the displayed copy the brush hits.

#include "engine/skin_layer_manager.h"
#include "paint/core/display_mesh.h"
#include "paint/core/mesh_neighbours.h"

#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

namespace velane {

// The mesh shape a manager paints: its skinCluster's output mesh, else its
// input mesh (null object when it has neither).
MObject paintedMesh(const SkinLayerManager& manager);
// A DAG path to that mesh (invalid when it has none).
MDagPath paintedMeshPath(const SkinLayerManager& manager);

// Builds the neighbour table of a mesh from its raw points and its edges.
MStatus buildNeighbourTable(MeshNeighbourTable& table, const MObject& mesh);

// Fills `out` with the manager's mesh as its skinCluster deforms it, in world
// space: points, triangles and edges. The display shape of the paint tool
// refreshes the process-wide display mesh through this. On failure `out` is
// left empty.
MStatus fillDisplayMesh(DisplayMesh& out, const SkinLayerManager& manager);

} // namespace velane
