// Whole-range layer backups, their index iterators, and chunked snapshots.
#include "engine/layer_backup.h"
#include "engine/skin_layer_manager.h"
#include "engine/vertex_iterators.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace velane;

namespace {

// rowOf reads these three influences in the order A, B, C.
constexpr int A = 1, B = 4, C = 6; // influence logical indices

// Sets one value, creating the influence's column first (creating a column
// may move the matrix, so the row is looked up afterwards).
void setValue(LayerWeights& w, uint32_t v, int influence, float value) {
    const int32_t column = w.ensureColumn(influence);
    w.row(v)[column] = value;
}

std::vector<unsigned> walk(AbstractVertIndexIterator& it) {
    std::vector<unsigned> out;
    for (it.reset(); !it.isDone(); it.next())
        out.push_back(it.current());
    return out;
}

// Reads by influence rather than by column, so the result does not depend on column order. The
// tests expect 0 for an influence that has no column.
std::vector<float> rowOf(const LayerWeights& w, uint32_t v) { return {w.value(v, A), w.value(v, B), w.value(v, C)}; }

void setRow(LayerWeights& w, uint32_t v, float a, float b) {
    setValue(w, v, A, a);
    setValue(w, v, B, b);
}

std::vector<float> arrayOf(const FloatArray& a) {
    // An absent array maps to an empty vector.
    return a.exists() ? std::vector<float>(a.data, a.data + a.count) : std::vector<float>{};
}

class BackupTest : public ::testing::Test {
protected:
    SerialRunner serial;
    SkinLayerManager m{nullptr, &serial};
    Layer* layer = nullptr;

    void SetUp() override {
        // Four vertices, each with 0.1 times its index in A and 0.5 in B; vertex 2, for example,
        // holds 0.2 and 0.5.
        m.setVertexCount(4);
        layer = m.createLayer();
        layer->setParent(m.root, -1);
        for (uint32_t v = 0; v < 4; ++v)
            setRow(layer->weights, v, 0.1f * static_cast<float>(v), 0.5f);
        m.flush();
    }
};

} // namespace

TEST(VertIndexIterators, WalkRangesInclusivelyAndListsInOrder) {
    VertIndexIteratorRange range(2, 4);
    EXPECT_EQ(walk(range), (std::vector<unsigned>{2, 3, 4}));
    EXPECT_EQ(walk(range), (std::vector<unsigned>{2, 3, 4})); // reset starts over
    VertIndexIteratorRange single(7, 7);
    EXPECT_EQ(walk(single), (std::vector<unsigned>{7}));
    // A range ending at UINT_MAX must stop there without wrapping to 0.
    VertIndexIteratorRange top(UINT_MAX - 1, UINT_MAX);
    EXPECT_EQ(walk(top), (std::vector<unsigned>{UINT_MAX - 1, UINT_MAX}));

    const unsigned list[] = {9, 2, 5};
    VertIndexIteratorRandom random(list, 3);
    EXPECT_EQ(walk(random), (std::vector<unsigned>{9, 2, 5}));
    VertIndexIteratorRandom none(list, 0);
    EXPECT_TRUE(walk(none).empty());
}

TEST_F(BackupTest, WeightsRestoreKeepsLaterColumnsButZeroesThem) {
    LayerBackup backup;
    backupWeights(backup, *layer);
    // With no range given, backupWeights covers all rows, 0 through 3 inclusive.
    EXPECT_EQ(backup.first, 0u);
    EXPECT_EQ(backup.last, 3u);
    EXPECT_EQ(backup.capturedCount, 4u);
    for (uint32_t v = 0; v < 4; ++v) {
        // Column C is added only after the backup, so the restore has to keep that column while
        // zeroing it.
        setValue(layer->weights, v, C, 0.25f); // a new column
        layer->weights.row(v)[layer->weights.columnOf(A)] = 0.9f;
    }
    backup.restore();
    ASSERT_GE(layer->weights.columnOf(C), 0);
    for (uint32_t v = 0; v < 4; ++v)
        EXPECT_EQ(rowOf(layer->weights, v), (std::vector<float>{0.1f * static_cast<float>(v), 0.5f, 0.0f}));
}

