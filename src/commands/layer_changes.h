#pragma once

// Undoable change records: every edit of the layers command is one record.
// The command creates a record, gives it the manager, itself and the undo
// flag, runs doIt once and keeps the record for the host's undo queue, which
// then alternates undoIt and redoIt (starting with undo).
//
// Errors of a first run are thrown as velane::StatusException (or
// velane::SkinLayerException from the engine); undoIt and redoIt report none.
//
// Records refer to layers by pointer and remember their ids: before touching a
// layer again, undo and redo check that the id still names that layer, so a
// layer destroyed by a later change that left the undo queue is never touched.

#include "engine/clipboard.h"
#include "engine/exceptions.h"
#include "engine/layer.h"
#include "engine/layer_backup.h"
#include "engine/skin_layer_manager.h"
#include "engine/vertex_mapping.h"

#include <maya/MDGModifier.h>
#include <maya/MObject.h>
#include <maya/MPxCommand.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace SkinLayerChanges {

using velane::Layer;
using velane::LayerBackup;
using velane::LayerDataSnapshot;
using velane::MirrorEffectConfig;
using velane::SkinLayerManager;

// Type id of the layer data node that AttachData creates.
constexpr unsigned int kLayerDataNodeTypeId = 1137284;

// A layer pointer with the id it had when the record took it.
struct LayerRef {
    Layer* layer = nullptr;
    uint32_t id = 0;

    LayerRef() = default;
    explicit LayerRef(Layer* l) : layer(l), id(l ? l->id : 0) {}
    // The layer when the manager still has it registered under its id, else null.
    Layer* get(const SkinLayerManager* manager) const;
};

class SkinLayerChange {
public:
    SkinLayerManager* manager = nullptr;
    MPxCommand* command = nullptr;
    bool undoable = true;

    // First run; unless a record says otherwise it is redoIt.
    virtual void doIt();
    virtual void undoIt() = 0;
    virtual void redoIt() = 0;
    virtual ~SkinLayerChange();

protected:
    // Command results (nothing happens without a command).
    void setResult(const std::string& text) const;
    void setResult(int value) const;
    // The result text of a layer's attributes.
    void setLayerJsonResult(const Layer& layer) const;
    Layer* live(const LayerRef& ref) const { return ref.get(manager); }
};

// A new layer on top of `parent`.
// A leaf that receives its first child becomes a group, and its children then
// overwrite its weights and dq. This keeps the leaf's own values so that undo,
// once the leaf has no children again, gives them back.
struct LeafBecomingGroup {
    bool captured = false;
    velane::LayerBackup weights;
    velane::LayerBackup dq;

    // Call before the child is attached.
    void capture(SkinLayerManager& manager, Layer* parent);
    // Call after the child is detached again.
    void restore(SkinLayerManager& manager, Layer* parent);
};

class AddLayer : public SkinLayerChange {
public:
    LayerRef layer;
    bool forceEmpty = false;
    LayerRef parent;
    std::string name;
    LeafBecomingGroup parentAsLeaf;

    AddLayer(Layer* parent, std::string name, bool forceEmpty);
    void doIt() override;
    void undoIt() override;
    void redoIt() override;
};

// Takes a layer (and its subtree) out of the tree and the registry; undo puts
// it back with its id, position, children and data.
class RemoveLayer : public SkinLayerChange {
public:
    uint32_t layerId = 0;
    LayerRef previousParent;
    int previousIndex = -2;
    // The removed layer first, then its descendants; empty while attached.
    std::vector<std::unique_ptr<Layer>> owned;

    explicit RemoveLayer(uint32_t layerId);
    void undoIt() override;
    void redoIt() override;
};

class ChangeLayerName : public SkinLayerChange {
public:
    LayerRef layer;
    std::string previousName;
    std::string newName;

    ChangeLayerName(Layer* layer, std::string newName);
    void doIt() override;
    void undoIt() override;
    void redoIt() override;
};

