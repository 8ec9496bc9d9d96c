// Copy, cut and the three paste modes, with the snapshots that undo them.
#include "engine/clipboard.h"
#include "engine/skin_layer_manager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velane;

namespace {

// The values are not consecutive, so a column's place in a row is not its influence index. Neither
// fixture layer ever gets a column for D.
constexpr int A = 0, B = 2, C = 3, D = 7; // influence logical indices

// Sets one value, creating the influence's column first (creating a column
// may move the matrix, so the row is looked up afterwards).
void setValue(LayerWeights& w, uint32_t v, int influence, float value) {
    const int32_t column = w.ensureColumn(influence);
    w.row(v)[column] = value;
}

using Rows = std::vector<std::vector<float>>; // per vertex: A, B, C

// Writes all three influences for every vertex, zeros included, so the target gets a C column even
// though C is 0 everywhere.
void setRows(LayerWeights& w, const Rows& rows) {
    for (uint32_t v = 0; v < rows.size(); ++v) {
        setValue(w, v, A, rows[v][0]);
        setValue(w, v, B, rows[v][1]);
        setValue(w, v, C, rows[v][2]);
    }
}

Rows rowsOf(const LayerWeights& w, uint32_t n) {
    Rows out;
    for (uint32_t v = 0; v < n; ++v)
        out.push_back({w.value(v, A), w.value(v, B), w.value(v, C)});
    return out;
}

// An absent array yields an empty vector, which lets tests tell a missing mask or dq from one that
// exists and holds zeros.
std::vector<float> arrayOf(const FloatArray& a) {
    return a.exists() ? std::vector<float>(a.data, a.data + a.count) : std::vector<float>{};
}

// The size check is an ASSERT, so a length mismatch stops before indexing past the shorter vector.
// The 1e-6 tolerance absorbs rounding in expected values such as 0.5f / 1.2f.
void expectRowsNear(const Rows& actual, const Rows& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t v = 0; v < actual.size(); ++v)
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(actual[v][i], expected[v][i], 1e-6) << "vertex " << v << " column " << i;
}

void expectValuesNear(const std::vector<float>& actual, const std::vector<float>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << "entry " << i;
}

// Each test starts with a fresh hostless manager on a serial runner, three vertices, a detached
// source used only for copying, and a target under the root.
class ClipboardTest : public ::testing::Test {
protected:
    SerialRunner serial;
    SkinLayerManager m{nullptr, &serial};
    Layer* source = nullptr; // detached: only `target` is composed
    Layer* target = nullptr;

    void SetUp() override {
        m.setVertexCount(3);
        source = m.createLayer();
        target = m.createLayer();
        target->setParent(m.root, -1);
        // The source has B, but no C column: only A and B exist.
        source->weights.ensureColumn(A);
        const float b[3] = {0.5f, 0.5f, 0.3f};
        for (uint32_t v = 0; v < 3; ++v)
            setValue(source->weights, v, B, b[v]);
        source->mask.grow(3);
        source->mask[0] = 0.7f;
        source->mask[1] = 0.1f;
        source->mask[2] = 0.4f;

        setRows(target->weights, {{0.6f, 0.4f, 0.0f}, {0.2f, 0.2f, 0.0f}, {1.0f, 0.0f, 0.0f}});
        target->mask.grow(3);
        target->mask[0] = 0.5f;
        target->mask[1] = 0.8f;
        target->mask[2] = 0.0f;
        // Composes the target into the root first, so root values are in place before each test: A
        // at vertex 0 is 0.6 × mask 0.5 = 0.3.
        m.flush();
    }
};

} // namespace

