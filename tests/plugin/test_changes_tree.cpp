// Change records that edit the layer tree, layer properties and manager
// settings: each first run, undo and redo must give back the exact states.

#include "test_changes_fixture.h"

#include "engine/exceptions.h"

#include <functional>

using namespace SkinLayerChanges;
using namespace velane_test;

namespace {

// A record built on the fixture, and the layer whose JSON it returns (null: no result).
struct PropertyCase {
    // Shown through SCOPED_TRACE, so a failed expectation names the case that produced it.
    const char* name;
    // Builds the record against the given fixture, so each case's record refers to layers of a
    // fresh tree.
    std::function<std::unique_ptr<SkinLayerChange>(TreeFixture&)> make;
    // Returns the layer whose captured JSON must equal the string result. The shared none lambda
    // returns null, and then the result must instead have type None.
    std::function<Layer*(TreeFixture&)> resultLayer;
};

// Each case gets its own TreeFixture, so no record sees another case's edits. The check after the
// round trip depends only on whether resultLayer yields a layer.
TEST(ChangeRecords, PropertyAndSettingRecordsRestoreTheExactState) {
    // Shared by the three records that report no layer: current layer, influence limit and prune
    // filter.
    auto none = [](TreeFixture&) -> Layer* { return nullptr; };
    const std::vector<PropertyCase> cases = {
        {"name", [](TreeFixture& f) { return std::make_unique<ChangeLayerName>(f.inner, "renamed \"x\""); },
         [](TreeFixture& f) { return f.inner; }},
        {"opacity", [](TreeFixture& f) { return std::make_unique<ChangeLayerOpacity>(f.top, 0.3f); },
         [](TreeFixture& f) { return f.top; }},
        {"enabled", [](TreeFixture& f) { return std::make_unique<ChangeLayerEnabled>(f.group, false); },
         [](TreeFixture& f) { return f.group; }},
        {"paint target", [](TreeFixture& f) { return std::make_unique<ChangeLayerPaintTarget>(f.inner, 2); },
         [](TreeFixture& f) { return f.inner; }},
        {"paint target dq", [](TreeFixture& f) { return std::make_unique<ChangeLayerPaintTarget>(f.top, -3); },
         [](TreeFixture& f) { return f.top; }},
        {"current layer", [](TreeFixture& f) { return std::make_unique<ChangeCurrentLayer>(f.inner); }, none},
        {"current layer none", [](TreeFixture& f) { return std::make_unique<ChangeCurrentLayer>(f.manager->root); },
         none},
        {"mirror effects",
         [](TreeFixture& f) {
             // Only captured states are compared, so the test relies on no particular meaning of
             // the four positional config fields.
             return std::make_unique<ChangeLayerMirrorEffects>(f.bottom, MirrorEffectConfig{1, false, true, true});
         },
         [](TreeFixture& f) { return f.bottom; }},
        {"influence limit", [](TreeFixture&) { return std::make_unique<ChangeInfluenceLimit>(1); }, none},
        {"prune filter", [](TreeFixture&) { return std::make_unique<ChangePruneFilter>(0.3f); }, none},
    };
    for (const PropertyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop so every case starts from the same initial tree.
        TreeFixture f;
        auto record = c.make(f);
        // prepare attaches the fixture's manager to the record. Where there is no fixture, the
        // skinCluster test below sets the manager field directly instead.
        f.prepare(*record);
        // done holds the first run's command result and the manager state captured after it; both
        // checks below read from it.
        const DoneState done = expectDoUndoRedo(*f.manager, *record);
        // The string result must match the layer's JSON as captured after the change, so a record
        // that returns JSON from before the edit fails here.
        if (Layer* layer = c.resultLayer(f))
            EXPECT_EQ(stringResult(done.result), done.state.layers.at(layer->id).json);
        else
            EXPECT_EQ(done.result.type, mh::CommandResult::None);
    }
}

TEST(ChangeRecords, AddLayerUndoDetachesAndRedoPutsItOnTopAfterLaterAdds) {
    TreeFixture f;
    // The last argument is the forceEmpty flag tested further down; false asks for an ordinary
    // layer.
    AddLayer first(f.manager->root, "first", false);
    f.prepare(first);
    // Taken before the run, so the undone state can be compared once the detached layer's entry is
    // dropped from it.
    const ManagerState before = capture(*f.manager);
    const mh::CommandResult result = runRecord(first);
    // The record keeps the created layer in its layer handle; undo and redo reuse that same
    // object.
    Layer* a = first.layer.layer;
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(result.type, mh::CommandResult::Int);
    // An Int result carries the new layer's id as its first element.
    EXPECT_EQ(result.ints[0], static_cast<long long>(a->id));
    EXPECT_EQ(a->name, "first");
    // A new layer goes last among its parent's children, which is the top of the stack.
    EXPECT_EQ(f.manager->root->children.back(), a);

    first.undoIt();
    // Detached but still registered; everything else as before.
    EXPECT_EQ(a->parent, nullptr);
    // Undo only cuts the parent link. The layer stays findable by id, so redo can put the same
    // object back.
    EXPECT_EQ(f.manager->findLayer(a->id), a);
    ManagerState undone = capture(*f.manager);
    // The child order must match exactly, but the layers map still holds the detached layer. Its
    // entry is erased before the full comparison.
    EXPECT_EQ(undone.list, before.list);
    undone.layers.erase(a->id);
    EXPECT_EQ(undone, before);
    // The undo recomposed by itself: nothing is left pending.
    EXPECT_TRUE(f.manager->updateTracker.dirty.isEmpty());

    // Root held three layers while first was undone, so second lands at index 3.
    AddLayer second(f.manager->root, "second", false);
    f.prepare(second).doIt();
    // Redo appends at the current top instead of the old index, so first ends at index 4, above
    // second.
    first.redoIt();
    const auto& children = f.manager->root->children;
    // Three fixture layers plus the two added ones.
    ASSERT_EQ(children.size(), 5u);
    EXPECT_EQ(children[3], second.layer.layer);
    EXPECT_EQ(children[4], a);
}

TEST(ChangeRecords, AddLayerUnderAParentGoesOnTopOfItsChildren) {
    TreeFixture f;
    // group starts with a single child, inner, so the new child takes index 1.
    AddLayer add(f.group, "child", false);
    f.prepare(add).doIt();
    ASSERT_EQ(f.group->children.size(), 2u);
    EXPECT_EQ(f.group->children[1], add.layer.layer);
    add.undoIt();
    // Undo leaves only inner; redo puts the same child back in the top slot, index 1.
    EXPECT_EQ(f.group->children.size(), 1u);
    add.redoIt();
    EXPECT_EQ(f.group->children[1], add.layer.layer);
}

TEST(ChangeRecords, FirstLayerIsFilledFromTheSkinClusterUnlessForcedEmpty) {
    for (bool forceEmpty : {false, true}) {
        SCOPED_TRACE(forceEmpty ? "forced empty" : "filled");
        // A bare fake host with no TreeFixture, so the manager has no layers and this AddLayer
        // creates its first one.
        FakeBinding host;
        // Entries read as vertex, influence, weight, as the expected map shows. For example,
        // vertex 1 is split 0.5/0.5 between influences 0 and 2, and vertex 3 lies wholly on
        // influence 1.
        host.skinWeights = {{0, 0, 1.0f}, {1, 0, 0.5f}, {1, 2, 0.5f}, {2, 2, 1.0f}, {3, 1, 1.0f}};
        // One value per vertex; a filled first layer must store exactly these as its dq values.
        host.blendWeights = {0.0f, 0.5f, 1.0f, 0.0f};
        SkinLayerManager m(&host);
        m.setSkinCluster(std::make_shared<int>(1));
        AddLayer add(m.root, "base", forceEmpty);
        // Set directly because there is no fixture whose prepare could attach the manager.
        add.manager = &m;
        add.doIt();
        Layer* layer = add.layer.layer;
        LayerState state = captureLayer(*layer);
        if (forceEmpty) {
            // A forced-empty first layer gets neither weights nor dq and is not made current.
            EXPECT_TRUE(state.weights.empty());
            EXPECT_FALSE(state.hasDq);
            EXPECT_EQ(m.currentLayer, nullptr);
        } else {
            // skinWeights regrouped by influence into four per-vertex values, with zero wherever a
            // vertex has no entry for that influence. For example, influence 2 becomes {0, 0.5, 1,
            // 0}.
            const std::map<int32_t, std::vector<float>> expected = {
                {0, {1.0f, 0.5f, 0.0f, 0.0f}}, {1, {0.0f, 0.0f, 0.0f, 1.0f}}, {2, {0.0f, 0.5f, 1.0f, 0.0f}}};
            EXPECT_EQ(state.weights, expected);
            EXPECT_EQ(state.dq, host.blendWeights);
            EXPECT_EQ(m.currentLayer, layer);
            // The composed result is the skinCluster's own weights.
            EXPECT_FLOAT_EQ(m.root->weights.value(1, 2), 0.5f);
        }
        // A second layer is never filled.
        AddLayer second(m.root, "next", false);
        second.manager = &m;
        second.doIt();
        // Filling is allowed here, yet the layer stays empty because the manager already has a
        // layer.
        EXPECT_FALSE(second.layer.layer->weights.hasData());
    }
}

TEST(ChangeRecords, RemoveLayerUndoRestoresIdIndexChildrenAndData) {
    TreeFixture f;
    const uint32_t groupId = f.group->id, innerId = f.inner->id;
    // The record is given the id; the checks below show the whole subtree's ids resolving to
    // nothing until undo.
    RemoveLayer remove(groupId);
    f.prepare(remove);
    // The helper leaves the record redone, so group and inner are out of the tree for the next
    // checks.
    expectDoUndoRedo(*f.manager, remove);
    // Removed with its subtree: neither id is found meanwhile.
    EXPECT_EQ(f.manager->findLayer(groupId), nullptr);
    EXPECT_EQ(f.manager->findLayer(innerId), nullptr);
    remove.undoIt();
    // Undo brings back the same objects under the same ids, with group again at index 1 between
    // bottom and top and inner still its child.
    EXPECT_EQ(f.manager->findLayer(groupId), f.group);
    EXPECT_EQ(f.manager->findLayer(innerId), f.inner);
    EXPECT_EQ(f.group->indexInParent(), 1);
    EXPECT_EQ(f.inner->parent, f.group);
}

TEST(ChangeRecords, RemovingTheCurrentLayerMakesTheFirstTopLevelLayerCurrent) {
    TreeFixture f;
    RemoveLayer remove(f.bottom->id);
    // bottom is current in the fixture. Once it is gone, group, now first among root's children,
    // becomes current.
    f.prepare(remove).doIt();
    EXPECT_EQ(f.manager->currentLayer, f.group);
    remove.undoIt();
    // Undo puts bottom back at index 0, below group.
    EXPECT_EQ(f.bottom->indexInParent(), 0);
}

TEST(ChangeRecords, RemoveLayerOfAnUnknownIdChangesNothing) {
    TreeFixture f;
    const ManagerState before = capture(*f.manager);
    // 77 matches no fixture layer, so do, undo and redo must all leave the manager as captured.
    RemoveLayer remove(77);
    f.prepare(remove).doIt();
    remove.undoIt();
    remove.redoIt();
    EXPECT_EQ(capture(*f.manager), before);
}

TEST(ChangeRecords, RecordsLeaveALayerAloneOnceItWasDestroyed) {
    TreeFixture f;
    // Its undo and redo would touch inner, which the removal below takes away.
    ChangeLayerOpacity opacity(f.inner, 0.25f);
    f.prepare(opacity).doIt();
    {
        // A removal that does not stay on the undo queue destroys the layers.
        RemoveLayer remove(f.group->id);
        // false keeps the removal off the undo queue, and the record's life ends with the inner
        // scope before opacity is undone.
        f.prepare(remove, false).doIt();
    }
    const ManagerState before = capture(*f.manager);
    opacity.undoIt();
    opacity.redoIt();
    // Undo and redo of opacity must now change nothing in the captured state.
    EXPECT_EQ(capture(*f.manager), before);
}

TEST(ChangeRecords, ParentChangeSwitchesTheNewParentToItsMaskAndBack) {
    TreeFixture f;
    // top moves from root into group, which already holds inner.
    ChangeLayerParent move(f.top, f.group);
    f.prepare(move);
    const DoneState done = expectDoUndoRedo(*f.manager, move);
    EXPECT_EQ(f.top->parent, f.group);
    // The undo check shows group began at kPaintTargetNone; gaining a child through this record
    // sets it to the mask.
    EXPECT_EQ(f.group->paintTarget, velane::kPaintTargetMask);
    // A moved layer goes on top of its new siblings.
    EXPECT_EQ(f.group->children.back(), f.top);
    EXPECT_EQ(stringResult(done.result), done.state.layers.at(f.top->id).json);

    move.undoIt();
    EXPECT_EQ(f.group->paintTarget, velane::kPaintTargetNone);
    // Undo returns top to index 2 of root, above bottom and group, and restores group's paint
    // target.
    EXPECT_EQ(f.top->indexInParent(), 2);
}

TEST(ChangeRecords, ParentChangeToTheRootMovesALayerToTheTopLevel) {
    TreeFixture f;
    // inner leaves group for root, leaving group childless.
    ChangeLayerParent move(f.inner, f.manager->root);
    f.prepare(move);
    expectDoUndoRedo(*f.manager, move);
    // One more redo after the helper's round trip must give the same placement: inner last among
    // root's children.
    move.redoIt();
    EXPECT_EQ(f.inner->parent, f.manager->root);
    EXPECT_EQ(f.manager->root->children.back(), f.inner);
}

// A group that loses its last child is a plain layer again: it keeps the
// composite it last held as its own weights, so taking the child away leaves the
// group's part of the skin as it was. Undo gives the child back and the group
// composes from it again; every state comes back exactly.
TEST(ChangeRecords, GroupLosingItsLastChildKeepsItsCompositeAsItsWeights) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<SkinLayerChange>(TreeFixture&)> make;
        // Compares the entry for layer id 0, the root here. A removal keeps it, while a move adds
        // inner to the root's composition and changes it.
        bool rootUnchanged; // a child moved to the top level is composed once more there
    };
    const Case cases[] = {
        {"removed", [](TreeFixture& f) { return std::make_unique<RemoveLayer>(f.inner->id); }, true},
        {"moved to the top level",
         [](TreeFixture& f) { return std::make_unique<ChangeLayerParent>(f.inner, f.manager->root); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeFixture f;
        const ManagerState before = capture(*f.manager);
        // group's weights before the change are its composite from inner. The assertion makes sure
        // there is something to keep.
        const LayerState composite = before.layers.at(f.group->id);
        ASSERT_FALSE(composite.weights.empty());
        auto record = c.make(f);
        f.prepare(*record);
        const DoneState done = expectDoUndoRedo(*f.manager, *record);
        EXPECT_TRUE(f.group->children.empty());
        // The childless group holds, as its own weights, the composite it had before.
        EXPECT_EQ(done.state.layers.at(f.group->id).weights, composite.weights);
        EXPECT_EQ(done.state.layers.at(0).weights == before.layers.at(0).weights, c.rootUnchanged);

        // The former group takes edits as any layer; undoing back to the child
        // composes the group from it again.
        ChangeLayerOpacity fade(f.group, 0.5f);
        f.prepare(fade);
        // A first run and its undo on the former group must return to the done state, not to one
        // recomposed from elsewhere.
        runRecord(fade);
        fade.undoIt();
        EXPECT_EQ(capture(*f.manager), done.state);
        // Undoing the removal or move must reach the initial capture, the group's composite
        // included.
        record->undoIt();
        EXPECT_EQ(capture(*f.manager), before);
    }
}

TEST(ChangeRecords, RefusedParentChangeLeavesEverythingAsItWas) {
    TreeFixture f;
    const ManagerState before = capture(*f.manager);
    // Moving group under itself or under its own child inner would both create a cycle.
    for (Layer* newParent : {f.group, f.inner}) {
        ChangeLayerParent move(f.group, newParent);
        f.prepare(move);
        try {
            move.doIt();
            ADD_FAILURE() << "a cycle was accepted";
        } catch (const velane::StatusException& e) {
            EXPECT_EQ(e.code(), velane::StatusCode::kInvalidParameter);
            EXPECT_STREQ(e.what(), "Can't create circular dependency");
        }
        // Checked after each attempt: the refused doIt must not have changed anything.
        EXPECT_EQ(capture(*f.manager), before);
    }
}

TEST(ChangeRecords, LayerIndexIsClampedToTheTopAndUndoneToItsPlace) {
    struct Case {
        int requested;
        int expected;
    };
    // Root holds bottom, group, top and extra, so the highest index is 3. Requests of 99 and -1
    // both give 3, while 1 and 3 are kept as asked.
    for (const Case& c : {Case{99, 3}, Case{-1, 3}, Case{1, 1}, Case{3, 3}}) {
        SCOPED_TRACE(c.requested);
        TreeFixture f;
        Layer* extra = f.manager->createLayer();
        // Root now holds four layers with bottom still at index 0.
        extra->setParent(f.manager->root, -1); // bottom now has three siblings
        ChangeLayerIndex move(f.bottom, c.requested);
        f.prepare(move);
        const DoneState done = expectDoUndoRedo(*f.manager, move);
        EXPECT_EQ(f.bottom->indexInParent(), c.expected);
        EXPECT_EQ(stringResult(done.result), done.state.layers.at(f.bottom->id).json);
        move.undoIt();
        // Whatever index was reached, undo returns bottom to index 0.
        EXPECT_EQ(f.bottom->indexInParent(), 0);
    }
}

TEST(ChangeRecords, TransferRecordWithoutMeshesFailsAndChangesNothing) {
    // The transfer itself (meshes, undo, redo) is covered by the transfer command tests.
    TreeFixture f;
    TreeFixture source;
    // With the input mesh reset on both managers, the transfer cannot run and doIt must throw.
    f.manager->inputMesh.reset();
    source.manager->inputMesh.reset();
    const ManagerState before = capture(*f.manager);
    const ManagerState sourceBefore = capture(*source.manager);
    TransferWeights transfer(f.manager.get(), {{0, 1}, {1, 0}}, 2);
    // The record is built on f's manager and its manager field then points at source, so both
    // managers are checked for changes.
    transfer.manager = source.manager.get();
    EXPECT_THROW(transfer.doIt(), velane::StatusException);
    // A failed run records no layers, so the undo and redo that follow have nothing to act on.
    EXPECT_TRUE(transfer.layers().empty());
    transfer.undoIt();
    transfer.redoIt();
    EXPECT_EQ(capture(*f.manager), before);
    EXPECT_EQ(capture(*source.manager), sourceBefore);
}

} // namespace
