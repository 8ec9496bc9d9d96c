/*
 * Supplies the mirror vertex mapping with a mesh surface taken from the Maya scene.
 * readMeshSurface copies a mesh's object-space points and makes each of Maya's triangles a polygon
 * of its own. It attaches default-set UVs to each triangle corner only when every corner has one,
 * and it rejects meshes with no faces or no area. MayaMirrorMeshSource finds a manager's mesh
 * through its layer-data node, checks the mesh's vertex count against the manager's and reports
 * any problem as a Maya error. The install pair registers one static source and removes it only
 * while it is still the installed one.
 */
#include "host/mirror_mesh_source.h"

#include "engine/skin_layer_manager.h"
#include "host/layer_data_node.h"
#include "host/skin_cluster_access.h"
#include "mirror/plain_mesh.h"

#include <maya/MFloatArray.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace velane {

namespace {

// Below this doubled area a triangle is degenerate (the vertex mapping gives
// its corners equal weights then).
constexpr double kDegenerateArea = 1e-6;

// Length of the cross product of the two edges from `a`, which is twice the triangle's area:
// a=(0,0,0), b=(1,0,0), c=(0,1,0) give 1 for an area of 0.5.
double doubledArea(const Transfer::Point3& a, const Transfer::Point3& b, const Transfer::Point3& c) {
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double x = u[1] * v[2] - u[2] * v[1], y = u[2] * v[0] - u[0] * v[2], z = u[0] * v[1] - u[1] * v[0];
    return std::sqrt(x * x + y * y + z * z);
}

// Per polygon corner UVs of the default set; empty unless every polygon has them.
std::vector<std::vector<Transfer::Uv>> polygonUvs(const MFnMesh& fn, const MIntArray& counts) {
    std::vector<std::vector<Transfer::Uv>> uvs;
    MStatus status;
    // A mesh with no UVs in the default set, or whose UV count cannot be read, gets no UVs at all.
    if (fn.numUVs(nullptr, &status) <= 0 || !status)
        return uvs;
    MFloatArray us, vs;
    MIntArray uvCounts, uvIds;
    // getAssignedUVs lists UV ids per polygon; if its polygon count differs from the mesh's, the
    // two cannot be matched, so the UVs are dropped.
    if (!fn.getUVs(us, vs) || !fn.getAssignedUVs(uvCounts, uvIds) || uvCounts.length() != counts.length())
        return uvs;
    uvs.resize(counts.length());
    unsigned int next = 0;
    for (unsigned int p = 0; p < counts.length(); ++p) {
        // A polygon whose UV corner count differs from its vertex count, or whose ids run past the
        // list, discards every UV rather than leaving some polygons without them.
        if (uvCounts[p] != counts[p] || next + static_cast<unsigned int>(counts[p]) > uvIds.length())
            return {};
        for (int k = 0; k < counts[p]; ++k) {
            const int id = uvIds[next++];
            if (id < 0 || static_cast<unsigned int>(id) >= us.length() || static_cast<unsigned int>(id) >= vs.length())
                return {};
            uvs[p].push_back({{us[id], vs[id]}});
        }
    }
    return uvs;
}

} // namespace

