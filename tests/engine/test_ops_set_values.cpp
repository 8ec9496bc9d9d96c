// Setting one influence, mask or dq array of a layer from a list of values.
#include "engine/skin_layer_manager.h"
#include "engine/weight_ops.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velane;

namespace {

constexpr int A = 0, B = 3, C = 5; // influence logical indices

// Sets one value, creating the influence's column first (creating a column
// may move the matrix, so the row is looked up afterwards).
void setValue(LayerWeights& w, uint32_t v, int influence, float value) {
    const int32_t column = w.ensureColumn(influence);
    w.row(v)[column] = value;
}

// Writes a row of influences A, B, C (columns created in that order).
void setRow(LayerWeights& w, uint32_t v, float a, float b, float c) {
    setValue(w, v, A, a);
    setValue(w, v, B, b);
    setValue(w, v, C, c);
}

class SetValuesTest : public ::testing::Test {
protected:
    SerialRunner serial;
    SkinLayerManager m{nullptr, &serial};
    Layer* layer = nullptr;

    void SetUp() override {
        m.setVertexCount(3);
        layer = m.createLayer();
        layer->setParent(m.root, -1);
        m.flush();
    }
};

} // namespace

TEST(SetInfluenceWeights, OtherInfluencesMakeRoomOnlyWhenTheyOverflow) {
    struct Case {
        float before[3]; // A, B, C
        double valueA;
        float after[3];
    };
    const std::vector<Case> cases = {
        // room 0.3, others 0.8: scaled by 0.3 / 0.8
        {{0.2f, 0.6f, 0.2f}, 0.7, {0.7f, 0.225f, 0.075f}},
        // the influence takes everything: others zeroed
        {{0.2f, 0.6f, 0.2f}, 1.0, {1.0f, 0.0f, 0.0f}},
        // above 1 is not clamped here, others still zeroed
        {{0.0f, 0.5f, 0.5f}, 1.5, {1.5f, 0.0f, 0.0f}},
        // room 0.7, others 0.5 fit: left alone (row sums to 0.8)
        {{0.9f, 0.25f, 0.25f}, 0.3, {0.3f, 0.25f, 0.25f}},
        // no others: nothing to scale
        {{0.4f, 0.0f, 0.0f}, 0.2, {0.2f, 0.0f, 0.0f}},
        // lowering to 0 keeps the others
        {{0.5f, 0.25f, 0.25f}, 0.0, {0.0f, 0.25f, 0.25f}},
    };
    LayerWeights w;
    w.setRowCount(static_cast<uint32_t>(cases.size()));
    std::vector<double> values;
    for (uint32_t v = 0; v < cases.size(); ++v) {
        setRow(w, v, cases[v].before[0], cases[v].before[1], cases[v].before[2]);
        values.push_back(cases[v].valueA);
    }
    setInfluenceWeights(w, w.columnOf(A), values);
    for (uint32_t v = 0; v < cases.size(); ++v) {
        SCOPED_TRACE(v);
        EXPECT_NEAR(w.value(v, A), cases[v].after[0], 1e-6);
        EXPECT_NEAR(w.value(v, B), cases[v].after[1], 1e-6);
        EXPECT_NEAR(w.value(v, C), cases[v].after[2], 1e-6);
    }
}

