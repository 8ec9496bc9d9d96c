/*
 * Prepares a stroke before its first stamp. It scales the brush by the stylus pressure according
 * to the tablet mode. It also rejects a layer paint target that cannot be painted by throwing a
 * StatusException with a kFailure code and a readable message. The influence check asks the host
 * binding for the skinCluster's matrix logical indices.
 */
#include "paint/stroke_start.h"

#include "engine/exceptions.h"
#include "host/script_callbacks.h"

#include <maya/MStatus.h>

#include <algorithm>
#include <string>

namespace velane {

namespace {

// Whether the skinCluster has an influence at this logical index.
bool hasInfluence(SkinLayerManager& manager, int32_t target) {
    // Without a host binding or a skinCluster there is nothing to look in, so every non-negative
    // target counts as missing and is refused.
    SkinHostBinding* host = manager.host();
    if (!host || !manager.skinCluster)
        return false;
    const std::vector<uint32_t> indices = host->matrixLogicalIndices(manager.skinCluster);
    return std::find(indices.begin(), indices.end(), static_cast<uint32_t>(target)) != indices.end();
}

[[noreturn]] void refuse(const std::string& message) {
    throw StatusException(static_cast<int>(MStatus::kFailure), message);
}

} // namespace

void applyStylusPressure(BrushSettings& settings) {
    // Modes outside 1..3 leave the brush unchanged and never read the stylus.
    if (settings.tabletMode < 1 || settings.tabletMode > 3)
        return;
    const float pressure = stylusIntensity();
    if (settings.tabletMode == 1)
        settings.intensity *= pressure;
    else if (settings.tabletMode == 2)
        settings.strength *= pressure;
    else
        settings.surfaceRadius *= pressure;
}

void checkPaintTarget(SkinLayerManager& manager, const Layer& layer, const BrushSettings& settings) {
    const int32_t target = layer.paintTarget;
    if (target == kPaintTargetNone && !settings.isSmoothing())
        refuse("Velane: the current layer has no paint target");
    if (target >= 0 && !hasInfluence(manager, target))
        refuse("Velane: paint target " + std::to_string(target) + " is not an influence of the skinCluster");
    // Any target below kPaintTargetDq is refused; negative targets from kPaintTargetDq up to -1
    // pass this check.
    if (target < kPaintTargetDq)
        refuse("Velane: paint target " + std::to_string(target) + " does not exist");
}

} // namespace velane
