#pragma once

// The mirror mesh of a manager, read from the Maya scene: the mesh connected
// into its layer-data node's `mirrorMesh`, else the skinCluster's input mesh.

#include "mirror/mesh_surface.h"
#include "mirror/mirror_mapping.h"

#include <maya/MObject.h>

#include <cstdint>
#include <memory>
#include <string>

namespace velane {

// A mesh (shape node or mesh data) as a surface for the vertex mapping, in its
// object space: its points, Maya's triangulation of every polygon and, when
// every polygon has UVs in the default UV set, one UV per triangle corner.
// Null, with `problem` set, when the mesh cannot be read, has no triangle or
// no triangle with area (every triangle degenerate).
std::shared_ptr<const Transfer::MeshSurface> readMeshSurface(const MObject& mesh, std::string& problem);

// The manager's mirror mesh as the mirror mapping reads it. refresh() reads
// the data node's `fakeOutput`, which makes Maya run the node's compute (and
// drop the cached mapping) when `mirrorMesh` was changed or reconnected.
class MayaMirrorMeshSource final : public MirrorMeshSource {
public:
    void refresh(SkinLayerManager& manager) override;
    std::shared_ptr<const Transfer::MeshSurface> mirrorMesh(SkinLayerManager& manager) override;
    void displayError(const std::string& message) override;
};

// Makes the Maya source the mirror mapping's (on plug-in load) and removes it
// (on unload).
void installMayaMirrorSource();
void uninstallMayaMirrorSource();

} // namespace velane
