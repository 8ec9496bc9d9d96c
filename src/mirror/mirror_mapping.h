#pragma once

#include "engine/mirror_settings.h"
#include "mirror/mesh_surface.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velane {

class SkinLayerManager;

// What building a manager's mirror mapping needs of the host. The plug-in
// installs one over its layer-data node; tests install one over plain meshes.
class MirrorMeshSource {
public:
    virtual ~MirrorMeshSource() = default;
    // Lets the host bring the manager up to date first (it may empty the
    // cached mapping, e.g. when the mirror mesh was reconnected).
    virtual void refresh(SkinLayerManager& manager) = 0;
    // The mesh the manager mirrors across (null when there is none).
    virtual std::shared_ptr<const Transfer::MeshSurface> mirrorMesh(SkinLayerManager& manager) = 0;
    // Shows an error to the user.
    virtual void displayError(const std::string& message) = 0;
};

MirrorMeshSource* mirrorMeshSource();
void setMirrorMeshSource(MirrorMeshSource* source);

constexpr const char* kMirrorMappingFailedMessage = "mirror: could not initialize vertex mapping";

// Makes sure the manager's cached mirror mapping exists: refreshes through
// the installed source, then builds the mapping of the mirror mesh onto its
// own reflection (identity matrices, the settings' axis and mode) when the
// cache is empty. Shows kMirrorMappingFailedMessage and returns false when it
// cannot be built (no source, no mesh, a mesh without vertices or faces).
bool ensureMirrorMapping(MirrorSettings& settings);

// Empties the cached mirror mapping.
void clearMirrorMapping(MirrorSettings& settings);

// How many mirror mappings have been built in this process (for observing
// when a rebuild happens).
uint64_t mirrorMappingBuildCount();

} // namespace velane
