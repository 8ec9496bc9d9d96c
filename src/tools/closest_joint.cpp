/*
 * Assigns vertices to their nearest joint bone using plain arrays. makeJointSegment turns each
 * bone into a start point, a unit direction and a length; segmentDistance measures a point against
 * one segment, and closestInfluence picks the winning influence. assignClosestJoints runs that
 * search over the chosen vertices in parallel slices, then adds any missing layer columns on the
 * calling thread. A second parallel pass then blends each row toward a one-hot row on the winner,
 * scaled by the vertex's selection weight.
 */
#include "tools/closest_joint.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace velane {

namespace {

// Bones shorter than this are treated as a point, which also avoids dividing by a length near
// zero.
constexpr float kMinBoneLength = 0.001f;
constexpr float kSelectedAbove = 0.0001f;

float norm(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

// Runs kernel(first, count) over n positions: slices of ceil(n / 32), at most
// 32 of them, on the runner; a single slice on the calling thread.
void forSlices(ParallelRunner& runner, uint32_t n, const std::function<void(uint32_t, uint32_t)>& kernel) {
    const ChunkPlan plan = planChunks(n, 2);
    if (plan.chunkCount == 0)
        return;
    if (!plan.parallel) {
        kernel(0u, n);
        return;
    }
    runner.run(plan.chunkCount, [&](uint32_t slice) {
        // The last slice is clipped: with n = 100 the slice size is 4 and there are 25 slices, and
        // slice 24 starts at 96 and covers the 4 vertices 96..99.
        const uint32_t first = slice * plan.chunkSize;
        kernel(first, std::min(plan.chunkSize, n - first));
    });
}

} // namespace

JointSegment makeJointSegment(int32_t influence, const Point3f& start, const Point3f& end) {
    JointSegment segment;
    segment.influence = influence;
    segment.start = start;
    const float dx = end[0] - start[0], dy = end[1] - start[1], dz = end[2] - start[2];
    segment.length = norm(dx, dy, dz);
    // Written as a negated >= so that a NaN length also makes the segment a point.
    segment.pointOnly = !(segment.length >= kMinBoneLength);
    if (!segment.pointOnly)
        segment.direction = {{dx / segment.length, dy / segment.length, dz / segment.length}};
    return segment;
}

float segmentDistance(const JointSegment& segment, const float* p) {
    const float rx = p[0] - segment.start[0], ry = p[1] - segment.start[1], rz = p[2] - segment.start[2];
    if (segment.pointOnly)
        return norm(rx, ry, rz);
    const Point3f& d = segment.direction;
    const float proj = rx * d[0] + ry * d[1] + rz * d[2];
    const float perp = norm(rx - proj * d[0], ry - proj * d[1], rz - proj * d[2]);
    // A projection strictly inside (0, length) means the foot of the perpendicular lies on the
    // bone itself.
    if (proj > 0.0f && proj < segment.length)
        return perp;
    // Outside the bone, the whole projection is added to the perpendicular distance. Example: a
    // bone of length 2 along x from the origin and p = (3, 1, 0) give proj 3, perp 1 and a result
    // of 4.
    return perp + std::fabs(proj);
}

int32_t closestInfluence(const std::vector<JointSegment>& segments, const float* p) {
    int32_t best = 0;
    float bestDistance = 0.0f;
    bool found = false;
    for (const JointSegment& segment : segments) {
        const float d = segmentDistance(segment, p);
        // Strict < keeps the first of equally near segments, so listing order breaks ties.
        if (!found || d < bestDistance) {
            best = segment.influence;
            bestDistance = d;
            found = true;
        }
    }
    return best;
}

std::vector<uint32_t> closestJointVertices(uint32_t vertexCount, const SelectionWeightsView& selection) {
    std::vector<uint32_t> vertices;
    // Without a selection every vertex is taken, in ascending order.
    if (!selection.present()) {
        vertices.resize(vertexCount);
        for (uint32_t v = 0; v < vertexCount; ++v)
            vertices[v] = v;
        return vertices;
    }
    for (uint32_t v = 0; v < vertexCount; ++v)
        if (selection.at(v) > kSelectedAbove)
            vertices.push_back(v);
    return vertices;
}

void assignClosestJoints(LayerWeights& weights, const std::vector<uint32_t>& vertices, const float* points,
                         const std::vector<JointSegment>& segments, const SelectionWeightsView& selection,
                         ParallelRunner& runner) {
    const uint32_t n = static_cast<uint32_t>(vertices.size());
    if (n == 0)
        return;
    std::vector<int32_t> result(n);
    forSlices(runner, n, [&](uint32_t first, uint32_t count) {
        for (uint32_t i = first; i < first + count; ++i)
            result[i] = closestInfluence(segments, points + 3 * static_cast<size_t>(vertices[i]));
    });

    // A column for every influence that some vertex goes to.
    std::vector<int32_t> used;
    // Missing influences are collected first, so reserveColumns sizes the layer once; ensureColumn
    // changes the layer's columns, so it runs here and not inside a parallel pass.
    for (int32_t influence : result)
        if (weights.columnOf(influence) < 0 && std::find(used.begin(), used.end(), influence) == used.end())
            used.push_back(influence);
    weights.reserveColumns(weights.usedColumns() + static_cast<uint32_t>(used.size()));
    for (int32_t influence : used)
        weights.ensureColumn(influence);

    // The column count is read after the new columns exist, so the row pass also zeroes or fills
    // those columns.
    const uint32_t columns = weights.usedColumns();
    forSlices(runner, n, [&](uint32_t first, uint32_t count) {
        for (uint32_t i = first; i < first + count; ++i) {
            // Each slice writes only the rows of its own vertices, so slices never touch the same
            // row.
            const uint32_t v = vertices[i];
            const float s = selection.at(v);
            const int32_t target = weights.columnOf(result[i]);
            float* row = weights.row(v);
            // fma gives (1 - s) * w + s on the winning column and (1 - s) * w elsewhere. With s =
            // 0.5, an old row (0.8, 0.2) and winner column 1, the row becomes (0.4, 0.6).
            for (uint32_t k = 0; k < columns; ++k)
                row[k] = std::fma(1.0f - s, row[k], static_cast<int32_t>(k) == target ? s : 0.0f);
        }
    });
}

} // namespace velane
