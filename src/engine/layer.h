#pragma once

#include "engine/float_array.h"
#include "engine/kinds.h"
#include "engine/layer_weights.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velane {

class Layer;
class SkinLayerManager;

// Which of a layer's channels are mirrored, and in which direction.
struct MirrorEffectConfig {
    int32_t direction = 1;
    bool mirrorWeights = false;
    bool mirrorMask = false;
    bool mirrorDq = false;

    bool anyActive() const { return mirrorWeights || mirrorMask || mirrorDq; }
};

// A layer's mirror-effect setting plus the mirrored buffers derived from it.
struct LayerEffects {
    MirrorEffectConfig config;
    LayerWeights mirroredWeights; // its target always equals the layer's own
    FloatArray mirroredMask;
    FloatArray mirroredDq;
    Layer* owner = nullptr;
    // Installed at layer construction: marks the owner dirty for all vertices
    // (flags 7) under an update lock.
    void (*recompute)(LayerEffects& effects) = nullptr;

    void callRecompute() {
        if (recompute)
            recompute(*this);
    }
};

// One weight layer. Created and owned by a SkinLayerManager (createLayer).
class Layer {
public:
    LayerWeights weights;
    FloatArray mask;
    FloatArray dq;
    Layer* parent = nullptr;
    int32_t paintTarget = kPaintTargetNone;
    float opacity = 1.0f;
    bool enabled = true;
    uint32_t id = 0;
    std::string name = "<untitled>";
    SkinLayerManager* manager = nullptr;
    LayerEffects effects;
    bool dirty = false;
    // Counts the changes marked on this layer (SkinLayerManager::markDirty), so
    // whoever changes the layer over several calls can tell whether someone
    // else changed it in between.
    uint64_t changeCount = 0;
    // Index 0 is the bottom layer; the last child is on top.
    std::vector<Layer*> children;

    Layer(SkinLayerManager& owner, uint32_t layerId);
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // Moves the layer under `newParent` before the child at `index` (counted
    // after removal from the old parent); any index outside 0 .. count - 1
    // appends on top. A null parent detaches. Throws StatusException
    // (invalid parameter) "Can't create circular dependency".
    void setParent(Layer* newParent, int index);
    // Position among the parent's children, -2 without a parent.
    int indexInParent() const;
    // True when `other` is among this layer's ancestors.
    bool isDescendantOf(const Layer* other) const;

    void setName(const std::string& text);
    void setOpacity(float value);
    void setEnabled(bool value);
    void setPaintTarget(int32_t code);

    // The weights composition reads: the mirrored weights when mirrorWeights is on.
    const LayerWeights& effectiveWeights() const {
        return effects.config.mirrorWeights ? effects.mirroredWeights : weights;
    }
    LayerWeights& effectiveWeights() { return effects.config.mirrorWeights ? effects.mirroredWeights : weights; }
    // The mask composition reads (null when absent).
    const FloatArray* effectiveMask() const {
        const FloatArray& m = effects.config.mirrorMask ? effects.mirroredMask : mask;
        return m.exists() ? &m : nullptr;
    }
};

} // namespace velane
