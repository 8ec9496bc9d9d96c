#include "mirror/plain_mesh.h"

#include "engine/parallel.h"
#include "mirror/morton_order.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>
#include <functional>
#include <limits>
#include <stdexcept>

namespace velane {
namespace Transfer {

namespace {

inline Point3 sub(const Point3& a, const Point3& b) { return {{a[0] - b[0], a[1] - b[1], a[2] - b[2]}}; }
inline double dot(const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Point3 along(const Point3& a, const Point3& d, double t) {
    return {{a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]}};
}
inline double distance2(const Point3& a, const Point3& b) {
    Point3 d = sub(a, b);
    return dot(d, d);
}

// Closest point of segment a-b to p, as the parameter along it.
double segmentParameter(const Point3& p, const Point3& a, const Point3& b) {
    Point3 ab = sub(b, a);
    double len2 = dot(ab, ab);
    if (len2 <= 0.0)
        return 0.0;
    return std::clamp(dot(sub(p, a), ab) / len2, 0.0, 1.0);
}

// A triangle without area: the closest point of its three edges.
Point3 closestOnDegenerate(const Point3& p, const Point3& a, const Point3& b, const Point3& c,
                           std::array<double, 3>& bary) {
    const Point3* corners[3] = {&a, &b, &c};
    double best = std::numeric_limits<double>::infinity();
    Point3 result = a;
    for (int e = 0; e < 3; ++e) {
        const Point3& s = *corners[e];
        const Point3& t = *corners[(e + 1) % 3];
        double u = segmentParameter(p, s, t);
        Point3 q = along(s, sub(t, s), u);
        double d = distance2(p, q);
        if (d < best) {
            best = d;
            result = q;
            bary = {{0.0, 0.0, 0.0}};
            bary[e] = 1.0 - u;
            bary[(e + 1) % 3] = u;
        }
    }
    return result;
}

// Barycentric weights of q in the UV triangle (a, b, c); false for a triangle
// without UV area.
bool uvBarycentric(const Uv& q, const Uv& a, const Uv& b, const Uv& c, std::array<double, 3>& w) {
    double det = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
    if (std::fabs(det) < 1e-300)
        return false;
    w[1] = ((q[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (q[1] - a[1])) / det;
    w[2] = ((b[0] - a[0]) * (q[1] - a[1]) - (q[0] - a[0]) * (b[1] - a[1])) / det;
    w[0] = 1.0 - w[1] - w[2];
    return true;
}

constexpr double kUvInside = -1e-12;         // UV containment allows only rounding error
constexpr uint32_t kLeafSize = 4;            // at most 7 (a leaf reference holds its count in 3 bits)
constexpr uint32_t kSerialBelow = 65536;     // smaller meshes are set up on the calling thread
constexpr uint64_t kMaxTriangles = 1u << 28; // a leaf reference holds its first slot in 28 bits
// The next float towards minus infinity (the largest finite one for
// infinity, minus the smallest one for 0) of every lane, without branches.
__m128 nextFloatsDown(__m128 f) {
    const __m128i bits = _mm_castps_si128(f);
    const __m128i negative = _mm_srai_epi32(bits, 31);
    // One step towards zero for positive floats, away from it for negative ones.
    const __m128i step =
        _mm_or_si128(_mm_andnot_si128(negative, _mm_set1_epi32(-1)), _mm_and_si128(negative, _mm_set1_epi32(1)));
    const __m128i zero = _mm_cmpeq_epi32(_mm_and_si128(bits, _mm_set1_epi32(0x7fffffff)), _mm_setzero_si128());
    const __m128i down = _mm_add_epi32(bits, step);
    return _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(zero, _mm_set1_epi32(static_cast<int32_t>(0x80000001u))),
                                         _mm_andnot_si128(zero, down)));
}

// Each coordinate of `point` rounded to the nearest float at most it
// (`below`) and at least it (`above`), without branches: lanes 0-2, lane 3 is
// 0. Coordinates that are not numbers stay so; those beyond the float range
// go to the largest finite float or to infinity.
void floatsAround(const Point3& point, __m128& below, __m128& above) {
    const __m128d point01 = _mm_loadu_pd(&point[0]), point2 = _mm_load_sd(&point[2]);
    const __m128 rounded = _mm_movelh_ps(_mm_cvtpd_ps(point01), _mm_cvtpd_ps(point2));
    const __m128d back01 = _mm_cvtps_pd(rounded), back2 = _mm_cvtps_pd(_mm_movehl_ps(rounded, rounded));
    const __m128 roundedUp = _mm_shuffle_ps(_mm_castpd_ps(_mm_cmpgt_pd(back01, point01)),
                                            _mm_castpd_ps(_mm_cmpgt_pd(back2, point2)), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 roundedDown = _mm_shuffle_ps(_mm_castpd_ps(_mm_cmplt_pd(back01, point01)),
                                              _mm_castpd_ps(_mm_cmplt_pd(back2, point2)), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 sign = _mm_set1_ps(-0.0f);
    below = _mm_or_ps(_mm_and_ps(roundedUp, nextFloatsDown(rounded)), _mm_andnot_ps(roundedUp, rounded));
    above = _mm_or_ps(_mm_and_ps(roundedDown, _mm_xor_ps(sign, nextFloatsDown(_mm_xor_ps(sign, rounded)))),
                      _mm_andnot_ps(roundedDown, rounded));
}

// Waiting siblings: at most seven per node on the way down, and a node takes
// up to three splits of fewer than 30 code bits + 32 halvings.
constexpr uint32_t kStackSize = 256;

} // namespace

namespace {
// The closest point of a triangle, compiled into the searches that call it.
__attribute__((always_inline)) inline Point3 closestOnTriangle(const Point3& p, const Point3& a, const Point3& b,
                                                               const Point3& c, std::array<double, 3>& bary) {
    const Point3 ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0.0 && d2 <= 0.0) {
        bary = {{1.0, 0.0, 0.0}};
        return a;
    }
    const Point3 bp = sub(p, b);
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) {
        bary = {{0.0, 1.0, 0.0}};
        return b;
    }
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0 && d1 - d3 > 0.0) {
        double v = d1 / (d1 - d3);
        bary = {{1.0 - v, v, 0.0}};
        return along(a, ab, v);
    }
    const Point3 cp = sub(p, c);
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) {
        bary = {{0.0, 0.0, 1.0}};
        return c;
    }
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0 && d2 - d6 > 0.0) {
        double w = d2 / (d2 - d6);
        bary = {{1.0 - w, 0.0, w}};
        return along(a, ac, w);
    }
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0 && (d4 - d3) + (d5 - d6) > 0.0) {
        double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        bary = {{0.0, 1.0 - w, w}};
        return along(b, sub(c, b), w);
    }
    const double sum = va + vb + vc;
    if (!(sum > 0.0))
        return closestOnDegenerate(p, a, b, c, bary);
    const double v = vb / sum, w = vc / sum;
    bary = {{1.0 - v - w, v, w}};
    return {{a[0] + ab[0] * v + ac[0] * w, a[1] + ab[1] * v + ac[1] * w, a[2] + ab[2] * v + ac[2] * w}};
}
} // namespace

