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
#include "engine/constants.h"
#include "engine/empty_tree_skin.h"
#include "engine/exceptions.h"
#include "engine/layer.h"
#include "engine/layer_backup.h"
#include "engine/skin_layer_manager.h"
#include "engine/vertex_mapping.h"
#include "mirror/layer_transfer.h"

#include <maya/MDGModifier.h>
#include <maya/MObject.h>
#include <maya/MPxCommand.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace SkinLayerChanges {

using velane::Layer;
using velane::LayerBackup;
using velane::LayerDataSnapshot;
using velane::MirrorEffectConfig;
using velane::SkinLayerManager;

using velane::kLayerDataNodeTypeId;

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
    // Restores the backups, then marks the layer dirty throughout.
    void restoreAndMarkDirty(Layer& layer, std::initializer_list<LayerBackup*> backups) const;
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
    bool first = false; // the first layer of the tree, filled from the skinCluster
    LayerRef parent;
    std::string name;
    LeafBecomingGroup parentAsLeaf;

    AddLayer(Layer* parent, std::string name, bool forceEmpty);
    void doIt() override;
    void undoIt() override;
    void redoIt() override;

private:
    // The skin weights from before the first layer, which its undo gives back:
    // the first layer's own when it was filled from them (undoing the edits
    // after it gave it them back), else a copy taken before an empty one.
    bool filledFromSkin_ = false;
    velane::EmptyTreeSkinWeights skinBefore_;
};

// Takes a layer (and its subtree) out of the tree and the registry; undo puts
// it back with its id, position, children and data.
class RemoveLayer : public SkinLayerChange {
public:
    uint32_t layerId = 0;
    LayerRef previousParent;
    int previousIndex = -2;
    LayerRef previousCurrent;
    // The removed layer first, then its descendants; empty while attached.
    std::vector<std::unique_ptr<Layer>> owned;

    explicit RemoveLayer(uint32_t layerId);
    void undoIt() override;
    void redoIt() override;
};

// A record that sets one value and gives the previous one back on undo.
// `Property` says where the value lives and how it is written:
//   using Target = Layer or SkinLayerManager;  using Value = ...;
//   static Value get(const Target&);
//   static void set(SkinLayerManager&, Target&, const Value&);
// A layer property's first run returns the layer's attributes.
template <class Property>
class PropertyChange : public SkinLayerChange {
public:
    using Value = typename Property::Value;
    static constexpr bool kOnLayer = std::is_same_v<typename Property::Target, Layer>;

    LayerRef layer; // layer properties only
    Value previous{};
    Value value{};

    PropertyChange(Layer* l, Value v) : layer(l), value(std::move(v)) {}
    explicit PropertyChange(Value v) : value(std::move(v)) {}

    void doIt() override {
        previous = Property::get(*target(true));
        redoIt();
        if constexpr (kOnLayer)
            setLayerJsonResult(*layer.layer);
    }
    void undoIt() override { apply(previous); }
    void redoIt() override { apply(value); }

private:
    // The layer (null once it is gone) or the manager. The first run uses the
    // layer it was given.
    typename Property::Target* target(bool firstRun) const {
        if constexpr (kOnLayer)
            return firstRun ? layer.layer : live(layer);
        else
            return manager;
    }
    void apply(const Value& v) {
        if (auto* t = target(false))
            Property::set(*manager, *t, v);
    }
};

struct LayerNameProperty {
    using Target = Layer;
    using Value = std::string;
    static Value get(const Layer& l) { return l.name; }
    static void set(SkinLayerManager&, Layer& l, const Value& v) { l.setName(v); }
};
struct LayerOpacityProperty {
    using Target = Layer;
    using Value = float;
    static Value get(const Layer& l) { return l.opacity; }
    static void set(SkinLayerManager&, Layer& l, Value v) { l.setOpacity(v); }
};
struct LayerEnabledProperty {
    using Target = Layer;
    using Value = bool;
    static Value get(const Layer& l) { return l.enabled; }
    static void set(SkinLayerManager& m, Layer& l, Value v);
};
// An influence, velane::kPaintTargetMask or kPaintTargetDq.
struct LayerPaintTargetProperty {
    using Target = Layer;
    using Value = int32_t;
    static Value get(const Layer& l) { return l.paintTarget; }
    static void set(SkinLayerManager&, Layer& l, Value v) { l.setPaintTarget(v); }
};
struct LayerMirrorEffectsProperty {
    using Target = Layer;
    using Value = MirrorEffectConfig;
    static Value get(const Layer& l) { return l.effects.config; }
    static void set(SkinLayerManager&, Layer& l, const Value& v);
};
struct InfluenceLimitProperty {
    using Target = SkinLayerManager;
    using Value = int32_t;
    static Value get(const SkinLayerManager& m) { return static_cast<int32_t>(m.influenceLimitPerVertex); }
    static void set(SkinLayerManager& m, SkinLayerManager&, Value v);
};
struct PruneFilterProperty {
    using Target = SkinLayerManager;
    using Value = float;
    static Value get(const SkinLayerManager& m) { return m.pruneFilterThreshold; }
    static void set(SkinLayerManager& m, SkinLayerManager&, Value v);
};

