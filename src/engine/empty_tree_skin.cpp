#include "engine/empty_tree_skin.h"

#include "engine/host_interfaces.h"
#include "engine/skin_layer_manager.h"
#include "engine/vertex_set.h"

#include <algorithm>

namespace velane {

void EmptyTreeSkinWeights::captureIfEmpty(SkinLayerManager& manager) {
    manager_ = nullptr;
    before_.reset();
    SkinHostBinding* host = manager.host();
    if (!manager.root->children.empty() || !manager.skinCluster || !host)
        return;
    before_ = std::make_unique<Layer>(manager, 0);
    before_->manager = nullptr; // read only: marks nothing of the manager dirty
    host->readSkinWeights(manager.skinCluster, *before_);
    manager_ = &manager;
}

void EmptyTreeSkinWeights::restoreIfEmpty() {
    if (before_ && manager_)
        restoreIfEmpty(*manager_, *before_);
}

void EmptyTreeSkinWeights::restoreIfEmpty(SkinLayerManager& manager, const Layer& skin) {
    if (!manager.root->children.empty())
        return;
    SkinHostBinding* host = manager.host();
    if (!host || !manager.skinCluster)
        return;
    // The root's composed matrix is the skin's again, for every influence.
    Layer& root = *manager.root;
    root.weights = skin.weights;
    const VertexSet all = VertexSet::range(0, std::min(manager.vertexCount, root.weights.rows));
    if (all.isRange())
        host->writeWeights(manager, all, host->matrixLogicalIndices(manager.skinCluster), root.weights);
    if (skin.dq.exists()) {
        root.dq = skin.dq;
        const VertexSet blended = VertexSet::range(0, std::min(manager.vertexCount, root.dq.count));
        if (blended.isRange())
            host->writeBlendWeights(manager, blended, root.dq);
    }
    manager.displayState.recolour.unionWith(all);
    // The skinCluster holds what the empty tree stands for now. An update
    // still pending (updates suspended) has no layer to compose: it would only
    // clear the blend weights just given back.
    manager.discardPendingUpdate();
}

} // namespace velane
