#pragma once

// Assigning vertices to their closest joint, on plain arrays: the bone
// segments of the candidate joints, the nearest segment of a point and the
// rows that give each selected vertex to its joint. No Maya here; the tool
// reads the positions and the joint hierarchy and calls these.

#include "engine/layer_weights.h"
#include "engine/parallel.h"
#include "paint/core/selection_view.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velane {

using Point3f = std::array<float, 3>;

// One bone of a joint (from its bind position towards one child's), or the
// joint's point alone when it has no child bone of any length.
struct JointSegment {
    int32_t influence = 0;
    Point3f start{{0.0f, 0.0f, 0.0f}};
    Point3f direction{{0.0f, 0.0f, 0.0f}}; // unit vector from start to end
    float length = 0.0f;
    bool pointOnly = true; // no bone: length below 0.001
};

// The segment of `influence` from `start` to `end`.
JointSegment makeJointSegment(int32_t influence, const Point3f& start, const Point3f& end);

// Distance of p to a segment: to the start for a point; otherwise the
// distance to the bone's line, plus the whole projection |proj| when p lies
// before the start or beyond the end (proj measured from the start).
float segmentDistance(const JointSegment& segment, const float* p);

// The influence of the first segment with the smallest distance (a later one
// wins only when strictly nearer); 0 without segments.
int32_t closestInfluence(const std::vector<JointSegment>& segments, const float* p);

// Vertices a closest-joint pass touches: with a selection those weighted above
// 0.0001, else 0 .. vertexCount - 1.
std::vector<uint32_t> closestJointVertices(uint32_t vertexCount, const SelectionWeightsView& selection);

// Gives each vertex of `vertices` (ascending, each below weights.rows and
// below pointCount) to its closest influence: the layer gets a column for
// every result influence, then every used column k of the row becomes
// (1 - s) w[k] + s (1 on the result's column, else 0), s the vertex's
// selection weight. The nearest-segment search and the row writes run in
// slices on `runner`.
void assignClosestJoints(LayerWeights& weights, const std::vector<uint32_t>& vertices, const float* points,
                         const std::vector<JointSegment>& segments, const SelectionWeightsView& selection,
                         ParallelRunner& runner);

} // namespace velane