TEST(SetInfluenceWeights, RejectsUnknownColumnsAndWrongCountsWithoutChanges) {
    LayerWeights w;
    w.setRowCount(2);
    setRow(w, 0, 0.5f, 0.5f, 0.0f);
    setRow(w, 1, 0.0f, 0.0f, 1.0f);
    const LayerWeights before = w;
    struct Case {
        int32_t column;
        std::vector<double> values;
        const char* message;
    };
    const std::vector<Case> cases = {
        {-1, {1.0, 1.0}, "invalid influence specified"},
        {3, {1.0, 1.0}, "invalid influence specified"}, // 3 columns in use: 0..2
        {0, {1.0}, "invalid source vertex count"},
        {0, {1.0, 1.0, 1.0}, "invalid source vertex count"},
    };
    for (const Case& c : cases) {
        try {
            setInfluenceWeights(w, c.column, c.values);
            ADD_FAILURE() << "no error for column " << c.column;
        } catch (const SkinLayerException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        for (uint32_t v = 0; v < 2; ++v)
            for (int inf : {A, B, C})
                EXPECT_EQ(w.value(v, inf), before.value(v, inf));
    }
}

TEST_F(SetValuesTest, InfluenceValuesCreateTheColumnAndReachTheComposedWeights) {
    setTargetValues(*layer, B, {0.25, 1.0, 0.0});
    ASSERT_GE(layer->weights.columnOf(B), 0);
    EXPECT_FLOAT_EQ(layer->weights.value(0, B), 0.25f);
    // Flushed at once: the root already carries the new weights.
    EXPECT_EQ(m.updateTracker.dirty.count(), 0u);
    EXPECT_FLOAT_EQ(m.root->weights.value(0, B), 0.25f);
    EXPECT_FLOAT_EQ(m.root->weights.value(1, B), 1.0f);

    // A second influence makes room in the rows it overflows.
    setTargetValues(*layer, A, {0.5, 0.5, 0.5});
    EXPECT_FLOAT_EQ(layer->weights.value(0, B), 0.25f);
    EXPECT_FLOAT_EQ(layer->weights.value(1, B), 0.5f);
    EXPECT_FLOAT_EQ(m.root->weights.value(1, A), 0.5f);
    EXPECT_FLOAT_EQ(m.root->weights.value(1, B), 0.5f);
}

TEST_F(SetValuesTest, MaskAndDqArraysAreReplacedOrRemoved) {
    setTargetValues(*layer, A, {1.0, 1.0, 1.0});
    setTargetValues(*layer, kPaintTargetMask, {0.5, 1.0, 0.0});
    ASSERT_TRUE(layer->mask.exists());
    EXPECT_EQ(layer->mask.count, 3u);
    EXPECT_FLOAT_EQ(layer->mask[0], 0.5f);
    EXPECT_FLOAT_EQ(m.root->weights.value(0, A), 0.5f); // composed through the mask
    EXPECT_FLOAT_EQ(m.root->weights.value(2, A), 0.0f);

    setTargetValues(*layer, kPaintTargetDq, {0.1, 0.2, 0.3});
    ASSERT_TRUE(layer->dq.exists());
    EXPECT_FLOAT_EQ(layer->dq[2], 0.3f);
    ASSERT_TRUE(m.root->dq.exists());
    EXPECT_FLOAT_EQ(m.root->dq[1], 0.2f);

    // A short list leaves the array covering every vertex, the rest at 0.
    setTargetValues(*layer, kPaintTargetDq, {0.9});
    EXPECT_EQ(layer->dq.count, 3u);
    EXPECT_FLOAT_EQ(layer->dq[0], 0.9f);
    EXPECT_FLOAT_EQ(layer->dq[2], 0.0f);

    setTargetValues(*layer, kPaintTargetMask, {});
    EXPECT_FALSE(layer->mask.exists());
    EXPECT_FLOAT_EQ(m.root->weights.value(0, A), 1.0f);
    setTargetValues(*layer, kPaintTargetDq, {});
    EXPECT_FALSE(layer->dq.exists());
}

TEST_F(SetValuesTest, RefusedValuesLeaveTheLayerWithoutANewColumn) {
    EXPECT_THROW(setTargetValues(*layer, C, {0.5, 0.5}), SkinLayerException);
    EXPECT_THROW(setTargetValues(*layer, kPaintTargetNone, {0.5, 0.5, 0.5}), SkinLayerException);
    EXPECT_EQ(layer->weights.columnOf(C), -1);
    EXPECT_EQ(layer->weights.usedColumns(), 0u);
}
