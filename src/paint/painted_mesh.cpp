/*
 * Finds the mesh a layer manager paints and reads it for the paint tool. paintedMesh prefers the
 * manager's selection mesh and falls back to its input mesh. paintedMeshPath tries the same two in
 * the same order but needs a DAG node, so a mesh that isn't one gives an invalid path.
 * fillDisplayMesh reads world-space points, triangle corners and edges through that path.
 * buildNeighbourTable passes the mesh topology to the core table builder.
 */
#include "paint/painted_mesh.h"

#include "host/mesh_topology.h"
#include "host/skin_cluster_access.h"

#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>

#include <vector>

namespace velane {

MObject paintedMesh(const SkinLayerManager& manager) {
    MObject mesh = handleObject(manager.selectionMesh);
    if (mesh.isNull())
        mesh = handleObject(manager.inputMesh);
    return mesh;
}

MDagPath paintedMeshPath(const SkinLayerManager& manager) {
    MDagPath path = handlePath(manager.selectionMesh);
    if (path.isValid())
        return path;
    const MObject mesh = paintedMesh(manager);
    if (!mesh.isNull() && mesh.hasFn(MFn::kDagNode))
        MDagPath::getAPathTo(mesh, path);
    return path;
}

MStatus buildNeighbourTable(MeshNeighbourTable& table, const MObject& mesh) {
    return withMeshTopology(mesh,
                            [&](uint32_t vertexCount, const float* points, const uint32_t* edges, uint32_t edgeCount) {
                                buildNeighbourTable(table, vertexCount, points, edges, edgeCount);
                            });
}

MStatus fillDisplayMesh(DisplayMesh& out, const SkinLayerManager& manager) {
    // out is cleared first and replaced only at the very end, so any failed step leaves it empty.
    out.clear();
    const MDagPath path = paintedMeshPath(manager);
    if (!path.isValid())
        return MStatus::kNotFound;
    MStatus status;
    MFnMesh fn(path, &status);
    if (!status)
        return status;

    DisplayMesh mesh;
    MPointArray points;
    status = fn.getPoints(points, MSpace::kWorld);
    if (!status)
        return status;
    // Points are packed flat as x, y, z floats, with vertex i at slots 3i to 3i+2; for example,
    // vertex 2 fills slots 6, 7 and 8.
    mesh.points.resize(3 * static_cast<size_t>(points.length()));
    for (unsigned int i = 0; i < points.length(); ++i) {
        mesh.points[3 * i] = static_cast<float>(points[i].x);
        mesh.points[3 * i + 1] = static_cast<float>(points[i].y);
        mesh.points[3 * i + 2] = static_cast<float>(points[i].z);
    }

    MIntArray counts, corners;
    // Only the corner list is kept: each run of three vertex indices is one triangle. The
    // per-polygon triangle counts are dropped.
    status = fn.getTriangles(counts, corners);
    if (!status)
        return status;
    mesh.triangles.resize(corners.length());
    for (unsigned int i = 0; i < corners.length(); ++i)
        mesh.triangles[i] = static_cast<uint32_t>(corners[i]);

    status = readMeshEdges(fn, mesh.edges);
    if (!status)
        return status;
    out = std::move(mesh);
    return MStatus::kSuccess;
}

} // namespace velane
