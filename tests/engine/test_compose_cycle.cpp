#include "engine/skin_layer_manager.h"
#include "test_manager_fake_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace velane;
using velane_test::FakeHost;
using velane_test::FakeSkin;

namespace {

constexpr int A = 0, B = 1, C = 2, D = 3;

class ComposeTest : public ::testing::Test {
protected:
    SerialRunner serial;
    FakeHost host;
    SkinLayerManager m{&host, &serial};

    void SetUp() override { m.setVertexCount(4); }

    Layer* add(Layer* parent, float opacity = 1.0f) {
        Layer* l = m.createLayer();
        l->setParent(parent, -1);
        l->opacity = opacity;
        return l;
    }
    static void set(Layer* l, uint32_t v, int influence, float w) {
        int c = l->weights.ensureColumn(influence);
        l->weights.row(v)[c] = w;
    }
    float out(uint32_t v, int influence) const { return m.root->weights.value(v, influence); }
    void bindSkin(std::vector<uint32_t> matrixIndices) {
        skin = std::make_shared<FakeSkin>();
        skin->matrixIndices = std::move(matrixIndices);
        m.skinCluster = skin;
    }
    std::shared_ptr<FakeSkin> skin;
};

} // namespace

TEST_F(ComposeTest, BlendRuleTable) {
    // Per vertex: bottom row, top row; checked with the top at opacity 1 and 0.5.
    struct Case {
        float opacity;
        float v0A, v0B; // bottom A = 1, top B = 0.5: lower layers make room
        float v1B;      // bottom empty, top B = 0.5: the top's weights times alpha
        float v2A, v2C; // bottom A = 0.6, C = 0.4, top row all zero: unchanged
        float v3A, v3B; // no bottom row, top A = 0.6, B = 0.4
    };
    const std::vector<Case> cases = {
        {1.0f, 0.5f, 0.5f, 0.5f, 0.6f, 0.4f, 0.6f, 0.4f},
        {0.5f, 0.75f, 0.25f, 0.25f, 0.6f, 0.4f, 0.3f, 0.2f},
    };
    for (const Case& c : cases) {
        SkinLayerManager mm{nullptr, &serial};
        mm.setVertexCount(4);
        Layer* bottom = mm.createLayer();
        bottom->setParent(mm.root, -1);
        Layer* top = mm.createLayer();
        top->setParent(mm.root, -1);
        top->opacity = c.opacity;
        set(bottom, 0, A, 1.0f);
        set(bottom, 2, A, 0.6f);
        set(bottom, 2, C, 0.4f);
        set(top, 0, B, 0.5f);
        set(top, 1, B, 0.5f);
        set(top, 3, A, 0.6f);
        set(top, 3, B, 0.4f);
        mm.flush();
        const LayerWeights& r = mm.root->weights;
        EXPECT_FLOAT_EQ(r.value(0, A), c.v0A) << c.opacity;
        EXPECT_FLOAT_EQ(r.value(0, B), c.v0B) << c.opacity;
        EXPECT_FLOAT_EQ(r.value(1, B), c.v1B) << c.opacity;
        EXPECT_FLOAT_EQ(r.value(2, A), c.v2A) << c.opacity;
        EXPECT_FLOAT_EQ(r.value(2, C), c.v2C) << c.opacity;
        EXPECT_FLOAT_EQ(r.value(2, B), 0.0f) << c.opacity;
        EXPECT_FLOAT_EQ(r.value(3, A), c.v3A) << c.opacity;
        EXPECT_FLOAT_EQ(r.value(3, B), c.v3B) << c.opacity;
    }
}

