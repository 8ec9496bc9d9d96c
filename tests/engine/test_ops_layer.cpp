// Whole-layer operations: prune, transparency <-> mask, filling empty rows,
// merging down; each with the backups that undo them.
#include "engine/skin_layer_manager.h"
#include "engine/weight_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

using namespace velane;

namespace {

constexpr int A = 0, B = 1, C = 4; // influence logical indices

// Sets one value, creating the influence's column first (creating a column
// may move the matrix, so the row is looked up afterwards).
void setValue(LayerWeights& w, uint32_t v, int influence, float value) {
    const int32_t column = w.ensureColumn(influence);
    w.row(v)[column] = value;
}

// A mesh of points on the x axis whose topology the test gives.
class LineMeshHost : public SkinHostBinding {
public:
    // Filled by the fixture's setVertices. Only the vertex count and topology queries use this
    // data: the cluster-mesh query fails with 1, the others return empty results, and writes are
    // discarded.
    std::vector<std::array<double, 3>> points;
    std::vector<std::vector<uint32_t>> connected;

    int meshVertexCount(const HostHandle&, uint32_t& count) override {
        count = static_cast<uint32_t>(points.size());
        return 0;
    }
    int skinClusterInputMesh(const HostHandle&, HostHandle&) override { return 1; }
    int meshTopology(const HostHandle&, std::vector<std::array<double, 3>>& p,
                     std::vector<std::vector<uint32_t>>& c) override {
        p = points;
        c = connected;
        return 0;
    }
    std::vector<InfluenceInfo> readInfluences(const HostHandle&) override { return {}; }
    std::vector<uint32_t> matrixLogicalIndices(const HostHandle&) override { return {}; }
    int skinningMethod(const HostHandle&) override { return 0; }
    void readSkinWeights(const HostHandle&, Layer&) override {}
    void writeWeights(SkinLayerManager&, const VertexSet&, const std::vector<uint32_t>&, const LayerWeights&) override {
    }
    void writeBlendWeights(SkinLayerManager&, const VertexSet&, const FloatArray&) override {}
};

using Row = std::vector<std::pair<int, float>>;

// Each (influence, value) pair goes through setValue. An empty Row leaves the vertex's row
// untouched.
void setRow(LayerWeights& w, uint32_t v, const Row& row) {
    for (const auto& [influence, value] : row)
        setValue(w, v, influence, value);
}

// Values come back in the order the influences are listed, so rows can be compared as plain
// vectors.
std::vector<float> rowOf(const LayerWeights& w, uint32_t v, std::initializer_list<int> influences) {
    std::vector<float> out;
    for (int i : influences)
        out.push_back(w.value(v, i));
    return out;
}

class LayerOpsTest : public ::testing::Test {
protected:
    SerialRunner serial;
    LineMeshHost host;
    SkinLayerManager m{&host, &serial};

    // Builds a line of n points with previous and next neighbours. It also gives the manager a
    // non-null input mesh and invalidates the adjacency, so the adjacency is rebuilt from this
    // topology when next needed.
    void setVertices(uint32_t n) {
        m.setVertexCount(n);
        host.points.clear();
        host.connected.assign(n, {});
        for (uint32_t v = 0; v < n; ++v) {
            host.points.push_back({static_cast<double>(v), 0.0, 0.0});
            if (v > 0)
                host.connected[v].push_back(v - 1);
            if (v + 1 < n)
                host.connected[v].push_back(v + 1);
        }
        // A non-null handle is what lets adjacency be read. The cannot-be-read test resets it and
        // expects a StatusException.
        m.inputMesh = std::make_shared<int>(0);
        m.invalidateAdjacency();
    }
    Layer* add(Layer* parent) {
        Layer* l = m.createLayer();
        l->setParent(parent, -1);
        return l;
    }
    // The composed root weights of every vertex for the influences A, B, C.
    std::vector<std::vector<float>> composed() {
        // The whole root is marked with kChangeAll so the flush recomposes every vertex, even
        // after operations that marked nothing themselves.
        m.markDirty(m.root, kChangeAll);
        m.flush();
        std::vector<std::vector<float>> out;
        for (uint32_t v = 0; v < m.vertexCount; ++v)
            out.push_back(rowOf(m.root->weights, v, {A, B, C}));
        return out;
    }
    static void expectNear(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (size_t v = 0; v < a.size(); ++v)
            for (size_t i = 0; i < a[v].size(); ++i)
                EXPECT_NEAR(a[v][i], b[v][i], 1e-6) << "vertex " << v << " influence #" << i;
    }
};

} // namespace