TEST_F(ClipboardTest, CopyTakesTargetsInOrderAndLeavesTheLayerAlone) {
    // The clipboard is prefilled with an entry the copy does not produce. The size of 4 afterwards
    // shows that copying replaces the clipboard rather than appending to it.
    m.clipboard = {{A, {9.0f}}};
    LayerDataSnapshot snapshot;
    // Entries come back in the order the targets were asked for. A target with no data still gets
    // an entry, with empty values.
    copyToClipboard(*source, {kPaintTargetMask, D, B, kPaintTargetDq}, false, &snapshot);
    ASSERT_EQ(m.clipboard.size(), 4u);
    EXPECT_EQ(m.clipboard[0].target, kPaintTargetMask);
    expectValuesNear(m.clipboard[0].values, {0.7f, 0.1f, 0.4f});
    EXPECT_EQ(m.clipboard[1].target, D);
    EXPECT_TRUE(m.clipboard[1].values.empty()); // no column for D
    EXPECT_EQ(m.clipboard[2].target, B);
    expectValuesNear(m.clipboard[2].values, {0.5f, 0.5f, 0.3f});
    EXPECT_EQ(m.clipboard[3].target, kPaintTargetDq);
    EXPECT_TRUE(m.clipboard[3].values.empty()); // no dq array
    // Without cut the layer is untouched, so the snapshot captures nothing.
    EXPECT_TRUE(snapshot.empty());
    EXPECT_FLOAT_EQ(source->weights.value(0, B), 0.5f);
    EXPECT_FLOAT_EQ(source->mask[0], 0.7f);
}

