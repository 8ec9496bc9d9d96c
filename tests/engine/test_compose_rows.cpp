/*
 * Checks that the 16-column kernels blendRows16, setRows16 and capRows16 give results
 * bit-identical to a per-row rule built from LayerWeights' own rowSum, scaleRow and capRow. Each
 * Case fixes the source row count, mask length, opacity and vertex order. Inputs turns a Case and
 * a seed into random source and target matrices, a mask and a vertex list. The first test blends
 * and then caps, comparing after each stage; the second checks that setting rows equals blending
 * into zeroed rows. Both tests skip when wideRowKernelsAvailable reports false.
 */
#include "engine/compose_rows.h"
#include "engine/constants.h"
#include "engine/layer_weights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace velane;

// The wide 16-column kernels against the row-by-row rule written out with
// the matrix's own row sum, scale and cap: every bit must agree.

namespace {

// Targets always have this many rows; a source may have fewer, so some listed vertices fall past
// the source.
constexpr uint32_t kRows = 300;
constexpr uint32_t kColumns = 16;

// Registers all 16 columns, so each row pointer spans 16 floats in use by the kernels.
LayerWeights matrix(uint32_t rows) {
    LayerWeights w;
    w.resize(rows, kColumns, false);
    for (int32_t i = 0; i < static_cast<int32_t>(kColumns); ++i)
        w.ensureColumn(i);
    return w;
}

// Random rows, with the rows that take the edge paths mixed in: empty,
// just under and over the epsilon, NaN, negative, over 1, tiny.
void fill(LayerWeights& w, std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (uint32_t v = 0; v < w.rows; ++v) {
        float* r = w.row(v);
        // Kinds 0 to 6 are the special rows; the other five of twelve take the sparse random
        // default.
        const uint32_t kind = rng() % 12;
        for (uint32_t c = 0; c < kColumns; ++c) {
            const float x = unit(rng);
            switch (kind) {
            case 0: r[c] = 0.0f; break;
            // One value at half the epsilon keeps the row sum under kWeightEpsilon, so as a target
            // row it takes the overwrite branch of the reference.
            case 1: r[c] = c == 3 ? 0.5f * kWeightEpsilon : 0.0f; break;
            // The sum is just over the epsilon; the -0.0 entries matter because the comparison is
            // bitwise and tells -0.0 from 0.0.
            case 2: r[c] = c == 7 ? 2.0f * kWeightEpsilon : -0.0f; break;
            // A NaN makes rowSum NaN, and the negated test in the reference then sends the row
            // down the overwrite branch.
            case 3: r[c] = c == 5 ? nan : x * 0.1f; break;
            case 4: r[c] = (c % 3 == 0 ? -x : x) * 0.2f; break;
            case 5: r[c] = x * 0.5f; break; // sums well over 1
            case 6: r[c] = x * 1e-4f; break;
            default: r[c] = rng() % 4 == 0 ? x * 0.3f : 0.0f; break;
            }
        }
    }
}

// For each listed vertex, alpha is the opacity times the mask entry, if one exists. A target whose
// sum is not over the epsilon becomes alpha * src. Otherwise the target is scaled by k = (1 -
// alpha * srcSum) / b, but only when k < 1, and then alpha * src is added. Example: b = 0.8,
// srcSum = 0.5, alpha = 0.6 gives k = 0.7 / 0.8 = 0.875, so the scaled target sums to 0.7 and
// adding 0.3 makes 1.0.
void blendReference(const LayerWeights& source, LayerWeights& target, const std::vector<uint32_t>& verts, float opacity,
                    const std::vector<float>& mask) {
    for (uint32_t v : verts) {
        // Vertices the source does not reach leave their target row untouched.
        if (v >= source.rows)
            continue;
        float alpha = opacity;
        // A mask shorter than the vertex index leaves alpha at the bare opacity.
        if (v < mask.size())
            alpha *= mask[v];
        float* t = target.row(v);
        const float* src = source.row(v);
        const float b = target.rowSum(v);
        if (!(b > kWeightEpsilon)) {
            for (uint32_t c = 0; c < kColumns; ++c)
                t[c] = alpha * src[c];
            continue;
        }
        // fma forms 1 - srcSum * alpha with a single rounding, and the bitwise comparison holds
        // the kernels to that exact value.
        const float k = std::fma(-source.rowSum(v), alpha, 1.0f) / b;
        // When k >= 1 the blended total stays within 1, so the row is left unscaled; a NaN k also
        // fails this test.
        if (k < 1.0f)
            target.scaleRow(v, k);
        for (uint32_t c = 0; c < kColumns; ++c)
            t[c] = alpha * src[c] + t[c];
    }
}

// memcmp compares raw bits, so a signed zero or a NaN counts as a difference where == would not.
// The ASSERT stops at the first row that differs.
void expectSameBits(const LayerWeights& a, const LayerWeights& b, const char* what) {
    ASSERT_EQ(a.rows, b.rows);
    for (uint32_t v = 0; v < a.rows; ++v)
        ASSERT_EQ(std::memcmp(a.row(v), b.row(v), kColumns * sizeof(float)), 0) << what << ", row " << v;
}

struct Case {
    const char* name;
    uint32_t sourceRows; // rows past it are left alone
    uint32_t maskCount;  // 0 = no mask
    float opacity;
    bool scattered; // shuffled vertex list with gaps, else 0 .. n - 1
    // Number of vertices kept from the head of the list.
    uint32_t n;
};

// "zero opacity" makes alpha 0, so k = 1 / b, which scales only rows summing over 1. "over-opaque"
// pushes alpha past 1, so k can go negative.
const Case kCases[] = {
    {"all rows, no mask", kRows, 0, 0.7f, false, kRows},
    {"opaque, full mask", kRows, kRows, 1.0f, false, kRows},
    {"short mask", kRows, 100, 0.9f, false, kRows},
    {"short source", 200, kRows, 0.6f, false, kRows},
    {"scattered, partial group", kRows, kRows, 0.8f, true, 37},
    {"scattered, short source", 150, 0, 1.0f, true, 200},
    {"zero opacity", kRows, 0, 0.0f, false, kRows},
    {"over-opaque", kRows, 0, 1.5f, false, 5},
};

// The identity list 0..299 is shuffled when the case is scattered and is then cut to n. A
// scattered list therefore has gaps and is out of order, while a plain list is 0..n-1.
std::vector<uint32_t> vertexList(const Case& c, std::mt19937& rng) {
    std::vector<uint32_t> verts(kRows);
    for (uint32_t v = 0; v < kRows; ++v)
        verts[v] = v;
    if (c.scattered)
        std::shuffle(verts.begin(), verts.end(), rng);
    verts.resize(c.n);
    return verts;
}

// A case's source, target, mask and vertex list, from its seed.
struct Inputs {
    LayerWeights source, target;
    std::vector<float> mask;
    std::vector<uint32_t> verts;

