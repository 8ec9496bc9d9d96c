// The closest-joint and unify passes on plain arrays: distances to bones, ties, which vertices take part,
// the groups of the selection and the rows they get.
#include "tools/closest_joint.h"
#include "tools/unify_weights.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using velane::JointSegment;
using velane::LayerWeights;
using velane::SelectionWeightsView;

// A layer matrix of `rows` x the given influences, filled from `values` (row-major).
LayerWeights matrix(uint32_t rows, const std::vector<int32_t>& influences, const std::vector<float>& values) {
    // Checks the closest-joint and unify weight passes directly on LayerWeights matrices, point
    // arrays and selection views, with no scene involved. The helper functions build a weights
    // matrix from a row-major value list, read back a row over its used columns, and build a
    // neighbour table for a straight strip of vertices. The closest-joint tests cover bone
    // distance, tie-breaking, which selection weights take part, how a row is blended toward its
    // nearest joint, and that threaded slices match a serial run. The unify tests cover grouping
    // connected selected vertices, normalised group averages, and blending those averages into
    // rows by effect and selection weight.
    LayerWeights w;
    w.rows = rows;
    for (int32_t i : influences)
        w.ensureColumn(i);
    for (uint32_t v = 0; v < rows; ++v)
        for (size_t k = 0; k < influences.size(); ++k)
            w.row(v)[k] = values[v * influences.size() + k];
    return w;
}

std::vector<float> row(const LayerWeights& w, uint32_t v) {
    // Only used columns are copied, so a column added by a pass shows up as an extra entry.
    return std::vector<float>(w.row(v), w.row(v) + w.usedColumns());
}

TEST(ClosestJointMath, DistanceToABoneOrAPoint) {
    // A bone from (1, 0, 0) along x with length 2, and a point at the origin.
    const JointSegment bone = velane::makeJointSegment(4, {{1, 0, 0}}, {{3, 0, 0}});
    EXPECT_FALSE(bone.pointOnly);
    EXPECT_FLOAT_EQ(bone.length, 2.0f);
    struct Case {
        float p[3];
        float distance;
    };
    const Case cases[] = {
        {{2, 1, 0}, 1.0f},    // beside the bone: the distance to its line
        {{2, 0, -3}, 3.0f},   //
        {{5, 0, 0}, 4.0f},    // beyond the end on the axis: the whole projection, not 4 - 2
        {{5, 1, 0}, 5.0f},    // beyond the end beside the axis: perpendicular plus projection
        {{0, 0, 0}, 1.0f},    // before the start: |projection|
        {{-1, 2, 0}, 4.0f},   //
        {{1, 2, 0}, 2.0f},    // at the start (projection 0 is not inside)
        {{3, 0.5f, 0}, 2.5f}, // at the end (projection = length is not inside)
    };
    // Outside the open interval the distance is the perpendicular plus the absolute projection,
    // not the straight distance to the nearer end. For (-1, 2, 0) that is 2 + 2 = 4, not the
    // square root of 8.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(velane::segmentDistance(bone, c.p), c.distance) << c.p[0] << " " << c.p[1] << " " << c.p[2];

    // A length of 0.0009 is below 0.001, so only the start point counts: the distance to (3, 4, 0)
    // is 5.
    const JointSegment point = velane::makeJointSegment(2, {{0, 0, 0}}, {{0, 0.0009f, 0}});
    EXPECT_TRUE(point.pointOnly); // shorter than 0.001: a point
    const float p[3] = {3, 4, 0};
    EXPECT_FLOAT_EQ(velane::segmentDistance(point, p), 5.0f);
}

TEST(ClosestJointMath, FirstListedWinsATieAndNoSegmentGivesInfluenceZero) {
    const JointSegment a = velane::makeJointSegment(7, {{-1, 0, 0}}, {{-1, 0, 0}});
    const JointSegment b = velane::makeJointSegment(3, {{1, 0, 0}}, {{1, 0, 0}});
    // middle is equally far from both points, so the order of the list decides the winner.
    const float middle[3] = {0, 5, 0};
    EXPECT_EQ(velane::closestInfluence({a, b}, middle), 7);
    EXPECT_EQ(velane::closestInfluence({b, a}, middle), 3);
    const float nearB[3] = {0.5f, 0, 0};
    EXPECT_EQ(velane::closestInfluence({a, b}, nearB), 3);
    // With no segments the result is influence 0.
    EXPECT_EQ(velane::closestInfluence({}, nearB), 0);
}

