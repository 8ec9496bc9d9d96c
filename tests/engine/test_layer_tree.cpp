/*
 * Tests SkinLayerManager's layer tree. Cases cover id assignment and setParent placement and
 * refusals. They also cover dirty marking and target rebinding on moves, clearing the current
 * layer, taking and restoring subtrees, paint-target events and vertex-count resizing. TreeTest
 * gives each test a fresh manager that runs its work on a SerialRunner, and add creates a layer
 * and appends it to a parent.
 */
#include "engine/skin_layer_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velane;

namespace {

std::vector<uint32_t> childIds(const Layer* layer) {
    std::vector<uint32_t> ids;
    for (const Layer* c : layer->children)
        ids.push_back(c->id);
    return ids;
}

// Records each script event as "name(argument)" for exact comparison.
struct RecordingSink : ScriptEventSink {
    std::vector<std::string> events;
    void fireEvent(const std::string& event, const std::string& argument) override {
        events.push_back(event + "(" + argument + ")");
    }
};

class TreeTest : public ::testing::Test {
protected:
    SerialRunner serial;
    SkinLayerManager m{nullptr, &serial};
    Layer* add(Layer* parent) {
        Layer* l = m.createLayer();
        l->setParent(parent, -1);
        return l;
    }
};

} // namespace

// With three layers created the counter is 4. A request for 10 takes 10 and moves the counter to
// 11; a request for 2 is below the counter and gets 12.
TEST_F(TreeTest, RegistryAssignsIdsFromOneAndHonoursRequests) {
    EXPECT_EQ(m.layers.size(), 1u);
    EXPECT_EQ(m.findLayer(0), m.root);
    EXPECT_EQ(m.root->name, "<root>");
    EXPECT_EQ(m.vertexCount, 0u);
    EXPECT_EQ(m.createLayer()->id, 1u);
    EXPECT_EQ(m.createLayer()->id, 2u);
    EXPECT_EQ(m.createLayer()->id, 3u);
    // Counter is 4: a request for 10 raises it; the next automatic id follows.
    EXPECT_EQ(m.createLayer(10)->id, 10u);
    EXPECT_EQ(m.createLayer()->id, 11u);
    // A request below the counter takes the counter's value: ids are never reused.
    EXPECT_EQ(m.createLayer(2)->id, 12u);
    EXPECT_EQ(m.findLayer(7), nullptr);
}

