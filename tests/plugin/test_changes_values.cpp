// Change records that rewrite a layer's weights, mask or dq values: each
// first run, undo and redo must give back the exact values.

#include "test_changes_fixture.h"

#include "engine/exceptions.h"

#include <functional>

using namespace SkinLayerChanges;
using namespace velane_test;

namespace {

// A value case needs only its record; each is checked solely by the do, undo and redo round trip.
struct ValueCase {
    const char* name;
    std::function<std::unique_ptr<SkinLayerChange>(TreeFixture&)> make;
};

TEST(ChangeRecords, ValueRecordsRestoreTheExactValues) {
    const std::vector<ValueCase> cases = {
        {"set influence",
         [](TreeFixture& f) {
             // A target of 0 or more is an influence index, -2 the mask and -3 dq, as the clamp
             // test reads them back.
             return std::make_unique<SetLayerWeights>(f.bottom, std::vector<double>{0.7, 0.0, 1.0, 0.5}, 1);
         }},
        {"set new influence",
         [](TreeFixture& f) {
             // States are compared exactly, so undo must drop influence 5 entirely rather than
             // leave zeros behind.
             return std::make_unique<SetLayerWeights>(f.top, std::vector<double>{0.2, 0.2, 0.2, 0.2}, 5);
         }},
        {"set mask",
         [](TreeFixture& f) {
             return std::make_unique<SetLayerWeights>(f.inner, std::vector<double>{0.0, 1.0, 0.25, 0.5}, -2);
         }},
        {"create mask",
         [](TreeFixture& f) {
             // top has no mask yet, so undo has to remove the mask this creates.
             return std::make_unique<SetLayerWeights>(f.top, std::vector<double>{0.5, 0.5, 1.0, 0.0}, -2);
         }},
        {"remove mask",
         [](TreeFixture& f) { return std::make_unique<SetLayerWeights>(f.inner, std::vector<double>{}, -2); }},
        {"set dq",
         [](TreeFixture& f) {
             return std::make_unique<SetLayerWeights>(f.top, std::vector<double>{1.0, 0.0, 0.0, 0.5}, -3);
         }},
        {"transparency to mask", [](TreeFixture& f) { return std::make_unique<TransparencyToMask>(f.inner); }},
        {"mask to transparency", [](TreeFixture& f) { return std::make_unique<MaskToTransparency>(f.inner); }},
        {"merge down", [](TreeFixture& f) { return std::make_unique<MergeLayerDown>(f.group); }},
        {"prune weights and mask",
         [](TreeFixture& f) { return std::make_unique<PruneLayerWeights>(f.inner, 0.3f, true, true); }},
        {"prune mask only",
         [](TreeFixture& f) { return std::make_unique<PruneLayerWeights>(f.inner, 0.6f, false, true); }},
        {"cut",
         [](TreeFixture& f) {
             // 7 is cut together with influence 2 and the mask. The copy test shows that an
             // influence the layer lacks gives an empty clipboard entry.
             return std::make_unique<CutCopyLayerWeights>(f.inner, std::vector<int32_t>{2, -2, 7}, true);
         }},
        {"paste add",
         [](TreeFixture& f) { return std::make_unique<PasteLayerWeights>(f.top, velane::PasteMode::Add); }},
        {"paste replace",
         [](TreeFixture& f) { return std::make_unique<PasteLayerWeights>(f.inner, velane::PasteMode::Replace); }},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        TreeFixture f;
        // Something on the clipboard for the paste cases: bottom's influence 0 and top's dq.
        f.manager->clipboard = {
            {0, {1.0f, 0.5f, 0.0f, 0.0f}}, {-3, {0.0f, 0.25f, 0.5f, 1.0f}}, {-2, {1.0f, 0.0f, 0.0f, 1.0f}}};
        // Built after the clipboard is filled, so the paste records read these entries.
        auto record = c.make(f);
        f.prepare(*record);
        expectDoUndoRedo(*f.manager, *record);
    }
}

// Weights, mask and dq values are fractions: clamped to 0..1.
TEST(ChangeRecords, SetLayerWeightsClampsToZeroToOne) {
    // One run for each target kind: influence 1, the mask and dq.
    for (int32_t target : {1, -2, -3}) {
        SCOPED_TRACE(target);
        TreeFixture f;
        // 1.5 and -0.2 lie outside 0..1 and are stored as 1.0 and 0.0; 0.5 and 1.0 are kept as
        // given.
        SetLayerWeights set(f.bottom, {1.5, -0.2, 0.5, 1.0}, target);
        f.prepare(set).doIt();
        std::vector<float> stored;
        for (uint32_t v = 0; v < 4; ++v)
            stored.push_back(target >= 0 ? f.bottom->weights.value(v, target)
                                         : (target == -2 ? f.bottom->mask : f.bottom->dq)[v]);
        EXPECT_EQ(stored, (std::vector<float>{1.0f, 0.0f, 0.5f, 1.0f}));
    }
}

TEST(ChangeRecords, SetLayerWeightsRefusesBadRequestsBeforeChangingAnything) {
    struct Case {
        std::vector<double> values;
        int32_t target;
        const char* message;
    };
    // An empty list is accepted for the mask (see remove mask) but refused for an influence. Any
    // other list needs one value per vertex, four here, so 3, 5 and 1 values fail.
    const std::vector<Case> cases = {
        {{}, 0, "Cannot unset weights for an influence"},
        {{0.5, 0.5, 0.5}, 1, "Invalid vertex count"},
        {{0.5, 0.5, 0.5, 0.5, 0.5}, -2, "Invalid vertex count"},
        {{0.5}, -3, "Invalid vertex count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TreeFixture f;
        const ManagerState before = capture(*f.manager);
        SetLayerWeights set(f.inner, c.values, c.target);
        f.prepare(set);
        try {
            set.doIt();
            ADD_FAILURE() << "accepted";
        } catch (const velane::StatusException& e) {
            EXPECT_EQ(e.code(), velane::StatusCode::kInvalidParameter);
            EXPECT_STREQ(e.what(), c.message);
        }
        // A refused request must leave the manager exactly as captured.
        EXPECT_EQ(capture(*f.manager), before);
    }
}

TEST(ChangeRecords, SnapshotUndoReturnsToTheSnapshotAcrossNonUndoableEdits) {
    TreeFixture f;
    // Taken before the snapshot, so undo can be checked to come all the way back here.
    const ManagerState atSnapshot = capture(*f.manager);
    CreateLayerWeightsSnapshot snapshot(f.inner);
    f.prepare(snapshot).doIt();

    // Edits that do not enter the undo queue.
    SetLayerWeights weights(f.inner, {0.9, 0.9, 0.1, 0.0}, 2);
    SetLayerWeights mask(f.inner, {}, -2);
    SetLayerWeights dq(f.inner, {0.5, 0.5, 0.5, 0.5}, -3);
    for (SetLayerWeights* edit : {&weights, &mask, &dq})
        f.prepare(*edit, false).doIt();
    const ManagerState edited = capture(*f.manager);
    // Makes sure the edits changed something; otherwise the undo check would pass without testing
    // anything.
    ASSERT_NE(edited, atSnapshot);

    // Two rounds show undo and redo can alternate: redo returns the edited values, not the
    // snapshot's.
    for (int round = 0; round < 2; ++round) {
        snapshot.undoIt();
        EXPECT_EQ(capture(*f.manager), atSnapshot);
        snapshot.redoIt();
        EXPECT_EQ(capture(*f.manager), edited);
    }
}

TEST(ChangeRecords, CopyIsNotUndoableAndLeavesTheLayer) {
    TreeFixture f;
    const ManagerState before = capture(*f.manager);
    // Influence 9 is one inner lacks; its clipboard entry is empty.
    CutCopyLayerWeights copy(f.inner, {2, -2, 9}, false);
    f.prepare(copy).doIt();
    EXPECT_FALSE(copy.undoable);
    // Copy writes only the clipboard, so the manager's state is unchanged and undoable is false.
    EXPECT_EQ(capture(*f.manager), before);
    // One entry per requested target, in request order: influence 2, the mask, influence 9.
    ASSERT_EQ(f.manager->clipboard.size(), 3u);
    EXPECT_EQ(f.manager->clipboard[0].values, (std::vector<float>{0.25f, 0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(f.manager->clipboard[1].values, (std::vector<float>{1.0f, 0.5f, 0.0f, 1.0f}));
    EXPECT_TRUE(f.manager->clipboard[2].values.empty());
}

TEST(ChangeRecords, CutIsUndoableAndUndoRestoresTheCutValues) {
    TreeFixture f;
    CutCopyLayerWeights cut(f.inner, {2, -2}, true);
    f.prepare(cut);
    const DoneState done = expectDoUndoRedo(*f.manager, cut);
    EXPECT_TRUE(cut.undoable);
    const LayerState& cutLayer = done.state.layers.at(f.inner->id);
    // Cutting an influence removes its entry from the layer's weights map.
    EXPECT_EQ(cutLayer.weights.count(2), 0u);
    // Cutting the mask leaves four zeros instead of no mask.
    EXPECT_EQ(cutLayer.mask, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    // The clipboard holds influence 2's values from before the cut, just as copy gives them.
    EXPECT_EQ(f.manager->clipboard[0].values, (std::vector<float>{0.25f, 0.0f, 1.0f, 0.0f}));
}

} // namespace