TEST(ClosestJointMath, SelectedVerticesAndTheirBlend) {
    const std::vector<float> selection = {1.0f, 0.0001f, 0.00011f, 0.5f, 0.0f};
    // 0.0001 is left out but 0.00011 takes part, and 0.0 is left out. An empty view means every
    // vertex takes part.
    EXPECT_EQ(velane::closestJointVertices(5, SelectionWeightsView(selection)), (std::vector<uint32_t>{0, 2, 3}));
    EXPECT_EQ(velane::closestJointVertices(3, SelectionWeightsView()), (std::vector<uint32_t>{0, 1, 2}));

    // Points along x at 0, 1, 2, 3, 4; joint 5 at x = 0, joint 6 at x = 4 (no column yet).
    const std::vector<float> points = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};
    const std::vector<JointSegment> segments = {velane::makeJointSegment(5, {{0, 0, 0}}, {{0, 0, 0}}),
                                                velane::makeJointSegment(6, {{4, 0, 0}}, {{4, 0, 0}})};
    // Rows are v0 (0.2, 0.8), v1 (0.4, 0.6), v2 (0.6, 0.4), v3 (0.8, 0.2) and v4 (1, 0).
    LayerWeights w = matrix(5, {1, 5}, {0.2f, 0.8f, 0.4f, 0.6f, 0.6f, 0.4f, 0.8f, 0.2f, 1.0f, 0.0f});
    velane::SerialRunner serial;
    const SelectionWeightsView view(selection);
    // Only vertices 0, 2 and 3 are passed in, so rows 1 and 4 are never touched.
    velane::assignClosestJoints(w, velane::closestJointVertices(5, view), points.data(), segments, view, serial);
    // Joint 6 had no column and gets one appended.
    ASSERT_EQ(w.columnInfluences, (std::vector<int32_t>{1, 5, 6}));
    EXPECT_EQ(row(w, 0), (std::vector<float>{0.0f, 1.0f, 0.0f})); // selected fully: all on 5
    EXPECT_EQ(row(w, 1), (std::vector<float>{0.4f, 0.6f, 0.0f})); // 0.0001: untouched
    // Vertex 3 at x = 3 is 1 from joint 6 and 3 from joint 5. With selection 0.5 the row becomes
    // 0.5 * (0.8, 0.2, 0) + (0, 0, 0.5).
    EXPECT_EQ(row(w, 3), (std::vector<float>{0.4f, 0.1f, 0.5f})); // half old row, half on 6
    EXPECT_EQ(row(w, 4), (std::vector<float>{1.0f, 0.0f, 0.0f})); // unselected
    // Vertex 2 at x = 2 is 2 from both joints, so the tie goes to 5, listed first.
    EXPECT_NEAR(row(w, 2)[0], 0.6f * (1.0f - 0.00011f), 1e-7);    // barely selected, nearest 5
    EXPECT_NEAR(row(w, 2)[1], 0.4f * (1.0f - 0.00011f) + 0.00011f, 1e-7);
}

TEST(ClosestJointMath, ParallelSlicesGiveTheSerialResult) {
    const uint32_t n = 1000;
    std::vector<float> points(3 * n);
    for (uint32_t v = 0; v < n; ++v) {
        points[3 * v] = static_cast<float>(v % 37) * 0.1f;
        points[3 * v + 1] = static_cast<float>(v % 11) * 0.2f;
        points[3 * v + 2] = static_cast<float>(v % 5) * 0.3f;
    }
    const std::vector<JointSegment> segments = {velane::makeJointSegment(0, {{0, 0, 0}}, {{2, 0, 0}}),
                                                velane::makeJointSegment(1, {{2, 0, 0}}, {{2, 2, 0}}),
                                                velane::makeJointSegment(2, {{2, 2, 0}}, {{2, 2, 0}})};
    std::vector<float> selection(n);
    for (uint32_t v = 0; v < n; ++v)
        selection[v] = static_cast<float>(v % 4) * 0.25f;
    const SelectionWeightsView view(selection);
    const std::vector<uint32_t> vertices = velane::closestJointVertices(n, view);

    LayerWeights serialResult = matrix(n, {0}, std::vector<float>(n, 0.5f));
    LayerWeights parallelResult = serialResult;
    velane::SerialRunner serial;
    velane::ThreadRunner threads(4);
    velane::assignClosestJoints(serialResult, vertices, points.data(), segments, view, serial);
    // The same input run on 4 threads must match the serial run exactly, row by row.
    velane::assignClosestJoints(parallelResult, vertices, points.data(), segments, view, threads);
    ASSERT_EQ(parallelResult.columnInfluences.size(), 3u);
    for (uint32_t v = 0; v < n; ++v)
        ASSERT_EQ(row(parallelResult, v), row(serialResult, v)) << v;
}

// A strip of vertices 0 - 1 - 2 - ... - (n - 1) along x.
velane::MeshNeighbourTable strip(uint32_t n) {
    std::vector<float> points(3 * n, 0.0f);
    std::vector<uint32_t> edges;
    for (uint32_t v = 0; v < n; ++v)
        points[3 * v] = static_cast<float>(v);
    for (uint32_t v = 0; v + 1 < n; ++v) {
        // Each edge is a pair of vertex ids, n - 1 edges in all.
        edges.push_back(v);
        edges.push_back(v + 1);
    }
    velane::MeshNeighbourTable table;
    velane::buildNeighbourTable(table, n, points.data(), edges.data(), n - 1);
    return table;
}