// Indices 0 to 3 insert at that position; 7, -1 and -2 all append.
TEST_F(TreeTest, SetParentIndexTable) {
    struct Case {
        int index;
        std::vector<uint32_t> expected;
    };
    // Parent holds 1, 2, 3 before the new layer 4 is placed.
    const std::vector<Case> cases = {
        {0, {4, 1, 2, 3}}, {1, {1, 4, 2, 3}},  {2, {1, 2, 4, 3}},  {3, {1, 2, 3, 4}},
        {7, {1, 2, 3, 4}}, {-1, {1, 2, 3, 4}}, {-2, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        // A fresh manager per case keeps the ids at 1..3, then 4.
        SkinLayerManager mm{nullptr, &serial};
        for (int i = 0; i < 3; ++i)
            mm.createLayer()->setParent(mm.root, -1);
        Layer* l = mm.createLayer();
        l->setParent(mm.root, c.index);
        EXPECT_EQ(childIds(mm.root), c.expected) << "index " << c.index;
        EXPECT_EQ(l->indexInParent(),
                  static_cast<int>(std::find(c.expected.begin(), c.expected.end(), 4u) - c.expected.begin()));
    }
}

// Within the same parent, the index counts among the other children. For example, c at index 2
// among {1, 2} goes last, which leaves the order unchanged.
TEST_F(TreeTest, ReorderWithinParentCountsAmongOtherChildren) {
    Layer* a = add(m.root);
    Layer* b = add(m.root);
    Layer* c = add(m.root);
    c->setParent(m.root, 2); // last child to count - 1: unchanged
    EXPECT_EQ(childIds(m.root), (std::vector<uint32_t>{1, 2, 3}));
    a->setParent(m.root, 1); // among {2, 3}: before 3
    EXPECT_EQ(childIds(m.root), (std::vector<uint32_t>{2, 1, 3}));
    c->setParent(m.root, 0);
    EXPECT_EQ(childIds(m.root), (std::vector<uint32_t>{3, 2, 1}));
    EXPECT_EQ(b->indexInParent(), 1);
    // A child's weights target its parent's weights.
    EXPECT_EQ(a->weights.target, &m.root->weights);
}

TEST_F(TreeTest, CircularParentingFailsAndChangesNothing) {
    Layer* group = add(m.root);
    Layer* child = add(group);
    Layer* grandChild = add(child);
    for (Layer* newParent : {group, child, grandChild}) {
        // Dirty flags are reset before each attempt, so the check below shows that a refused move
        // marks nothing.
        m.root->dirty = group->dirty = child->dirty = grandChild->dirty = false;
        try {
            group->setParent(newParent, 0);
            FAIL() << "no error for parent " << newParent->id;
        } catch (const StatusException& e) {
            EXPECT_STREQ(e.what(), "Can't create circular dependency");
            EXPECT_EQ(e.code(), StatusCode::kInvalidParameter);
        }
        EXPECT_EQ(group->parent, m.root);
        EXPECT_EQ(childIds(m.root), (std::vector<uint32_t>{group->id}));
        EXPECT_EQ(childIds(group), (std::vector<uint32_t>{child->id}));
        EXPECT_FALSE(m.root->dirty);
    }
    // isDescendantOf is strict: a layer is not its own descendant.
    EXPECT_TRUE(grandChild->isDescendantOf(group));
    EXPECT_TRUE(grandChild->isDescendantOf(m.root));
    EXPECT_FALSE(group->isDescendantOf(child));
    EXPECT_FALSE(group->isDescendantOf(group));
}

TEST_F(TreeTest, MovingMarksOldAndNewParentsDirtyAndRebindsTargets) {
    m.setVertexCount(5);
    Layer* g1 = add(m.root);
    Layer* g2 = add(m.root);
    Layer* leaf = add(g1);
    m.flush();
    // flush leaves every layer clean, so the flags checked below come only from the move.
    ASSERT_FALSE(g1->dirty || g2->dirty || m.root->dirty);

    leaf->setParent(g2, 0);
    EXPECT_TRUE(g1->dirty);
    EXPECT_TRUE(g2->dirty);
    EXPECT_TRUE(m.root->dirty);
    EXPECT_FALSE(leaf->dirty);
    EXPECT_EQ(leaf->weights.target, &g2->weights);
    EXPECT_EQ(leaf->effects.mirroredWeights.target, &g2->weights);
    // The tracked dirty range reaches the vertex count of 5.
    EXPECT_EQ(m.updateTracker.dirty.rangeEnd, 5u);
    EXPECT_EQ(m.updateTracker.dirty.flags, 7u);
}

TEST_F(TreeTest, DetachingClearsCurrentLayerAndTarget) {
    Layer* group = add(m.root);
    Layer* child = add(group);
    Layer* other = add(m.root);

    m.setCurrentLayer(group);
    group->setParent(nullptr, 0);
    EXPECT_EQ(m.currentLayer, nullptr);
    // A detached layer reports index -2 and has no weights target, but it keeps its children.
    EXPECT_EQ(group->indexInParent(), -2);
    EXPECT_EQ(group->weights.target, nullptr);
    EXPECT_EQ(childIds(group), (std::vector<uint32_t>{child->id})); // keeps its children

    // A current layer inside a detached subtree is no longer in the tree either.
    group->setParent(m.root, -1);
    m.setCurrentLayer(child);
    group->setParent(nullptr, 0);
    EXPECT_EQ(m.currentLayer, nullptr);

    m.setCurrentLayer(other);
    group->setParent(m.root, -1);
    group->setParent(nullptr, 0);
    EXPECT_EQ(m.currentLayer, other);

    // The root cannot be the current layer. ensureCurrentLayer then picks other, the only layer
    // left in the tree here.
    m.setCurrentLayer(m.root);
    EXPECT_EQ(m.currentLayer, nullptr);
    m.ensureCurrentLayer();
    EXPECT_EQ(m.currentLayer, other);
}

TEST_F(TreeTest, TakeSubtreeRemovesWholeSubtreeFromRegistryAndRestores) {
    Layer* group = add(m.root);
    Layer* child = add(group);
    Layer* grandChild = add(child);
    Layer* keep = add(m.root);
    m.setCurrentLayer(grandChild);

    // takeSubtree returns owning pointers to the whole subtree with its top first. It unregisters
    // every layer in it, removes the top from its parent and clears a current layer inside it.
    auto taken = m.takeSubtree(group);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].get(), group);
    EXPECT_EQ(m.findLayer(group->id), nullptr);
    EXPECT_EQ(m.findLayer(child->id), nullptr);
    EXPECT_EQ(m.findLayer(grandChild->id), nullptr);
    EXPECT_EQ(m.findLayer(keep->id), keep);
    EXPECT_EQ(m.currentLayer, nullptr);
    EXPECT_EQ(childIds(m.root), (std::vector<uint32_t>{keep->id}));

    // Restoring registers the layers again but does not reattach them; setParent is still needed.
    m.restoreSubtree(std::move(taken));
    EXPECT_EQ(m.findLayer(grandChild->id), grandChild);
    group->setParent(m.root, 0);
    EXPECT_EQ(childIds(m.root), (std::vector<uint32_t>{group->id, keep->id}));
    // The root cannot be taken, so the result is empty.
    EXPECT_TRUE(m.takeSubtree(m.root).empty());
}