std::shared_ptr<const Transfer::MeshSurface> readMeshSurface(const MObject& mesh, std::string& problem) {
    MStatus status;
    MFnMesh fn(mesh, &status);
    MPointArray raw;
    MIntArray triangleCounts, triangleVertices, counts, vertices;
    if (status)
        status = fn.getPoints(raw, MSpace::kObject);
    if (status)
        status = fn.getTriangles(triangleCounts, triangleVertices);
    if (status)
        status = fn.getVertices(counts, vertices);
    // getTriangles gives one triangle count per polygon, so its length must equal the polygon
    // count for the corner walk below.
    if (!status || triangleCounts.length() != counts.length()) {
        problem = "the mirror mesh cannot be read";
        return nullptr;
    }
    std::vector<Transfer::Point3> points(raw.length());
    for (unsigned int i = 0; i < raw.length(); ++i)
        points[i] = {{raw[i].x, raw[i].y, raw[i].z}};
    const std::vector<std::vector<Transfer::Uv>> uvs = polygonUvs(fn, counts);

    // Every triangle becomes a polygon of its own, so the surface follows Maya's
    // triangulation; its corner UVs come from the polygon corners they are.
    std::vector<std::vector<uint32_t>> triangles;
    std::vector<std::vector<Transfer::Uv>> triangleUvs;
    triangles.reserve(triangleVertices.length() / 3);
    double largestArea = 0.0;
    // `corner` walks triangleVertices three at a time across all polygons; `polygonStart` is the
    // offset of polygon p's first vertex in `vertices`.
    unsigned int corner = 0, polygonStart = 0;
    for (unsigned int p = 0; p < counts.length(); ++p) {
        for (int t = 0; t < triangleCounts[p]; ++t) {
            if (corner + 3 > triangleVertices.length()) {
                problem = "the mirror mesh cannot be read";
                return nullptr;
            }
            std::vector<uint32_t> triangle(3);
            std::vector<Transfer::Uv> triangleUv;
            for (int k = 0; k < 3; ++k) {
                const int v = triangleVertices[corner++];
                if (v < 0 || static_cast<size_t>(v) >= points.size()) {
                    problem = "the mirror mesh cannot be read";
                    return nullptr;
                }
                triangle[k] = static_cast<uint32_t>(v);
                // A corner takes the UV of the first corner of its polygon that has the same
                // vertex; if none matches, the triangle ends up with fewer than 3 UVs.
                if (!uvs.empty())
                    for (int c = 0; c < counts[p]; ++c)
                        if (vertices[polygonStart + c] == v) {
                            triangleUv.push_back(uvs[p][c]);
                            break;
                        }
            }
            // Only the largest triangle counts, so the mesh passes the area test below if any one
            // triangle reaches kDegenerateArea.
            largestArea =
                std::max(largestArea, doubledArea(points[triangle[0]], points[triangle[1]], points[triangle[2]]));
            triangles.push_back(std::move(triangle));
            triangleUvs.push_back(std::move(triangleUv));
        }
        polygonStart += static_cast<unsigned int>(counts[p]);
    }
    if (triangles.empty() || largestArea < kDegenerateArea) {
        problem = triangles.empty() ? "the mirror mesh has no faces" : "the mirror mesh has no surface area";
        return nullptr;
    }
    // UVs are all or nothing: a single triangle short of 3 corner UVs clears the UVs of every
    // triangle.
    bool everyUv = !uvs.empty();
    for (const auto& t : triangleUvs)
        everyUv = everyUv && t.size() == 3;
    if (!everyUv)
        triangleUvs.clear();
    return std::make_shared<Transfer::PlainMesh>(std::move(points), std::move(triangles), std::move(triangleUvs));
}

namespace {

vlSkinLayerDataNode* dataNodeOf(const SkinLayerManager& manager) {
    MObject cluster = handleObject(manager.skinCluster);
    // A manager without a skinCluster object has no data node, and so no connected mirror mesh.
    return cluster.isNull() ? nullptr : findDataNode(cluster);
}

} // namespace

void MayaMirrorMeshSource::refresh(SkinLayerManager& manager) {
    if (vlSkinLayerDataNode* node = dataNodeOf(manager)) {
        MPlug fakeOutput(node->thisMObject(), vlSkinLayerDataNode::fakeOutput);
        // The value is discarded; the plug is read only for the compute it triggers.
        fakeOutput.asInt();
    }
}

std::shared_ptr<const Transfer::MeshSurface> MayaMirrorMeshSource::mirrorMesh(SkinLayerManager& manager) {
    MObject mesh;
    if (vlSkinLayerDataNode* node = dataNodeOf(manager)) {
        MPlugArray sources;
        // Lists the source plugs feeding `mirrorMesh` as a destination; the node of the first one
        // is the mirror mesh.
        MPlug(node->thisMObject(), vlSkinLayerDataNode::mirrorMesh).connectedTo(sources, true, false);
        if (sources.length() > 0)
            mesh = sources[0].node();
    }
    // Without a data node or a connection, the skinned input mesh serves as its own mirror mesh.
    if (mesh.isNull())
        mesh = handleObject(manager.inputMesh);
    if (mesh.isNull())
        return nullptr;
    std::string problem;
    std::shared_ptr<const Transfer::MeshSurface> surface = readMeshSurface(mesh, problem);
    // The mapping is indexed by the skinned mesh's vertices: a mirror mesh of
    // another vertex count cannot stand for it.
    if (surface && surface->vertexCount() != manager.vertexCount) {
        problem = "the mirror mesh has " + std::to_string(surface->vertexCount()) + " vertices, the skinned mesh " +
                  std::to_string(manager.vertexCount);
        surface = nullptr;
    }
    // Read failures and vertex count mismatches are reported with their reason; when no mesh was
    // found at all, null is returned above without a message.
    if (!surface)
        displayError("mirror: " + problem);
    return surface;
}

void MayaMirrorMeshSource::displayError(const std::string& message) { MGlobal::displayError(message.c_str()); }

namespace {
MayaMirrorMeshSource& mayaMirrorSource() {
    static MayaMirrorMeshSource source;
    return source;
}
} // namespace

void installMayaMirrorSource() { setMirrorMeshSource(&mayaMirrorSource()); }

void uninstallMayaMirrorSource() {
    // Clears the engine's source only while it is still this one, so a source installed after it
    // stays in place.
    if (mirrorMeshSource() == &mayaMirrorSource())
        setMirrorMeshSource(nullptr);
}

} // namespace velane