    // Source, target, mask and vertices all draw from one generator in a fixed order, so a seed
    // reproduces a case exactly. Mask entries are multiples of 0.25 between 0 and 1.
    Inputs(const Case& c, uint32_t seed) : source(matrix(c.sourceRows)), target(matrix(kRows)), mask(c.maskCount) {
        std::mt19937 rng(seed);
        fill(source, rng);
        fill(target, rng);
        for (float& m : mask)
            m = static_cast<float>(rng() % 5) / 4.0f;
        verts = vertexList(c, rng);
    }
    uint32_t count() const { return static_cast<uint32_t>(verts.size()); }
    // An empty mask goes to the kernels as nullptr together with a mask count of 0.
    const float* maskData() const { return mask.empty() ? nullptr : mask.data(); }
};

} // namespace

TEST(WideRows, BlendAndCapMatchRowByRow) {
    if (!wideRowKernelsAvailable())
        GTEST_SKIP() << "no wide registers on this processor";
    uint32_t seed = 1;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Inputs in(c, seed++);
        LayerWeights& wide = in.target;
        // The copy is taken before blending, so both paths start from the same target.
        LayerWeights rowByRow = wide;
        blendRows16(in.source.data, in.source.rows, wide.data, in.verts.data(), in.count(), c.opacity, in.maskData(),
                    c.maskCount);
        blendReference(in.source, rowByRow, in.verts, c.opacity, in.mask);
        expectSameBits(wide, rowByRow, "blend");

        // Capping runs on the blended rows, where kind-5 rows and over-opaque blends can sum past
        // 1.
        capRows16(wide.data, wide.rows, in.verts.data(), in.count());
        for (uint32_t v : in.verts)
            rowByRow.capRow(v, 1.0f);
        expectSameBits(wide, rowByRow, "cap");
    }
}

// Setting rows gives what blending into zero rows gives, whatever the rows
// held before; rows not listed keep what they held.
TEST(WideRows, SetMatchesBlendIntoZeroRows) {
    if (!wideRowKernelsAvailable())
        GTEST_SKIP() << "no wide registers on this processor";
    uint32_t seed = 50;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Inputs in(c, seed++);
        LayerWeights& set = in.target;
        LayerWeights blended = set;
        // Listed rows are zeroed, so blending takes the overwrite branch and yields alpha * src.
        // Listed rows past the source stay zero, so this test also requires setRows16 to leave
        // zeros there.
        for (uint32_t v : in.verts)
            std::fill(blended.row(v), blended.row(v) + kColumns, 0.0f);
        blendRows16(in.source.data, in.source.rows, blended.data, in.verts.data(), in.count(), c.opacity, in.maskData(),
                    c.maskCount);
        setRows16(in.source.data, in.source.rows, set.data, in.verts.data(), in.count(), c.opacity, in.maskData(),
                  c.maskCount);
        expectSameBits(set, blended, "set");
    }
}