namespace {
// Four triangles' corners, one axis per register (lane i: triangle i).
struct FourCorners {
    __m256d axis[3];
};

__attribute__((target("avx"), always_inline)) inline FourCorners gatherFour(const Point3* p0, const Point3* p1,
                                                                            const Point3* p2, const Point3* p3) {
    const __m256d xy02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p0->data())),
                                              _mm_loadu_pd(p2->data()), 1); // x0 y0 x2 y2
    const __m256d xy13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p1->data())),
                                              _mm_loadu_pd(p3->data()), 1); // x1 y1 x3 y3
    const __m128d z01 = _mm_loadh_pd(_mm_load_sd(p0->data() + 2), p1->data() + 2);
    const __m128d z23 = _mm_loadh_pd(_mm_load_sd(p2->data() + 2), p3->data() + 2);
    return {{_mm256_unpacklo_pd(xy02, xy13), _mm256_unpackhi_pd(xy02, xy13),
             _mm256_insertf128_pd(_mm256_castpd128_pd256(z01), z23, 1)}};
}

#define VELANE_AVX __attribute__((target("avx"), always_inline)) inline
VELANE_AVX __m256d le(__m256d l, __m256d r) { return _mm256_cmp_pd(l, r, _CMP_LE_OQ); }
VELANE_AVX __m256d ge(__m256d l, __m256d r) { return _mm256_cmp_pd(l, r, _CMP_GE_OQ); }
VELANE_AVX __m256d gt(__m256d l, __m256d r) { return _mm256_cmp_pd(l, r, _CMP_GT_OQ); }
VELANE_AVX __m256d both(__m256d l, __m256d r) { return _mm256_and_pd(l, r); }
// Per lane: `when` (all bits set or none) ? `chosen` : `value`. Bit operations
// rather than a blend, which the compiler may turn into per-lane code.
VELANE_AVX __m256d choose(__m256d when, __m256d chosen, __m256d value) {
    return _mm256_or_pd(_mm256_and_pd(when, chosen), _mm256_andnot_pd(when, value));
}
VELANE_AVX __m256d add(__m256d l, __m256d r) { return _mm256_add_pd(l, r); }
VELANE_AVX __m256d sub(__m256d l, __m256d r) { return _mm256_sub_pd(l, r); }
VELANE_AVX __m256d mul(__m256d l, __m256d r) { return _mm256_mul_pd(l, r); }
#undef VELANE_AVX

// What the exact triangle test gives for four triangles at once: per lane the
// closest point and its squared distance, with the same
// operations in the same order as closestOnTriangle (so the same bits), its
// branches replaced by choosing among every case's result. Lanes of a
// triangle without area are marked in the returned mask (their values are
// not set): the caller measures them one at a time. Sums over the axes are
// taken axis by axis, in the order the single test adds them.
struct FourResults {
    alignas(32) double point[3][4], distance[4];
};

__attribute__((target("avx"), always_inline)) inline unsigned closestOnFour(const __m256d (&p)[3], const FourCorners& a,
                                                                            const FourCorners& b, const FourCorners& c,
                                                                            FourResults& out) {
    const __m256d zero = _mm256_setzero_pd();
    // d1 = ab.ap, d2 = ac.ap, d3 = ab.bp, d4 = ac.bp, d5 = ab.cp, d6 = ac.cp
    __m256d d1, d2, d3, d4, d5, d6;
    for (int k = 0; k < 3; ++k) {
        const __m256d ab = sub(b.axis[k], a.axis[k]), ac = sub(c.axis[k], a.axis[k]);
        const __m256d ap = sub(p[k], a.axis[k]), bp = sub(p[k], b.axis[k]), cp = sub(p[k], c.axis[k]);
        if (k == 0) {
            d1 = mul(ab, ap), d2 = mul(ac, ap), d3 = mul(ab, bp), d4 = mul(ac, bp), d5 = mul(ab, cp), d6 = mul(ac, cp);
        } else {
            d1 = add(d1, mul(ab, ap)), d2 = add(d2, mul(ac, ap)), d3 = add(d3, mul(ab, bp));
            d4 = add(d4, mul(ac, bp)), d5 = add(d5, mul(ab, cp)), d6 = add(d6, mul(ac, cp));
        }
    }
    const __m256d vc = sub(mul(d1, d4), mul(d3, d2));
    const __m256d vb = sub(mul(d5, d2), mul(d1, d6));
    const __m256d va = sub(mul(d3, d6), mul(d5, d4));
    const __m256d d1m3 = sub(d1, d3), d2m6 = sub(d2, d6), d4m3 = sub(d4, d3), d5m6 = sub(d5, d6);
    const __m256d edgeBc = add(d4m3, d5m6);
    // The cases in the order the single test takes them.
    const __m256d atA = both(le(d1, zero), le(d2, zero));
    const __m256d atB = both(ge(d3, zero), le(d4, d3));
    const __m256d onAb = both(both(le(vc, zero), ge(d1, zero)), both(le(d3, zero), gt(d1m3, zero)));
    const __m256d atC = both(ge(d6, zero), le(d5, d6));
    const __m256d onAc = both(both(le(vb, zero), ge(d2, zero)), both(le(d6, zero), gt(d2m6, zero)));
    const __m256d onBc = both(both(le(va, zero), ge(d4m3, zero)), both(ge(d5m6, zero), gt(edgeBc, zero)));
    const __m256d sum = add(add(va, vb), vc);
    const __m256d edgeOrCorner =
        _mm256_or_pd(_mm256_or_pd(_mm256_or_pd(atA, atB), _mm256_or_pd(onAb, atC)), _mm256_or_pd(onAc, onBc));
    const unsigned flat = static_cast<unsigned>(_mm256_movemask_pd(_mm256_or_pd(edgeOrCorner, gt(sum, zero)))) ^ 15u;
    // Parameters along the edges, and of b and c inside.
    const __m256d tAb = _mm256_div_pd(d1, d1m3), tAc = _mm256_div_pd(d2, d2m6), tBc = _mm256_div_pd(d4m3, edgeBc);
    const __m256d v = _mm256_div_pd(vb, sum), w = _mm256_div_pd(vc, sum);
    // Later cases first, so that earlier ones win where several hold.
    __m256d distance = zero;
    for (int k = 0; k < 3; ++k) {
        const __m256d ab = sub(b.axis[k], a.axis[k]), ac = sub(c.axis[k], a.axis[k]);
        __m256d q = add(add(a.axis[k], mul(ab, v)), mul(ac, w));
        q = choose(onBc, add(b.axis[k], mul(tBc, sub(c.axis[k], b.axis[k]))), q);
        q = choose(onAc, add(a.axis[k], mul(tAc, ac)), q);
        q = choose(atC, c.axis[k], q);
        q = choose(onAb, add(a.axis[k], mul(tAb, ab)), q);
        q = choose(atB, b.axis[k], q);
        q = choose(atA, a.axis[k], q);
        _mm256_store_pd(out.point[k], q);
        const __m256d e = sub(p[k], q);
        distance = k == 0 ? mul(e, e) : add(distance, mul(e, e));
    }
    _mm256_store_pd(out.distance, distance);
    return flat;
}