using ChangeLayerName = PropertyChange<LayerNameProperty>;
using ChangeLayerOpacity = PropertyChange<LayerOpacityProperty>;
using ChangeLayerEnabled = PropertyChange<LayerEnabledProperty>;
using ChangeLayerPaintTarget = PropertyChange<LayerPaintTargetProperty>;
// A layer's mirror-effect switches.
using ChangeLayerMirrorEffects = PropertyChange<LayerMirrorEffectsProperty>;
using ChangeInfluenceLimit = PropertyChange<InfluenceLimitProperty>;
using ChangePruneFilter = PropertyChange<PruneFilterProperty>;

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

// Moves a layer on top of a new parent; the new parent's paint target becomes
// its mask.
class ChangeLayerParent : public SkinLayerChange {
public:
    LayerRef layer;
    LayerRef newParent;
    LayerRef previousParent;
    int previousIndex = -2;
    ChangeLayerPaintTarget parentTarget;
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
class AttachLayerData : public SkinLayerChange {
public:
    MDGModifier modifier;
    MObject skinCluster;

    explicit AttachLayerData(const MObject& skinCluster);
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
    // Checks the request, clamps the values to 0..1, saves the target and applies.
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

// An edit of a layer's weights and mask that backs up what it overwrites:
// undo restores the backups and marks the layer dirty.
class WeightsAndMaskChange : public SkinLayerChange {
public:
    LayerRef layer;
    LayerBackup weightsBackup;
    LayerBackup maskBackup;

    explicit WeightsAndMaskChange(Layer* l) : layer(l) {}
    void undoIt() override;
    void redoIt() override;

protected:
    // Applies the edit, filling the backups.
    virtual void apply(Layer& layer) = 0;
};

class TransparencyToMask : public WeightsAndMaskChange {
public:
    using WeightsAndMaskChange::WeightsAndMaskChange;

protected:
    void apply(Layer& layer) override;
};

class MaskToTransparency : public WeightsAndMaskChange {
public:
    using WeightsAndMaskChange::WeightsAndMaskChange;

protected:
    void apply(Layer& layer) override;
};

class PruneLayerWeights : public WeightsAndMaskChange {
public:
    float threshold = 0.0f;
    bool pruneWeights = false;
    bool pruneMask = false;

    PruneLayerWeights(Layer* layer, float threshold, bool pruneWeights, bool pruneMask);

protected:
    void apply(Layer& layer) override;
};

// Merges a layer into the sibling below it (the layer itself stays).
class MergeLayerDown : public SkinLayerChange {
public:
    LayerRef layer;
    LayerBackup lowerBackup;

    explicit MergeLayerDown(Layer* layer);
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

// Mirrors a whole layer once; undo and redo replay the values it overwrote.
// Without influence pairs it changes nothing; when no mirror mapping can be
// built it fails with kFailure.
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

// A weight transfer from the record's manager (the source) onto `destination`:
// the first run copies the source's whole layer tree under the destination's
// root, after its existing layers. Undo takes the copies out of the
// destination (tree and registry; the record keeps them), redo puts them back
// on top of the destination's root. The destination is recomposed after each.
class TransferWeights : public SkinLayerChange {
public:
    SkinLayerManager* destination = nullptr;
    std::vector<velane::InfluencePair> influencePairs;
    int32_t vertexTransferMode = 0;

    TransferWeights(SkinLayerManager* destination, std::vector<velane::InfluencePair> pairs,
                    int32_t vertexTransferMode);
    void doIt() override;
    void undoIt() override;
    void redoIt() override;
    // The created layers, a parent before its children.
    const std::vector<Layer*>& layers() const { return created_.layers(); }

private:
    velane::Transfer::TransferredLayers created_;
    // The destination's skin weights when it had no layers, for the undo.
    velane::EmptyTreeSkinWeights skinBefore_;
};

} // namespace SkinLayerChanges