TEST_F(TreeTest, PaintTargetChangeFiresEventAndRecoloursEverything) {
    RecordingSink sink;
    setScriptEventSink(&sink);
    m.setVertexCount(4);
    Layer* l = add(m.root);
    m.flush();
    m.displayState.recolour.clear();

    // Setting the same value again fires no event and marks nothing for recolour.
    l->setPaintTarget(-1); // unchanged: nothing happens
    EXPECT_TRUE(sink.events.empty());
    EXPECT_TRUE(m.displayState.recolour.isEmpty());

    l->setPaintTarget(-2);
    EXPECT_EQ(l->paintTarget, -2);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"currentPaintTargetChanged()"}));
    // A real change fires currentPaintTargetChanged with an empty argument and marks all 4
    // vertices for recolour, but leaves the layer clean.
    EXPECT_EQ(m.displayState.recolour.count(), 4u);
    EXPECT_FALSE(l->dirty); // nothing to recompose
    // The sink is global, so it is detached before sink goes out of scope.
    setScriptEventSink(nullptr);

    // Quotes and backslashes are escaped inside the double quotes.
    EXPECT_EQ(scriptStringLiteral("a\"b\\c"), "\"a\\\"b\\\\c\"");
}

TEST(VertexCount, GrowingKeepsWeightsAndMasksAndAddsZeros) {
    SerialRunner serial;
    SkinLayerManager m{nullptr, &serial};
    m.setVertexCount(2);
    Layer* l = m.createLayer();
    l->setParent(m.root, -1);
    int c = l->weights.ensureColumn(3);
    l->weights.row(0)[c] = 0.25f;
    l->weights.row(1)[c] = 0.75f;
    // grow(2, 0.5f) fills both entries with 0.5; later growth by setVertexCount fills with 0.
    l->mask.grow(2, 0.5f);

    m.setVertexCount(4);
    ASSERT_EQ(l->weights.rows, 4u);
    EXPECT_EQ(l->weights.value(0, 3), 0.25f);
    EXPECT_EQ(l->weights.value(1, 3), 0.75f);
    EXPECT_EQ(l->weights.value(3, 3), 0.0f);
    ASSERT_EQ(l->mask.count, 4u);
    EXPECT_EQ(l->mask[1], 0.5f);
    EXPECT_EQ(l->mask[3], 0.0f);
    EXPECT_FALSE(l->dq.exists()); // absent arrays stay absent
    EXPECT_EQ(m.root->weights.rows, 4u);

    // Rows past a smaller count are dropped; arrays never shrink.
    m.setVertexCount(1);
    EXPECT_EQ(l->weights.rows, 1u);
    EXPECT_EQ(l->weights.value(0, 3), 0.25f);
    EXPECT_EQ(l->mask.count, 4u);
}

TEST(VertexCount, LayersTakenOutFollowTheCountWhenRestored) {
    SerialRunner serial;
    SkinLayerManager m{nullptr, &serial};
    m.setVertexCount(2);
    Layer* l = m.createLayer();
    l->setParent(m.root, -1);
    l->weights.ensureColumn(0);
    l->dq.grow(2, 0.5f);
    auto taken = m.takeSubtree(l);
    // The count changes while the layer is out of the tree; restoring brings its weights rows and
    // dq entries up to 5.
    m.setVertexCount(5);
    m.restoreSubtree(std::move(taken));
    EXPECT_EQ(l->weights.rows, 5u);
    EXPECT_EQ(l->dq.count, 5u);
    l->setParent(m.root, -1);
    m.flush();
    EXPECT_EQ(m.root->weights.rows, 5u);
}