// Row 0's A (0.05) is at or below 0.1, so it is pruned. The remaining 0.45 + 0.5 = 0.95 is
// renormalised to 0.4736842 and 0.5263158. Mask value 0.1 is pruned and 0.6 is kept.
TEST_F(LayerOpsTest, PruneKeepsRowTotalsAndRestoresFromBackups) {
    setVertices(2);
    Layer* l = add(m.root);
    setRow(l->weights, 0, {{A, 0.05f}, {B, 0.45f}, {C, 0.5f}});
    setRow(l->weights, 1, {{A, 0.1f}, {B, 0.9f}});
    l->mask.grow(2);
    l->mask[0] = 0.1f;
    l->mask[1] = 0.6f;

    struct Case {
        bool weights, mask;
        std::vector<float> row0;
        float mask0;
    };
    const std::vector<Case> cases = {
        {true, true, {0.0f, 0.4736842f, 0.5263158f}, 0.0f},
        {true, false, {0.0f, 0.4736842f, 0.5263158f}, 0.1f},
        {false, true, {0.05f, 0.45f, 0.5f}, 0.0f},
    };
    for (const Case& c : cases) {
        // Fresh backups per case. Restoring both puts the original weights and mask back, so every
        // case starts from the same data.
        LayerBackup wb, mb;
        pruneLayer(*l, 0.1f, c.weights, c.mask, wb, mb);
        const std::vector<float> row0 = rowOf(l->weights, 0, {A, B, C});
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(row0[i], c.row0[i], 1e-6);
        EXPECT_FLOAT_EQ(l->mask[0], c.mask0);
        EXPECT_FLOAT_EQ(l->mask[1], 0.6f);
        if (c.weights) { // the value at the threshold is pruned too
            EXPECT_FLOAT_EQ(l->weights.value(1, A), 0.0f);
            EXPECT_FLOAT_EQ(l->weights.value(1, B), 1.0f);
        }
        wb.restore();
        mb.restore();
        EXPECT_EQ(rowOf(l->weights, 0, {A, B, C}), (std::vector<float>{0.05f, 0.45f, 0.5f}));
        EXPECT_EQ(rowOf(l->weights, 1, {A, B, C}), (std::vector<float>{0.1f, 0.9f, 0.0f}));
        EXPECT_FLOAT_EQ(l->mask[0], 0.1f);
    }
}