// Measures the `wanted` triangles of leaf slots [first, last) (bit i: slot
// first + i) four at a time: those without area go to `consider` one by one, the others
// that may be as near as `best` to `accept` with their distance and point, in
// slot order.
template <class Consider, class Accept>
__attribute__((target("avx"))) void
testFourAtOnce(const Point3& point, const Point3* points, const std::array<uint32_t, 3>* slotCorners, uint32_t first,
               uint32_t last, unsigned wanted, const double& best, Consider& consider, Accept& accept) {
    const __m256d p4[3] = {_mm256_set1_pd(point[0]), _mm256_set1_pd(point[1]), _mm256_set1_pd(point[2])};
    for (uint32_t s0 = first; s0 < last; s0 += 4) {
        const uint32_t n = std::min(4u, last - s0);
        const unsigned lanes = (wanted >> (s0 - first)) & 15u;
        if (!lanes)
            continue;
        const std::array<uint32_t, 3>* corners = slotCorners + s0;
        FourCorners at[3];
        for (int k = 0; k < 3; ++k)
            at[k] = gatherFour(&points[corners[0][k]], &points[corners[n > 1 ? 1 : 0][k]],
                               &points[corners[n > 2 ? 2 : 0][k]], &points[corners[n > 3 ? 3 : 0][k]]);
        FourResults r;
        const unsigned flat = closestOnFour(p4, at[0], at[1], at[2], r);
        const unsigned near = static_cast<unsigned>(
            _mm256_movemask_pd(_mm256_cmp_pd(_mm256_load_pd(r.distance), _mm256_set1_pd(best), _CMP_LE_OQ)));
        for (unsigned m = lanes & (near | flat); m; m &= m - 1) {
            const int i = __builtin_ctz(m);
            const uint32_t s = s0 + static_cast<uint32_t>(i);
            if ((flat >> i) & 1)
                consider(s);
            else
                accept(s, r.distance[i], Point3{{r.point[0][i], r.point[1][i], r.point[2][i]}});
        }
    }
}
} // namespace

Point3 closestPointOnTriangle(const Point3& p, const Point3& a, const Point3& b, const Point3& c,
                              std::array<double, 3>& bary) {
    return closestOnTriangle(p, a, b, c, bary);
}

PlainMesh::PlainMesh(std::vector<Point3> points, std::vector<std::vector<uint32_t>> polygons,
                     std::vector<std::vector<Uv>> polygonUvs)
    : points_(std::move(points)), polygons_(std::move(polygons)), uvs_(std::move(polygonUvs)) {
    if (!uvs_.empty() && uvs_.size() != polygons_.size())
        throw std::invalid_argument("PlainMesh: one UV list per polygon expected");
    buildTriangles();
    buildTree();
    if (!uvs_.empty())
        buildUvGrid();
}

void PlainMesh::buildTriangles() {
    const size_t polygonCount = polygons_.size();
    if (polygonCount >= std::numeric_limits<uint32_t>::max())
        throw std::length_error("PlainMesh: too many polygons");
    polygonFirstTriangle_.reset(polygonCount + 1);
    // Triangles per chunk of polygons, then every polygon's first triangle
    // from the chunk's first (in parallel for many polygons).
    const ChunkPlan plan = planChunks(static_cast<uint32_t>(polygonCount), kSerialBelow);
    auto forChunks = [&](const std::function<void(uint32_t chunk)>& body) {
        if (plan.parallel)
            defaultParallelRunner().run(plan.chunkCount, body);
        else if (plan.chunkCount)
            body(0);
    };
    auto trianglesOf = [&](size_t f) -> uint64_t { return polygons_[f].size() > 2 ? polygons_[f].size() - 2 : 0; };
    std::vector<uint64_t> chunkFirst(std::max<uint32_t>(plan.chunkCount, 1) + 1, 0);
    forChunks([&](uint32_t chunk) {
        uint64_t sum = 0;
        for (size_t f = size_t(chunk) * plan.chunkSize; f < std::min(polygonCount, size_t(chunk + 1) * plan.chunkSize);
             ++f)
            sum += trianglesOf(f);
        chunkFirst[chunk + 1] = sum;
    });
    for (size_t c = 1; c < chunkFirst.size(); ++c)
        chunkFirst[c] += chunkFirst[c - 1];
    const uint64_t total = chunkFirst.back();
    if (total > kMaxTriangles)
        throw std::length_error("PlainMesh: too many triangles");
    polygonFirstTriangle_[polygonCount] = static_cast<uint32_t>(total);
    triangleCorners_.reset(total);

    // Filled in parallel; each chunk notes its first fault so that the one
    // reported is the first in polygon order.
    enum Fault : uint8_t { kNone, kUvCount, kVertexRange };
    std::vector<uint8_t> faults(std::max<uint32_t>(plan.chunkCount, 1), kNone);
    auto fill = [&](uint32_t chunk) {
        const uint32_t first = chunk * plan.chunkSize;
        const uint32_t last = std::min<uint32_t>(static_cast<uint32_t>(polygonCount), first + plan.chunkSize);
        const uint32_t pointCount = static_cast<uint32_t>(std::min<size_t>(points_.size(), UINT32_MAX));
        uint64_t next = chunkFirst[chunk];
        for (uint32_t f = first; f < last; ++f) {
            const auto& poly = polygons_[f];
            if (!uvs_.empty() && uvs_[f].size() != poly.size()) {
                faults[chunk] = kUvCount;
                return;
            }
            for (uint32_t v : poly)
                if (v >= pointCount) {
                    faults[chunk] = kVertexRange;
                    return;
                }
            uint32_t t = static_cast<uint32_t>(next);
            polygonFirstTriangle_[f] = t;
            next += trianglesOf(f);
            for (uint32_t k = 1; k + 1 < poly.size(); ++k, ++t) {
                triangleCorners_[t] = {{poly[0], poly[k], poly[k + 1]}};
            }
        }
    };
    forChunks(fill);
    for (uint8_t fault : faults) {
        if (fault == kUvCount)
            throw std::invalid_argument("PlainMesh: one UV per polygon corner expected");
        if (fault == kVertexRange)
            throw std::invalid_argument("PlainMesh: polygon names a vertex beyond the points");
    }
}

