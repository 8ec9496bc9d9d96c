#include "paint/core/paint_settings.h"

#include <atomic>

namespace velane {

namespace {
// Listener ids come from one counter for the whole process, so an id never
// names a listener of another settings object.
std::atomic<uint64_t> g_listenerCounter{0};
} // namespace

BrushSettings BrushSettings::defaultsFor(int32_t mode) {
    BrushSettings s;
    s.mode = mode;
    switch (mode) {
    case kPaintReplace: s.intensity = 1.0f; break;
    case kPaintAdd: s.intensity = 0.1f; break;
    case kPaintScale: s.intensity = 0.95f; break;
    case kPaintSmooth:
    case kPaintSharpen:
        s.intensity = 0.2f;
        s.brushShape = 1;
        break;
    default: s.intensity = 1.0f; break;
    }
    return s;
}

BrushSettings& PaintSettings::brushSettingsFor(int32_t mode) {
    auto found = brushSettings.find(mode);
    if (found == brushSettings.end())
        found = brushSettings.emplace(mode, BrushSettings::defaultsFor(mode)).first;
    BrushSettings& s = found->second;
    s.interactiveMirror = interactiveMirror;
    s.redistributeRemovedWeight = redistributeRemovedWeight;
    s.influencesLimit = influencesLimit;
    s.brushProjectionMode = brushProjectionMode;
    s.sampleJointOnStrokeStart = sampleJointOnStrokeStart;
    return s;
}

uint64_t PaintSettings::addSettingsChangedListener(Listener listener) {
    const uint64_t id = ++g_listenerCounter;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

bool PaintSettings::removeSettingsChangedListener(uint64_t id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
        if (it->first == id) {
            listeners_.erase(it);
            return true;
        }
    }
    return false;
}

void PaintSettings::fireSettingsChanged() {
    // A listener may add or remove listeners; work on a copy so the walk
    // stays valid.
    const auto current = listeners_;
    for (auto it = current.rbegin(); it != current.rend(); ++it)
        if (it->second)
            it->second();
}

PaintSettings& paintSettings() {
    static PaintSettings settings;
    return settings;
}

} // namespace velane
