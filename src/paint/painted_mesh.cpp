#include "paint/painted_mesh.h"

#include "host/skin_cluster_access.h"

#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>

#include <vector>

namespace velane {

namespace {

MStatus readEdges(const MFnMesh& fn, std::vector<uint32_t>& edges) {
    MStatus status;
    const int count = fn.numEdges(&status);
    if (!status)
        return status;
    edges.resize(2 * static_cast<size_t>(count));
    int2 ends;
    for (int e = 0; e < count; ++e) {
        status = fn.getEdgeVertices(e, ends);
        if (!status)
            return status;
        edges[2 * e] = static_cast<uint32_t>(ends[0]);
        edges[2 * e + 1] = static_cast<uint32_t>(ends[1]);
    }
    return MStatus::kSuccess;
}

} // namespace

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
    MStatus status;
    MFnMesh fn(mesh, &status);
    if (!status)
        return status;
    const int vertexCount = fn.numVertices(&status);
    if (!status)
        return status;
    const float* points = fn.getRawPoints(&status);
    if (!status)
        return status;
    std::vector<uint32_t> edges;
    status = readEdges(fn, edges);
    if (!status)
        return status;
    buildNeighbourTable(table, static_cast<uint32_t>(vertexCount), points, edges.data(),
                        static_cast<uint32_t>(edges.size() / 2));
    return MStatus::kSuccess;
}

MStatus fillDisplayMesh(DisplayMesh& out, const SkinLayerManager& manager) {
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
    mesh.points.resize(3 * static_cast<size_t>(points.length()));
    for (unsigned int i = 0; i < points.length(); ++i) {
        mesh.points[3 * i] = static_cast<float>(points[i].x);
        mesh.points[3 * i + 1] = static_cast<float>(points[i].y);
        mesh.points[3 * i + 2] = static_cast<float>(points[i].z);
    }

    MIntArray counts, corners;
    status = fn.getTriangles(counts, corners);
    if (!status)
        return status;
    mesh.triangles.resize(corners.length());
    for (unsigned int i = 0; i < corners.length(); ++i)
        mesh.triangles[i] = static_cast<uint32_t>(corners[i]);

    status = readEdges(fn, mesh.edges);
    if (!status)
        return status;
    out = std::move(mesh);
    return MStatus::kSuccess;
}

} // namespace velane