// Builds the closest-point tree: triangles sorted along a Morton curve of
// their centroids, split where the codes first differ (in halves where they
// are equal), the subtrees under the top levels built in parallel.
class PlainMesh::TreeBuilder {
public:
    explicit TreeBuilder(PlainMesh& mesh) : mesh_(mesh) {}

    void run() {
        const uint32_t n = static_cast<uint32_t>(mesh_.triangleCorners_.size());
        mesh_.nodes_.reset(0);
        mesh_.slotTriangle_.reset(n);
        mesh_.slotCorners_.reset(n);
        if (n == 0)
            return;
        ParallelRunner& runner = defaultParallelRunner();
        sortAlongCurve(runner);
        // Triangle boxes are measured here, in slot order, rather than kept
        // per triangle until now: one table less to fill and gather.
        mesh_.slotBoxes_.reset(n);
        const auto& points = mesh_.points_;
        parallelForChunks(runner, n, [&](uint32_t first, uint32_t count) {
            for (uint32_t s = first; s < first + count; ++s) {
                const uint32_t t = static_cast<uint32_t>(keys_[s]);
                const Corners& corners = mesh_.triangleCorners_[t];
                mesh_.slotTriangle_[s] = t;
                mesh_.slotCorners_[s] = corners;
                mesh_.slotBoxes_[s] = boxOf(points[corners[0]], points[corners[1]], points[corners[2]]);
            }
        });

        // The top levels, serially, down to ranges worth a task of their own.
        std::vector<Pending> pending;
        std::vector<Node> top;
        const uint32_t taskSize = std::max<uint32_t>(n / 64, 4096);
        mesh_.root_ = buildTop(top, 0, n, taskSize, pending, -1, 0);
        const int32_t topCount = static_cast<int32_t>(top.size());

        // Room for the most inner nodes the ranges can have (one less than
        // their triangles). Every task builds its subtree on the side and
        // moves it to the next free place: only the pages that get nodes are
        // touched (a fresh page costs a fault and a clear).
        size_t room = top.size();
        for (const Pending& p : pending)
            room += p.count - 1;
        mesh_.nodes_.reset(std::max<size_t>(room, 1));
        Node* nodes = mesh_.nodes_.data();
        std::copy(top.begin(), top.end(), nodes);
        std::atomic<uint32_t> used(static_cast<uint32_t>(top.size()));
        std::vector<int32_t> refs(pending.size());
        std::vector<Box> boxes(pending.size());
        auto buildOne = [&](uint32_t i) {
            static thread_local std::vector<Node> local; // kept: its pages are warm for the next task
            local.clear();
            refs[i] = buildRange(local, pending[i].first, pending[i].count, boxes[i]);
            if (local.empty())
                return; // a leaf
            const uint32_t at = used.fetch_add(static_cast<uint32_t>(local.size()));
            for (size_t k = 0; k < local.size(); ++k) {
                Node node = local[k];
                for (int32_t& child : node.child)
                    if (child >= 0)
                        child += static_cast<int32_t>(at);
                nodes[at + k] = node;
            }
            refs[i] += static_cast<int32_t>(at);
        };
        if (pending.size() > 1)
            runner.run(static_cast<uint32_t>(pending.size()), buildOne);
        else
            buildOne(0);
        for (size_t i = 0; i < pending.size(); ++i) {
            if (pending[i].parent < 0)
                mesh_.root_ = refs[i];
            else
                setChild(nodes[pending[i].parent], pending[i].side, refs[i], boxes[i]);
        }
        // Top nodes come before their children: their boxes fill in backwards.
        for (int32_t i = topCount - 1; i >= 0; --i)
            for (int c = 0; c < kWidth; ++c) {
                const int32_t child = nodes[i].child[c];
                if (child >= 0 && child < topCount)
                    setChild(nodes[i], c, child, unionOf(nodes[child]));
            }
        keys_.reset(0);
    }

private:
    struct Pending {
        uint32_t first, count;
        int32_t parent; // -1 for the root
        int side;
    };

    uint32_t code(uint32_t slot) const { return static_cast<uint32_t>(keys_[slot] >> 32); }

    void sortAlongCurve(ParallelRunner& runner) {
        const auto& points = mesh_.points_;
        const auto& corners = mesh_.triangleCorners_;
        const uint32_t n = static_cast<uint32_t>(corners.size());
        // The box of the points (the centroids lie within it).
        const MortonFrame frame(points.data(), points.size(), runner);
        // Key: the centroid's code above the triangle index, so that equal
        // codes keep triangle order.
        keys_.reset(n);
        parallelForChunks(runner, n, [&](uint32_t first, uint32_t count) {
            for (uint32_t t = first; t < first + count; ++t) {
                const Point3 &a = points[corners[t][0]], &b = points[corners[t][1]], &c = points[corners[t][2]];
                const Point3 centroid{
                    {(a[0] + b[0] + c[0]) / 3.0, (a[1] + b[1] + c[1]) / 3.0, (a[2] + b[2] + c[2]) / 3.0}};
                keys_[t] = (uint64_t(frame.code(centroid)) << 32) | t;
            }
        });
        sortMortonKeys(keys_, runner);
    }

    // Where [first, first + count) splits: the size of its first part.
    uint32_t splitOf(uint32_t first, uint32_t count) const {
        const uint32_t last = first + count - 1;
        const uint32_t a = code(first), b = code(last);
        if (a == b)
            return count / 2;
        const int prefix = __builtin_clz(a ^ b);
        uint32_t split = first, step = count - 1;
        do {
            step = (step + 1) >> 1;
            const uint32_t probe = split + step;
            // Equal codes share all 32 bits (clz of 0 is undefined).
            const uint32_t differ = probe < last ? a ^ code(probe) : 0;
            if (probe < last && (differ == 0 || __builtin_clz(differ) > prefix))
                split = probe;
        } while (step > 1);
        return split - first + 1;
    }