TEST(UnifyMath, GroupsAreTheConnectedRunsOfTakingPartVertices) {
    const velane::MeshNeighbourTable table = strip(8);
    // Vertex 2 lies below 0.001 and vertex 5 is unselected: they split the strip into three groups.
    const std::vector<float> selection = {1.0f, 0.5f, 0.0009f, 0.001f, 1.0f, 0.0f, 1.0f, 0.2f};
    const velane::UnifyGroups groups = velane::findUnifyGroups(table, 8, SelectionWeightsView(selection), false);
    EXPECT_EQ(groups.count, 3u);
    EXPECT_EQ(groups.group, (std::vector<int32_t>{0, 0, -1, 1, 1, -1, 2, 2}));
    // With true, every vertex that takes part shares group 0; left-out vertices stay at -1.
    const velane::UnifyGroups single = velane::findUnifyGroups(table, 8, SelectionWeightsView(selection), true);
    EXPECT_EQ(single.count, 1u);
    EXPECT_EQ(single.group, (std::vector<int32_t>{0, 0, -1, 0, 0, -1, 0, 0}));
    // With no selection every vertex takes part, and the strip is connected, so there is one
    // group.
    const velane::UnifyGroups all = velane::findUnifyGroups(table, 8, SelectionWeightsView(), false);
    EXPECT_EQ(all.count, 1u);
    EXPECT_EQ(all.group, std::vector<int32_t>(8, 0));
}

TEST(UnifyMath, EachGroupGetsItsNormalisedAverageBlendedByEffect) {
    const velane::MeshNeighbourTable table = strip(5);
    // Vertices 0, 1 | 2 (not taking part) | 3, 4.
    const std::vector<float> selection = {1.0f, 0.5f, 0.0005f, 1.0f, 1.0f};
    const SelectionWeightsView view(selection);
    // Rows are v0 (0.6, 0.2), v1 (0.2, 0.2), v2 (1, 0), v3 (0, 0) and v4 (0, 0).
    const LayerWeights original = matrix(5, {0, 1}, {0.6f, 0.2f, 0.2f, 0.2f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    const velane::UnifyGroups groups = velane::findUnifyGroups(table, 5, view, false);
    // Averages are stored group by group, with one value per used column: 2 groups by 2 columns.
    const std::vector<float> averages = velane::unifiedRows(original, groups);
    // Group 0 sums to (0.8, 0.4): normalised (2/3, 1/3); group 1 sums to zero and stays zero.
    ASSERT_EQ(averages.size(), 4u);
    EXPECT_FLOAT_EQ(averages[0], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(averages[1], 1.0f / 3.0f);
    EXPECT_EQ(averages[2], 0.0f);
    EXPECT_EQ(averages[3], 0.0f);

    struct Case {
        double effect;
        float row0[2], row1[2];
    };
    // Each row moves toward its group average by effect times selection. Row 1 at effect 0.5 has
    // factor 0.25: 0.75 * 0.2 + 0.25 * 2/3 = 0.15 + 1/6.
    const Case cases[] = {
        {1.0, {2.0f / 3.0f, 1.0f / 3.0f}, {0.2f * 0.5f + 1.0f / 3.0f, 0.2f * 0.5f + 1.0f / 6.0f}},
        {0.5,
         {0.6f * 0.5f + 1.0f / 3.0f, 0.2f * 0.5f + 1.0f / 6.0f},
         {0.2f * 0.75f + 1.0f / 6.0f, 0.2f * 0.75f + 1.0f / 12.0f}},
        {0.0, {0.6f, 0.2f}, {0.2f, 0.2f}},
    };
    for (const Case& c : cases) {
        LayerWeights w = original;
        velane::blendToUnifiedRows(w, groups, averages, view, c.effect);
        EXPECT_NEAR(w.row(0)[0], c.row0[0], 1e-6) << c.effect;
        EXPECT_NEAR(w.row(0)[1], c.row0[1], 1e-6) << c.effect;
        EXPECT_NEAR(w.row(1)[0], c.row1[0], 1e-6) << c.effect;
        EXPECT_NEAR(w.row(1)[1], c.row1[1], 1e-6) << c.effect;
        EXPECT_EQ(row(w, 2), row(original, 2)) << "below 0.001: neither changed nor averaged";
        // Group 1's average is zero and its rows were zero, so they stay zero.
        EXPECT_EQ(row(w, 3), (std::vector<float>{0.0f, 0.0f}));
        // With effect 0 the rows are compared with exact float equality.
        if (c.effect == 0.0) {
            for (uint32_t v = 0; v < 5; ++v)
                EXPECT_EQ(row(w, v), row(original, v)) << "no effect changes no bit";
        }
    }
}

} // namespace