class ChangeOpacity : public SkinLayerChange {
public:
    LayerRef layer;
    float previous = 1.0f;
    float value = 1.0f;

    ChangeOpacity(Layer* layer, float value);
    void doIt() override;
    void undoIt() override;
    void redoIt() override;
};

class ChangeEnabled : public SkinLayerChange {
public:
    LayerRef layer;
    bool previous = true;
    bool value = true;

    ChangeEnabled(Layer* layer, bool value);
    void doIt() override;
    void undoIt() override;
    void redoIt() override;
};

// The current layer; a null layer (or the root) means none.
class ChangeCurrentLayer : public SkinLayerChange {
public:
    LayerRef previous;
    LayerRef layer;

    explicit ChangeCurrentLayer(Layer* layer);
    void doIt() override;
    void undoIt() override;
    void redoIt() override;
};

// A layer's paint target (influence, velane::kPaintTargetMask or kPaintTargetDq).
class ChangeCurrentInfluence : public SkinLayerChange {
public:
    LayerRef layer;
    int32_t previous = velane::kPaintTargetNone;
    int32_t target = velane::kPaintTargetNone;

    ChangeCurrentInfluence(Layer* layer, int32_t target);
    void doIt() override;
    void undoIt() override;
    void redoIt() override;
};

// Moves a layer on top of a new parent; the new parent's paint target becomes
// its mask.
class ChangeLayerParent : public SkinLayerChange {
public:
    LayerRef layer;
    LayerRef newParent;
    LayerRef previousParent;
    int previousIndex = -2;
    ChangeCurrentInfluence parentTarget;
    LeafBecomingGroup parentAsLeaf;

    ChangeLayerParent(Layer* layer, Layer* newParent);
    void doIt() override;
    void undoIt() override;
    void redoIt() override;
};

// Moves a layer to another position among its siblings; indices beyond the
// top (and negative ones) put it on top.
class ChangeLayerIndex : public SkinLayerChange {
public:
    LayerRef layer;
    int previousIndex = -2;
    int newIndex = 0;

    ChangeLayerIndex(Layer* layer, int newIndex);
    void doIt() override;
    void undoIt() override;
    void redoIt() override;
};

// Creates the layer data node of a skinCluster and connects it.
class AttachData : public SkinLayerChange {
public:
    MDGModifier modifier;
    MObject skinCluster;

    explicit AttachData(const MObject& skinCluster);
    void undoIt() override;
    void redoIt() override;
    // The created node (null before the first run).
    const MObject& dataNode() const { return dataNode_; }

private:
    bool recorded_ = false;
    MObject dataNode_;
};

// Replaces one paint target of a layer with a value per vertex.
class SetLayerWeights : public SkinLayerChange {
public:
    LayerRef layer;
    std::vector<double> values;
    int32_t target = velane::kPaintTargetNone;
    LayerBackup backup;

    SetLayerWeights(Layer* layer, std::vector<double> values, int32_t target);
    // Checks the request, clamps the values at 1, saves the target and applies.
    void doIt() override;
    void undoIt() override;
    void redoIt() override;
};

// Marks a point in a layer's history: undo returns the layer to its state at
// the first run (whatever non-undoable edits came after), redo to the state
// it had at the first undo.
class CreateLayerWeightsSnapshot : public SkinLayerChange {
public:
    LayerRef layer;
    LayerBackup weightsBefore, maskBefore, dqBefore;
    LayerBackup weightsAfter, maskAfter, dqAfter;
    bool beforeCaptured = false;
    bool afterCaptured = false;

    explicit CreateLayerWeightsSnapshot(Layer* layer);
    void undoIt() override;
    void redoIt() override;
};

class TransparencyToMask : public SkinLayerChange {
public:
    LayerRef layer;
    LayerBackup maskBackup;
    LayerBackup weightsBackup;

    explicit TransparencyToMask(Layer* layer);
    void undoIt() override;
    void redoIt() override;
};

