// Paint settings: the per-mode brush records and the change listeners.
#include "paint/core/paint_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velane;

// Each row gives a mode and the intensity and brush shape its default record must have; mode 9 is
// none of the named modes and gets the same values as the replace row, 1.0 and shape 0.
TEST(BrushSettingsTest, DefaultsPerMode) {
    struct {
        int32_t mode;
        float intensity;
        int32_t shape;
    } cases[] = {{kPaintReplace, 1.0f, 0}, {kPaintAdd, 0.1f, 0},     {kPaintScale, 0.95f, 0},
                 {kPaintSmooth, 0.2f, 1},  {kPaintSharpen, 0.2f, 1}, {9, 1.0f, 0}};
    for (const auto& c : cases) {
        const BrushSettings s = BrushSettings::defaultsFor(c.mode);
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_FLOAT_EQ(s.intensity, c.intensity) << c.mode;
        EXPECT_EQ(s.brushShape, c.shape) << c.mode;
        EXPECT_EQ(s.iterations, 1);
        EXPECT_EQ(s.strength, 1.0f);
        EXPECT_EQ(s.surfaceRadius, 2.0);
        EXPECT_EQ(s.screenRadius, 50.0);
        // isSmoothing is true only for the smooth and sharpen rows, the same two rows that default
        // to shape 1.
        EXPECT_EQ(s.isSmoothing(), c.mode == kPaintSmooth || c.mode == kPaintSharpen);
    }
}

TEST(PaintSettingsTest, RecordsKeepTheirOwnFieldsAndTakeTheSharedOnes) {
    PaintSettings settings;
    EXPECT_TRUE(settings.brushSettings.empty());
    BrushSettings& add = settings.brushSettingsFor(kPaintAdd);
    add.intensity = 0.3f;
    add.surfaceRadius = 5.0;
    add.redistributeRemovedWeight = true; // shared: overwritten at the next lookup
    settings.influencesLimit = 4;
    settings.interactiveMirror = true;
    settings.brushProjectionMode = kProjectScreen;
    settings.sampleJointOnStrokeStart = true;

    // The second lookup hands back the same record by reference. It keeps the record's own
    // intensity and radius but copies in the fields held on PaintSettings (influences limit,
    // mirror, projection mode, joint sampling), so the redistribute flag set on the record is
    // lost.
    const BrushSettings& again = settings.brushSettingsFor(kPaintAdd);
    EXPECT_EQ(&again, &add);
    EXPECT_FLOAT_EQ(again.intensity, 0.3f);
    EXPECT_EQ(again.surfaceRadius, 5.0);
    EXPECT_FALSE(again.redistributeRemovedWeight);
    EXPECT_EQ(again.influencesLimit, 4);
    EXPECT_TRUE(again.interactiveMirror);
    EXPECT_EQ(again.brushProjectionMode, kProjectScreen);
    EXPECT_TRUE(again.sampleJointOnStrokeStart);

    // currentPaintMode starts at replace, so this lookup makes a replace record; with the add
    // record that gives the two counted below.
    EXPECT_EQ(settings.currentBrushSettings().mode, kPaintReplace);
    settings.currentPaintMode = kPaintAdd;
    EXPECT_EQ(&settings.currentBrushSettings(), &add);
    EXPECT_EQ(settings.brushSettings.size(), 2u);
    // A mode looked up for the first time starts from its defaults, here scale's 0.95, and adds a
    // third record.
    EXPECT_FLOAT_EQ(settings.brushSettingsFor(kPaintScale).intensity, 0.95f);
}

TEST(PaintSettingsTest, ListenersNewestFirstAndRemovableById) {
    PaintSettings settings;
    std::string calls;
    const uint64_t a = settings.addSettingsChangedListener([&] { calls += "a"; });
    const uint64_t b = settings.addSettingsChangedListener([&] { calls += "b"; });
    const uint64_t c = settings.addSettingsChangedListener([&] { calls += "c"; });
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    settings.fireSettingsChanged();
    // Listeners run newest first, so adding a, b, c in that order gives "cba".
    EXPECT_EQ(calls, "cba");
    EXPECT_TRUE(settings.removeSettingsChangedListener(b));
    // Removing an id a second time finds nothing and returns false.
    EXPECT_FALSE(settings.removeSettingsChangedListener(b));
    calls.clear();
    settings.fireSettingsChanged();
    EXPECT_EQ(calls, "ca");

    // Ids come from one process-wide counter.
    PaintSettings other;
    EXPECT_GT(other.addSettingsChangedListener([] {}), c);
    // Ids are not shared between objects: an id added to one settings object is not found in
    // another.
    EXPECT_FALSE(other.removeSettingsChangedListener(a));

    // A listener that removes itself while the listeners run.
    uint64_t self = 0;
    // self is captured by reference, so the lambda sees the id assigned after
    // addSettingsChangedListener returns.
    self = settings.addSettingsChangedListener([&] { settings.removeSettingsChangedListener(self); });
    settings.fireSettingsChanged();
    // The self-removing listener is gone after the firing, leaving only a and c.
    EXPECT_EQ(settings.listenerCount(), 2u);
}
