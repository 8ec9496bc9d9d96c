#pragma once

// The skin weights of a manager whose layer tree is empty, kept so that an
// undo that empties the tree again can give them back: an empty tree composes
// nothing, so without this the skinCluster would keep the weights of layers
// that are gone.

#include "engine/layer.h"

#include <memory>

namespace velane {

class SkinLayerManager;

class EmptyTreeSkinWeights {
public:
    // Reads the skinCluster's weights and blend weights when `manager` has no
    // layers and is bound to a skinCluster; otherwise keeps nothing.
    void captureIfEmpty(SkinLayerManager& manager);
    // Writes the kept weights back when the tree is empty again; nothing when
    // nothing was kept or layers are left.
    void restoreIfEmpty();
    // Writes `skin`, weights and blend weights as read from the skinCluster
    // (a layer filled from it, say), back when `manager`'s tree is empty.
    static void restoreIfEmpty(SkinLayerManager& manager, const Layer& skin);

private:
    SkinLayerManager* manager_ = nullptr;
    // A scratch layer, never registered.
    std::unique_ptr<Layer> before_;
};

} // namespace velane
