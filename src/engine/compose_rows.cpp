#include "engine/compose_rows.h"

#include "engine/constants.h"

#include <limits>
#include <stdexcept>

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define VELANE_WIDE_ROWS 1
// GCC 12 takes the deliberately undefined pass-through operand of some
// AVX-512 shuffles for an uninitialised variable once they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#else
#define VELANE_WIDE_ROWS 0
#endif

namespace velane {

#if VELANE_WIDE_ROWS

// This file is compiled without floating-point contraction (see
// src/CMakeLists.txt): a product added to something must be rounded before
// the add, as on processors without fused multiply-add.
#define VELANE_WIDE __attribute__((target("avx512f")))

namespace {

constexpr uint32_t kWidth = 16;
alignas(64) const float kZeroRow[kWidth] = {};
// Scattered rows are requested this many groups of 16 ahead, the rows of a
// run this many rows ahead.
constexpr uint32_t kAhead = 2;
constexpr uint32_t kRunAhead = 128;

// Sums of 16 rows of 16, lane i holding row i's, each added in the order of
// sumRow: four partial sums of four added pairwise, then their four lanes
// pairwise. (sumRow starts its partial sums from +0, which turns a -0 into +0;
// that can only change the sign of a zero sum, and the callers treat a zero
// sum of either sign alike.) The rows are paired so that rows m, 4 + m, 8 + m
// and 12 + m share a register for the last step, which leaves the sums in
// row order.
VELANE_WIDE inline __m512 rowSums16(const __m512* r) {
    __m512 v[4];
    for (int m = 0; m < 4; ++m) {
        const __m512 a = r[m], b = r[4 + m], c = r[8 + m], d = r[12 + m];
        // Quarters 0 + 1 and 2 + 3 of two rows side by side.
        const __m512 ab = _mm512_add_ps(_mm512_shuffle_f32x4(a, b, _MM_SHUFFLE(2, 0, 2, 0)),
                                        _mm512_shuffle_f32x4(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m512 cd = _mm512_add_ps(_mm512_shuffle_f32x4(c, d, _MM_SHUFFLE(2, 0, 2, 0)),
                                        _mm512_shuffle_f32x4(c, d, _MM_SHUFFLE(3, 1, 3, 1)));
        // (0 + 1) + (2 + 3): one row's four partial sums per 128-bit lane.
        v[m] = _mm512_add_ps(_mm512_shuffle_f32x4(ab, cd, _MM_SHUFFLE(2, 0, 2, 0)),
                             _mm512_shuffle_f32x4(ab, cd, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    // Transpose each 128-bit lane of v[0..3] and add (e0 + e1) + (e2 + e3).
    const __m512 t1 = _mm512_unpacklo_ps(v[0], v[1]);
    const __m512 t2 = _mm512_unpackhi_ps(v[0], v[1]);
    const __m512 t3 = _mm512_unpacklo_ps(v[2], v[3]);
    const __m512 t4 = _mm512_unpackhi_ps(v[2], v[3]);
    const __m512 e0 = _mm512_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m512 e1 = _mm512_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m512 e2 = _mm512_shuffle_ps(t2, t4, _MM_SHUFFLE(1, 0, 1, 0));
    const __m512 e3 = _mm512_shuffle_ps(t2, t4, _MM_SHUFFLE(3, 2, 3, 2));
    return _mm512_add_ps(_mm512_add_ps(e0, e1), _mm512_add_ps(e2, e3));
}

// Where the 16 rows of a group are: consecutive rows from one row on, or
// one pointer per row.
struct RowRun {
    const float* source;
    float* target;
    const float* sourceRow(uint32_t i) const { return source + i * kWidth; }
    float* targetRow(uint32_t i) const { return target + i * kWidth; }
};
struct RowList {
    const float* const* source;
    float* const* target;
    const float* sourceRow(uint32_t i) const { return source[i]; }
    float* targetRow(uint32_t i) const { return target[i]; }
};

// Blends a group of 16 rows with the factors in `a` (lane i for row i).
template <class Rows>
VELANE_WIDE inline void blendGroup(const Rows& rows, __m512 a) {
    const __m512 one = _mm512_set1_ps(1.0f);
    __m512 t[kWidth], s[kWidth];
    for (uint32_t i = 0; i < kWidth; ++i) {
        t[i] = _mm512_loadu_ps(rows.targetRow(i));
        s[i] = _mm512_loadu_ps(rows.sourceRow(i));
    }
    const __m512 targetSum = rowSums16(t);
    const __m512 sourceSum = rowSums16(s);
    // (1 - alpha * s) / b, the first part in one rounding, capped at 1; a
    // NaN quotient leaves the row unscaled.
    const __m512 k = _mm512_div_ps(_mm512_fnmadd_ps(sourceSum, a, one), targetSum);
    __m512 f = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(k, one, _CMP_LT_OQ), one, k);
    // A target summing to no more than epsilon (or to NaN) is replaced by
    // alpha * source: its factor becomes NaN, which no kept row's can be.
    const __mmask16 filled = _mm512_cmp_ps_mask(targetSum, _mm512_set1_ps(kWeightEpsilon), _CMP_GT_OQ);
    f = _mm512_mask_blend_ps(filled, _mm512_set1_ps(std::numeric_limits<float>::quiet_NaN()), f);
    alignas(64) float alpha[kWidth], factor[kWidth];
    _mm512_store_ps(alpha, a);
    _mm512_store_ps(factor, f);
    for (uint32_t i = 0; i < kWidth; ++i) {
        const __m512 fi = _mm512_set1_ps(factor[i]);
        const __m512 added = _mm512_mul_ps(_mm512_set1_ps(alpha[i]), s[i]);
        const __mmask16 keep = _mm512_cmp_ps_mask(fi, fi, _CMP_ORD_Q);
        _mm512_storeu_ps(rows.targetRow(i), _mm512_mask_add_ps(added, keep, added, _mm512_mul_ps(t[i], fi)));
    }
}

// Caps a group of 16 rows at a sum of 1.
template <class Rows>
VELANE_WIDE inline void capGroup(const Rows& rows) {
    const __m512 one = _mm512_set1_ps(1.0f);
    __m512 r[kWidth];
    for (uint32_t i = 0; i < kWidth; ++i)
        r[i] = _mm512_loadu_ps(rows.targetRow(i));
    const __m512 sum = rowSums16(r);
    // Rows under 1 stay; the others (NaN included) are scaled by 1 / sum.
    const __mmask16 over = _mm512_cmp_ps_mask(sum, one, _CMP_NLT_UQ);
    if (!over)
        return;
    alignas(64) float factor[kWidth];
    _mm512_store_ps(factor, _mm512_div_ps(one, sum));
    // Whether a row is over 1 is close to a coin toss for rows that should
    // sum to exactly 1: a store masked per row instead of a branch per row.
    for (uint32_t i = 0; i < kWidth; ++i)
        _mm512_mask_storeu_ps(rows.targetRow(i), static_cast<__mmask16>(0u - ((over >> i) & 1u)),
                              _mm512_mul_ps(r[i], _mm512_set1_ps(factor[i])));
}

// The first row of a run of 16 consecutive vertices at verts[0 .. 15], below
// `limit`; else -1.
VELANE_WIDE inline int64_t runStart(const uint32_t* verts, uint32_t limit) {
    const uint32_t first = verts[0];
    if (limit < kWidth || first > limit - kWidth)
        return -1;
    const __m512i expected = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(first)),
                                              _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __mmask16 same = _mm512_cmpeq_epi32_mask(_mm512_loadu_si512(verts), expected);
    return same == 0xFFFF ? static_cast<int64_t>(first) : -1;
}

// The factor opacity * mask of row v (a row past the mask, or no mask, takes
// the opacity alone).
inline float rowFactor(float opacity, const float* mask, uint32_t maskCount, size_t v) {
    return mask && v < maskCount ? opacity * mask[v] : opacity;
}

// The factors opacity * mask of the 16 rows from row v on (rows past the
// mask, or no mask, take the opacity alone).
VELANE_WIDE inline __m512 runFactors(float opacity, const float* mask, uint32_t maskCount, size_t v) {
    __m512 a = _mm512_set1_ps(opacity);
    if (mask && v + kWidth <= maskCount) {
        a = _mm512_mul_ps(a, _mm512_loadu_ps(mask + v));
    } else if (mask && v < maskCount) {
        alignas(64) float alpha[kWidth];
        for (uint32_t i = 0; i < kWidth; ++i)
            alpha[i] = rowFactor(opacity, mask, maskCount, v + i);
        a = _mm512_load_ps(alpha);
    }
    return a;
}

// A run streams its source: ask for the rows well ahead of row v (one cache
// line each), past the end of the caller's block too.
VELANE_WIDE inline void prefetchRun(const float* source, uint32_t sourceRows, size_t v) {
    if (v + kRunAhead + kWidth <= sourceRows)
        for (uint32_t i = 0; i < kWidth; ++i)
            _mm_prefetch(reinterpret_cast<const char*>(source + (v + kRunAhead + i) * kWidth), _MM_HINT_T0);
}

VELANE_WIDE void blendRowsWide(const float* source, uint32_t sourceRows, float* target, const uint32_t* verts,
                               uint32_t n, float opacity, const float* mask, uint32_t maskCount) {
    alignas(64) float spare[kWidth];
    for (uint32_t g = 0; g < n; g += kWidth) {
        const uint32_t count = n - g < kWidth ? n - g : kWidth;
        const int64_t run = count == kWidth ? runStart(verts + g, sourceRows) : -1;
        if (run >= 0) {
            const size_t v = static_cast<size_t>(run);
            prefetchRun(source, sourceRows, v);
            blendGroup(RowRun{source + v * kWidth, target + v * kWidth}, runFactors(opacity, mask, maskCount, v));
            continue;
        }
        // Lanes past the list or past the source blend nothing into a spare row.
        const float* src[kWidth];
        float* dst[kWidth];
        alignas(64) float alpha[kWidth];
        for (uint32_t i = 0; i < kWidth; ++i) {
            const uint32_t v = i < count ? verts[g + i] : sourceRows;
            if (v < sourceRows) {
                src[i] = source + static_cast<size_t>(v) * kWidth;
                dst[i] = target + static_cast<size_t>(v) * kWidth;
                alpha[i] = rowFactor(opacity, mask, maskCount, v);
            } else {
                src[i] = kZeroRow;
                dst[i] = spare;
                alpha[i] = 0.0f;
            }
        }
        // Scattered rows: ask for those a few groups ahead while this one blends.
        for (uint32_t i = g + kAhead * kWidth; i < g + (kAhead + 1) * kWidth && i < n; ++i) {
            if (verts[i] < sourceRows) {
                _mm_prefetch(reinterpret_cast<const char*>(source + static_cast<size_t>(verts[i]) * kWidth),
                             _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(target + static_cast<size_t>(verts[i]) * kWidth),
                             _MM_HINT_T0);
            }
        }
        _mm512_store_ps(spare, _mm512_setzero_ps());
        blendGroup(RowList{src, dst}, _mm512_load_ps(alpha));
    }
}

VELANE_WIDE void setRowsWide(const float* source, uint32_t sourceRows, float* target, const uint32_t* verts, uint32_t n,
                             float opacity, const float* mask, uint32_t maskCount) {
    for (uint32_t g = 0; g < n; g += kWidth) {
        const uint32_t count = n - g < kWidth ? n - g : kWidth;
        const int64_t run = count == kWidth ? runStart(verts + g, sourceRows) : -1;
        if (run >= 0) {
            const size_t v = static_cast<size_t>(run);
            // No requests ahead here: with them the whole composition measured
            // about half as fast again.
            alignas(64) float alpha[kWidth];
            _mm512_store_ps(alpha, runFactors(opacity, mask, maskCount, v));
            const float* s = source + v * kWidth;
            float* t = target + v * kWidth;
            for (uint32_t i = 0; i < kWidth; ++i)
                _mm512_storeu_ps(t + i * kWidth,
                                 _mm512_mul_ps(_mm512_set1_ps(alpha[i]), _mm512_loadu_ps(s + i * kWidth)));
            continue;
        }
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t v = verts[g + i];
            float* t = target + static_cast<size_t>(v) * kWidth;
            if (v >= sourceRows) {
                _mm512_storeu_ps(t, _mm512_setzero_ps());
                continue;
            }
            _mm512_storeu_ps(t, _mm512_mul_ps(_mm512_set1_ps(rowFactor(opacity, mask, maskCount, v)),
                                              _mm512_loadu_ps(source + static_cast<size_t>(v) * kWidth)));
        }
    }
}

VELANE_WIDE void capRowsWide(float* data, uint32_t rows, const uint32_t* verts, uint32_t n) {
    alignas(64) float spare[kWidth];
    for (uint32_t g = 0; g < n; g += kWidth) {
        const uint32_t count = n - g < kWidth ? n - g : kWidth;
        const int64_t run = count == kWidth ? runStart(verts + g, rows) : -1;
        if (run >= 0) {
            capGroup(RowRun{nullptr, data + static_cast<size_t>(run) * kWidth});
            continue;
        }
        float* list[kWidth];
        for (uint32_t i = 0; i < kWidth; ++i)
            list[i] = i < count ? data + static_cast<size_t>(verts[g + i]) * kWidth : spare;
        _mm512_store_ps(spare, _mm512_setzero_ps());
        capGroup(RowList{nullptr, list});
    }
}

} // namespace

bool wideRowKernelsAvailable() {
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0;
    }();
    return available;
}

void blendRows16(const float* source, uint32_t sourceRows, float* target, const uint32_t* verts, uint32_t n,
                 float opacity, const float* mask, uint32_t maskCount) {
    if (!wideRowKernelsAvailable())
        throw std::logic_error("wide row kernels are not available on this processor");
    blendRowsWide(source, sourceRows, target, verts, n, opacity, mask, maskCount);
}

void setRows16(const float* source, uint32_t sourceRows, float* target, const uint32_t* verts, uint32_t n,
               float opacity, const float* mask, uint32_t maskCount) {
    if (!wideRowKernelsAvailable())
        throw std::logic_error("wide row kernels are not available on this processor");
    setRowsWide(source, sourceRows, target, verts, n, opacity, mask, maskCount);
}

void capRows16(float* data, uint32_t rows, const uint32_t* verts, uint32_t n) {
    if (!wideRowKernelsAvailable())
        throw std::logic_error("wide row kernels are not available on this processor");
    capRowsWide(data, rows, verts, n);
}

#else

bool wideRowKernelsAvailable() { return false; }

void blendRows16(const float*, uint32_t, float*, const uint32_t*, uint32_t, float, const float*, uint32_t) {
    throw std::logic_error("wide row kernels are not available on this build");
}

void setRows16(const float*, uint32_t, float*, const uint32_t*, uint32_t, float, const float*, uint32_t) {
    throw std::logic_error("wide row kernels are not available on this build");
}

void capRows16(float*, uint32_t, const uint32_t*, uint32_t) {
    throw std::logic_error("wide row kernels are not available on this build");
}

#endif

} // namespace velane
