/*
 * Tests LayerWeights in four areas. The first is column allocation, which maps influence indices
 * to dense columns in the order they are requested, and how large the lookup table grows. The
 * second is the row operations limitRow, pruneRow, normalizeRow and capRow, and the third is sums
 * over rows wider than one 16-column block. The last is how copies, resizing and assignment treat
 * storage and column maps.
 */
#include "engine/layer_weights.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

using namespace velane;

namespace {

// A one-row matrix with one column per value (influences 0, 1, 2, ...).
LayerWeights rowOf(const std::vector<float>& values) {
    // Columns are handed out in request order, so influence i lands in column i.
    LayerWeights w;
    w.rows = 1;
    for (size_t i = 0; i < values.size(); ++i)
        w.ensureColumn(static_cast<int32_t>(i));
    for (size_t i = 0; i < values.size(); ++i)
        w.row(0)[i] = values[i];
    return w;
}

// Reads only the usedColumns entries of row 0, not any reserved extras.
std::vector<float> valuesOf(const LayerWeights& w) { return std::vector<float>(w.row(0), w.row(0) + w.usedColumns()); }

void expectRow(const LayerWeights& w, const std::vector<float>& expected, const char* what) {
    std::vector<float> got = valuesOf(w);
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-6) << what << " column " << i;
}

} // namespace

TEST(LayerWeightsColumns, EnsureColumnGrowsAndKeepsRows) {
    LayerWeights w;
    w.rows = 3;
    EXPECT_FALSE(w.hasData());
    // The first requested influence, 5, gets column 0 and creates the storage.
    EXPECT_EQ(w.ensureColumn(5), 0);
    EXPECT_TRUE(w.hasData());
    w.row(2)[0] = 0.5f;
    // Adding a column keeps existing values: row 2 still reads 0.5 for influence 5.
    EXPECT_EQ(w.ensureColumn(2), 1);
    EXPECT_EQ(w.ensureColumn(5), 0);
    EXPECT_EQ(w.columns, 2u);
    EXPECT_EQ(w.value(2, 5), 0.5f);
    EXPECT_EQ(w.value(2, 2), 0.0f);
    // value returns 0 for an influence with no column, and columnOf returns -1 for it, including
    // -1 itself.
    EXPECT_EQ(w.value(2, 9), 0.0f);
    for (int32_t influence = -1; influence < 8; ++influence)
        EXPECT_EQ(w.columnOf(influence), influence == 5 ? 0 : influence == 2 ? 1 : -1) << influence;
    EXPECT_EQ(w.columnInfluences, (std::vector<int32_t>{5, 2}));

    // Reserved columns are used before the matrix grows again.
    w.reserveColumns(4);
    EXPECT_EQ(w.columns, 4u);
    const float* before = w.data;
    EXPECT_EQ(w.ensureColumn(0), 2);
    EXPECT_EQ(w.data, before);
    EXPECT_EQ(w.value(2, 5), 0.5f);
}

// Influences at very large logical indices get their columns without a lookup table that reaches them; copies
// keep them; many columns still use the table.
TEST(LayerWeightsColumns, LargeInfluenceIndicesNeedNoLargeTable) {
    LayerWeights w;
    w.rows = 2;
    const int32_t far[] = {16777215, 3, 2000000, 1023, 1024, 2000001};
    for (size_t k = 0; k < std::size(far); ++k)
        EXPECT_EQ(w.ensureColumn(far[k]), static_cast<int32_t>(k)) << far[k];
    // Indices up to 16777215 still get sequential columns while the table stays at 1024 entries or
    // fewer.
    EXPECT_LE(w.influenceToColumn.tableSize(), 1024u);
    w.row(1)[w.columnOf(2000000)] = 0.25f;
    const LayerWeights copy = w;
    for (size_t k = 0; k < std::size(far); ++k) {
        EXPECT_EQ(w.columnOf(far[k]), static_cast<int32_t>(k)) << far[k];
        EXPECT_EQ(copy.columnOf(far[k]), static_cast<int32_t>(k)) << far[k];
    }
    for (int32_t absent : {0, 4, 1025, 1999999, 16777214, 2147483647})
        EXPECT_EQ(w.columnOf(absent), -1) << absent;
    EXPECT_EQ(copy.value(1, 2000000), 0.25f);

    LayerWeights many;
    many.rows = 1;
    for (int32_t i = 0; i < 200; ++i)
        many.ensureColumn(i * 16);
    // 200 influences spaced 16 apart fit in a table sized to the largest index plus one: 3184 + 1
    // = 3185.
    EXPECT_EQ(many.influenceToColumn.tableSize(), 199u * 16 + 1);
    for (int32_t i = 0; i < 200; ++i)
        ASSERT_EQ(many.columnOf(i * 16), i);
}

