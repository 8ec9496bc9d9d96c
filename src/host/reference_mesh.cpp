#include "host/reference_mesh.h"

#include <utility>

namespace velane {

ReferenceMesh& referenceMesh() {
    static ReferenceMesh slot;
    return slot;
}

void replaceReferenceMesh(ReferenceMesh&& content) {
    ReferenceMesh& slot = referenceMesh();
    // The old manager goes before the old mesh it was bound to.
    slot.manager = std::move(content.manager);
    slot.meshData = content.meshData;
    content.meshData = MObject::kNullObj;
    slot.listsInfluences = content.listsInfluences;
    slot.influences = std::move(content.influences);
}

void clearReferenceMesh() {
    ReferenceMesh& slot = referenceMesh();
    slot.manager.reset();
    slot.meshData = MObject::kNullObj;
    slot.listsInfluences = false;
    slot.influences.clear();
}

} // namespace velane