    // A node without children: unused places have boxes that are not
    // numbers, whose distance (not a number either) is never near enough.
    static void clear(Node& node) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < kWidth; ++c)
                node.lo[k][c] = node.hi[k][c] = nan;
        for (int c = 0; c < kWidth; ++c)
            node.child[c] = kNoChild;
    }
    static Box unionOf(const Node& node) {
        const float inf = std::numeric_limits<float>::infinity();
        Box b{{inf, inf, inf}, {-inf, -inf, -inf}};
        for (int c = 0; c < kWidth; ++c)
            if (node.child[c] != kNoChild)
                for (int k = 0; k < 3; ++k) {
                    b.lo[k] = std::min(b.lo[k], node.lo[k][c]);
                    b.hi[k] = std::max(b.hi[k], node.hi[k][c]);
                }
        return b;
    }
    static void setChild(Node& node, int side, int32_t ref, const Box& box) {
        node.child[side] = ref;
        for (int k = 0; k < 3; ++k) {
            node.lo[k][side] = box.lo[k];
            node.hi[k][side] = box.hi[k];
        }
    }

    // The float box of a triangle, rounded outwards: it always holds the double
    // corners. (Rounded without branches: whether a coordinate rounds up or
    // down is a coin toss, which a branch per coordinate pays for in
    // mispredictions.)
    static Box boxOf(const Point3& a, const Point3& b, const Point3& c) {
        Point3 lo, hi;
        for (int k = 0; k < 3; ++k) {
            // Coordinates that are not numbers are left out (their triangle is never the nearest).
            lo[k] = std::numeric_limits<double>::infinity();
            hi[k] = -lo[k];
            for (const Point3* corner : {&a, &b, &c}) {
                lo[k] = std::min(lo[k], (*corner)[k]);
                hi[k] = std::max(hi[k], (*corner)[k]);
            }
        }
        __m128 below, above, unused;
        floatsAround(lo, below, unused);
        floatsAround(hi, unused, above);
        alignas(16) float l[4], h[4];
        _mm_store_ps(l, below);
        _mm_store_ps(h, above);
        return Box{{l[0], l[1], l[2]}, {h[0], h[1], h[2]}};
    }

    int32_t leafOf(uint32_t first, uint32_t count, Box& box) const {
        box = mesh_.slotBoxes_[first];
        for (uint32_t s = first + 1; s < first + count; ++s)
            for (int k = 0; k < 3; ++k) {
                box.lo[k] = std::min(box.lo[k], mesh_.slotBoxes_[s].lo[k]);
                box.hi[k] = std::max(box.hi[k], mesh_.slotBoxes_[s].hi[k]);
            }
        return ~static_cast<int32_t>((first << 3) | count);
    }

    struct Part {
        uint32_t first, count;
    };
    // A node's children: the range split where its codes first differ, and
    // each part of more than a leaf's triangles split again, twice over
    // (three levels of a binary tree in one node).
    void splitInto(uint32_t first, uint32_t count, int levels, Part (&parts)[kWidth], int& m) const {
        if (levels == 0 || count <= kLeafSize) {
            parts[m++] = {first, count};
            return;
        }
        const uint32_t left = splitOf(first, count);
        splitInto(first, left, levels - 1, parts, m);
        splitInto(first + left, count - left, levels - 1, parts, m);
    }
    int partsOf(uint32_t first, uint32_t count, Part (&parts)[kWidth]) const {
        int m = 0;
        splitInto(first, count, 3, parts, m);
        return m;
    }

    // Splits [first, count) into its `m` parts and appends a cleared node for them; returns the node's index.
    int32_t appendNode(std::vector<Node>& nodes, uint32_t first, uint32_t count, Part (&parts)[kWidth], int& m) const {
        m = partsOf(first, count, parts);
        const int32_t index = static_cast<int32_t>(nodes.size());
        nodes.emplace_back();
        clear(nodes[index]);
        return index;
    }

    // Builds the subtree of [first, count), its inner nodes appended to `nodes` (root first).
    int32_t buildRange(std::vector<Node>& nodes, uint32_t first, uint32_t count, Box& box) const {
        if (count <= kLeafSize)
            return leafOf(first, count, box);
        Part parts[kWidth];
        int m = 0;
        const int32_t index = appendNode(nodes, first, count, parts, m);
        for (int c = 0; c < m; ++c) {
            Box childBox;
            const int32_t ref = buildRange(nodes, parts[c].first, parts[c].count, childBox);
            setChild(nodes[index], c, ref, childBox);
        }
        box = unionOf(nodes[index]);
        return index;
    }

    // Like buildRange, but ranges of at most `taskSize` are left to tasks
    // (their boxes and references are set once built).
    int32_t buildTop(std::vector<Node>& nodes, uint32_t first, uint32_t count, uint32_t taskSize,
                     std::vector<Pending>& pending, int32_t parent, int side) const {
        if (count <= taskSize || count <= kLeafSize) {
            pending.push_back({first, count, parent, side});
            return 0;
        }
        Part parts[kWidth];
        int m = 0;
        const int32_t index = appendNode(nodes, first, count, parts, m);
        for (int c = 0; c < m; ++c) {
            const int32_t ref = buildTop(nodes, parts[c].first, parts[c].count, taskSize, pending, index, c);
            nodes[index].child[c] = ref;
        }
        return index;
    }

    PlainMesh& mesh_;
    LargeArray<uint64_t> keys_; // Morton code << 32 | triangle, in slot order once sorted
};

void PlainMesh::buildTree() { TreeBuilder(*this).run(); }

PlainMesh::Triangle PlainMesh::triangleAt(uint32_t triangle) const {
    // The last polygon starting at or before the triangle holds it (polygons
    // without triangles start where the next one does).
    const auto next = std::upper_bound(polygonFirstTriangle_.begin(), polygonFirstTriangle_.end(), triangle);
    Triangle t;
    t.polygon = static_cast<uint32_t>(next - polygonFirstTriangle_.begin()) - 1;
    const uint32_t k = triangle - polygonFirstTriangle_[t.polygon] + 1;
    t.corners = {{0, k, k + 1}};
    return t;
}

SurfaceTriangle PlainMesh::surfaceTriangle(uint32_t triangle) const {
    SurfaceTriangle s;
    s.vertices = triangleCorners_[triangle];
    for (int k = 0; k < 3; ++k)
        s.corners[k] = points_[s.vertices[k]];
    return s;
}

