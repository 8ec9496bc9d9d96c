#pragma once

#include "engine/host_handle.h"
#include "engine/influence_info.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velane {

struct FloatArray;
class Layer;
class LayerWeights;
class SkinLayerManager;
class VertexSet;

// What a manager asks of the host about its mesh and skinCluster. The plug-in
// implements it over the host API; status results use StatusCode numbering
// (0 = success).
class SkinHostBinding {
public:
    virtual ~SkinHostBinding() = default;

    // Vertex count of a mesh.
    virtual int meshVertexCount(const HostHandle& mesh, uint32_t& count) = 0;
    // The skinCluster's first input geometry (element 0).
    virtual int skinClusterInputMesh(const HostHandle& skinCluster, HostHandle& mesh) = 0;
    // World-space points and, per vertex, its connected vertices in host order.
    virtual int meshTopology(const HostHandle& mesh, std::vector<std::array<double, 3>>& points,
                             std::vector<std::vector<uint32_t>>& connected) = 0;
    // The influences of a skinCluster, one per existing `matrix` element.
    virtual std::vector<InfluenceInfo> readInfluences(const HostHandle& skinCluster) = 0;
    // Every existing logical index of the skinCluster's `matrix` attribute.
    virtual std::vector<uint32_t> matrixLogicalIndices(const HostHandle& skinCluster) = 0;
    // The skinCluster's `skinningMethod` value.
    virtual int skinningMethod(const HostHandle& skinCluster) = 0;
    // Replaces the layer's weights and dq with the skinCluster's current weights
    // and blend weights, and marks the layer dirty (flags 7).
    virtual void readSkinWeights(const HostHandle& skinCluster, Layer& layer) = 0;

    // Write-back of the composed result, called by the update cycle.
    // `dirty` is in range mode or has a valid sorted list.
    virtual void writeWeights(SkinLayerManager& manager, const VertexSet& dirty,
                              const std::vector<uint32_t>& influences, const LayerWeights& root) = 0;
    virtual void writeBlendWeights(SkinLayerManager& manager, const VertexSet& dirty, const FloatArray& dq) = 0;
};

// The host binding used by managers that were not given one; null until the
// plug-in installs its own.
SkinHostBinding* defaultHostBinding();
void setDefaultHostBinding(SkinHostBinding* binding);

// Receives the script events of the user interface ("currentPaintTargetChanged", ...).
// `argument` is the already formatted argument text, empty when there is none.
class ScriptEventSink {
public:
    virtual ~ScriptEventSink() = default;
    virtual void fireEvent(const std::string& event, const std::string& argument) = 0;
};
ScriptEventSink* scriptEventSink();
void setScriptEventSink(ScriptEventSink* sink);
// Sends an event through the installed sink; nothing happens without one.
void fireScriptEvent(const std::string& event, const std::string& argument = std::string());
// A script string literal: the text in double quotes, '"' and '\' escaped with '\'.
std::string scriptStringLiteral(const std::string& text);

// The paint tool's reactions to layer changes. Installed while a paint tool exists.
class PaintToolHooks {
public:
    virtual ~PaintToolHooks() = default;
    // The paint target of a layer changed: re-highlight the painted influence.
    virtual void rehighlightPaintTarget(SkinLayerManager& manager) = 0;
    // A layers edit is about to change the manager: a stroke painting it ends
    // first, so that its undo entry comes before the edit's.
    virtual void layersAboutToChange(SkinLayerManager& manager) = 0;
};
PaintToolHooks* paintToolHooks();
void setPaintToolHooks(PaintToolHooks* hooks);

} // namespace velane
