#pragma once

// Weight transfer: the whole layer tree of one manager re-created under the
// root of another, values carried vertex by vertex through a vertex mapping
// and influence by influence through influence pairs.

#include "engine/layer.h"
#include "engine/parallel.h"
#include "engine/vertex_mapping.h"
#include "mirror/build_mapping.h"
#include "mirror/mesh_surface.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace velane {

class SkinLayerManager;

namespace Transfer {

// Creates, for every child C of `from` in order, a new layer N of `to`'s
// manager as the last child of `to`, appends N to `created` (a parent before
// its children), gives it C's name, opacity, enabled flag and whole mirror
// effect setting, copies C's children under N, and marks N dirty for every
// vertex of its manager (flags 7). Values are carried only when `pairs` and
// `mapping` are both non-empty:
//   weights: N's row a is the mapped row of a (the sources of mapping[a], each
//            pair moving its source column into its destination column), then
//            capped to a sum of 1; N gets a column for every destination of a
//            pair whose source C has a column for;
//   mask, dq: N's value at a is the weighted sum of C's values at a's sources.
// A channel C does not have stays absent on N. The per-vertex work runs on
// `runner`. `from` must belong to another manager than `to`.
void copyLayerChildren(const Layer& from, Layer& to, const VertexMapping& mapping,
                       const std::vector<InfluencePair>& pairs, std::vector<Layer*>& created, ParallelRunner& runner);

// The source's tree under the destination's root, after its existing layers,
// inside the destination's update lock (whose release recomposes it). On an
// error every layer this call created is taken out again and destroyed,
// `created` is left as it was, and the error is passed on. The same manager
// on both sides is refused (StatusException, failure, "cannot transfer onto
// self").
void copyLayerTree(const SkinLayerManager& source, SkinLayerManager& destination, const VertexMapping& mapping,
                   const std::vector<InfluencePair>& pairs, std::vector<Layer*>& created);

// Where one side of a transfer sits: its mesh in object space and the matrix
// that places it in world space.
struct TransferSide {
    const MeshSurface* mesh = nullptr;
    Matrix4 matrix;
};

// The whole transfer: under the destination's update lock, builds the vertex
// mapping of the destination mesh against the source mesh in world space
// (mirror off, axis 0, `mode`) and copies the source's tree. A source without
// any triangle gives an empty mapping: the layers are still created, without
// values. A source matrix that cannot be inverted is refused
// (StatusException, failure) before anything changes.
void transferLayers(const SkinLayerManager& source, const TransferSide& sourceSide, SkinLayerManager& destination,
                    const TransferSide& destinationSide, int32_t mode, const std::vector<InfluencePair>& pairs,
                    std::vector<Layer*>& created);

// The layers one transfer created in a destination, for undo and redo: undo
// takes the copies out of the destination's tree and registry (this object
// keeps them alive, nested ones with their top-level ancestor), redo
// registers them again under their ids and puts the top-level ones back on
// top of the root's children, in their order. Both run inside the
// destination's update lock, so it is recomposed when they return. A layer
// that left the destination by other means meanwhile is skipped.
class TransferredLayers {
public:
    // Call once, after the transfer, with the list it filled.
    void adopt(SkinLayerManager& destination, const std::vector<Layer*>& created);
    void takeOut();
    void putBack();

    // The created layers, a parent before its children.
    const std::vector<Layer*>& layers() const { return created_; }
    bool isOut() const { return out_; }

private:
    SkinLayerManager* destination_ = nullptr;
    std::vector<Layer*> created_;
    // The top-level copies with their ids, and while taken out the subtree
    // each left with (empty for one that was not taken).
    std::vector<std::pair<Layer*, uint32_t>> topLevel_;
    std::vector<std::vector<std::unique_ptr<Layer>>> taken_;
    bool out_ = false;
};

} // namespace Transfer
} // namespace velane
