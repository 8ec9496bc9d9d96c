// Skinning kernels: linear blend, dual quaternion, and the per-vertex blend of the two.
//
// Matrices use the host's row-vector convention: a point p maps to p * M, translation in the last row.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace mh {

struct Mat4d {
    double m[4][4];
    static Mat4d identity();
    Mat4d operator*(const Mat4d& o) const;
};

// A unit dual quaternion (rigid transform) plus the residual linear part (scale/shear) that is applied first.
struct SkinDQ {
    double r[4];    // real part w, x, y, z
    double d[4];    // dual part w, x, y, z
    double s[3][3]; // residual 3x3 (row-vector convention), identity for a rigid matrix
};
SkinDQ toSkinDQ(const Mat4d& m);

enum class SkinMethod { Linear = 0, DualQuaternion = 1, WeightBlended = 2 };

// One influence weight of a vertex: influence slot (index into the matrix list) and weight.
using SkinEntry = std::pair<int, double>;

struct SkinJob {
    const float* points = nullptr; // 3 per vertex, input positions
    int numVertices = 0;
    // Per-vertex entries: weights of vertex v are entries[offsets[v] .. offsets[v+1]-1].
    const std::vector<int>* offsets = nullptr;
    const std::vector<SkinEntry>* entries = nullptr;
    const std::vector<Mat4d>* matrices = nullptr; // per slot: bindPreMatrix * matrix
    const double* blendWeights = nullptr;         // per vertex (mode WeightBlended), nullptr = all 0
    SkinMethod method = SkinMethod::Linear;
    bool normalize = false;  // divide by the weight sum when it is not 0
    int begin = 0, end = -1; // vertex range to deform; end < 0: up to numVertices
};

// Deforms the points of the job's vertex range into out (3 floats per vertex, indexed like points). A vertex with no
// weights (or zero total weight) keeps its position.
void skinPoints(const SkinJob& job, float* out);

} // namespace mh