TEST_F(ComposeTest, GroupIsCappedBeforeBlendingWithItsOwnOpacityAndMask) {
    Layer* base = add(m.root);
    Layer* group = add(m.root, 0.5f);
    Layer* inner = add(group);
    set(base, 0, C, 1.0f);
    set(inner, 0, A, 1.5f); // a group composite over 1 is capped to 1
    group->mask.grow(4, 0.5f);
    m.flush();
    // alpha = 0.5 opacity x 0.5 mask; the capped group sums to 1, so k = 0.75.
    EXPECT_FLOAT_EQ(group->weights.value(0, A), 1.0f);
    EXPECT_FLOAT_EQ(out(0, C), 0.75f);
    EXPECT_FLOAT_EQ(out(0, A), 0.25f);
}

TEST_F(ComposeTest, DisabledGroupHidesItsSubtreeIncludingDq) {
    Layer* base = add(m.root);
    Layer* group = add(m.root, 0.5f);
    Layer* leaf = add(group);
    set(base, 1, A, 1.0f);
    set(leaf, 1, B, 1.0f);
    leaf->dq.grow(4, 0.8f);

    m.flush();
    EXPECT_FLOAT_EQ(out(1, A), 0.5f);
    EXPECT_FLOAT_EQ(out(1, B), 0.5f);
    // dq takes the leaf's own opacity and mask only, not its ancestors'.
    EXPECT_FLOAT_EQ(m.root->dq[1], 0.8f);

    // Hidden: the base alone reaches the skin, dq included.
    auto expectHidden = [&] {
        EXPECT_FLOAT_EQ(out(1, A), 1.0f);
        EXPECT_FLOAT_EQ(out(1, B), 0.0f);
        EXPECT_FLOAT_EQ(m.root->dq[1], 0.0f);
    };
    group->setEnabled(false); // runs the cycle on release
    expectHidden();

    // Hidden, the group's own weights still follow its children (they are
    // read by queries, the clipboard and exports); the skin stays as it was.
    set(leaf, 1, B, 0.6f);
    leaf->dq.data[1] = 0.5f;
    m.markDirty(leaf, kChangeAll);
    m.flush();
    EXPECT_FLOAT_EQ(group->weights.value(1, B), 0.6f);
    expectHidden();
    set(leaf, 1, B, 1.0f);
    leaf->dq.data[1] = 0.8f;
    m.markDirty(leaf, kChangeAll);

    group->setEnabled(true);
    leaf->setOpacity(0.5f);
    EXPECT_FLOAT_EQ(m.root->dq[1], 0.4f);
}

TEST_F(ComposeTest, DqOfCleanGroupsSurvivesAnotherLayersDqEdit) {
    Layer* group = add(m.root);
    Layer* inGroup = add(group);
    Layer* other = add(m.root);
    inGroup->dq.grow(4, 0.25f);
    other->dq.grow(4, 0.0f);
    m.flush();
    ASSERT_FLOAT_EQ(m.root->dq[2], 0.25f);

    other->dq[2] = 0.5f;
    m.markDirty(other, VertexSet::list({2}, kChangeDq));
    m.flush();
    EXPECT_FALSE(group->dirty);
    EXPECT_FLOAT_EQ(m.root->dq[2], 0.75f);
}