TEST_F(BackupTest, PartialRangeRestoresOnlyItsRows) {
    LayerBackup backup;
    // The range is inclusive, so only vertices 1 and 2 are saved.
    backup.backupWeights(1, 2, *layer);
    for (uint32_t v = 0; v < 4; ++v)
        setRow(layer->weights, v, 1.0f, 0.0f);
    backup.restore();
    EXPECT_EQ(rowOf(layer->weights, 0), (std::vector<float>{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(rowOf(layer->weights, 1), (std::vector<float>{0.1f, 0.5f, 0.0f}));
    EXPECT_EQ(rowOf(layer->weights, 2), (std::vector<float>{0.2f, 0.5f, 0.0f}));
    EXPECT_EQ(rowOf(layer->weights, 3), (std::vector<float>{1.0f, 0.0f, 0.0f}));
}

TEST_F(BackupTest, BackupOfALayerWithoutDataRestoresEmptyRows) {
    Layer* blank = m.createLayer();
    LayerBackup backup;
    backupWeights(backup, *blank);
    // The blank layer saves no weight data, so the restore clears rows written later to 0 in every
    // column.
    EXPECT_FALSE(backup.savedWeights.hasData());
    setRow(blank->weights, 3, 0.5f, 0.5f);
    backup.restore();
    EXPECT_EQ(rowOf(blank->weights, 3), (std::vector<float>{0.0f, 0.0f, 0.0f}));
}

TEST_F(BackupTest, ArrayRestoreRecreatesOrRemovesTheArray) {
    // Present at capture: values come back, the array is recreated if removed.
    layer->mask.grow(4, 0.5f);
    layer->mask[2] = 0.75f;
    LayerBackup present;
    backupArray(present, *layer, layer->mask);
    layer->mask.remove();
    present.restore();
    EXPECT_EQ(arrayOf(layer->mask), (std::vector<float>{0.5f, 0.5f, 0.75f, 0.5f}));

    // Absent at capture: restoring removes whatever was created since.
    LayerBackup absent;
    backupArray(absent, *layer, layer->dq);
    EXPECT_FALSE(absent.savedValues.exists());
    layer->dq.grow(4, 1.0f);
    absent.restore();
    EXPECT_FALSE(layer->dq.exists());
}

TEST(LayerBackupEmptyMesh, WholeRangeOfNoVerticesSavesAndRestoresNothing) {
    SerialRunner serial;
    SkinLayerManager m{nullptr, &serial};
    Layer* layer = m.createLayer();
    layer->weights.ensureColumn(A);
    // grow(0) makes the mask exist with no values; after the restore it must still exist.
    layer->mask.grow(0);
    LayerBackup weights, mask;
    backupWeights(weights, *layer);
    backupArray(mask, *layer, layer->mask);
    weights.restore();
    mask.restore();
    EXPECT_EQ(layer->weights.rows, 0u);
    EXPECT_TRUE(layer->mask.exists());
}

TEST_F(BackupTest, SnapshotUndoEndsAtTheOldestValuesOfOverlappingChunks) {
    LayerDataSnapshot snapshot(layer);
    // First dab: vertices 0..2 (a list), then change them.
    snapshot.captureWeights(VertexSet::list({2, 0, 1}));
    // The mask does not exist at this first capture, so undo must remove it entirely.
    snapshot.captureArray(snapshot.mask, VertexSet::list({2, 0, 1})); // no mask yet
    layer->mask.grow(4, 1.0f);
    for (uint32_t v : {0u, 1u, 2u}) {
        setRow(layer->weights, v, 0.9f, 0.0f);
        layer->mask[v] = 0.3f;
    }
    // Second dab: vertices 1..3 (a range), overlapping on 1 and 2, adds a column.
    snapshot.captureWeights(VertexSet::range(1, 4));
    snapshot.captureArray(snapshot.mask, VertexSet::range(1, 4));
    for (uint32_t v : {1u, 2u, 3u}) {
        setValue(layer->weights, v, C, 0.7f);
        layer->mask[v] = 0.6f;
    }
    std::vector<std::vector<float>> after;
    for (uint32_t v = 0; v < 4; ++v)
        after.push_back(rowOf(layer->weights, v));
    const std::vector<float> maskAfter = arrayOf(layer->mask);

    // Vertices 1 and 2 were captured twice, and undo must end at the values of the first capture,
    // the oldest chunk.
    snapshot.undo();
    for (uint32_t v = 0; v < 4; ++v)
        EXPECT_EQ(rowOf(layer->weights, v), (std::vector<float>{0.1f * static_cast<float>(v), 0.5f, 0.0f}))
            << "vertex " << v;
    EXPECT_FALSE(layer->mask.exists());
    // Composed at the lock's release.
    EXPECT_FLOAT_EQ(m.root->weights.value(3, A), 0.3f);
    EXPECT_FLOAT_EQ(m.root->weights.value(3, C), 0.0f);

    snapshot.redo();
    for (uint32_t v = 0; v < 4; ++v)
        EXPECT_EQ(rowOf(layer->weights, v), after[v]) << "vertex " << v;
    EXPECT_EQ(arrayOf(layer->mask), maskAfter);
    EXPECT_NEAR(m.root->weights.value(3, C), 0.42f, 1e-6); // 0.7 under mask 0.6

    // Undo and redo alternate from the same captured data.
    snapshot.undo();
    EXPECT_EQ(rowOf(layer->weights, 2), (std::vector<float>{0.2f, 0.5f, 0.0f}));
    EXPECT_FALSE(layer->mask.exists());
    snapshot.redo();
    EXPECT_EQ(rowOf(layer->weights, 2), after[2]);
}