SurfaceTriangle PlainMesh::slotTriangle(uint32_t slot) const {
    SurfaceTriangle s;
    s.vertices = slotCorners_[slot];
    for (int k = 0; k < 3; ++k)
        s.corners[k] = points_[s.vertices[k]];
    return s;
}

template <class Children>
int64_t PlainMesh::searchTree(const Point3& point, int64_t seed, Point3& closest) const {
    if (slotTriangle_.empty())
        return -1;
    // Boxes are measured in floats, against a bound no smaller than the best
    // squared distance can be in them: the point rounded down and up gives
    // per axis gaps no larger than the true ones, and the float gap squares
    // and sums are at most 5 roundings (2^-24 each) above the true distance,
    // plus a little under the smallest normal float where they underflow.
    // `limit` widens the best by more than that, so every box as near as the
    // best is still entered, ties included; only the triangles are measured
    // exactly (in doubles).
    double best = std::numeric_limits<double>::infinity();
    float limit = std::numeric_limits<float>::infinity();
    auto widen = [](double d) {
        return d < 1e37 ? static_cast<float>(d) * (1.0f + 0x1p-20f) + 0x1p-126f
                        : std::numeric_limits<float>::infinity();
    };
    uint32_t bestTriangle = std::numeric_limits<uint32_t>::max();
    int64_t bestSlot = -1;
    // Slot s's triangle at squared distance d, closest point q.
    auto accept = [&](uint32_t s, double d, const Point3& q) {
        // Equal distances go to the lower triangle index, whatever the visiting order.
        const uint32_t t = slotTriangle_[s];
        if (d < best || (d == best && t < bestTriangle)) {
            best = d;
            limit = widen(d);
            bestTriangle = t;
            bestSlot = s;
            closest = q;
        }
    };
    auto consider = [&](uint32_t s) {
        const Corners& c = slotCorners_[s];
        std::array<double, 3> w;
        const Point3 q = closestOnTriangle(point, points_[c[0]], points_[c[1]], points_[c[2]], w);
        accept(s, distance2(point, q), q);
    };
    // The point's coordinates rounded down and up to floats (lanes 0-2; lane 3 is 0).
    __m128 pointBelow, pointAbove;
    floatsAround(point, pointBelow, pointAbove);
    const __m128 zero = _mm_setzero_ps();
    const __m128 pBelow[3] = {_mm_shuffle_ps(pointBelow, pointBelow, 0x00),
                              _mm_shuffle_ps(pointBelow, pointBelow, 0x55),
                              _mm_shuffle_ps(pointBelow, pointBelow, 0xaa)};
    const __m128 pAbove[3] = {_mm_shuffle_ps(pointAbove, pointAbove, 0x00),
                              _mm_shuffle_ps(pointAbove, pointAbove, 0x55),
                              _mm_shuffle_ps(pointAbove, pointAbove, 0xaa)};
    const __m128 firstThree = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    // Squared distance to a triangle's box (0 inside it): per axis the gap
    // below the low side or above the high side, none inside.
    auto boxDistance2 = [&](const Box& box) {
        const __m128 lo = _mm_loadu_ps(&box.lo[0]);               // lo0 lo1 lo2 hi0
        const __m128 loTwoOn = _mm_loadu_ps(&box.lo[2]);          // lo2 hi0 hi1 hi2
        const __m128 hi = _mm_shuffle_ps(loTwoOn, loTwoOn, 0xf9); // hi0 hi1 hi2 hi2
        const __m128 e = _mm_and_ps(
            firstThree, _mm_max_ps(zero, _mm_max_ps(_mm_sub_ps(pointBelow, hi), _mm_sub_ps(lo, pointAbove))));
        const __m128 e2 = _mm_mul_ps(e, e);
        const __m128 sum = _mm_add_ss(_mm_add_ss(e2, _mm_shuffle_ps(e2, e2, 1)), _mm_movehl_ps(e2, e2));
        return _mm_cvtss_f32(sum);
    };
    // The seed's distance bounds the answer's from above: every triangle at
    // most that far is still visited below, so the answer stays the same.
    if (seed >= 0)
        consider(static_cast<uint32_t>(seed));
    // Waiting subtrees (room for kWidth - 1 more than the deepest path can
    // leave: a node writes every child a place above the top).
    int32_t stack[kStackSize + kWidth];
    float stackDistance[kStackSize + kWidth];
    uint32_t depth = 0;
    int32_t ref = root_;
    for (;;) {
        if (ref < 0) {
            const uint32_t first = static_cast<uint32_t>(~ref) >> 3, last = first + (static_cast<uint32_t>(~ref) & 7);
            if constexpr (Children::kWholeLeaves) {
                // Every triangle of the leaf at once; only those that may
                // beat the best, and those without area, are looked at one by one.
                unsigned wanted = (1u << (last - first)) - 1;
                if (seed >= first && seed < last) // the seed is tested already
                    wanted &= ~(1u << (seed - first));
                testFourAtOnce(point, points_.data(), &slotCorners_[0], first, last, wanted, best, consider, accept);
            } else {
                for (uint32_t s = first; s < last; ++s)
                    if (s != seed && !(boxDistance2(slotBoxes_[s]) > limit)) // the seed is tested already
                        consider(s);
            }
        } else {
            const Node& node = nodes_[ref];
            alignas(32) float distance[kWidth];
            int nearest = 0;
            const unsigned nearMask = Children::measure(node, pBelow, pAbove, limit, distance, nearest);
            if (nearMask) {
                // Go on into the nearest; the other near ones wait on the
                // stack in their order (written without branches: every
                // child is written at the top, which only the near ones raise).
                const unsigned waiting = nearMask ^ (1u << nearest);
                if (waiting)
                    for (int c = 0; c < kWidth; ++c) {
                        stack[depth] = node.child[c];
                        stackDistance[depth] = distance[c];
                        depth += (waiting >> c) & 1;
                    }
                ref = node.child[nearest];
                continue;
            }
        }
        // The next waiting subtree that can still hold a point as near as the best.
        while (depth && stackDistance[depth - 1] > limit)
            --depth;
        if (!depth)
            break;
        ref = stack[--depth];
    }
    return bestSlot;
}

// How a node's children are measured: their squared box distances (not
// numbers for unused places, which are never near) against `limit`. Returns
// the mask of the near ones and sets `nearest` to the nearest of them; with
// more than one, `distance` holds every child's distance. A child's key is its
// distance, at most a little under the largest finite float, with the child's
// place in the three lowest bits; far ones get keys above every near one.
// Such keys are distinct and order as the distances do (none is negative).
namespace {
// The parts of a child's key: the distance is capped below kKeyCap and its
// three lowest bits cleared (kKeyDistanceBits) for the child's place; far
// children get kFarKey, above every near one.
constexpr int32_t kKeyCap = 0x7f7ffff0;
constexpr int32_t kFarKey = 0x7f7ffff8;
constexpr int32_t kKeyDistanceBits = ~7;
} // namespace

