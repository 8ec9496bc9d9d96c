#pragma once

// The "transfer" tool of vln2Tools: the whole layer tree of a source mesh
// copied onto a destination by closest point, as new top-level layers of the
// destination that undo takes out and redo puts back on top.

#include "engine/empty_tree_skin.h"
#include "engine/layer.h"
#include "engine/skin_layer_manager.h"
#include "mirror/layer_transfer.h"
#include "tools/layer_tools.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velane {

class TransferWeightsTool : public SingleTool {
public:
    // "target" the destination, "source" the source (a mesh with layers or the
    // reference mesh), "influencesMapping" the influence pairs.
    MStatus doIt(const ToolOptions& options) override;
    // Puts the layers the undo took out back on top of the destination's root.
    MStatus redoIt() override;
    // Takes the created top-level layers, with everything below them, out of
    // the destination; the tool keeps them (and destroys them with itself).
    // A destination that had no layers before gets its skin weights back.
    MStatus undoIt() override;

private:
    SkinLayerManager* destination = nullptr;
    // The created layers, kept while undone.
    Transfer::TransferredLayers created;
    // The destination's skin weights when it had no layers, for the undo.
    EmptyTreeSkinWeights skinBefore;
};

} // namespace velane