TEST_F(ClipboardTest, CutZeroesWhatItCopiedAndUndoes) {
    LayerDataSnapshot snapshot;
    // Cutting A and B clears whole rows here because C is zero everywhere. The mask is zeroed but
    // stays present.
    copyToClipboard(*target, {A, B, kPaintTargetMask}, true, &snapshot);
    EXPECT_EQ(snapshot.layer, target);
    EXPECT_EQ(snapshot.weights.before.size(), 1u); // weights captured once
    ASSERT_EQ(m.clipboard.size(), 3u);
    expectValuesNear(m.clipboard[0].values, {0.6f, 0.2f, 1.0f});
    expectValuesNear(m.clipboard[2].values, {0.5f, 0.8f, 0.0f});
    expectRowsNear(rowsOf(target->weights, 3), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(arrayOf(target->mask), (std::vector<float>{0, 0, 0})); // present, zeroed
    expectRowsNear(rowsOf(m.root->weights, 3), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});

    // Undo restores the weights and the mask and recomposes the root, so A at vertex 0 is again
    // 0.6 × 0.5 = 0.3.
    snapshot.undo();
    expectRowsNear(rowsOf(target->weights, 3), {{0.6f, 0.4f, 0}, {0.2f, 0.2f, 0}, {1, 0, 0}});
    expectValuesNear(arrayOf(target->mask), {0.5f, 0.8f, 0.0f});
    EXPECT_NEAR(m.root->weights.value(2, A), 0.0f, 1e-6); // masked out at vertex 2
    EXPECT_NEAR(m.root->weights.value(0, A), 0.3f, 1e-6);

    snapshot.redo();
    expectRowsNear(rowsOf(target->weights, 3), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(arrayOf(target->mask), (std::vector<float>{0, 0, 0}));
}

TEST_F(ClipboardTest, PasteModes) {
    struct Case {
        PasteMode mode;
        Rows rows;
        std::vector<float> mask;
    };
    // Expected results of pasting B and the mask from the source, plus C 0.7 at vertex 0. Replace:
    // at vertex 0, B 0.5 and C 0.7 sum to 1.2, so both are divided by 1.2 and A drops to 0; at
    // vertex 2, B 0.3 leaves 0.7 of A's 1. Add: at vertex 0, B 0.4 + 0.5 = 0.9 with C 0.7 is
    // divided by 1.6, and the mask 0.5 + 0.7 is capped at 1. Subtract: results floor at 0, A is
    // untouched, and the mask 0.8 - 0.1 = 0.7.
    const std::vector<Case> cases = {
        {PasteMode::Replace,
         {{0.0f, 0.5f / 1.2f, 0.7f / 1.2f}, {0.2f, 0.5f, 0.0f}, {0.7f, 0.3f, 0.0f}},
         {0.7f, 0.1f, 0.4f}},
        {PasteMode::Add,
         {{0.0f, 0.9f / 1.6f, 0.7f / 1.6f}, {0.2f, 0.7f, 0.0f}, {0.7f, 0.3f, 0.0f}},
         {1.0f, 0.9f, 0.4f}},
        {PasteMode::Subtract, {{0.6f, 0.0f, 0.0f}, {0.2f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, {0.0f, 0.7f, 0.0f}},
    };
    const Rows original = rowsOf(target->weights, 3);
    const std::vector<float> originalMask = arrayOf(target->mask);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // B and the mask from the source, C from a hand-made entry.
        copyToClipboard(*source, {B, kPaintTargetMask}, false, nullptr);
        m.clipboard.push_back({C, {0.7f, 0.0f, 0.0f}});

        LayerDataSnapshot snapshot;
        pasteFromClipboard(*target, c.mode, snapshot);
        expectRowsNear(rowsOf(target->weights, 3), c.rows);
        expectValuesNear(arrayOf(target->mask), c.mask);
        // Composed at the lock's release: vertex 1 is fully visible.
        EXPECT_NEAR(m.root->weights.value(1, B), c.rows[1][1] * c.mask[1], 1e-6);

        // Undo must bring back the original weights and mask, and redo the pasted result. The
        // final undo leaves the target unchanged for the next case.
        snapshot.undo();
        expectRowsNear(rowsOf(target->weights, 3), original);
        expectValuesNear(arrayOf(target->mask), originalMask);
        snapshot.redo();
        expectRowsNear(rowsOf(target->weights, 3), c.rows);
        snapshot.undo();
    }
}

TEST_F(ClipboardTest, PastingIntoAnEmptyLayerCreatesWhatItNeedsAndUndoRemovesIt) {
    // A new layer under the root, with no columns, mask or dq of its own.
    Layer* empty = m.createLayer();
    empty->setParent(m.root, -1);
    m.clipboard = {{D, {}}, {kPaintTargetDq, {0.25f, 0.5f, 1.0f}}};
    LayerDataSnapshot snapshot;
    pasteFromClipboard(*empty, PasteMode::Add, snapshot);
    ASSERT_GE(empty->weights.columnOf(D), 0); // column created, nothing written
    for (uint32_t v = 0; v < 3; ++v)
        EXPECT_EQ(empty->weights.value(v, D), 0.0f);
    EXPECT_EQ(arrayOf(empty->dq), (std::vector<float>{0.25f, 0.5f, 1.0f}));
    // The clipboard has no mask entry, so no mask is created.
    EXPECT_FALSE(empty->mask.exists());

    // Undo removes the dq array the paste created, not just its values.
    snapshot.undo();
    EXPECT_FALSE(empty->dq.exists());
    snapshot.redo();
    EXPECT_EQ(arrayOf(empty->dq), (std::vector<float>{0.25f, 0.5f, 1.0f}));
}

TEST_F(ClipboardTest, EntriesLongerThanTheMeshWriteOnlyItsVertices) {
    m.clipboard = {{A, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f}}, {kPaintTargetMask, {1, 1, 1, 1, 1}}};
    LayerDataSnapshot snapshot;
    pasteFromClipboard(*target, PasteMode::Replace, snapshot);
    // The matrix keeps three rows and the mask three entries. The fourth and fifth values are
    // dropped.
    EXPECT_EQ(target->weights.rows, 3u);
    EXPECT_NEAR(target->weights.value(2, A), 0.3f, 1e-6);
    EXPECT_EQ(arrayOf(target->mask), (std::vector<float>{1, 1, 1}));
}

TEST_F(ClipboardTest, UnknownPasteModeChangesNothing) {
    m.clipboard = {{A, {0.0f, 0.0f, 0.0f}}};
    LayerDataSnapshot snapshot;
    // A value outside the enum throws before anything is captured or changed, so A at vertex 0
    // keeps its 0.6.
    EXPECT_THROW(pasteFromClipboard(*target, static_cast<PasteMode>(5), snapshot), SkinLayerException);
    EXPECT_TRUE(snapshot.empty());
    EXPECT_FLOAT_EQ(target->weights.value(0, A), 0.6f);
}
