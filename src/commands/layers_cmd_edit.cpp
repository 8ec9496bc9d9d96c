// vln2Layers in edit mode (and plain calls): settings applied at once, then at
// most one change record. The rules are tried in order and the first whose
// flags are set builds the record, so a call with several edit flags does what
// the earliest rule says.

#include "commands/layers_cmd.h"

#include "engine/host_interfaces.h"
#include "engine/kinds.h"
#include "host/layer_data_node.h"
#include "host/skin_cluster_access.h"
#include "mirror/influence_pairs.h"

#include <maya/MObject.h>

#include <cmath>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <sstream>

using namespace SkinLayerChanges;
using velane::Layer;
using velane::SkinLayerManager;
using velane::StatusCode;
using velane::StatusException;

namespace {

[[noreturn]] void invalid(const std::string& message) { throw StatusException(StatusCode::kInvalidParameter, message); }

// The -mirrorDirection argument as a mirror-effect direction.
int mirrorDirectionFor(unsigned int value) {
    switch (value) {
    case 1: return 1;
    case 2: return 3;
    case 3: return 0;
    default: return 2;
    }
}

// An unknown mode reads as closest point.
int32_t vertexTransferModeFor(const std::string& text) {
    return static_cast<int32_t>(
        velane::vertexTransferModeFromText(text).value_or(velane::VertexTransferMode::ClosestPoint));
}

// Any letter case; an unknown axis reads as x.
int32_t mirrorAxisFor(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return static_cast<int32_t>(velane::mirrorAxisFromText(text).value_or(velane::MirrorAxis::X));
}

// "a,b,c,d" as the pairs (a, b), (c, d); an odd last number is dropped. Text
// with an item that is not an integer is refused.
std::vector<velane::InfluencePair> influencePairsFor(const std::string& text) {
    std::vector<velane::InfluencePair> pairs;
    std::string bad;
    if (!velane::readInfluencePairsText(text, pairs, &bad))
        invalid("invalid influences mapping: \"" + bad + "\" is not an influence index");
    return pairs;
}

using PairSide = int32_t velane::InfluencePair::*;

// Refuses a pair whose influence on one of `sides` is not one of the
// manager's skinCluster; `which` names that skin cluster in the message.
void requireKnownInfluences(SkinLayerManager& manager, const std::vector<velane::InfluencePair>& pairs,
                            std::initializer_list<PairSide> sides, const char* which) {
    if (!manager.skinCluster || !manager.host())
        return;
    const std::vector<uint32_t> influences = manager.host()->matrixLogicalIndices(manager.skinCluster);
    auto known = [&](int32_t index) {
        return index >= 0 &&
               std::find(influences.begin(), influences.end(), static_cast<uint32_t>(index)) != influences.end();
    };
    for (const velane::InfluencePair& pair : pairs)
        for (PairSide side : sides)
            if (!known(pair.*side))
                invalid(std::string("invalid influences mapping: the ") + which + " has no influence " +
                        std::to_string(pair.*side));
}

// The mirror pairs "a,b,c,d" as (a, b), (c, d); an odd last number is
// dropped. Text with an item that is not an integer, or a pair naming an
// influence the manager's skinCluster does not have, is refused.
std::vector<velane::InfluencePair> mirrorPairsFor(SkinLayerManager& manager, const std::string& text) {
    std::vector<velane::InfluencePair> pairs = influencePairsFor(text);
    requireKnownInfluences(manager, pairs, {&velane::InfluencePair::source, &velane::InfluencePair::destination},
                           "skin cluster");
    return pairs;
}

// "r,g,b" as three finite numbers; empty when a part is not one or the count is not three.
std::vector<double> colourFor(const std::string& text) {
    try {
        return velane::parseNumberList(text, flagSpec(LayersFlag::IndexedColorValue).longName);
    } catch (const StatusException&) {
        return {};
    }
}

// A finite number within [low, high] for `flag`, else refused with the flag and the value.
double valueInRange(LayersFlag flag, double value, double low, double high) {
    const char* name = flagSpec(flag).longName;
    velane::finiteValue(name, value);
    if (value < low || value > high) {
        std::ostringstream text;
        text << name << ": " << value << " is out of range (" << low;
        if (std::isinf(high))
            text << " or more)";
        else
            text << " to " << high << ")";
        invalid(text.str());
    }
    return value;
}

} // namespace

