// Skinning kernels against hand-computed poses.
#include "deform/skinning.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

mh::Mat4d rotZ(double deg, double tx = 0, double ty = 0, double tz = 0) {
    const double a = deg * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
    mh::Mat4d m = mh::Mat4d::identity();
    // Row-vector form: (1, 0, 0) maps to (c, s, 0).
    m.m[0][0] = c;
    m.m[0][1] = s;
    m.m[1][0] = -s;
    m.m[1][1] = c;
    m.m[3][0] = tx;
    m.m[3][1] = ty;
    m.m[3][2] = tz;
    return m;
}

struct Pose {
    std::vector<mh::Mat4d> matrices;
    std::vector<int> offsets;
    std::vector<mh::SkinEntry> entries;
    std::vector<float> points;
    std::vector<double> blend;
};

std::vector<float> run(const Pose& p, mh::SkinMethod method) {
    mh::SkinJob job;
    job.points = p.points.data();
    job.numVertices = static_cast<int>(p.points.size() / 3);
    job.offsets = &p.offsets;
    job.entries = &p.entries;
    job.matrices = &p.matrices;
    job.blendWeights = p.blend.empty() ? nullptr : p.blend.data();
    job.method = method;
    std::vector<float> out(p.points.size());
    mh::skinPoints(job, out.data());
    return out;
}

} // namespace

TEST(SkinMath, LinearDualQuaternionAndBlendedOfAHalfWeightedRotation) {
    // Influence 0 stays put, influence 1 turns 90 degrees about z. Vertex 0 at (1, 0, 0) is shared half and half,
    // vertex 1 at (0, 2, 0) belongs to influence 1 only, vertex 2 has no weights.
    Pose p;
    p.matrices = {mh::Mat4d::identity(), rotZ(90)};
    p.points = {1, 0, 0, 0, 2, 0, 5, 6, 7};
    p.offsets = {0, 2, 3, 3};
    p.entries = {{0, 0.5}, {1, 0.5}, {1, 1.0}};
    p.blend = {0.25, 1.0, 0.5};
    const double h = std::sqrt(0.5);
    struct Case {
        mh::SkinMethod method;
        float expected[9];
    } cases[] = {
        // Linear: the average of (1, 0, 0) and (0, 1, 0) cuts the corner.
        {mh::SkinMethod::Linear, {0.5f, 0.5f, 0, -2, 0, 0, 5, 6, 7}},
        // Dual quaternion: a 45 degree turn keeps the radius.
        {mh::SkinMethod::DualQuaternion, {float(h), float(h), 0, -2, 0, 0, 5, 6, 7}},
        // Blended with 0.25: 0.75 * linear + 0.25 * dual quaternion.
        {mh::SkinMethod::WeightBlended,
         {float(0.75 * 0.5 + 0.25 * h), float(0.75 * 0.5 + 0.25 * h), 0, -2, 0, 0, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        std::vector<float> out = run(p, c.method);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-6) << int(c.method) << " coordinate " << i;
    }
}

TEST(SkinMath, DualQuaternionBlendsTranslationAndTakesTheShortArc) {
    Pose p;
    // Both influences turn by 170 and -170 degrees (10 degrees apart through 180) and move by (0, 0, 2) and
    // (0, 0, 4); the blend must turn through 180, not through 0, and move by (0, 0, 3).
    p.matrices = {rotZ(170, 0, 0, 2), rotZ(-170, 0, 0, 4)};
    p.points = {1, 0, 0};
    p.offsets = {0, 2};
    p.entries = {{0, 0.5}, {1, 0.5}};
    std::vector<float> out = run(p, mh::SkinMethod::DualQuaternion);
    EXPECT_NEAR(out[0], -1.0, 1e-6);
    EXPECT_NEAR(out[1], 0.0, 1e-6);
    EXPECT_NEAR(out[2], 3.0, 1e-6);
    // A uniformly scaled influence keeps its scale under dual quaternions.
    Pose s;
    mh::Mat4d m = rotZ(90, 1, 0, 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] *= 2;
    s.matrices = {m};
    s.points = {1, 0, 0};
    s.offsets = {0, 1};
    s.entries = {{0, 1.0}};
    std::vector<float> so = run(s, mh::SkinMethod::DualQuaternion);
    EXPECT_NEAR(so[0], 1.0, 1e-6);
    EXPECT_NEAR(so[1], 2.0, 1e-6);
}
