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
}

void clearReferenceMesh() {
    ReferenceMesh& slot = referenceMesh();
    slot.manager.reset();
    slot.meshData = MObject::kNullObj;
}

} // namespace velane
