// vln2Layers in query mode: the rules are tried in order and the first whose
// flags are set answers. A query that matches no rule fails with
// kInvalidParameter and an error that says what was asked and why it has no
// answer.

#include "commands/layers_cmd.h"

#include "engine/kinds.h"
#include "engine/layer_json.h"
#include "host/layer_data_node.h"
#include "host/selection_weights.h"
#include "host/skin_cluster_access.h"

#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MObject.h>

#include <string>

using velane::Layer;
using velane::SkinLayerManager;
using velane::StatusCode;
using velane::StatusException;

// Each rule pairs a flag with the member function that answers it, so rule order is also priority.
// For example, with both -listLayers and -currentLayer set, only the layer list is returned. After
// the loop, the errors are chosen from most to least specific: a -vertexWeights query that could
// not run, then set flags that are not query flags, then no flag at all.
void vlSkinLayerCmd::runQuery() {
    // When a rule applies beyond its flag being set.
    enum class When { Set, WithPaintTargetAndLayers };
    struct Rule {
        LayersFlag flag;
        When when;
        // A pointer to member, called on this through ->*.
        void (vlSkinLayerCmd::*answer)();
    };
    // Built once and shared by every call. Its order is also the order of flags in the "query one
    // of" message.
    static const Rule rules[] = {
        {LayersFlag::ListLayers, When::Set, &vlSkinLayerCmd::queryListLayers},
        {LayersFlag::LayerAttributesJson, When::Set, &vlSkinLayerCmd::queryLayerAttributes},
        {LayersFlag::InfluenceInfo, When::Set, &vlSkinLayerCmd::queryInfluenceInfo},
        {LayersFlag::SkinClusterWriteMode, When::Set, &vlSkinLayerCmd::querySkinClusterWriteMode},
        {LayersFlag::LayerDataAttach, When::Set, &vlSkinLayerCmd::queryLayerDataAttach},
        {LayersFlag::LayerDataNode, When::Set, &vlSkinLayerCmd::queryLayerDataNode},
        {LayersFlag::CurrentLayer, When::Set, &vlSkinLayerCmd::queryCurrentLayer},
        {LayersFlag::UsedInfluences, When::Set, &vlSkinLayerCmd::queryUsedInfluences},
        {LayersFlag::VertexWeights, When::WithPaintTargetAndLayers, &vlSkinLayerCmd::queryVertexWeights},
        {LayersFlag::HasPaintTarget, When::Set, &vlSkinLayerCmd::queryHasPaintTarget},
        {LayersFlag::LayerDataAttachTarget, When::Set, &vlSkinLayerCmd::queryLayerDataAttachTarget},
        {LayersFlag::NumChildren, When::Set, &vlSkinLayerCmd::queryNumChildren},
        {LayersFlag::VertexCount, When::Set, &vlSkinLayerCmd::queryVertexCount},
        {LayersFlag::InfluenceLimitPerVertex, When::Set, &vlSkinLayerCmd::queryInfluenceLimit},
        {LayersFlag::PruneWeightsFilterThreshold, When::Set, &vlSkinLayerCmd::queryPruneFilter},
        {LayersFlag::VertexSelectionWeights, When::Set, &vlSkinLayerCmd::queryVertexSelectionWeights},
        {LayersFlag::MirrorWidth, When::Set, &vlSkinLayerCmd::queryMirrorWidth},
        {LayersFlag::MirrorAxis, When::Set, &vlSkinLayerCmd::queryMirrorAxis},
        {LayersFlag::VertexTransferMode, When::Set, &vlSkinLayerCmd::queryVertexTransferMode},
    };
    for (const Rule& rule : rules) {
        if (!has(rule.flag))
            continue;
        // A -vertexWeights query missing its prerequisites does not stop the search. A later rule
        // whose flag is also set, such as -hasPaintTarget, can still answer.
        if (rule.when == When::WithPaintTargetAndLayers && !(has(LayersFlag::PaintTarget) && primary))
            continue;
        (this->*rule.answer)();
        return;
    }

    // Nothing answered: say what was asked.
    if (has(LayersFlag::VertexWeights))
        throw StatusException(StatusCode::kInvalidParameter,
                              has(LayersFlag::PaintTarget)
                                  ? "cannot query -vertexWeights: no layer info detected"
                                  : "cannot query -vertexWeights without -paintTarget (\"mask\", \"dq\" or an "
                                    "influence index)");
    // Collects the set flags that no rule answered, in table order. For example, "-q -name x
    // -opacity 1" produces "-name, -opacity". Every query flag in the table has a rule, and
    // -vertexWeights was handled just above, so any flag listed here is not queryable.
    std::string asked;
    for (const LayersFlagSpec& spec : kLayersFlags)
        if (!(spec.use & kQueryArgument) && has(spec.flag))
            asked += std::string(asked.empty() ? "" : ", ") + spec.longName;
    if (!asked.empty())
        throw StatusException(StatusCode::kInvalidParameter,
                              "cannot query " + asked + ": not a query flag of vln2Layers");
    // Reached when nothing was set except argument flags such as -layerId. The message lists every
    // flag the rules can answer.
    std::string queryable;
    for (const Rule& rule : rules)
        queryable += std::string(queryable.empty() ? "" : ", ") + flagSpec(rule.flag).longName;
    throw StatusException(StatusCode::kInvalidParameter, "no flag to query: query one of " + queryable);
}

void vlSkinLayerCmd::queryListLayers() { setResult(MString(requireManager().writeLayerListJson().c_str())); }

void vlSkinLayerCmd::queryLayerAttributes() { setResult(MString(velane::writeLayerJson(*layerById()).c_str())); }