struct PlainMesh::FourAtATime {
    static constexpr bool kWholeLeaves = false; // triangles one at a time
    static unsigned measure(const Node& node, const __m128 (&pBelow)[3], const __m128 (&pAbove)[3], float limit,
                            float (&distance)[kWidth], int& nearest) {
        const __m128 zero = _mm_setzero_ps();
        __m128 sum[2];
        for (int h = 0; h < 2; ++h) {
            sum[h] = zero;
            for (int k = 0; k < 3; ++k) {
                const __m128 e = _mm_max_ps(zero, _mm_max_ps(_mm_sub_ps(pBelow[k], _mm_load_ps(node.hi[k] + 4 * h)),
                                                             _mm_sub_ps(_mm_load_ps(node.lo[k] + 4 * h), pAbove[k])));
                sum[h] = _mm_add_ps(sum[h], _mm_mul_ps(e, e));
            }
        }
        const __m128 bound = _mm_set1_ps(limit);
        const __m128 near[2] = {_mm_cmple_ps(sum[0], bound), _mm_cmple_ps(sum[1], bound)};
        const unsigned nearMask = static_cast<unsigned>(_mm_movemask_ps(near[0]) | _mm_movemask_ps(near[1]) << 4);
        if (!(nearMask & (nearMask - 1))) {
            // None, or one only (the commonest case near the leaves): nothing to order or keep.
            nearest = nearMask ? __builtin_ctz(nearMask) : 0;
            return nearMask;
        }
        const __m128 cap = _mm_castsi128_ps(_mm_set1_epi32(kKeyCap));
        const __m128 farKey = _mm_castsi128_ps(_mm_set1_epi32(kFarKey));
        const __m128 lowBits = _mm_castsi128_ps(_mm_set1_epi32(kKeyDistanceBits));
        const __m128 place[2] = {_mm_castsi128_ps(_mm_setr_epi32(0, 1, 2, 3)),
                                 _mm_castsi128_ps(_mm_setr_epi32(4, 5, 6, 7))};
        __m128 key[2];
        for (int h = 0; h < 2; ++h) {
            const __m128 measured = _mm_and_ps(_mm_min_ps(sum[h], cap), lowBits);
            key[h] = _mm_or_ps(_mm_or_ps(_mm_and_ps(near[h], measured), _mm_andnot_ps(near[h], farKey)), place[h]);
        }
        __m128 least = _mm_min_ps(key[0], key[1]);
        least = _mm_min_ps(least, _mm_shuffle_ps(least, least, 0x4e));
        least = _mm_min_ps(least, _mm_shuffle_ps(least, least, 0xb1));
        nearest = _mm_cvtsi128_si32(_mm_castps_si128(least)) & 7;
        _mm_store_ps(distance, sum[0]);
        _mm_store_ps(distance + 4, sum[1]);
        return nearMask;
    }
};

