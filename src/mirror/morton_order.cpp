/*
 * Turns positions into 30-bit Morton codes within a bounding box and radix-sorts keys that carry
 * such a code above an index. MortonFrame measures the box chunk by chunk and merges the partial
 * boxes. code() scales each axis to 0..1023 and interleaves the bits. sortMortonKeys makes three
 * 10-bit passes over key bits 32..61. Each pass counts digits per chunk, turns the counts into
 * write offsets and then scatters the keys.
 */
#include "mirror/morton_order.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace velane {
namespace Transfer {

namespace {

constexpr uint32_t kSerialBelow = 65536; // fewer items stay on the calling thread

// Example: 7 (bits 0-2) becomes 0x49 (bits 0, 3, 6).
uint32_t spreadBits(uint32_t x) { // 10 bits to every third bit
    x &= 0x3ffu;
    x = (x | (x << 16)) & 0x030000ffu;
    x = (x | (x << 8)) & 0x0300f00fu;
    x = (x | (x << 4)) & 0x030c30c3u;
    x = (x | (x << 2)) & 0x09249249u;
    return x;
}

// Runs body(chunk, first, last) over the chunks of `plan`.
void forChunks(ParallelRunner& runner, const ChunkPlan& plan, size_t count,
               const std::function<void(uint32_t chunk, size_t first, size_t last)>& body) {
    auto one = [&](uint32_t chunk) {
        // A chunk covers [chunk * chunkSize, min(count, (chunk + 1) * chunkSize)). When the plan
        // is serial, only chunk 0 runs.
        body(chunk, size_t(chunk) * plan.chunkSize, std::min(count, size_t(chunk + 1) * plan.chunkSize));
    };
    if (plan.parallel)
        runner.run(plan.chunkCount, one);
    else if (plan.chunkCount)
        one(0);
}

} // namespace

MortonFrame::MortonFrame(const Point3* points, size_t count, ParallelRunner& runner) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const ChunkPlan plan = planChunks(static_cast<uint32_t>(std::min<size_t>(count, UINT32_MAX)), kSerialBelow);
    // There is at least one entry, so for zero points the box stays inverted (+inf low, -inf
    // high). Every axis is then unusable and every code is 0.
    std::vector<Point3> los(std::max<uint32_t>(plan.chunkCount, 1), Point3{{inf, inf, inf}});
    std::vector<Point3> his(los.size(), Point3{{-inf, -inf, -inf}});
    forChunks(runner, plan, count, [&](uint32_t chunk, size_t first, size_t last) {
        Point3 lo = los[chunk], hi = his[chunk];
        for (size_t v = first; v < last; ++v)
            for (int d = 0; d < 3; ++d) {
                lo[d] = std::min(lo[d], points[v][d]);
                hi[d] = std::max(hi[d], points[v][d]);
            }
        los[chunk] = lo;
        his[chunk] = hi;
    });
    // Chunks that saw no points keep their infinite boxes, which leave the merged box unchanged.
    Point3 lo = los[0], hi = his[0];
    for (size_t c = 1; c < los.size(); ++c)
        for (int d = 0; d < 3; ++d) {
            lo[d] = std::min(lo[d], los[c][d]);
            hi[d] = std::max(hi[d], his[c][d]);
        }
    for (int d = 0; d < 3; ++d) {
        const double span = hi[d] - lo[d];
        const bool usable = span > 0.0 && std::isfinite(span);
        lo_[d] = usable ? lo[d] : 0.0;
        // Example: for a low of 2 and a high of 4 the scale is 511.5, so a coordinate of 3 falls
        // in cell 511. A flat or infinite span gives scale 0, which puts every point in cell 0 on
        // that axis.
        scale_[d] = usable ? 1023.0 / span : 0.0;
    }
}

uint32_t MortonFrame::code(const Point3& p) const {
    uint32_t c = 0;
    for (int d = 0; d < 3; ++d) {
        const double cell = std::clamp((p[d] - lo_[d]) * scale_[d], 0.0, 1023.0); // NaN -> 0 below
        // x goes to bits 2, 5, ..., 29, y one bit lower and z lowest.
        c |= spreadBits(cell >= 0.0 ? static_cast<uint32_t>(cell) : 0u) << (2 - d);
    }
    return c;
}

// Every chunk counts its digits, then moves its keys to the places the counts
// give it: digit by digit, chunk by chunk within a digit.
void sortMortonKeys(LargeArray<uint64_t>& keys, ParallelRunner& runner) {
    constexpr int kDigitBits = 10;
    constexpr uint32_t kDigits = 1u << kDigitBits;
    const size_t n = keys.size();
    if (n < 2)
        return;
    const ChunkPlan plan = planChunks(static_cast<uint32_t>(n), kSerialBelow);
    const uint32_t chunks = plan.chunkCount;
    std::vector<uint32_t> counts(size_t(chunks) * kDigits);
    LargeArray<uint64_t> scratch(n);
    // The shifts are 32, 42 and 52. The index bits are never sorted, so equal codes keep their
    // input order.
    for (int shift = 32; shift < 32 + 3 * kDigitBits; shift += kDigitBits) {
        // These are re-read every pass because the swap at the end of a pass exchanges the
        // buffers.
        const uint64_t* from = keys.data();
        uint64_t* to = scratch.data();
        forChunks(runner, plan, n, [&](uint32_t chunk, size_t first, size_t last) {
            uint32_t* count = &counts[size_t(chunk) * kDigits];
            std::fill(count, count + kDigits, 0u);
            for (size_t i = first; i < last; ++i)
                ++count[(from[i] >> shift) & (kDigits - 1)];
        });
        uint32_t place = 0;
        bool oneDigit = false;
        // Counts become exclusive offsets, digit by digit and chunk by chunk within a digit, which
        // keeps the sort stable. Example: two chunks with digit-0 counts 3 and 2 and digit-1
        // counts 1 and 4 get offsets 0, 3, 5 and 6.
        for (uint32_t d = 0; d < kDigits; ++d) {
            uint32_t total = 0;
            for (uint32_t c = 0; c < chunks; ++c) {
                const uint32_t k = counts[size_t(c) * kDigits + d];
                counts[size_t(c) * kDigits + d] = place;
                place += k;
                total += k;
            }
            oneDigit = oneDigit || total == n;
        }
        if (oneDigit)
            continue; // every key has the same digit here: already in order
        forChunks(runner, plan, n, [&](uint32_t chunk, size_t first, size_t last) {
            uint32_t* next = &counts[size_t(chunk) * kDigits];
            for (size_t i = first; i < last; ++i)
                to[next[(from[i] >> shift) & (kDigits - 1)]++] = from[i];
        });
        keys.swap(scratch);
    }
}

} // namespace Transfer
} // namespace velane
