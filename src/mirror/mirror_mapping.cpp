/*
 * Keeps the process-wide mesh source and builds a manager's cached mirror mapping on demand.
 * ensureMirrorMapping asks the source to refresh the manager before checking the cache, builds the
 * mapping of the mirror mesh onto itself only when the cache is empty, and counts each build it
 * starts.
 */
#include "mirror/mirror_mapping.h"

#include "engine/skin_layer_manager.h"
#include "mirror/build_mapping.h"

#include <atomic>

namespace velane {

namespace {
MirrorMeshSource* g_source = nullptr;
std::atomic<uint64_t> g_buildCount{0};
} // namespace

MirrorMeshSource* mirrorMeshSource() { return g_source; }
void setMirrorMeshSource(MirrorMeshSource* source) { g_source = source; }

uint64_t mirrorMappingBuildCount() { return g_buildCount.load(); }

void clearMirrorMapping(MirrorSettings& settings) { settings.mirrorMapping.clear(); }

bool ensureMirrorMapping(MirrorSettings& settings) {
    SkinLayerManager* manager = settings.manager;
    MirrorMeshSource* source = g_source;
    // Refresh comes before the empty check because it may clear the cached mapping.
    if (manager && source)
        source->refresh(*manager);
    if (!settings.mirrorMapping.empty())
        return true;
    if (manager && source) {
        std::shared_ptr<const Transfer::MeshSurface> mesh = source->mirrorMesh(*manager);
        if (mesh) {
            // Counted before building, so a build whose mapping stays empty still counts.
            ++g_buildCount;
            Transfer::buildVertexMapping(settings.mirrorMapping, *mesh, *mesh, true, Transfer::Matrix4::identity(),
                                         Transfer::Matrix4::identity(), settings.axis, settings.vertexTransferMode,
                                         manager->runner());
        }
    }
    if (!settings.mirrorMapping.empty())
        return true;
    // Without a source the failure shows only in the return value.
    if (source)
        source->displayError(kMirrorMappingFailedMessage);
    return false;
}

} // namespace velane