void vlSkinLayerCmd::runEdit() {
    if (has(LayersFlag::ConfigureMirrorMapping)) {
        configureMirrorMapping();
        return;
    }

    if (has(LayersFlag::SuspendUpdates)) {
        SkinLayerManager& manager = requireManager();
        if (boolArg(LayersFlag::SuspendUpdates))
            manager.acquireUpdateLock();
        else if (manager.updateLockDepth > 0) // an unmatched release must not unbalance the lock
            manager.releaseUpdateLock();
    }

    if (has(LayersFlag::WeightsBufferSize)) {
        reserveWeightsBuffer();
    } else if (has(LayersFlag::IndexedColorIndex)) {
        setIndexedColour();
    } else {
        change = buildChange();
        if (change) {
            if (primary)
                if (velane::PaintToolHooks* hooks = velane::paintToolHooks())
                    hooks->layersAboutToChange(*primary);
            change->manager = primary;
            change->command = this;
            change->undoable = has(LayersFlag::UndoEnabled) ? boolArg(LayersFlag::UndoEnabled) : true;
            change->doIt();
            settle();
        }
    }
}

void vlSkinLayerCmd::configureMirrorMapping() {
    SkinLayerManager& manager = requireManager();
    velane::refuseIfSavedLayersUnread(manager);
    // Checked before anything is set, so a refused mapping leaves every setting as it was.
    std::vector<velane::InfluencePair> pairs;
    if (has(LayersFlag::InfluencesMapping))
        pairs = mirrorPairsFor(manager, stringArg(LayersFlag::InfluencesMapping));
    double width = 0.0;
    if (has(LayersFlag::MirrorWidth))
        width = valueInRange(LayersFlag::MirrorWidth, doubleArg(LayersFlag::MirrorWidth), 0.0,
                             std::numeric_limits<double>::infinity());
    if (has(LayersFlag::MirrorAxis))
        manager.setMirrorAxis(mirrorAxisFor(stringArg(LayersFlag::MirrorAxis)));
    if (has(LayersFlag::VertexTransferMode))
        manager.setVertexTransferMode(vertexTransferModeFor(stringArg(LayersFlag::VertexTransferMode)));
    if (has(LayersFlag::InfluencesMapping))
        manager.setInfluencesMapping(pairs);
    if (has(LayersFlag::MirrorWidth))
        manager.setMirrorWidth(width);
}

void vlSkinLayerCmd::reserveWeightsBuffer() {
    const int columns = intArg(LayersFlag::WeightsBufferSize);
    if (columns < 0)
        invalid(std::string(flagSpec(LayersFlag::WeightsBufferSize).longName) + ": " + std::to_string(columns) +
                " is out of range (0 or more)");
    SkinLayerManager& manager = requireManager();
    Layer* layer = layerById();
    // A layer never needs more columns than the skinCluster has influences:
    // a larger request is capped there before anything is allocated.
    uint32_t limit = layer->weights.columns;
    if (velane::SkinHostBinding* host = manager.host(); host && manager.skinCluster)
        limit = std::max(limit, static_cast<uint32_t>(host->matrixLogicalIndices(manager.skinCluster).size()));
    layer->weights.reserveColumns(std::min(static_cast<uint32_t>(columns), limit));
}