// Each row's sum becomes the mask and the row is normalised. Row 0's 0.4 gives mask 0.4 with A and
// B at 0.5, and row 2's 0.5 gives mask 0.5 with C at 1. Empty vertex 3 gets mask 0 and a row
// copied from vertex 2.
TEST_F(LayerOpsTest, TransparencyToMaskKeepsTheVisibleResult) {
    setVertices(4);
    Layer* l = add(m.root);
    setRow(l->weights, 0, {{A, 0.2f}, {B, 0.2f}}); // sums to 0.4
    setRow(l->weights, 1, {{A, 0.5f}, {B, 0.5f}});
    setRow(l->weights, 2, {{C, 0.5f}});
    // vertex 3 is empty; its only neighbour is vertex 2
    const auto before = composed();

    LayerBackup wb, mb;
    transparencyToMask(*l, wb, mb);
    ASSERT_TRUE(l->mask.exists());
    EXPECT_FLOAT_EQ(l->mask[0], 0.4f);
    EXPECT_FLOAT_EQ(l->mask[1], 1.0f);
    EXPECT_FLOAT_EQ(l->mask[2], 0.5f);
    EXPECT_FLOAT_EQ(l->mask[3], 0.0f);
    EXPECT_EQ(rowOf(l->weights, 0, {A, B, C}), (std::vector<float>{0.5f, 0.5f, 0.0f}));
    EXPECT_EQ(rowOf(l->weights, 2, {A, B, C}), (std::vector<float>{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(rowOf(l->weights, 3, {A, B, C}), (std::vector<float>{0.0f, 0.0f, 1.0f}));
    // The visible result must match, because each normalised row times its mask equals the old
    // row.
    expectNear(composed(), before);

    wb.restore();
    mb.restore();
    // No mask existed before, so restoring the mask backup removes it again.
    EXPECT_FALSE(l->mask.exists());
    EXPECT_EQ(rowOf(l->weights, 0, {A, B, C}), (std::vector<float>{0.2f, 0.2f, 0.0f}));
    EXPECT_EQ(rowOf(l->weights, 3, {A, B, C}), (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

TEST_F(LayerOpsTest, TransparencyToMaskKeepsAnExistingMask) {
    setVertices(2);
    Layer* l = add(m.root);
    setRow(l->weights, 0, {{A, 0.4f}});
    setRow(l->weights, 1, {{A, 1.0f}});
    l->mask.grow(2);
    l->mask[0] = 0.5f;
    l->mask[1] = 0.25f;
    const auto before = composed();
    LayerBackup wb, mb;
    transparencyToMask(*l, wb, mb);
    // An existing mask is multiplied by the row sum: 0.5 × 0.4 = 0.2. Row 1 already sums to 1, so
    // its mask stays 0.25.
    EXPECT_FLOAT_EQ(l->mask[0], 0.2f);
    EXPECT_FLOAT_EQ(l->mask[1], 0.25f);
    expectNear(composed(), before);
    mb.restore();
    EXPECT_FLOAT_EQ(l->mask[0], 0.5f);
}

TEST_F(LayerOpsTest, TransparencyToMaskChangesNothingWhenTheMeshCannotBeRead) {
    setVertices(2);
    // Without an input mesh the adjacency cannot be read. The operation must throw before changing
    // the mask or the weights.
    m.inputMesh.reset();
    m.invalidateAdjacency();
    Layer* l = add(m.root);
    setRow(l->weights, 0, {{A, 0.4f}});
    LayerBackup wb, mb;
    EXPECT_THROW(transparencyToMask(*l, wb, mb), StatusException);
    EXPECT_FALSE(l->mask.exists());
    EXPECT_FLOAT_EQ(l->weights.value(0, A), 0.4f);
}

TEST_F(LayerOpsTest, MaskToTransparencyBakesTheMaskIn) {
    setVertices(3);
    Layer* l = add(m.root);
    setRow(l->weights, 0, {{A, 0.5f}, {B, 0.5f}});
    setRow(l->weights, 1, {{A, 1.0f}});
    setRow(l->weights, 2, {{C, 0.8f}});

    // Without a mask nothing happens, and no backup is taken.
    LayerBackup wb, mb;
    // Without a mask the call returns early and leaves both backup targets null.
    maskToTransparency(*l, wb, mb);
    EXPECT_EQ(wb.weightsTarget, nullptr);
    EXPECT_EQ(mb.arrayTarget, nullptr);
    EXPECT_EQ(rowOf(l->weights, 0, {A, B, C}), (std::vector<float>{0.5f, 0.5f, 0.0f}));

    l->mask.grow(3);
    l->mask[0] = 0.5f;
    l->mask[1] = 0.25f;
    l->mask[2] = 1.0f;
    const auto before = composed();
    maskToTransparency(*l, wb, mb);
    EXPECT_FALSE(l->mask.exists());
    // Each row is scaled by its mask: row 0 by 0.5 gives 0.25 each, row 1 by 0.25 gives 0.25, and
    // row 2 by 1 keeps 0.8. The mask is then removed.
    EXPECT_EQ(rowOf(l->weights, 0, {A, B, C}), (std::vector<float>{0.25f, 0.25f, 0.0f}));
    EXPECT_EQ(rowOf(l->weights, 1, {A, B, C}), (std::vector<float>{0.25f, 0.0f, 0.0f}));
    EXPECT_EQ(rowOf(l->weights, 2, {A, B, C}), (std::vector<float>{0.0f, 0.0f, 0.8f}));
    expectNear(composed(), before);

    wb.restore();
    mb.restore();
    ASSERT_TRUE(l->mask.exists());
    EXPECT_FLOAT_EQ(l->mask[1], 0.25f);
    EXPECT_FLOAT_EQ(l->weights.value(1, A), 1.0f);
}

// Weighted rows are normalised before copying, so vertex 0's lone 3.0 becomes 1.0 and vertex 1's
// 0.2 / 0.2 becomes 0.5 / 0.5. Vertex 2 copies from vertex 1, its weighted neighbour with the
// smaller adjacency weight (0.2). Vertex 7 is filled only after vertex 2, and isolated vertex 6
// stays empty.
TEST(FillEmptyRows, FillsOutwardsRoundByRoundFromTheFarthestWeightedNeighbour) {
    const std::vector<float> X = {1.0f, 0.0f, 0.0f}; // vertex 0's row
    const std::vector<float> Y = {0.0f, 0.5f, 0.5f}; // vertex 1's row, normalised
    const std::vector<float> none = {0.0f, 0.0f, 0.0f};
    std::vector<VertexNeighbours> adjacency = {
        {{2, 3, 4}, {0.3f, 0.3f, 0.4f}},
        {{2, 3, 5}, {0.3f, 0.3f, 0.4f}},
        {{0, 1, 7}, {0.5f, 0.2f, 0.3f}}, // smallest weighted neighbour weight: 1
        {{0, 1}, {0.5f, 0.5f}},          // tie: the first listed, 0
        {{0, 5}, {0.6f, 0.4f}},          // 0 in round one, then 5 once 5 is done
        {{4, 1}, {0.8f, 0.2f}},
        {},            // isolated: stays empty
        {{2}, {1.0f}}, // reached in the second round through 2
    };
    LayerWeights w;
    w.setRowCount(8);
    setRow(w, 0, {{A, 3.0f}});
    setRow(w, 1, {{B, 0.2f}, {C, 0.2f}});
    fillEmptyRows(w, adjacency);
    const std::vector<std::vector<float>> expected = {X, Y, Y, X, Y, Y, none, Y};
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_EQ(rowOf(w, v, {A, B, C}), expected[v]) << "vertex " << v;
}

// The upper layer's effective weight per vertex is opacity × mask. Lower rows are scaled by one
// minus the upper row's total share, and the upper values are added on top.
TEST_F(LayerOpsTest, MergeDownBlendsLikeComposition) {
    setVertices(6);
    Layer* lower = add(m.root);
    Layer* upper = add(m.root);
    // Per vertex: lower row, upper row, mask value; opacity 0.8 for all.
    const std::vector<std::tuple<Row, Row, float>> rows = {
        {{{A, 1.0f}}, {{B, 0.5f}}, 1.0f},           {{{A, 0.5f}, {B, 0.5f}}, {{C, 1.0f}}, 0.5f},
        {{}, {{B, 0.25f}, {C, 0.25f}}, 1.0f},       // empty lower row
        {{{A, 0.3f}}, {{B, 0.2f}}, 1.0f},           // lower not scaled up
        {{{A, 0.6f}, {C, 0.4f}}, {}, 1.0f},         // empty upper row
        {{{A, 1.0f}}, {{B, 0.4f}, {C, 0.6f}}, 0.0f} // masked out
    };
    upper->mask.grow(6);
    for (uint32_t v = 0; v < rows.size(); ++v) {
        setRow(lower->weights, v, std::get<0>(rows[v]));
        setRow(upper->weights, v, std::get<1>(rows[v]));
        upper->mask[v] = std::get<2>(rows[v]);
    }
    upper->opacity = 0.8f;
    const auto before = composed();

    LayerBackup backup;
    mergeDown(*upper, backup);
    EXPECT_EQ(backup.weightsTarget, lower);
    // The merged upper layer is switched off, so the second composition sees only the merged lower
    // layer.
    upper->setEnabled(false);
    const auto merged = composed();
    expectNear(merged, before);
    for (const auto& row : merged)
        for (float x : row)
            EXPECT_TRUE(std::isfinite(x) && x >= 0.0f);
    EXPECT_NEAR(lower->weights.value(0, A), 0.6f, 1e-6); // (1 - 0.8 * 0.5) / 1
    EXPECT_NEAR(lower->weights.value(0, B), 0.4f, 1e-6);
    // Vertex 2's lower row is empty, so it receives only the upper value 0.25 × 0.8 = 0.2.
    EXPECT_NEAR(lower->weights.value(2, B), 0.2f, 1e-6);

    backup.restore();
    EXPECT_EQ(rowOf(lower->weights, 1, {A, B, C}), (std::vector<float>{0.5f, 0.5f, 0.0f}));
    // The backup holds the lower layer's rows from before the merge, including the empty row of
    // vertex 2.
    EXPECT_EQ(rowOf(lower->weights, 2, {A, B, C}), (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

TEST_F(LayerOpsTest, MergeDownOverfullUpperRowsNeverMakeNegativeWeights) {
    setVertices(1);
    Layer* lower = add(m.root);
    Layer* upper = add(m.root);
    setRow(lower->weights, 0, {{A, 1.0f}});
    // The upper row totals 2.3, far over 1.
    setRow(upper->weights, 0, {{B, 1.5f}, {C, 0.8f}});
    LayerBackup backup;
    mergeDown(*upper, backup);
    EXPECT_FLOAT_EQ(upper->weights.value(0, B), 1.0f); // capped in the upper layer itself
    // The upper row, even after capping, takes the whole share, so the lower A is scaled to 0
    // rather than going negative.
    EXPECT_EQ(rowOf(lower->weights, 0, {A, B, C}), (std::vector<float>{0.0f, 1.0f, 0.8f}));
}

TEST_F(LayerOpsTest, MergeDownWithoutALowerSiblingDoesNothing) {
    setVertices(1);
    Layer* bottom = add(m.root);
    Layer* detached = m.createLayer();
    setRow(bottom->weights, 0, {{A, 0.5f}});
    setRow(detached->weights, 0, {{B, 0.5f}});
    // Bottom has no lower sibling and detached has no parent. Neither merge takes a backup, and
    // both leave the weights as they were.
    for (Layer* l : {bottom, detached}) {
        LayerBackup backup;
        mergeDown(*l, backup);
        EXPECT_EQ(backup.weightsTarget, nullptr);
    }
    EXPECT_EQ(rowOf(bottom->weights, 0, {A, B, C}), (std::vector<float>{0.5f, 0.0f, 0.0f}));
}
