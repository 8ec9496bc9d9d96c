#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace velane {

// Paint modes, numbered as the paint settings command takes them. Any other
// value paints nothing.
enum PaintMode : int32_t {
    kPaintReplace = 1,
    kPaintAdd = 2,
    kPaintScale = 3,
    kPaintSmooth = 4,
    kPaintSharpen = 5,
};

// Brush projections.
enum BrushProjection : int32_t {
    kProjectSurface = 0,
    kProjectScreen = 1,
};

// The remembered brush of one paint mode. The fields marked "shared" are not
// kept per mode: every lookup overwrites them from the process-wide settings.
struct BrushSettings {
    int32_t mode = kPaintReplace;
    float intensity = 1.0f;
    float strength = 1.0f;
    int32_t brushShape = 0;
    int32_t iterations = 1;
    double surfaceRadius = 2.0;
    double screenRadius = 50.0;
    // 0 none, 1 pressure scales intensity, 2 strength, 3 surfaceRadius.
    int32_t tabletMode = 0;
    bool interactiveMirror = false;         // shared
    bool redistributeRemovedWeight = false; // shared
    bool fixedInfluencesPerVertex = false;
    int32_t influencesLimit = 0;           // shared
    int32_t brushProjectionMode = 0;       // shared
    bool sampleJointOnStrokeStart = false; // shared

    // The record a mode starts with.
    static BrushSettings defaultsFor(int32_t mode);
    bool isSmoothing() const { return mode == kPaintSmooth || mode == kPaintSharpen; }
};

// The process-wide paint settings (never saved with a scene).
class PaintSettings {
public:
    using Listener = std::function<void()>;

    int32_t currentPaintMode = kPaintReplace;
    int32_t weightsDisplayMode = 0;
    bool layerEffectsDisplay = false;
    bool showSelectedVertsOnly = false;
    bool interactiveMirror = false;
    bool redistributeRemovedWeight = false;
    int32_t influencesLimit = 0;
    int32_t brushProjectionMode = kProjectSurface;
    bool sampleJointOnStrokeStart = false;
    std::map<int32_t, BrushSettings> brushSettings;

    // The record of a mode, inserted with its defaults when missing, with the
    // shared fields refreshed from these settings. Edits go into the record.
    BrushSettings& brushSettingsFor(int32_t mode);
    BrushSettings& currentBrushSettings() { return brushSettingsFor(currentPaintMode); }

    // Listeners run, most recently added first, on fireSettingsChanged.
    // Returns the id that removes the listener again.
    uint64_t addSettingsChangedListener(Listener listener);
    bool removeSettingsChangedListener(uint64_t id);
    void fireSettingsChanged();
    size_t listenerCount() const { return listeners_.size(); }

private:
    std::vector<std::pair<uint64_t, Listener>> listeners_;
};

// The settings of this process.
PaintSettings& paintSettings();

} // namespace velane
