#pragma once

// A mesh's points and edges as the brush's neighbour tables and the display read them.

#include <maya/MFnMesh.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace velane {

// The mesh's edges as vertex pairs, 2 indices per edge in the mesh's edge order.
MStatus readMeshEdges(const MFnMesh& mesh, std::vector<uint32_t>& edges);

// Reads a mesh's vertex count, its points as stored (3 floats per vertex,
// object space) and its edges (as readMeshEdges gives them) and hands them to
// `use` while they are valid. The first failing query's status is returned and
// `use` is not called.
using MeshTopologyUse =
    std::function<void(uint32_t vertexCount, const float* points, const uint32_t* edgeVertices, uint32_t edgeCount)>;
MStatus withMeshTopology(const MObject& mesh, const MeshTopologyUse& use);

} // namespace velane
