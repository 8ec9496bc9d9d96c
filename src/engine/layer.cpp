/*
 * Implements a layer's place in the layer tree and its property setters. Each setter takes an
 * update lock on the owning manager and marks the layer dirty for all vertices, so its composed
 * result is rebuilt. Reparenting unlinks the layer from its old parent's children and links it
 * into the new parent's. It also points the layer's weights and mirrored weights at the new
 * parent's weights.
 */
#include "engine/layer.h"

#include "engine/exceptions.h"
#include "engine/host_interfaces.h"
#include "engine/skin_layer_manager.h"

#include <algorithm>

namespace velane {

namespace {

// Recompute hook installed in every layer's effects; it does nothing for an effects block without
// an owner or for a layer without a manager.
void recomputeWholeLayer(LayerEffects& effects) {
    Layer* layer = effects.owner;
    if (!layer || !layer->manager)
        return;
    UpdateLock lock(*layer->manager);
    layer->manager->markDirty(layer, kChangeAll);
}

void setAllVertices(VertexSet& set, uint32_t vertexCount) {
    set.clear();
    set.setRange(0, vertexCount);
}

} // namespace

Layer::Layer(SkinLayerManager& owner, uint32_t layerId) : id(layerId), manager(&owner) {
    weights.rows = owner.vertexCount;
    effects.owner = this;
    effects.recompute = &recomputeWholeLayer;
}

void Layer::setParent(Layer* newParent, int index) {
    // Walking the new parent's ancestors for this layer rejects both parenting a layer to itself
    // and moving it under one of its own descendants.
    if (newParent && (newParent == this || newParent->isDescendantOf(this)))
        throw StatusException(StatusCode::kInvalidParameter, "Can't create circular dependency");

    if (parent) {
        Layer* oldParent = parent;
        auto& siblings = oldParent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        // The old parent loses this child's contribution, so it is recomposed for all vertices.
        manager->markDirty(oldParent, kChangeAll);
    }
    parent = newParent;

    if (!newParent) {
        // A detached layer composes into nothing; it may outlive its old parent.
        weights.setTarget(nullptr);
        effects.mirroredWeights.setTarget(nullptr);
        // The manager's current layer is cleared when it is this layer or lies anywhere in the
        // detached subtree.
        Layer* current = manager->currentLayer;
        if (current && (current == this || current->isDescendantOf(this)))
            manager->setCurrentLayer(nullptr);
        return;
    }

    auto& siblings = newParent->children;
    // The index counts the siblings left after removal: moving the bottom one of three children of
    // the same parent to index 2 sees only two siblings, so it appends on top.
    if (index >= 0 && static_cast<size_t>(index) < siblings.size())
        siblings.insert(siblings.begin() + index, this);
    else
        siblings.push_back(this);

    weights.setTarget(&newParent->weights);
    effects.mirroredWeights.setTarget(&newParent->weights);
    manager->markDirty(newParent, kChangeAll);
}

int Layer::indexInParent() const {
    // A parent whose children list lacks this layer also gives -2, never -1.
    if (!parent)
        return -2;
    const auto& siblings = parent->children;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    return it == siblings.end() ? -2 : static_cast<int>(it - siblings.begin());
}

bool Layer::isDescendantOf(const Layer* other) const {
    for (const Layer* p = parent; p; p = p->parent)
        if (p == other)
            return true;
    return false;
}

void Layer::setName(const std::string& text) { name = text; }

void Layer::setOpacity(float value) {
    UpdateLock lock(*manager);
    opacity = value;
    manager->markDirty(this, kChangeAll);
}

void Layer::setEnabled(bool value) {
    UpdateLock lock(*manager);
    enabled = value;
    manager->markDirty(this, kChangeAll);
}

void Layer::setPaintTarget(int32_t code) {
    // Setting the same code again returns early, with no event, no rehighlight and no recolour.
    if (code == paintTarget)
        return;
    UpdateLock lock(*manager);
    paintTarget = code;
    fireScriptEvent("currentPaintTargetChanged");
    if (PaintToolHooks* hooks = paintToolHooks())
        hooks->rehighlightPaintTarget(*manager);
    // Only the display is refreshed, for every vertex, because the painted channel changed; the
    // layer is not marked dirty, as its data did not change.
    setAllVertices(manager->displayState.recolour, manager->vertexCount);
}

} // namespace velane