// The same, eight at once with AVX (the same operations in the same order per
// child: the same distances).
struct PlainMesh::EightAtOnce {
    static constexpr bool kWholeLeaves = true; // a leaf's triangles four at a time
    __attribute__((target("avx"))) static unsigned measure(const Node& node, const __m128 (&pBelow)[3],
                                                           const __m128 (&pAbove)[3], float limit,
                                                           float (&distance)[kWidth], int& nearest) {
        const __m256 zero = _mm256_setzero_ps();
        __m256 sum = zero;
        for (int k = 0; k < 3; ++k) {
            const __m256 below = _mm256_insertf128_ps(_mm256_castps128_ps256(pBelow[k]), pBelow[k], 1);
            const __m256 above = _mm256_insertf128_ps(_mm256_castps128_ps256(pAbove[k]), pAbove[k], 1);
            const __m256 e = _mm256_max_ps(zero, _mm256_max_ps(_mm256_sub_ps(below, _mm256_load_ps(node.hi[k])),
                                                               _mm256_sub_ps(_mm256_load_ps(node.lo[k]), above)));
            sum = _mm256_add_ps(sum, _mm256_mul_ps(e, e));
        }
        const __m256 near = _mm256_cmp_ps(sum, _mm256_set1_ps(limit), _CMP_LE_OS);
        const unsigned nearMask = static_cast<unsigned>(_mm256_movemask_ps(near));
        if (!(nearMask & (nearMask - 1))) {
            nearest = nearMask ? __builtin_ctz(nearMask) : 0;
            return nearMask;
        }
        const __m256 measured = _mm256_and_ps(_mm256_min_ps(sum, _mm256_castsi256_ps(_mm256_set1_epi32(kKeyCap))),
                                              _mm256_castsi256_ps(_mm256_set1_epi32(kKeyDistanceBits)));
        const __m256 key =
            _mm256_or_ps(_mm256_or_ps(_mm256_and_ps(near, measured),
                                      _mm256_andnot_ps(near, _mm256_castsi256_ps(_mm256_set1_epi32(kFarKey)))),
                         _mm256_castsi256_ps(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
        __m128 least = _mm_min_ps(_mm256_castps256_ps128(key), _mm256_extractf128_ps(key, 1));
        least = _mm_min_ps(least, _mm_permute_ps(least, 0x4e));
        least = _mm_min_ps(least, _mm_permute_ps(least, 0xb1));
        nearest = _mm_cvtsi128_si32(_mm_castps_si128(least)) & 7;
        _mm256_store_ps(distance, sum);
        return nearMask;
    }
};

namespace {
const bool kHasAvx = [] {
    __builtin_cpu_init(); // this may run before the library's own set-up
    return __builtin_cpu_supports("avx") != 0;
}();
std::atomic<bool> avxAllowed{true};
} // namespace

void PlainMesh::allowAvx(bool allowed) { avxAllowed.store(allowed, std::memory_order_relaxed); }

// The search with each way of measuring nodes, what it calls compiled into it
// (the AVX measure can only be inlined into a function compiled for AVX).
// Compiled in or called, the triangle test has no fused multiply-adds either
// way (AVX alone has none), so both give the same answers.
struct PlainMesh::Search {
    __attribute__((flatten)) static int64_t fourAtATime(const PlainMesh& mesh, const Point3& point, int64_t seed,
                                                        Point3& closest) {
        return mesh.searchTree<FourAtATime>(point, seed, closest);
    }
    __attribute__((target("avx"), flatten)) static int64_t eightAtOnce(const PlainMesh& mesh, const Point3& point,
                                                                       int64_t seed, Point3& closest) {
        return mesh.searchTree<EightAtOnce>(point, seed, closest);
    }
};

int64_t PlainMesh::closestSlot(const Point3& point, int64_t seed, Point3& closest) const {
    return kHasAvx && avxAllowed.load(std::memory_order_relaxed) ? Search::eightAtOnce(*this, point, seed, closest)
                                                                 : Search::fourAtATime(*this, point, seed, closest);
}

bool PlainMesh::closestPoint(const Point3& point, SurfaceHit& hit) const {
    const int64_t slot = closestSlot(point, -1, hit.point);
    if (slot < 0)
        return false;
    hit.triangle = slotTriangle(static_cast<uint32_t>(slot));
    return true;
}

void PlainMesh::closestPoints(const Point3* points, uint32_t count, SurfaceHit* hits, bool* found) const {
    // Neighbouring points have their closest points close together: every
    // search starts from the triangle found for the one before.
    int64_t previous = -1;
    for (uint32_t i = 0; i < count; ++i) {
        const int64_t slot = closestSlot(points[i], previous, hits[i].point);
        found[i] = slot >= 0;
        if (slot < 0)
            continue;
        hits[i].triangle = slotTriangle(static_cast<uint32_t>(slot));
        previous = slot;
    }
}

bool PlainMesh::closestPointBruteForce(const Point3& point, SurfaceHit& hit) const {
    double best = std::numeric_limits<double>::infinity();
    int64_t bestTriangle = -1;
    for (uint32_t i = 0; i < triangleCorners_.size(); ++i) {
        const Corners& c = triangleCorners_[i];
        std::array<double, 3> w;
        Point3 q = closestPointOnTriangle(point, points_[c[0]], points_[c[1]], points_[c[2]], w);
        double d = distance2(point, q);
        if (d < best) {
            best = d;
            bestTriangle = i;
            hit.point = q;
        }
    }
    if (bestTriangle < 0)
        return false;
    hit.triangle = surfaceTriangle(static_cast<uint32_t>(bestTriangle));
    return true;
}

bool PlainMesh::uvAtPoint(const Point3& point, Uv& uv) const {
    if (uvs_.empty())
        return false;
    Point3 q;
    const int64_t slot = closestSlot(point, -1, q);
    if (slot < 0)
        return false;
    // The weights of the point found: the same test on the same triangle.
    const Corners& c = slotCorners_[slot];
    std::array<double, 3> bary;
    closestOnTriangle(point, points_[c[0]], points_[c[1]], points_[c[2]], bary);
    const Triangle tri = triangleAt(slotTriangle_[slot]);
    uv = {{0.0, 0.0}};
    for (int k = 0; k < 3; ++k)
        for (int d = 0; d < 2; ++d)
            uv[d] += bary[k] * uvs_[tri.polygon][tri.corners[k]][d];
    return true;
}

void PlainMesh::buildUvGrid() {
    uvLo_ = {{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()}};
    uvHi_ = {{-uvLo_[0], -uvLo_[1]}};
    for (const auto& list : uvs_)
        for (const Uv& uv : list)
            for (int d = 0; d < 2; ++d) {
                uvLo_[d] = std::min(uvLo_[d], uv[d]);
                uvHi_[d] = std::max(uvHi_[d], uv[d]);
            }
    if (triangleCorners_.empty())
        return;
    uvCells_ = std::max(1u, static_cast<uint32_t>(std::sqrt(static_cast<double>(triangleCorners_.size()) / 2.0)));
    uvGrid_.assign(static_cast<size_t>(uvCells_) * uvCells_, {});
    for (uint32_t i = 0; i < triangleCorners_.size(); ++i) {
        const Triangle t = triangleAt(i);
        Uv lo{{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()}};
        Uv hi{{-lo[0], -lo[1]}};
        for (int k = 0; k < 3; ++k)
            for (int d = 0; d < 2; ++d) {
                lo[d] = std::min(lo[d], uvs_[t.polygon][t.corners[k]][d]);
                hi[d] = std::max(hi[d], uvs_[t.polygon][t.corners[k]][d]);
            }
        for (uint32_t cy = uvCell(lo[1], 1); cy <= uvCell(hi[1], 1); ++cy)
            for (uint32_t cx = uvCell(lo[0], 0); cx <= uvCell(hi[0], 0); ++cx)
                uvGrid_[static_cast<size_t>(cy) * uvCells_ + cx].push_back(i);
    }
}

uint32_t PlainMesh::uvCell(double value, int d) const {
    double span = uvHi_[d] - uvLo_[d];
    if (!(span > 0.0))
        return 0u;
    double c = std::floor((value - uvLo_[d]) / span * uvCells_);
    return static_cast<uint32_t>(std::clamp(c, 0.0, static_cast<double>(uvCells_ - 1)));
}

bool PlainMesh::pointAtUv(const Uv& uv, Point3& point, std::vector<SurfaceTriangle>& triangles) const {
    if (uvGrid_.empty())
        return false;
    const double slack = 1e-12;
    for (int d = 0; d < 2; ++d)
        if (!(uv[d] >= uvLo_[d] - slack && uv[d] <= uvHi_[d] + slack))
            return false;
    // The cell lists are in triangle order, which is polygon order: the first
    // holding triangle belongs to the first holding polygon.
    const auto& cell = uvGrid_[static_cast<size_t>(uvCell(uv[1], 1)) * uvCells_ + uvCell(uv[0], 0)];
    for (uint32_t i : cell) {
        const Triangle t = triangleAt(i);
        const auto& polyUvs = uvs_[t.polygon];
        std::array<double, 3> w;
        if (!uvBarycentric(uv, polyUvs[t.corners[0]], polyUvs[t.corners[1]], polyUvs[t.corners[2]], w))
            continue;
        if (w[0] < kUvInside || w[1] < kUvInside || w[2] < kUvInside)
            continue;
        point = {{0.0, 0.0, 0.0}};
        for (int k = 0; k < 3; ++k)
            for (int d = 0; d < 3; ++d)
                point[d] += w[k] * points_[triangleCorners_[i][k]][d];
        triangles.clear();
        for (uint32_t j = polygonFirstTriangle_[t.polygon]; j < polygonFirstTriangle_[t.polygon + 1]; ++j)
            triangles.push_back(surfaceTriangle(j));
        return true;
    }
    return false;
}

} // namespace Transfer
} // namespace velane