class MaskToTransparency : public SkinLayerChange {
public:
    LayerRef layer;
    LayerBackup weightsBackup;
    LayerBackup maskBackup;

    explicit MaskToTransparency(Layer* layer);
    void undoIt() override;
    void redoIt() override;
};

// Merges a layer into the sibling below it (the layer itself stays).
class MergeLayerChange : public SkinLayerChange {
public:
    LayerRef layer;
    LayerBackup lowerBackup;

    explicit MergeLayerChange(Layer* layer);
    void undoIt() override;
    void redoIt() override;
};

class PruneWeightsChange : public SkinLayerChange {
public:
    LayerRef layer;
    LayerBackup weightsBackup;
    LayerBackup maskBackup;
    float threshold = 0.0f;
    bool pruneWeights = false;
    bool pruneMask = false;

    PruneWeightsChange(Layer* layer, float threshold, bool pruneWeights, bool pruneMask);
    void undoIt() override;
    void redoIt() override;
};

// Copies (not undoable: the layer is unchanged) or cuts targets of a layer
// into the manager's clipboard.
class CutCopyLayerWeights : public SkinLayerChange {
public:
    LayerRef layer;
    std::vector<int32_t> targets;
    bool cut = false;
    LayerDataSnapshot snapshot;

    CutCopyLayerWeights(Layer* layer, std::vector<int32_t> targets, bool cut);
    void doIt() override;
    void undoIt() override;
    void redoIt() override;
};

class PasteLayerWeights : public SkinLayerChange {
public:
    LayerRef layer;
    velane::PasteMode mode = velane::PasteMode::Replace;
    LayerDataSnapshot snapshot;

    PasteLayerWeights(Layer* layer, velane::PasteMode mode);
    void doIt() override;
    void undoIt() override;
    void redoIt() override;
};

// Mirrors a whole layer once. The mirror step itself is not built yet: the
// first run currently changes nothing (see mirrorWholeLayerNotBuiltYet).
class MirrorLayer : public SkinLayerChange {
public:
    LayerRef layer;
    MirrorEffectConfig options;
    LayerDataSnapshot snapshot;

    MirrorLayer(Layer* layer, const MirrorEffectConfig& options);
    void doIt() override;
    void undoIt() override;
    void redoIt() override;
};

// A layer's mirror-effect switches.
class LayerMirrorEffectsChange : public SkinLayerChange {
public:
    LayerRef layer;
    MirrorEffectConfig setting;
    MirrorEffectConfig previous{3, false, false, false};

    LayerMirrorEffectsChange(Layer* layer, const MirrorEffectConfig& setting);
    void doIt() override;
    void undoIt() override;
    void redoIt() override;
};

class SetMaxInfluencesPerVert : public SkinLayerChange {
public:
    int32_t previous = 0;
    int32_t value = 0;

    explicit SetMaxInfluencesPerVert(int32_t value);
    void doIt() override;
    void undoIt() override;
    void redoIt() override;
};

class SetPruneFilterValue : public SkinLayerChange {
public:
    float previous = 0.0f;
    float value = 0.0f;

    explicit SetPruneFilterValue(float value);
    void doIt() override;
    void undoIt() override;
    void redoIt() override;
};

// Stands for a weight transfer onto another manager in the undo queue. The
// transfer itself is done elsewhere; with its layer list empty, this record
// changes nothing.
class TransferWeightsChange : public SkinLayerChange {
public:
    SkinLayerManager* sourceManager = nullptr;
    std::vector<velane::InfluencePair> influencePairs;
    std::vector<Layer*> layers;
    int32_t vertexTransferMode = 0;

    TransferWeightsChange(SkinLayerManager* sourceManager, std::vector<velane::InfluencePair> pairs,
                          int32_t vertexTransferMode);
    void doIt() override;
    void undoIt() override;
    void redoIt() override;
};

} // namespace SkinLayerChanges