// Worked limits: for 0.5, 0.3, 0.2 with limit 2, the 0.2 is dropped and 0.5 and 0.3 (sum 0.8) are
// scaled by 1.25 back to the old total of 1.0. Prune zeroes entries at or under the threshold and
// rescales the rest to the old total, so 0.45 / 0.95 = 0.4736842. Cap scales only a row over its
// total, so 1.5 and 0.5 (sum 2) become 0.75 and 0.25.
TEST(LayerWeightsRows, RowOperationTable) {
    struct Case {
        const char* what;
        std::vector<float> row;
        void (*op)(LayerWeights&);
        std::vector<float> expected;
    };
    const std::vector<Case> cases = {
        {"limit 2 rescales to the previous total",
         {0.5f, 0.3f, 0.2f},
         [](LayerWeights& w) { w.limitRow(0, 2); },
         {0.625f, 0.375f, 0.0f}},
        {"limit keeps partial totals",
         {0.2f, 0.1f, 0.1f, 0.05f},
         [](LayerWeights& w) { w.limitRow(0, 1); },
         {0.45f, 0.0f, 0.0f, 0.0f}},
        {"limit above used columns changes nothing",
         {0.5f, 0.3f},
         [](LayerWeights& w) { w.limitRow(0, 3); },
         {0.5f, 0.3f}},
        {"limit on an all-zero row", {0.0f, 0.0f, 0.0f}, [](LayerWeights& w) { w.limitRow(0, 1); }, {0.0f, 0.0f, 0.0f}},
        {"prune keeps the total",
         {0.05f, 0.45f, 0.5f},
         [](LayerWeights& w) { w.pruneRow(0, 0.1f); },
         {0.0f, 0.4736842f, 0.5263158f}},
        {"prune of everything clears the row",
         {0.05f, 0.08f},
         [](LayerWeights& w) { w.pruneRow(0, 0.1f); },
         {0.0f, 0.0f}},
        {"prune at exactly the threshold", {0.1f, 0.9f}, [](LayerWeights& w) { w.pruneRow(0, 0.1f); }, {0.0f, 1.0f}},
        {"normalize to a total", {0.2f, 0.2f}, [](LayerWeights& w) { w.normalizeRow(0, 1.0f); }, {0.5f, 0.5f}},
        {"normalize with total 0 clears", {0.2f, 0.2f}, [](LayerWeights& w) { w.normalizeRow(0, 0.0f); }, {0.0f, 0.0f}},
        {"normalize leaves a zero row", {0.0f, 0.0f}, [](LayerWeights& w) { w.normalizeRow(0, 1.0f); }, {0.0f, 0.0f}},
        {"cap leaves rows under the total", {0.2f, 0.3f}, [](LayerWeights& w) { w.capRow(0, 1.0f); }, {0.2f, 0.3f}},
        {"cap scales rows over the total", {1.5f, 0.5f}, [](LayerWeights& w) { w.capRow(0, 1.0f); }, {0.75f, 0.25f}},
    };
    for (const Case& c : cases) {
        LayerWeights w = rowOf(c.row);
        c.op(w);
        expectRow(w, c.expected, c.what);
    }
}

// 37 columns make two full blocks of 16 plus a tail of 5. Every value is 0, 1/64 or 2/64, so any
// summation order gives exactly 36/64 = 0.5625.
TEST(LayerWeightsRows, SumsAndScalingCoverWideRows) {
    // More columns than one block of 16 and not a multiple of it.
    std::vector<float> values(37);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 1.0f / 64.0f * static_cast<float>(i % 3);
    LayerWeights w = rowOf(values);
    float expected = 0.0f;
    for (float v : values)
        expected += v;
    EXPECT_FLOAT_EQ(w.rowSum(0), expected);
    w.normalizeRow(0, 1.0f);
    EXPECT_NEAR(w.rowSum(0), 1.0f, 1e-6);
    // Column 36 holds 0 (36 % 3 == 0), so after normalizing, the tail column must still read 0.
    EXPECT_NEAR(w.row(0)[36], values[36] / expected, 1e-7);
}

TEST(LayerWeightsCopy, CopiesAreDeepAndResizeKeepsOverlap) {
    LayerWeights w = rowOf({0.25f, 0.75f});
    LayerWeights copy = w;
    copy.row(0)[0] = 1.0f;
    EXPECT_EQ(w.row(0)[0], 0.25f);
    EXPECT_NE(copy.data, w.data);

    // Resizing keeps the overlap and fills new rows and columns with zeros.
    w.resize(3, 4, true);
    EXPECT_EQ(w.row(0)[1], 0.75f);
    EXPECT_EQ(w.row(2)[1], 0.0f);
    EXPECT_EQ(w.row(0)[3], 0.0f);

    // Assigned over a matrix of the same shape: values and column maps are the source's, in the buffer it had.
    LayerWeights other;
    other.rows = 3;
    other.ensureColumn(9);
    // other has one column used out of four reserved, which gives it the same 3 x 4 shape as into.
    other.reserveColumns(4);
    other.row(1)[0] = 0.5f;
    LayerWeights into;
    into.rows = 3;
    into.reserveColumns(4);
    into.ensureColumn(2);
    into.row(2)[0] = 0.125f;
    const float* buffer = into.data;
    into = other;
    EXPECT_EQ(into.data, buffer);
    EXPECT_EQ(into.value(1, 9), 0.5f);
    // into's old 0.125 is gone, and only the source's values remain.
    EXPECT_EQ(into.value(2, 9), 0.0f);
    EXPECT_EQ(into.columnOf(2), -1);
    EXPECT_EQ(into.columnInfluences, std::vector<int32_t>{9});
    into.row(1)[0] = 1.0f;
    EXPECT_EQ(other.value(1, 9), 0.5f);
}