TEST_F(ComposeTest, LimitAndPruneActOnTheFinalWeights) {
    Layer* l = add(m.root);
    const float row0[] = {0.5f, 0.3f, 0.2f};
    for (int i = 0; i < 3; ++i)
        set(l, 0, i, row0[i]);
    const float row1[] = {0.3f, 0.25f, 0.2f, 0.1f, 0.1f, 0.05f};
    for (int i = 0; i < 6; ++i)
        set(l, 1, i, row1[i]);

    m.setInfluenceLimitPerVertex(2);
    m.flush();
    EXPECT_FLOAT_EQ(out(0, 0), 0.625f);
    EXPECT_FLOAT_EQ(out(0, 1), 0.375f);
    EXPECT_FLOAT_EQ(out(0, 2), 0.0f);
    EXPECT_FLOAT_EQ(l->weights.value(0, 2), 0.2f); // the layer itself keeps its values

    m.setInfluenceLimitPerVertex(4);
    m.flush();
    int nonZero = 0;
    float total = 0.0f;
    for (int i = 0; i < 6; ++i) {
        nonZero += out(1, i) != 0.0f;
        total += out(1, i);
    }
    EXPECT_EQ(nonZero, 4);
    EXPECT_NEAR(total, 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(out(1, 0), 0.3f / 0.85f);

    m.setInfluenceLimitPerVertex(0);
    m.setPruneFilterThreshold(0.22f);
    m.flush();
    EXPECT_FLOAT_EQ(out(0, 0), 0.625f);
    EXPECT_FLOAT_EQ(out(0, 2), 0.0f);
    EXPECT_FLOAT_EQ(out(1, 0), 0.3f / 0.55f);
    EXPECT_FLOAT_EQ(out(1, 1), 0.25f / 0.55f);
}

TEST_F(ComposeTest, OnlyDirtyVerticesOfDirtySubtreesAreRecomposed) {
    Layer* g1 = add(m.root);
    Layer* a = add(g1);
    Layer* g2 = add(m.root);
    Layer* b = add(g2);
    for (uint32_t v = 0; v < 4; ++v) {
        set(a, v, A, 1.0f);
        set(b, v, B, 0.5f);
    }
    m.flush();
    ASSERT_FLOAT_EQ(out(1, A), 0.5f);

    // Planted values show what the next cycle leaves alone.
    set(g1, 1, A, 0.0f);
    set(g1, 1, C, 1.0f); // g1 is clean: its composite must be reused as is
    set(g1, 2, D, 1.0f); // not a dirty vertex
    m.root->weights.row(3)[m.root->weights.columnOf(A)] = 0.125f;

    set(b, 1, B, 0.25f);
    m.markDirty(b, VertexSet::list({1}, kChangeWeights));
    m.flush();
    EXPECT_FLOAT_EQ(out(1, C), 0.75f);
    EXPECT_FLOAT_EQ(out(1, A), 0.0f);
    EXPECT_FLOAT_EQ(out(1, B), 0.25f);
    EXPECT_FLOAT_EQ(g1->weights.value(2, D), 1.0f);
    EXPECT_FLOAT_EQ(out(3, A), 0.125f);
    EXPECT_FALSE(g2->dirty || b->dirty || m.root->dirty);
    EXPECT_TRUE(m.updateTracker.dirty.isEmpty());
    EXPECT_EQ(m.updateTracker.dirty.flags, 0u);
    // Recomposed vertices are queued for recolouring.
    EXPECT_TRUE(m.displayState.recolour.contains(1));
}

namespace {
int g_afterUpdateCalls = 0;
void countAfterUpdate(SkinLayerManager*) { ++g_afterUpdateCalls; }
} // namespace

TEST_F(ComposeTest, LocksRunOneCycleAtTheOutermostRelease) {
    bindSkin({0, 1});
    Layer* l = add(m.root);
    m.flush();
    host.weightsWrites.clear();
    m.afterUpdateCallback = &countAfterUpdate;
    g_afterUpdateCalls = 0;

    {
        UpdateLock outer(m);
        {
            UpdateLock inner(m);
            set(l, 0, A, 1.0f);
            m.markDirty(l, VertexSet::list({0}, kChangeWeights));
        }
        EXPECT_TRUE(host.weightsWrites.empty());
        EXPECT_EQ(g_afterUpdateCalls, 0);
        set(l, 2, B, 1.0f);
        m.markDirty(l, VertexSet::list({2}, kChangeWeights));
    }
    ASSERT_EQ(host.weightsWrites.size(), 1u);
    EXPECT_EQ(host.weightsWrites[0].vertices, (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(g_afterUpdateCalls, 1);

    { UpdateLock nothingDirty(m); }
    EXPECT_EQ(host.weightsWrites.size(), 1u);
    EXPECT_EQ(g_afterUpdateCalls, 2);

    // An unbalanced release stops updates until balanced acquisitions return.
    m.releaseUpdateLock();
    set(l, 3, A, 1.0f);
    m.markDirty(l, VertexSet::list({3}, kChangeWeights));
    { UpdateLock suspended(m); }
    EXPECT_EQ(host.weightsWrites.size(), 1u);
    m.acquireUpdateLock();
    { UpdateLock resumed(m); }
    EXPECT_EQ(host.weightsWrites.size(), 2u);
    EXPECT_FLOAT_EQ(out(3, A), 1.0f);
}

TEST_F(ComposeTest, WriteBackSelectsInfluencesAndPasses) {
    bindSkin({0, 1, 2, 5});
    Layer* l = add(m.root);
    set(l, 0, A, 1.0f);
    set(l, 1, B, 1.0f);
    m.flush();
    // No composed data before this cycle: every matrix index is written.
    ASSERT_EQ(host.weightsWrites.size(), 1u);
    EXPECT_EQ(host.weightsWrites[0].influences, (std::vector<uint32_t>{0, 1, 2, 5}));
    EXPECT_EQ(host.weightsWrites[0].vertices, (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(host.dqWrites.size(), 1u);

    // Painting vertex 0 from A to C writes what it had and what it now has.
    set(l, 0, A, 0.0f);
    set(l, 0, C, 1.0f);
    m.markDirty(l, VertexSet::list({0}, kChangeWeights));
    m.flush();
    ASSERT_EQ(host.weightsWrites.size(), 2u);
    EXPECT_EQ(host.weightsWrites[1].influences, (std::vector<uint32_t>{A, C}));
    EXPECT_EQ(host.weightsWrites[1].values, (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(host.dqWrites.size(), 1u); // no dq change, no blend weights write

    l->dq.grow(4, 0.5f);
    m.markDirty(l, VertexSet::list({3}, kChangeDq));
    m.flush();
    EXPECT_EQ(host.weightsWrites.size(), 2u);
    ASSERT_EQ(host.dqWrites.size(), 2u);
    EXPECT_EQ(host.dqWrites[1].vertices, (std::vector<uint32_t>{3}));
    EXPECT_EQ(host.dqWrites[1].values, (std::vector<float>{0.5f}));

    // Without a skinCluster nothing is written, but composition still runs.
    m.skinCluster.reset();
    set(l, 2, D, 1.0f);
    m.markDirty(l, kChangeAll);
    m.flush();
    EXPECT_EQ(host.weightsWrites.size(), 2u);
    EXPECT_FLOAT_EQ(out(2, D), 1.0f);
}

TEST_F(ComposeTest, VertexCountShrinkDropsStaleDirtyVertices) {
    Layer* l = add(m.root);
    set(l, 3, A, 1.0f);
    m.flush();
    m.markDirty(l, VertexSet::list({1, 3}, kChangeAll));
    m.setVertexCount(2);
    m.flush(); // vertex 3 is gone; must not be touched
    EXPECT_TRUE(m.updateTracker.dirty.isEmpty());
    EXPECT_EQ(m.root->weights.rows, 2u);
}

namespace {
// Stands in for the mirror step: vertex v's change also affects vertex 3 - v.
void mirrorAcross(SkinLayerManager& manager) {
    VertexSet& dirty = manager.updateTracker.dirty;
    std::vector<uint32_t> mirrored;
    for (uint32_t v : dirty.toVector())
        mirrored.push_back(3 - v);
    dirty.unionWith(VertexSet::list(mirrored));
}
} // namespace

TEST_F(ComposeTest, MirrorStepRunsFirstAndMayGrowTheDirtySet) {
    Layer* l = add(m.root);
    m.flush();
    set(l, 0, A, 1.0f);
    set(l, 3, B, 1.0f); // changed but not marked: reached only through the step
    setMirrorEffectsPreStep(&mirrorAcross);
    m.markDirty(l, VertexSet::list({0}, kChangeWeights));
    m.flush();
    setMirrorEffectsPreStep(nullptr);
    EXPECT_FLOAT_EQ(out(0, A), 1.0f);
    EXPECT_FLOAT_EQ(out(3, B), 1.0f);
}
