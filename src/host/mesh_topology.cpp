/*
 * Reads a mesh's vertex count, raw points and edge list and lends them to a callback, so neighbour
 * tables and the display can use the points without copying them.
 */
#include "host/mesh_topology.h"

namespace velane {

MStatus readMeshEdges(const MFnMesh& mesh, std::vector<uint32_t>& edges) {
    MStatus status;
    const int count = mesh.numEdges(&status);
    if (!status)
        return status;
    // Two slots per edge: edge e's ends go to entries 2e and 2e+1, so edge 3 fills entries 6 and
    // 7.
    edges.resize(2 * static_cast<size_t>(count));
    int2 ends;
    for (int e = 0; e < count; ++e) {
        status = mesh.getEdgeVertices(e, ends);
        if (!status)
            return status;
        edges[2 * e] = static_cast<uint32_t>(ends[0]);
        edges[2 * e + 1] = static_cast<uint32_t>(ends[1]);
    }
    return MStatus::kSuccess;
}

MStatus withMeshTopology(const MObject& mesh, const MeshTopologyUse& use) {
    MStatus status;
    MFnMesh fn(mesh, &status);
    if (!status)
        return status;
    const int vertexCount = fn.numVertices(&status);
    if (!status)
        return status;
    // The points are not copied: the pointer refers to the mesh's own storage, which is why `use`
    // is called inside this function.
    const float* points = fn.getRawPoints(&status);
    if (!status)
        return status;
    std::vector<uint32_t> edges;
    status = readMeshEdges(fn, edges);
    if (!status)
        return status;
    use(static_cast<uint32_t>(vertexCount), points, edges.data(), static_cast<uint32_t>(edges.size() / 2));
    return MStatus::kSuccess;
}

} // namespace velane
