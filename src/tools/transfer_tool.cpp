/*
 * Implements the transfer tool. doIt checks that target and source are distinct managers and that
 * the mapping is a non-empty array of pairs. It also checks that each pair names influences its
 * side has, then copies the source's layers onto the target by closest point. The new layers are
 * recorded in created, and a layerless target's skin weights in skinBefore. undoIt and redoIt use
 * these two to take the layers out and put them back.
 */
#include "tools/transfer_tool.h"

#include "engine/exceptions.h"
#include "engine/update_lock.h"
#include "host/layer_data_node.h"
#include "host/layer_transfer_host.h"
#include "host/reference_mesh.h"
#include "mirror/influence_pairs.h"

#include <maya/MMatrix.h>

#include <algorithm>
#include <string>

namespace velane {

namespace {

// Refuses a pair naming an influence that the side does not have: for a scene
// mesh its skinCluster's influences, for the reference mesh those its weights
// file listed (a file without an "influences" list is not checked).
void requireKnownInfluences(const SkinLayerManager& manager, const std::vector<InfluencePair>& pairs,
                            int32_t InfluencePair::*side, const char* which) {
    // For the reference mesh, the list comes from the imported file, and the message names the
    // weights file instead of the side.
    std::vector<uint32_t> influences;
    const ReferenceMesh& reference = referenceMesh();
    if (&manager == reference.manager.get()) {
        if (!reference.listsInfluences)
            return;
        influences = reference.influences;
        which = "weights file";
    } else {
        // Without a skinCluster or host, the influences cannot be listed, so the check is skipped
        // rather than refusing.
        if (!manager.skinCluster || !manager.host())
            return;
        influences = manager.host()->matrixLogicalIndices(manager.skinCluster);
    }
    for (const InfluencePair& pair : pairs) {
        // side is a member pointer, so the same loop reads source for the source manager and
        // destination for the target.
        const int32_t index = pair.*side;
        // Negative indices are refused before the cast to uint32_t, which would otherwise turn -1
        // into 4294967295 and compare against that.
        if (index < 0 ||
            std::find(influences.begin(), influences.end(), static_cast<uint32_t>(index)) == influences.end())
            throw StatusException(StatusCode::kInvalidParameter, std::string("vln2Tools: \"influencesMapping\": the ") +
                                                                     which + " has no influence " +
                                                                     std::to_string(index));
    }
}

} // namespace

MStatus TransferWeightsTool::doIt(const ToolOptions& options) {
    SkinLayerManager& target = requireToolTarget(options, "target");
    SkinLayerManager& source = requireToolTarget(options, "source");
    // The two managers are compared by address, so two different names that resolve to the same
    // manager are also refused.
    if (&target == &source)
        throw StatusException(StatusCode::kFailure, "vln2Tools: cannot transfer a mesh's layers onto itself");
    refuseIfSavedLayersUnread(target);
    const rapidjson::Value* mapping = options.member("influencesMapping");
    // A missing or null mapping falls through to the empty-pairs error below; a mapping of the
    // wrong type is refused here.
    if (mapping && !mapping->IsArray())
        throw StatusException(StatusCode::kInvalidParameter,
                              "vln2Tools: \"influencesMapping\" must be an array of indices");
    const std::vector<InfluencePair> pairs = mapping ? influencePairsFromJson(*mapping) : std::vector<InfluencePair>();
    if (pairs.empty())
        throw StatusException(StatusCode::kInvalidParameter,
                              "vln2Tools: \"influencesMapping\" holds no pair of influences");
    requireKnownInfluences(source, pairs, &InfluencePair::source, "source");
    requireKnownInfluences(target, pairs, &InfluencePair::destination, "destination");

    // Captured before any layers are created, so undo can give back the skin weights of a target
    // that had no layers.
    skinBefore.captureIfEmpty(target);
    const int32_t mode = static_cast<int32_t>(VertexTransferMode::ClosestPoint);
    const ReferenceMesh& reference = referenceMesh();
    std::vector<Layer*> made;
    // For the reference mesh, positions come from its stored mesh data with an identity matrix.
    // Scene sources use the overload that reads both managers.
    if (&source == reference.manager.get())
        // The file's positions are taken as world positions.
        transferLayers(source, reference.meshData, MMatrix(), target, mode, pairs, made);
    else
        transferLayers(source, target, mode, pairs, made);
    // destination is set only after the transfer succeeds, so undoIt does nothing when doIt threw
    // earlier.
    created.adopt(target, made);
    destination = &target;
    // A transfer onto the reference mesh makes the command non-undoable, because the next import
    // replaces that manager.
    changedReferenceMesh = isReferenceManager(destination);
    return MStatus::kSuccess;
}

MStatus TransferWeightsTool::undoIt() {
    if (!destination)
        return MStatus::kSuccess;
    created.takeOut();
    skinBefore.restoreIfEmpty();
    return MStatus::kSuccess;
}

MStatus TransferWeightsTool::redoIt() {
    created.putBack();
    return MStatus::kSuccess;
}

} // namespace velane
