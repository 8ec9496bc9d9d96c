/*
 * Implements the undoable change records of the layers command: each record runs doIt once, then
 * the host alternates undoIt and redoIt on it. Records hold layers as LayerRef pointer/id pairs,
 * and every undo and redo first passes them through live(), which only returns a layer the manager
 * still registers under that id; a layer that is gone turns the step into a no-op. First runs
 * validate their input and throw StatusException, while undo and redo report nothing. Tree edits
 * run under an UpdateLock on the manager, and value edits keep LayerBackup or LayerDataSnapshot
 * copies that undo and redo write back before marking the layer dirty.
 */
#include "commands/layer_changes.h"

#include "engine/layer_json.h"
#include "engine/update_lock.h"
#include "engine/weight_ops.h"
#include "host/layer_transfer_host.h"
#include "host/skin_cluster_access.h"
#include "host/status.h"
#include "mirror/mirror_layer.h"
#include "mirror/mirror_mapping.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MFnSkinCluster.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <algorithm>
#include <utility>

namespace SkinLayerChanges {

using velane::StatusCode;
using velane::StatusException;
using velane::UpdateLock;

namespace {

// Refuses an influence that the skinCluster has no `matrix` element for.
void checkSkinClusterInfluence(const velane::HostHandle& handle, int32_t influence) {
    // Matches the logical index against the existing indices of the skinCluster's matrix array
    // plug by a linear scan. A failure to read the cluster or its plug throws through
    // throwIfFailed.
    MObject cluster = velane::handleObject(handle);
    MStatus status;
    MFnSkinCluster skinFn(cluster, &status);
    velane::throwIfFailed(status, "Failed to initialize skincluster data while checking logical influence index");
    MPlug matrix = skinFn.findPlug("matrix", true, &status);
    velane::throwIfFailed(status, "gettting cluster input matrix");
    MIntArray indices;
    matrix.getExistingArrayAttributeIndices(indices);
    for (unsigned int i = 0; i < indices.length(); ++i)
        if (indices[i] == influence)
            return;
    throw StatusException(StatusCode::kInvalidParameter, "Skin cluster does not have provided logical influence");
}

} // namespace

// ---------------------------------------------------------------- base

Layer* LayerRef::get(const SkinLayerManager* manager) const {
    // Comparing the registered pointer, not just finding the id, means an id now held by another
    // layer still gives null. A null manager also gives null.
    if (!layer || !manager)
        return nullptr;
    return manager->findLayer(id) == layer ? layer : nullptr;
}

SkinLayerChange::~SkinLayerChange() = default;

void SkinLayerChange::doIt() { redoIt(); }

// Backups are written back in list order, then the whole layer is marked dirty with kChangeAll.
void SkinLayerChange::restoreAndMarkDirty(Layer& layer, std::initializer_list<LayerBackup*> backups) const {
    for (LayerBackup* backup : backups)
        backup->restore();
    manager->markDirty(&layer, velane::kChangeAll);
}

void SkinLayerChange::setResult(const std::string& text) const {
    // A record run without a command sets no result; ChangeLayerParent's nested paint-target
    // record never gets a command, so its layer-attribute result is skipped.
    if (command)
        command->setResult(MString(text.c_str()));
}

void SkinLayerChange::setResult(int value) const {
    if (command)
        command->setResult(value);
}

void SkinLayerChange::setLayerJsonResult(const Layer& layer) const {
    if (command)
        setResult(velane::writeLayerJson(layer));
}

// ---------------------------------------------------------------- AddLayer

AddLayer::AddLayer(Layer* parentLayer, std::string layerName, bool forceEmptyLayer)
    : forceEmpty(forceEmptyLayer), parent(parentLayer), name(std::move(layerName)) {}

void LeafBecomingGroup::capture(SkinLayerManager& manager, Layer* parent) {
    // Only a non-root parent that has no children yet is captured, since only it turns from leaf
    // into group. With no parent, the root or an existing group, nothing is saved and restore
    // later does nothing.
    captured = parent && parent != manager.root && parent->children.empty();
    if (captured) {
        velane::backupWeights(weights, *parent);
        velane::backupArray(dq, *parent, parent->dq);
    }
}

void LeafBecomingGroup::restore(SkinLayerManager& manager, Layer* parent) {
    // Runs only once the child is detached again, so the parent is a leaf once more and its own
    // weights and dq values apply again.
    if (!captured || !parent || !parent->children.empty())
        return;
    weights.restore();
    dq.restore();
    manager.markDirty(parent, velane::kChangeAll);
}

void AddLayer::doIt() {
    // The skin weights are copied before the layer is created, so the copy is taken while the tree
    // is still as it was.
    if (forceEmpty)
        skinBefore_.captureIfEmpty(*manager);
    UpdateLock lock(*manager);
    Layer* created = manager->createLayer(-1);
    layer = LayerRef(created);
    // Only the first layer of a tree that is not forced empty is filled from the skinCluster;
    // whether it was filled picks which skin weights undo gives back.
    first = !forceEmpty && manager->root->children.empty();
    if (first)
        filledFromSkin_ = manager->fillFirstLayer(created, forceEmpty);
    created->setName(name);
    // The parent's leaf values are captured before redoIt attaches the child, as LeafBecomingGroup
    // requires.
    parentAsLeaf.capture(*manager, live(parent));
    redoIt();
    setResult(static_cast<int>(created->id));
}

void AddLayer::undoIt() {
    Layer* l = live(layer);
    if (!l)
        return;
    {
        UpdateLock lock(*manager);
        // Only detached: the layer stays registered, so redo still finds it through live().
        l->setParent(nullptr, -2);
        parentAsLeaf.restore(*manager, live(parent));
    }
    // Once the emptied tree has been composed: it composes no blend weights.
    if (filledFromSkin_)
        velane::EmptyTreeSkinWeights::restoreIfEmpty(*manager, *l);
    else
        skinBefore_.restoreIfEmpty();
}

void AddLayer::redoIt() {
    Layer* l = live(layer);
    if (!l)
        return;
    Layer* p = live(parent);
    // A parent that is gone meanwhile puts the layer under the root.
    if (!p)
        p = manager->root;
    UpdateLock lock(*manager);
    l->setParent(p, -1);
    // The first layer is made current once it is in the tree (before that the
    // root has no child to make current), on every redo as well: its undo
    // cleared the current layer.
    if (first)
        manager->ensureCurrentLayer();
}

// ---------------------------------------------------------------- RemoveLayer

RemoveLayer::RemoveLayer(uint32_t id) : layerId(id) {}

void RemoveLayer::redoIt() {
    // The layer is looked up by id on every redo, because undo puts back the same id. The root is
    // never removed.
    UpdateLock lock(*manager);
    Layer* l = manager->findLayer(layerId);
    if (!l || l == manager->root)
        return;
    // Parent, position and current layer are recorded before detaching, since detaching changes
    // all three.
    previousParent = LayerRef(l->parent);
    previousIndex = l->indexInParent();
    previousCurrent = LayerRef(manager->currentLayer);
    l->setParent(nullptr, previousIndex);
    // takeSubtree moves ownership into owned, and ensureCurrentLayer picks a new current layer in
    // case the removed one was current.
    owned = manager->takeSubtree(l);
    manager->ensureCurrentLayer();
}

void RemoveLayer::undoIt() {
    // An empty list means redo removed nothing (no such layer, or the root), so there is nothing
    // to put back.
    if (owned.empty())
        return;
    UpdateLock lock(*manager);
    // The front pointer is taken before owned is moved out, and owned is cleared afterwards so it
    // reads empty while the layer is attached.
    Layer* l = owned.front().get();
    manager->restoreSubtree(std::move(owned));
    owned.clear();
    // A layer that had no parent is left detached.
    if (previousParent.layer) {
        // A parent that is gone meanwhile leaves the layer at the top level.
        Layer* p = live(previousParent);
        l->setParent(p ? p : manager->root, p ? previousIndex : -1);
    }
    // The current layer as it was before the removal.
    if (Layer* current = live(previousCurrent))
        manager->setCurrentLayer(current);
    else if (!previousCurrent.layer)
        manager->setCurrentLayer(nullptr);
    else
        manager->ensureCurrentLayer();
}

// ---------------------------------------------------------------- properties

void LayerEnabledProperty::set(SkinLayerManager& manager, Layer& layer, bool value) {
    // Only enabling takes an UpdateLock among these setters.
    UpdateLock lock(manager);
    layer.setEnabled(value);
}

void LayerMirrorEffectsProperty::set(SkinLayerManager&, Layer& layer, const MirrorEffectConfig& value) {
    layer.effects.config = value;
    layer.effects.callRecompute();
}

void InfluenceLimitProperty::set(SkinLayerManager& manager, SkinLayerManager&, int32_t value) {
    // A manager-level property: PropertyChange passes the same manager as both arguments, so the
    // second one is ignored.
    manager.setInfluenceLimitPerVertex(static_cast<uint32_t>(value));
}

void PruneFilterProperty::set(SkinLayerManager& manager, SkinLayerManager&, float value) {
    manager.setPruneFilterThreshold(value);
}

ChangeCurrentLayer::ChangeCurrentLayer(Layer* l) : layer(l) {}

void ChangeCurrentLayer::doIt() {
    // The previous layer is taken once; undo and redo go through live(), so a layer that is gone
    // makes no layer current.
    previous = LayerRef(manager->currentLayer);
    redoIt();
}

void ChangeCurrentLayer::undoIt() { manager->setCurrentLayer(live(previous)); }

void ChangeCurrentLayer::redoIt() { manager->setCurrentLayer(live(layer)); }

// ---------------------------------------------------------------- tree moves

ChangeLayerParent::ChangeLayerParent(Layer* l, Layer* parent)
    : layer(l), newParent(parent), parentTarget(parent, velane::kPaintTargetMask) {}

void ChangeLayerParent::doIt() {
    UpdateLock lock(*manager);
    // The first run uses the raw pointer it was given; its old position is saved before anything
    // moves it.
    Layer* l = layer.layer;
    previousParent = LayerRef(l->parent);
    previousIndex = l->indexInParent();
    parentTarget.manager = manager;
    parentTarget.undoable = undoable;
    // The nested paint-target record runs only when there is a new parent and inherits this
    // record's manager and undo flag; it sets the new parent's paint target to the mask.
    if (newParent.layer)
        parentTarget.doIt();
    // Captured before redoIt attaches the layer, while the new parent may still be a leaf.
    parentAsLeaf.capture(*manager, newParent.layer);
    try {
        redoIt();
    } catch (...) {
        // A refused move (a cycle) leaves nothing behind, the parent's paint
        // target included: a failed command has no undo entry to restore it.
        parentTarget.undoIt();
        throw;
    }
    setLayerJsonResult(*l);
}

void ChangeLayerParent::undoIt() {
    Layer* l = live(layer);
    if (!l)
        return;
    UpdateLock lock(*manager);
    parentTarget.undoIt();
    // No previous parent leaves the layer detached; a live one takes it back at its old index; a
    // vanished one sends it to the root.
    Layer* p = previousParent.layer ? live(previousParent) : nullptr;
    if (previousParent.layer && !p)
        p = manager->root; // the old parent is gone: back to the top level
    l->setParent(p, previousIndex);
    // The new parent's leaf values come back only after the layer has left it.
    parentAsLeaf.restore(*manager, newParent.layer ? live(newParent) : nullptr);
}

void ChangeLayerParent::redoIt() {
    Layer* l = live(layer);
    if (!l)
        return;
    UpdateLock lock(*manager);
    Layer* p = newParent.layer ? live(newParent) : nullptr;
    // A new parent that is gone makes redo do nothing, paint target included.
    if (newParent.layer && !p)
        return;
    l->setParent(p, -1);
    parentTarget.redoIt();
}

ChangeLayerIndex::ChangeLayerIndex(Layer* l, int index) : layer(l), newIndex(index) {}

void ChangeLayerIndex::doIt() {
    Layer* l = layer.layer;
    // A layer with no parent keeps previousIndex at -2, and both undo and redo then do nothing.
    if (l->parent) {
        previousIndex = l->indexInParent();
        const unsigned top = static_cast<unsigned>(l->parent->children.size()) - 1u;
        // The unsigned cast also catches negative indices: with 3 siblings top is 2, so 5 becomes
        // 2 and -1, read as 4294967295, becomes 2 as well.
        if (static_cast<unsigned>(newIndex) > top)
            newIndex = static_cast<int>(top);
    }
    redoIt();
    setLayerJsonResult(*l);
}

void ChangeLayerIndex::undoIt() {
    Layer* l = live(layer);
    if (!l || !l->parent)
        return;
    UpdateLock lock(*manager);
    // Setting the same parent again only moves the layer among its siblings.
    l->setParent(l->parent, previousIndex);
}

void ChangeLayerIndex::redoIt() {
    Layer* l = live(layer);
    if (!l || !l->parent)
        return;
    UpdateLock lock(*manager);
    l->setParent(l->parent, newIndex);
}

// ---------------------------------------------------------------- AttachLayerData

AttachLayerData::AttachLayerData(const MObject& cluster) : skinCluster(cluster) {}

void AttachLayerData::redoIt() {
    // The modifier records: create the data node, name it with the prefix plus the cluster's name,
    // connect the cluster's message plug to its skinCluster plug and set normalizeWeights to 0. A
    // throw before recorded_ is set leaves nothing flagged as recorded, and undo then does
    // nothing.
    if (!recorded_) {
        // Recorded once; a redo after an undo replays the same operations,
        // so the skinCluster never gets a second data node.
        MStatus status;
        MFnDependencyNode clusterFn(skinCluster, &status);
        velane::throwIfFailed(status, "attach layer data: not a dependency node");
        dataNode_ = modifier.createNode(MTypeId(kLayerDataNodeTypeId), &status);
        velane::throwIfFailed(status, "attach layer data: could not create the layer data node");
        MString nodeName(velane::kLayerDataNodeNamePrefix);
        nodeName += clusterFn.name();
        velane::throwIfFailed(modifier.renameNode(dataNode_, nodeName), "attach layer data: could not name the node");
        MFnDependencyNode nodeFn(dataNode_, &status);
        velane::throwIfFailed(status, "attach layer data: could not open the layer data node");
        MPlug source = clusterFn.findPlug("message", true, &status);
        velane::throwIfFailed(status, "attach layer data: skinCluster has no message plug");
        MPlug destination = nodeFn.findPlug("skinCluster", true, &status);
        velane::throwIfFailed(status, "attach layer data: layer data node has no skinCluster plug");
        velane::throwIfFailed(modifier.connect(source, destination),
                              "attach layer data: could not connect the skinCluster");
        MPlug normalize = clusterFn.findPlug("normalizeWeights", true, &status);
        velane::throwIfFailed(status, "attach layer data: skinCluster has no normalizeWeights plug");
        velane::throwIfFailed(modifier.newPlugValueInt(normalize, 0),
                              "attach layer data: could not set normalizeWeights");
        recorded_ = true;
    }
    // Executes the recorded operations; on a redo the same modifier runs them again.
    velane::throwIfFailed(modifier.doIt(), "attach layer data: could not change the scene");
}

void AttachLayerData::undoIt() {
    if (recorded_)
        modifier.undoIt();
}

// ---------------------------------------------------------------- layer values

SetLayerWeights::SetLayerWeights(Layer* l, std::vector<double> v, int32_t code)
    : layer(l), values(std::move(v)), target(code) {}

void SetLayerWeights::doIt() {
    Layer* l = layer.layer;
    // A non-negative target is an influence. Empty values unset a target, which only the mask and
    // dq allow; non-empty values need one per vertex.
    const bool influence = target >= 0;
    if (values.empty() && influence)
        throw StatusException(StatusCode::kInvalidParameter, "Cannot unset weights for an influence");
    if (!values.empty() && values.size() != manager->vertexCount)
        throw StatusException(StatusCode::kInvalidParameter, "Invalid vertex count");
    if (influence && manager->skinCluster)
        checkSkinClusterInfluence(manager->skinCluster, target);

    // Weights, mask and dq values are all fractions: negative ones would
    // give negative skin weights.
    for (double& value : values)
        value = std::clamp(value, 0.0, 1.0);

    // The backup matches the target (mask, dq or weights) and is taken only for an undoable run.
    if (undoable) {
        if (target == velane::kPaintTargetMask)
            velane::backupArray(backup, *l, l->mask);
        else if (target == velane::kPaintTargetDq)
            velane::backupArray(backup, *l, l->dq);
        else
            velane::backupWeights(backup, *l);
    }
    redoIt();
}

void SetLayerWeights::undoIt() {
    Layer* l = live(layer);
    if (!l)
        return;
    restoreAndMarkDirty(*l, {&backup});
    // Flushed so the restored values take effect at once.
    manager->flush();
}

void SetLayerWeights::redoIt() {
    // Each redo writes the clamped values again.
    if (Layer* l = live(layer))
        velane::setTargetValues(*l, target, values);
}

CreateLayerWeightsSnapshot::CreateLayerWeightsSnapshot(Layer* l) : layer(l) {}

void CreateLayerWeightsSnapshot::undoIt() {
    Layer* l = live(layer);
    if (!l)
        return;
    // The after state is captured only at the first undo. A sequence goes: doIt (which is redoIt)
    // captures before; later edits; undo captures after and restores before; redo restores after.
    if (!afterCaptured) {
        velane::backupWeights(weightsAfter, *l);
        velane::backupArray(maskAfter, *l, l->mask);
        velane::backupArray(dqAfter, *l, l->dq);
        afterCaptured = true;
    }
    if (beforeCaptured)
        restoreAndMarkDirty(*l, {&weightsBefore, &maskBefore, &dqBefore});
}

void CreateLayerWeightsSnapshot::redoIt() {
    Layer* l = live(layer);
    if (!l)
        return;
    // Captured on the first run; since after is not captured yet, that run changes nothing.
    if (!beforeCaptured) {
        velane::backupWeights(weightsBefore, *l);
        velane::backupArray(maskBefore, *l, l->mask);
        velane::backupArray(dqBefore, *l, l->dq);
        beforeCaptured = true;
    }
    if (afterCaptured)
        restoreAndMarkDirty(*l, {&weightsAfter, &maskAfter, &dqAfter});
}

void WeightsAndMaskChange::undoIt() {
    if (Layer* l = live(layer))
        restoreAndMarkDirty(*l, {&weightsBackup, &maskBackup});
}

void WeightsAndMaskChange::redoIt() {
    // Every redo runs the edit again, which refills both backups.
    if (Layer* l = live(layer))
        apply(*l);
}

void TransparencyToMask::apply(Layer& l) { velane::transparencyToMask(l, weightsBackup, maskBackup); }

void MaskToTransparency::apply(Layer& l) { velane::maskToTransparency(l, weightsBackup, maskBackup); }

PruneLayerWeights::PruneLayerWeights(Layer* l, float t, bool weights, bool mask)
    : WeightsAndMaskChange(l), threshold(t), pruneWeights(weights), pruneMask(mask) {}

void PruneLayerWeights::apply(Layer& l) {
    velane::pruneLayer(l, threshold, pruneWeights, pruneMask, weightsBackup, maskBackup);
}

MergeLayerDown::MergeLayerDown(Layer* l) : layer(l) {}

void MergeLayerDown::undoIt() {
    // The lower layer is reached through the backup's weights target and checked against the
    // registry by id and pointer.
    Layer* l = live(layer);
    if (!l)
        return;
    // The lower layer may have been removed meanwhile; only write into it
    // while it is still registered.
    Layer* lower = lowerBackup.weightsTarget;
    if (lower && manager->findLayer(lower->id) == lower) {
        lowerBackup.restore();
        // The lower layer's mirrored copy (with a live effect) is made again
        // from its values only when it is marked itself.
        manager->markDirty(lower, velane::kChangeAll);
    }
    // Undo marks both layers with kChangeAll, while redo marks only kChangeWeights.
    manager->markDirty(l, velane::kChangeAll);
}

void MergeLayerDown::redoIt() {
    if (Layer* l = live(layer)) {
        // mergeDown fills lowerBackup, whose weights target is the lower layer.
        velane::mergeDown(*l, lowerBackup);
        if (Layer* lower = lowerBackup.weightsTarget)
            manager->markDirty(lower, velane::kChangeWeights);
        manager->markDirty(l, velane::kChangeWeights);
    }
}

// ---------------------------------------------------------------- clipboard

CutCopyLayerWeights::CutCopyLayerWeights(Layer* l, std::vector<int32_t> codes, bool isCut)
    : layer(l), targets(std::move(codes)), cut(isCut), snapshot(l) {}

void CutCopyLayerWeights::doIt() {
    // Every target must be one a paste can write back: the mask, the dq
    // values or an influence of the skinCluster.
    for (int32_t target : targets) {
        if (target == velane::kPaintTargetMask || target == velane::kPaintTargetDq)
            continue;
        // Any other negative code is neither mask nor dq, and is refused.
        if (target < 0)
            throw StatusException(StatusCode::kInvalidParameter, "invalid influence specified");
        if (manager->skinCluster)
            checkSkinClusterInfluence(manager->skinCluster, target);
    }
    UpdateLock lock(*manager);
    // A plain copy turns off the undo flag because the layer is not changed, and it gets no
    // snapshot.
    if (!cut)
        undoable = false;
    velane::copyToClipboard(*layer.layer, targets, cut, cut ? &snapshot : nullptr);
}

void CutCopyLayerWeights::undoIt() {
    if (live(layer))
        snapshot.undo();
}

void CutCopyLayerWeights::redoIt() {
    if (live(layer))
        snapshot.redo();
}

PasteLayerWeights::PasteLayerWeights(Layer* l, velane::PasteMode pasteMode) : layer(l), mode(pasteMode), snapshot(l) {}

// pasteFromClipboard fills the snapshot that undo and redo replay.
void PasteLayerWeights::doIt() { velane::pasteFromClipboard(*layer.layer, mode, snapshot); }

void PasteLayerWeights::undoIt() {
    if (live(layer))
        snapshot.undo();
}

void PasteLayerWeights::redoIt() {
    if (live(layer))
        snapshot.redo();
}

// ---------------------------------------------------------------- mirroring

MirrorLayer::MirrorLayer(Layer* l, const MirrorEffectConfig& mirrorOptions)
    : layer(l), options(mirrorOptions), snapshot(l) {}

void MirrorLayer::doIt() {
    Layer& target = *layer.layer;
    // The mirror settings come from the layer's own manager.
    velane::MirrorSettings& settings = target.manager->mirrorSettings;
    // Without influence pairs there is nothing to mirror; a mapping that cannot
    // be built has shown its message already and fails the command.
    if (settings.influencesMapping.empty())
        return;
    if (!velane::ensureMirrorMapping(settings))
        throw StatusException(StatusCode::kFailure, "");
    velane::mirrorWholeLayer(target, &snapshot, options);
}

void MirrorLayer::undoIt() {
    if (live(layer))
        snapshot.undo();
}

void MirrorLayer::redoIt() {
    if (live(layer))
        snapshot.redo();
}

// ---------------------------------------------------------------- transfer

TransferWeights::TransferWeights(SkinLayerManager* receiving, std::vector<velane::InfluencePair> pairs, int32_t mode)
    : destination(receiving), influencePairs(std::move(pairs)), vertexTransferMode(mode) {}

void TransferWeights::doIt() {
    // Both managers must exist. The destination's skin weights are copied before the transfer, so
    // undo can restore them when the destination had no layers.
    if (!manager || !destination)
        throw StatusException(StatusCode::kFailure, "no second mesh detected");
    skinBefore_.captureIfEmpty(*destination);
    std::vector<Layer*> created;
    velane::transferLayers(*manager, *destination, vertexTransferMode, influencePairs, created);
    created_.adopt(*destination, created);
}

void TransferWeights::undoIt() {
    // The copies are taken out before the skin weights are restored.
    created_.takeOut();
    skinBefore_.restoreIfEmpty();
}

// Redo only puts the copies back; the skin weights are not copied again.
void TransferWeights::redoIt() { created_.putBack(); }

} // namespace SkinLayerChanges