void vlSkinLayerCmd::queryInfluenceInfo() {
    // An empty message is thrown because the failure is carried by the status code.
    MObject cluster = velane::firstSkinClusterInSelection(selection, 1);
    if (cluster.isNull())
        throw StatusException(StatusCode::kInvalidParameter, ""); // the status says it all
    velane::SkinClusterPlugs plugs(cluster);
    setResult(MString(velane::writeInfluenceInfoJson(velane::readInfluences(plugs)).c_str()));
}

void vlSkinLayerCmd::querySkinClusterWriteMode() {
    // true maps to "plug" and false to "skinClusterFn".
    setResult(requireManager().updateTracker.skinClusterWriteMode ? "plug" : "skinClusterFn");
}

// Reports whether a primary layer set was found for this call.
void vlSkinLayerCmd::queryLayerDataAttach() { setResult(primary != nullptr); }

void vlSkinLayerCmd::queryLayerDataNode() {
    MObject cluster = velane::firstSkinClusterInSelection(selection, 1);
    // The null check keeps findDataNode from being given an empty object. If no node is found, the
    // query fails with kFailure.
    vlSkinLayerDataNode* node = cluster.isNull() ? nullptr : velane::findDataNode(cluster);
    if (!node)
        throw StatusException(StatusCode::kFailure, ""); // the status says it all
    setResult(node->name());
}

void vlSkinLayerCmd::queryCurrentLayer() {
    SkinLayerManager& manager = requireManager();
    Layer* current = manager.currentLayer;
    // Both "no current layer" and "the root is current" report -1; any other layer reports its id.
    setResult(current && current != manager.root ? static_cast<int>(current->id) : -1);
}

void vlSkinLayerCmd::queryUsedInfluences() {
    const velane::LayerWeights& weights = layerById()->weights;
    // Clearing first makes an empty list the result when no column carries weight.
    clearResult();
    // Lists the influence of each column that has a positive weight somewhere in the layer.
    for (uint32_t c : velane::columnsWithWeight(weights, [](float w) { return w > 0.0f; }))
        appendToResult(weights.columnInfluences[c]);
}

void vlSkinLayerCmd::queryVertexWeights() {
    Layer* layer = layerById();
    int32_t target = velane::parsePaintTarget(stringArg(LayersFlag::PaintTarget));
    MDoubleArray values;
    // Mask and dq hold one value per vertex, read up to primary->vertexCount. If the array does
    // not exist, the result is an empty array.
    if (target == velane::kPaintTargetMask || target == velane::kPaintTargetDq) {
        const velane::FloatArray& array = target == velane::kPaintTargetMask ? layer->mask : layer->dq;
        if (array.exists())
            for (uint32_t v = 0; v < primary->vertexCount; ++v)
                values.append(array[v]);
    } else if (target >= 0 && layer->weights.columnOf(target) >= 0) {
        for (uint32_t v = 0; v < layer->weights.rows; ++v)
            values.append(layer->weights.value(v, target));
    }
    setResult(values);
}

void vlSkinLayerCmd::queryHasPaintTarget() {
    SkinLayerManager& manager = requireManager();
    if (!has(LayersFlag::PaintTarget))
        throw StatusException(StatusCode::kInvalidParameter, "paint target is required");
    int32_t target = velane::parsePaintTarget(stringArg(LayersFlag::PaintTarget));
    Layer* layer = layerById();
    // The answer is false only for dq on a layer that has children or when the manager is not
    // weight blended. For example, "mask" and any influence index always give true.
    setResult(!(target == velane::kPaintTargetDq && (!layer->children.empty() || !manager.isWeightBlended())));
}

void vlSkinLayerCmd::queryLayerDataAttachTarget() {
    clearResult();
    // An empty selection skips the search and leaves the cleared, empty result.
    if (selection.isEmpty())
        return;
    MObject cluster = velane::firstSkinClusterInSelection(selection, 1);
    // If no skin cluster is found, the result stays empty instead of raising an error.
    if (!cluster.isNull())
        setResult(MFnDependencyNode(cluster).name());
}

void vlSkinLayerCmd::queryNumChildren() { setResult(static_cast<int>(layerById()->children.size())); }

void vlSkinLayerCmd::queryVertexCount() { setResult(static_cast<int>(requireManager().vertexCount)); }

void vlSkinLayerCmd::queryInfluenceLimit() { setResult(static_cast<int>(requireManager().influenceLimitPerVertex)); }

void vlSkinLayerCmd::queryPruneFilter() { setResult(static_cast<double>(requireManager().pruneFilterThreshold)); }

void vlSkinLayerCmd::queryVertexSelectionWeights() {
    SkinLayerManager& manager = requireManager();
    velane::VertexSelectionWeights weights;
    velane::computeSelectionWeights(weights, velane::handleObject(manager.selectionMesh));
    // When no vertex has a selection weight, the result is left unset.
    if (weights.weights.empty())
        return;
    MDoubleArray values;
    for (float w : weights.weights)
        values.append(w);
    setResult(values);
}

void vlSkinLayerCmd::queryMirrorWidth() { setResult(requireManager().mirrorSettings.mirrorWidth); }

void vlSkinLayerCmd::queryMirrorAxis() {
    // The stored axis is converted back to its enum so toText can name it.
    setResult(velane::toText(static_cast<velane::MirrorAxis>(requireManager().mirrorSettings.axis)));
}

void vlSkinLayerCmd::queryVertexTransferMode() {
    // Stored as a number; it is cast to VertexTransferMode so toText returns its name.
    setResult(
        velane::toText(static_cast<velane::VertexTransferMode>(requireManager().mirrorSettings.vertexTransferMode)));
}