void vlSkinLayerCmd::setIndexedColour() {
    int index = intArg(LayersFlag::IndexedColorIndex);
    std::vector<double> rgb;
    if (has(LayersFlag::IndexedColorValue))
        rgb = colourFor(stringArg(LayersFlag::IndexedColorValue));
    if (rgb.size() != 3)
        invalid("invalid color value");
    velane::indexedDisplayColours()[index] = {static_cast<float>(rgb[0]), static_cast<float>(rgb[1]),
                                              static_cast<float>(rgb[2]), 1.0f};
    // The paint tool's display shows the new colour on its next draw.
    if (primary && primary->displayState.refreshCallback)
        primary->displayState.refreshCallback();
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::buildChange() {
    // When a rule applies beyond its flag being set.
    enum class When { Set, WithPaintTarget, InEdit };
    struct Rule {
        LayersFlag flag;
        When when;
        ChangePtr (vlSkinLayerCmd::*build)();
    };
    static const Rule rules[] = {
        {LayersFlag::AddLayer, When::Set, &vlSkinLayerCmd::addLayer},
        {LayersFlag::Parent, When::Set, &vlSkinLayerCmd::moveToParent},
        {LayersFlag::RemoveLayer, When::Set, &vlSkinLayerCmd::removeLayer},
        {LayersFlag::Name, When::InEdit, &vlSkinLayerCmd::rename},
        {LayersFlag::Opacity, When::InEdit, &vlSkinLayerCmd::setOpacity},
        {LayersFlag::Enabled, When::InEdit, &vlSkinLayerCmd::setEnabled},
        {LayersFlag::CurrentLayer, When::Set, &vlSkinLayerCmd::setCurrentLayer},
        {LayersFlag::VertexWeights, When::WithPaintTarget, &vlSkinLayerCmd::setVertexWeights},
        {LayersFlag::CreateWeightsSnapshot, When::Set, &vlSkinLayerCmd::createWeightsSnapshot},
        {LayersFlag::Clipboard, When::Set, &vlSkinLayerCmd::clipboard},
        {LayersFlag::PaintTarget, When::Set, &vlSkinLayerCmd::setPaintTarget},
        {LayersFlag::LayerDataAttach, When::Set, &vlSkinLayerCmd::attachLayerData},
        {LayersFlag::ConfigureMirrorEffect, When::Set, &vlSkinLayerCmd::configureMirrorEffect},
        {LayersFlag::MirrorLayerWeights, When::Set, &vlSkinLayerCmd::mirrorLayer},
        {LayersFlag::MirrorLayerMask, When::Set, &vlSkinLayerCmd::mirrorLayer},
        {LayersFlag::MirrorLayerDq, When::Set, &vlSkinLayerCmd::mirrorLayer},
        {LayersFlag::TransparencyToMask, When::Set, &vlSkinLayerCmd::transparencyToMask},
        {LayersFlag::MaskToTransparency, When::Set, &vlSkinLayerCmd::maskToTransparency},
        {LayersFlag::LayerIndex, When::Set, &vlSkinLayerCmd::setLayerIndex},
        {LayersFlag::InfluenceLimitPerVertex, When::Set, &vlSkinLayerCmd::setInfluenceLimit},
        {LayersFlag::PruneWeightsFilterThreshold, When::Set, &vlSkinLayerCmd::setPruneFilter},
        {LayersFlag::TransferSkinData, When::Set, &vlSkinLayerCmd::transferSkinData},
        {LayersFlag::LayerMergeDown, When::InEdit, &vlSkinLayerCmd::mergeDown},
        {LayersFlag::PruneWeights, When::InEdit, &vlSkinLayerCmd::prune},
        {LayersFlag::PruneMask, When::InEdit, &vlSkinLayerCmd::prune},
    };
    const bool edit = argData->isEdit();
    for (const Rule& rule : rules) {
        if (!has(rule.flag))
            continue;
        const bool applies = rule.when == When::Set ||
                             (rule.when == When::WithPaintTarget && has(LayersFlag::PaintTarget)) ||
                             (rule.when == When::InEdit && edit);
        if (applies)
            return (this->*rule.build)();
    }
    return nullptr;
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::addLayer() {
    SkinLayerManager& manager = requireManager();
    if (!has(LayersFlag::Name))
        invalid("layer name is required when adding layer");
    // A new layer always goes on top of its parent; an index given with it
    // would be ignored, so the call is refused instead of placing it elsewhere.
    if (has(LayersFlag::LayerIndex))
        invalid("-layerIndex cannot be given with -addLayer: the new layer goes on top; move it with a separate "
                "-layerId ... -layerIndex call");
    velane::refuseIfSavedLayersUnread(manager);
    Layer* parent = manager.root;
    if (has(LayersFlag::Parent))
        parent = layerFromFlag(LayersFlag::Parent, true, "no parent under given ID");
    bool forceEmpty = has(LayersFlag::ForceEmpty) && boolArg(LayersFlag::ForceEmpty);
    return std::make_unique<AddLayer>(parent, stringArg(LayersFlag::Name), forceEmpty);
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::moveToParent() {
    Layer* layer = layerFromFlag(LayersFlag::LayerId, false, "no layer specified");
    Layer* parent = layerFromFlag(LayersFlag::Parent, true, "no parent under given ID");
    return std::make_unique<ChangeLayerParent>(layer, parent);
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::removeLayer() { return std::make_unique<RemoveLayer>(layerById()->id); }

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::rename() {
    return std::make_unique<ChangeLayerName>(layerById(), stringArg(LayersFlag::Name));
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::setOpacity() {
    const double opacity =
        velane::finiteValue(flagSpec(LayersFlag::Opacity).longName, doubleArg(LayersFlag::Opacity), true);
    return std::make_unique<ChangeLayerOpacity>(layerById(), static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::setEnabled() {
    return std::make_unique<ChangeLayerEnabled>(layerById(), boolArg(LayersFlag::Enabled));
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::setCurrentLayer() {
    Layer* layer = layerFromFlag(LayersFlag::CurrentLayer, true, "no layer under given ID");
    return std::make_unique<ChangeCurrentLayer>(layer == primary->root ? nullptr : layer);
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::setVertexWeights() {
    requireManager();
    int32_t target = velane::parsePaintTarget(stringArg(LayersFlag::PaintTarget));
    std::vector<double> values =
        velane::parseNumberList(stringArg(LayersFlag::VertexWeights), flagSpec(LayersFlag::VertexWeights).longName);
    return std::make_unique<SetLayerWeights>(layerById(), std::move(values), target);
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::createWeightsSnapshot() {
    return std::make_unique<CreateLayerWeightsSnapshot>(layerById());
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::clipboard() {
    Layer* layer = layerById();
    std::string op = stringArg(LayersFlag::Clipboard);
    if (op == "copy" || op == "cut") {
        std::vector<int32_t> targets;
        if (has(LayersFlag::PaintTarget)) {
            const std::string text = stringArg(LayersFlag::PaintTarget);
            if (!text.empty())
                for (const std::string& part : velane::splitComma(text))
                    targets.push_back(velane::parsePaintTarget(part));
        }
        if (targets.empty())
            invalid("no targets");
        return std::make_unique<CutCopyLayerWeights>(layer, std::move(targets), op == "cut");
    }
    if (op == "pasteReplace")
        return std::make_unique<PasteLayerWeights>(layer, velane::PasteMode::Replace);
    if (op == "pasteAdd")
        return std::make_unique<PasteLayerWeights>(layer, velane::PasteMode::Add);
    if (op == "pasteSubtract")
        return std::make_unique<PasteLayerWeights>(layer, velane::PasteMode::Subtract);
    invalid("invalid clipboard operation");
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::setPaintTarget() {
    requireManager();
    int32_t target = velane::parsePaintTarget(stringArg(LayersFlag::PaintTarget));
    return std::make_unique<ChangeLayerPaintTarget>(layerByIdOrCurrent(), target);
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::attachLayerData() {
    MObject cluster = velane::firstSkinClusterInSelection(selection, 1);
    if (cluster.isNull())
        invalid("could not attached skin cluster to selection");
    // A skinCluster keeps one data node: attaching again reuses it.
    if (velane::findDataNode(cluster))
        return nullptr;
    if (velane::singleOutputMesh(cluster).isNull())
        invalid("layers need a skinCluster that deforms a single mesh");
    return std::make_unique<AttachLayerData>(cluster);
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::configureMirrorEffect() {
    Layer* layer = layerById();
    velane::MirrorEffectConfig config = layer->effects.config;
    if (has(LayersFlag::MirrorLayerMask))
        config.mirrorMask = boolArg(LayersFlag::MirrorLayerMask);
    if (has(LayersFlag::MirrorLayerDq))
        config.mirrorDq = boolArg(LayersFlag::MirrorLayerDq);
    if (has(LayersFlag::MirrorLayerWeights))
        config.mirrorWeights = boolArg(LayersFlag::MirrorLayerWeights);
    return std::make_unique<ChangeLayerMirrorEffects>(layer, config);
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::mirrorLayer() {
    requireManager();
    if (has(LayersFlag::MirrorWidth))
        invalid("Mirror width has to be preconfigured via separate call");
    Layer* layer = layerByIdOrCurrent();
    velane::MirrorEffectConfig options;
    options.direction = 3;
    if (has(LayersFlag::MirrorDirection))
        options.direction = mirrorDirectionFor(unsignedArg(LayersFlag::MirrorDirection));
    options.mirrorWeights = has(LayersFlag::MirrorLayerWeights) && boolArg(LayersFlag::MirrorLayerWeights);
    options.mirrorMask = has(LayersFlag::MirrorLayerMask) && boolArg(LayersFlag::MirrorLayerMask);
    options.mirrorDq = has(LayersFlag::MirrorLayerDq) && boolArg(LayersFlag::MirrorLayerDq);
    // A group's weights are recomposed from its children: mirroring them
    // would be undone by the next update while the command reports success.
    if (options.mirrorWeights && !layer->children.empty())
        invalid("mirroring weights needs a layer without children");
    return std::make_unique<MirrorLayer>(layer, options);
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::transparencyToMask() {
    Layer* layer = layerById();
    // A group's weights are recomposed from its children, not normalised:
    // its transparency made a mask would be applied twice.
    if (!layer->children.empty())
        invalid("transparency to mask needs a layer without children");
    return std::make_unique<TransparencyToMask>(layer);
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::maskToTransparency() {
    Layer* layer = layerById();
    // A group's weights are recomposed from its children: baking its mask
    // into them would only lose the mask.
    if (!layer->children.empty())
        invalid("mask to transparency needs a layer without children");
    return std::make_unique<MaskToTransparency>(layer);
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::setLayerIndex() {
    Layer* layer = layerFromFlag(LayersFlag::LayerId, false, "no layer specified");
    return std::make_unique<ChangeLayerIndex>(layer, intArg(LayersFlag::LayerIndex));
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::setInfluenceLimit() {
    velane::refuseIfSavedLayersUnread(requireManager());
    const int limit = intArg(LayersFlag::InfluenceLimitPerVertex);
    if (limit < 0)
        invalid(std::string(flagSpec(LayersFlag::InfluenceLimitPerVertex).longName) + ": " + std::to_string(limit) +
                " is out of range (0 or more)");
    return std::make_unique<ChangeInfluenceLimit>(limit);
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::setPruneFilter() {
    velane::refuseIfSavedLayersUnread(requireManager());
    const double threshold = valueInRange(LayersFlag::PruneWeightsFilterThreshold,
                                          doubleArg(LayersFlag::PruneWeightsFilterThreshold), 0.0, 1.0);
    return std::make_unique<ChangePruneFilter>(static_cast<float>(threshold));
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::transferSkinData() {
    // The first mesh's layers are copied onto the second.
    SkinLayerManager& source = requireManager();
    if (!secondary)
        throw StatusException(StatusCode::kFailure, "no second mesh detected");
    if (secondary == primary)
        throw StatusException(StatusCode::kFailure, "cannot transfer onto self");
    velane::refuseIfSavedLayersUnread(*secondary);
    std::vector<velane::InfluencePair> pairs;
    if (has(LayersFlag::InfluencesMapping)) {
        pairs = influencePairsFor(stringArg(LayersFlag::InfluencesMapping));
        requireKnownInfluences(source, pairs, {&velane::InfluencePair::source}, "source skin cluster");
        requireKnownInfluences(*secondary, pairs, {&velane::InfluencePair::destination}, "destination skin cluster");
    }
    // Only paired influences are carried over: without a pair the copy would
    // write every weight of the second mesh as 0.
    if (pairs.empty())
        invalid("invalid influences mapping: it holds no pair of influences");
    if (source.root->children.empty())
        throw StatusException(StatusCode::kFailure, "nothing to transfer: the first mesh has no layers");
    int32_t mode =
        has(LayersFlag::VertexTransferMode) ? vertexTransferModeFor(stringArg(LayersFlag::VertexTransferMode)) : 0;
    return std::make_unique<TransferWeights>(secondary, std::move(pairs), mode);
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::mergeDown() {
    Layer* layer = layerById();
    // A group below is recomposed from its children, which would drop the merge.
    const int index = layer->indexInParent();
    if (index > 0 && !layer->parent->children[static_cast<std::size_t>(index - 1)]->children.empty())
        invalid("cannot merge down into a layer with children");
    return std::make_unique<MergeLayerDown>(layer);
}

vlSkinLayerCmd::ChangePtr vlSkinLayerCmd::prune() {
    requireManager();
    if (!has(LayersFlag::PruneWeightsThreshold))
        invalid("prune threshold is required");
    const float threshold = static_cast<float>(
        valueInRange(LayersFlag::PruneWeightsThreshold, doubleArg(LayersFlag::PruneWeightsThreshold), 0.0, 1.0));
    return std::make_unique<PruneLayerWeights>(layerById(), threshold, has(LayersFlag::PruneWeights),
                                               has(LayersFlag::PruneMask));
}
