/*
 * Maya front end of layer transfer: it checks that both sides are meshes and reads them into
 * engine surfaces. It converts each side's MMatrix to the engine's Matrix4 and hands both to
 * Transfer::transferLayers. Every failure found here throws before the engine sees anything.
 */
#include "host/layer_transfer_host.h"

#include "engine/exceptions.h"
#include "host/mirror_mesh_source.h"
#include "host/skin_cluster_access.h"
#include "mirror/layer_transfer.h"

#include <maya/MDagPath.h>
#include <maya/MFn.h>
#include <maya/MStatus.h>

#include <memory>
#include <string>

namespace velane {

namespace {

// Copies element (r, c) into m[r][c], so the row and column order of MMatrix is kept as it is.
Transfer::Matrix4 toMatrix4(const MMatrix& matrix) {
    Transfer::Matrix4 m;
    for (unsigned int r = 0; r < 4; ++r)
        for (unsigned int c = 0; c < 4; ++c)
            m.m[r][c] = matrix(r, c);
    return m;
}

// Marked noreturn so the checks below can call it in place of a throw without falling through.
[[noreturn]] void fail(const std::string& message) { throw StatusException(StatusCode::kFailure, message); }

// A mesh shape or mesh data (what a skinCluster's input and a reference mesh are).
bool isMesh(const MObject& object) {
    return !object.isNull() && (object.hasFn(MFn::kMesh) || object.hasFn(MFn::kMeshData));
}

} // namespace

// A missing skinCluster, an invalid path or a failed inclusiveMatrix each give the identity. When
// the path is invalid, status stays default (success) and the identity is returned.
MMatrix meshWorldMatrix(const SkinLayerManager& manager) {
    MObject cluster = handleObject(manager.skinCluster);
    if (cluster.isNull())
        return MMatrix();
    MDagPath path = writePathFor(cluster, handleObject(manager.selectionMesh));
    MStatus status;
    MMatrix matrix = path.isValid() ? path.inclusiveMatrix(&status) : MMatrix();
    return status ? matrix : MMatrix();
}

void transferLayers(const SkinLayerManager& source, const MObject& sourceMesh, const MMatrix& sourceMatrix,
                    SkinLayerManager& destination, int32_t mode, const std::vector<InfluencePair>& pairs,
                    std::vector<Layer*>& created) {
    // Compared by address: the same manager cannot be read from and written to at once.
    if (&source == &destination)
        fail("cannot transfer onto self");
    if (!isMesh(sourceMesh))
        fail("transfer: the source is not a mesh");
    const MObject destinationMesh = handleObject(destination.inputMesh);
    if (!isMesh(destinationMesh))
        fail("transfer: the destination has no mesh");

    std::string problem;
    std::shared_ptr<const Transfer::MeshSurface> destinationSurface = readMeshSurface(destinationMesh, problem);
    if (!destinationSurface)
        fail("transfer: the destination mesh cannot be read");
    // Example: a mesh of 500 vertices under layers sized for 480 stops with "has 500 vertices, its
    // layers 480".
    if (destinationSurface->vertexCount() != destination.vertexCount)
        fail("transfer: the destination mesh has " + std::to_string(destinationSurface->vertexCount()) +
             " vertices, its layers " + std::to_string(destination.vertexCount));
    // A source without faces maps nothing: its layers arrive without values.
    std::shared_ptr<const Transfer::MeshSurface> sourceSurface = readMeshSurface(sourceMesh, problem);

    // The destination is always placed by its own mesh shape's world matrix; only the source
    // placement comes from the caller.
    Transfer::transferLayers(source, Transfer::TransferSide{sourceSurface.get(), toMatrix4(sourceMatrix)}, destination,
                             Transfer::TransferSide{destinationSurface.get(), toMatrix4(meshWorldMatrix(destination))},
                             mode, pairs, created);
}

void transferLayers(const SkinLayerManager& source, SkinLayerManager& destination, int32_t mode,
                    const std::vector<InfluencePair>& pairs, std::vector<Layer*>& created) {
    // Uses the source's skinCluster input mesh and its shape's world matrix, the same placement
    // the destination gets.
    transferLayers(source, handleObject(source.inputMesh), meshWorldMatrix(source), destination, mode, pairs, created);
}

} // namespace velane
