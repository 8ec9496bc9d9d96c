#pragma once

// The reference mesh: the mesh and layers of the last JSON weights file read,
// kept for the session so that the file's layers can be transferred onto a
// scene mesh. One process-wide slot; never saved with the scene.

#include "engine/skin_layer_manager.h"

#include <maya/MObject.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace velane {

struct ReferenceMesh {
    // Mesh data (MFnMeshData) holding the file's triangles and positions.
    MObject meshData;
    // The file's layers, bound to `meshData` (setInputMesh); no skinCluster.
    std::unique_ptr<SkinLayerManager> manager;
    // Whether the file listed its skinCluster's influences, and their logical
    // indices (the "index" of each entry) when it did.
    bool listsInfluences = false;
    std::vector<uint32_t> influences;

    bool empty() const { return !manager; }
};

// The slot; empty until a file is read.
ReferenceMesh& referenceMesh();
// Puts `content` in the slot; the previous mesh and manager are destroyed.
void replaceReferenceMesh(ReferenceMesh&& content);
// Empties the slot (on plug-in unload).
void clearReferenceMesh();

} // namespace velane
