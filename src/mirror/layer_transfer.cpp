/*
 * Re-creates one manager's layer tree under another manager's root, and later moves those copies
 * out of the destination and back in for undo and redo. transferLayers builds a vertex mapping
 * from the two sides' meshes and hands it to copyLayerTree. copyLayerTree takes the update lock
 * and recurses through copyLayerChildren, which fills weights through copyWeights and the dq and
 * mask channels through copyChannel, chunked over the destination's runner. Every new layer is
 * appended to the caller's created list. discardCreated trims that list on failure, and
 * TransferredLayers::adopt records it so takeOut and putBack can move top-level copies as whole
 * subtrees.
 */
#include "mirror/layer_transfer.h"

#include "engine/exceptions.h"
#include "engine/skin_layer_manager.h"
#include "engine/update_lock.h"
#include "mirror/influence_pairs.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velane {
namespace Transfer {

namespace {

// Rows past the mapping's length or the output's row count are never visited. With a 10-entry
// mapping and 12 rows, only rows 0 to 9 are written here.
uint32_t mappedCount(const VertexMapping& mapping, uint32_t rows) {
    return static_cast<uint32_t>(std::min<size_t>(mapping.size(), rows));
}

void copyWeights(const LayerWeights& source, LayerWeights& out, const VertexMapping& mapping,
                 const std::vector<InfluencePair>& pairs, ParallelRunner& runner) {
    // A source with no weight data leaves the copy without weight columns.
    if (!source.hasData())
        return;
    // Every destination column in one allocation rather than one per column.
    std::vector<int32_t> destinations;
    // Keeps each distinct destination whose pair's source influence has a column in the source, so
    // duplicate pairs count once and reserveColumns sizes the output in one step.
    for (const InfluencePair& p : pairs)
        if (p.destination >= 0 && source.columnOf(p.source) >= 0 &&
            std::find(destinations.begin(), destinations.end(), p.destination) == destinations.end())
            destinations.push_back(p.destination);
    // No usable pair means no columns to add and no row work.
    if (destinations.empty())
        return;
    out.reserveColumns(out.usedColumns() + static_cast<uint32_t>(destinations.size()));
    // Resolved only after the reservation. The hasData check below still covers an output that
    // ended up with no data.
    const std::vector<ResolvedPair> resolved = resolveInfluencePairs(pairs, source, out);
    if (!out.hasData())
        return;
    SourceRows rows;
    rows.weights = &source;
    // Each chunk writes only its own rows of out, then caps the finished row to a sum of 1.
    parallelForChunks(runner, mappedCount(mapping, out.rows), [&](uint32_t first, uint32_t count) {
        for (uint32_t a = first; a < first + count; ++a) {
            mapRow(mapping[a].sources, rows, resolved, out.row(a), out.columns);
            out.capRow(a, 1.0f);
        }
    });
}

void copyChannel(const FloatArray& source, FloatArray& out, uint32_t vertexCount, const VertexMapping& mapping,
                 ParallelRunner& runner) {
    if (!source.exists())
        return;
    // The channel exists on the copy at the manager's full vertex count even when the mapping
    // covers fewer vertices. Rows past the mapping are not written here.
    out.resize(vertexCount);
    parallelForChunks(runner, mappedCount(mapping, vertexCount), [&](uint32_t first, uint32_t count) {
        for (uint32_t a = first; a < first + count; ++a) {
            float sum = 0.0f;
            // Sources past the source channel's length add nothing. With sources {(3, 0.25), (7,
            // 0.75)} holding values 2 and 4, the sum is 0.25*2 + 0.75*4 = 3.5.
            for (const auto& s : mapping[a].sources)
                if (s.first < source.count)
                    sum = std::fma(s.second, source[s.first], sum);
            out[a] = sum;
        }
    });
}

// Takes the layers created since `firstCreated` out of the tree and the
// registry and destroys them, leaving `created` as long as it was.
void discardCreated(SkinLayerManager& destination, std::vector<Layer*>& created, size_t firstCreated) {
    for (size_t i = firstCreated; i < created.size(); ++i) {
        Layer* layer = created[i];
        // Nested ones go with their top-level ancestor.
        if (destination.findLayer(layer->id) != layer)
            continue;
        // A copy whose id no longer resolves to itself was already removed along with an ancestor
        // taken earlier in this loop. Walking up to the root's child removes each whole subtree in
        // one call.
        Layer* top = layer;
        while (top->parent && top->parent != destination.root)
            top = top->parent;
        // The returned owning list is dropped at once, which destroys the subtree's layers.
        destination.takeSubtree(top);
    }
    // Trimmed only after the loop so the indices stay valid while walking.
    created.resize(firstCreated);
}

} // namespace

void copyLayerChildren(const Layer& from, Layer& to, const VertexMapping& mapping,
                       const std::vector<InfluencePair>& pairs, std::vector<Layer*>& created, ParallelRunner& runner) {
    SkinLayerManager& destination = *to.manager;
    const uint32_t n = destination.vertexCount;
    // Structure, names and settings are copied even when values cannot be. An empty mapping still
    // yields the layers, just without weights, dq or mask.
    const bool values = !pairs.empty() && !mapping.empty();
    for (const Layer* child : from.children) {
        Layer* copy = destination.createLayer(-1);
        // Pushed before the child is filled, so a throw while copying it still lets discardCreated
        // find and remove it.
        created.push_back(copy);
        copy->setParent(&to, -1);
        copy->setName(child->name);
        copy->setOpacity(child->opacity);
        copy->setEnabled(child->enabled);
        copy->effects.config = child->effects.config;
        if (values) {
            copyWeights(child->weights, copy->weights, mapping, pairs, runner);
            copyChannel(child->dq, copy->dq, n, mapping, runner);
            copyChannel(child->mask, copy->mask, n, mapping, runner);
        }
        // Recursing after the node is set up keeps created in parent-before-children order.
        copyLayerChildren(*child, *copy, mapping, pairs, created, runner);
        destination.markDirty(copy, VertexSet::range(0, n, kChangeAll));
    }
}

void copyLayerTree(const SkinLayerManager& source, SkinLayerManager& destination, const VertexMapping& mapping,
                   const std::vector<InfluencePair>& pairs, std::vector<Layer*>& created) {
    if (&source == &destination)
        throw StatusException(StatusCode::kFailure, "cannot transfer onto self");
    UpdateLock lock(destination);
    // Only entries from this index on belong to this call, so a caller may pass a list that
    // already holds earlier copies.
    const size_t firstCreated = created.size();
    try {
        copyLayerChildren(*source.root, *destination.root, mapping, pairs, created, destination.runner());
    } catch (...) {
        discardCreated(destination, created, firstCreated);
        throw;
    }
}

void transferLayers(const SkinLayerManager& source, const TransferSide& sourceSide, SkinLayerManager& destination,
                    const TransferSide& destinationSide, int32_t mode, const std::vector<InfluencePair>& pairs,
                    std::vector<Layer*>& created) {
    if (&source == &destination)
        throw StatusException(StatusCode::kFailure, "cannot transfer onto self");
    UpdateLock lock(destination);
    VertexMapping mapping;
    // With either mesh missing, the mapping stays empty and the layers are created without values.
    if (sourceSide.mesh && destinationSide.mesh) {
        try {
            buildVertexMapping(mapping, *sourceSide.mesh, *destinationSide.mesh, false, sourceSide.matrix,
                               destinationSide.matrix, 0, mode, destination.runner());
        } catch (const std::invalid_argument&) {
            throw StatusException(StatusCode::kFailure,
                                  "transfer: the source mesh is scaled to nothing in world space (singular matrix)");
        }
    }
    copyLayerTree(source, destination, mapping, pairs, created);
}

void TransferredLayers::adopt(SkinLayerManager& destination, const std::vector<Layer*>& created) {
    destination_ = &destination;
    created_ = created;
    topLevel_.clear();
    // Only direct children of the root are recorded, each with its id, so takeOut can confirm that
    // the id still resolves to the same pointer.
    for (Layer* l : created)
        if (l->parent == destination.root)
            topLevel_.emplace_back(l, l->id);
    taken_.clear();
    // One empty slot per top-level copy. A slot stays empty when takeOut finds its layer gone.
    taken_.resize(topLevel_.size());
    out_ = false;
}

void TransferredLayers::takeOut() {
    // Does nothing before adopt, and does nothing again until putBack has run.
    if (!destination_ || out_)
        return;
    UpdateLock lock(*destination_);
    for (size_t i = 0; i < topLevel_.size(); ++i) {
        Layer* l = topLevel_[i].first;
        // Skips a layer that has been deleted or moved under another parent since adopt.
        if (destination_->findLayer(topLevel_[i].second) == l && l->parent == destination_->root)
            taken_[i] = destination_->takeSubtree(l);
    }
    out_ = true;
}

void TransferredLayers::putBack() {
    if (!destination_ || !out_)
        return;
    UpdateLock lock(*destination_);
    for (auto& subtree : taken_) {
        if (subtree.empty())
            continue;
        // The pointer is read before restoreSubtree takes the owning list.
        Layer* l = subtree.front().get();
        destination_->restoreSubtree(std::move(subtree));
        // Left empty, so a slot that takeOut later skips still reads as untaken.
        subtree.clear();
        // Index -1 appends, so the top-level copies return after the root's existing children in
        // topLevel_ order.
        l->setParent(destination_->root, -1);
    }
    out_ = false;
}

} // namespace Transfer
} // namespace velane
