// Orders things in space along a Morton (Z-order) curve: positions are cut to
// 10 bits per axis within a bounding box and their bits interleaved.
#pragma once

#include "engine/parallel.h"
#include "mirror/large_array.h"
#include "mirror/mesh_surface.h"

#include <cstdint>

namespace velane {
namespace Transfer {

// Maps positions within a box to 30-bit Morton codes.
class MortonFrame {
public:
    // The box of `count` points (in parallel on `runner` for many).
    MortonFrame(const Point3* points, size_t count, ParallelRunner& runner);

    // Positions outside the box are clamped to it; a coordinate that is not a
    // number counts as the box's low side.
    uint32_t code(const Point3& p) const;

private:
    Point3 lo_{{0.0, 0.0, 0.0}};
    Point3 scale_{{0.0, 0.0, 0.0}};
};

// Sorts keys of the form (30-bit code << 32 | index) by their codes, stably,
// so that equal codes keep index order (an LSD radix sort, in parallel on
// `runner` for many keys).
void sortMortonKeys(LargeArray<uint64_t>& keys, ParallelRunner& runner);

} // namespace Transfer
} // namespace velane
