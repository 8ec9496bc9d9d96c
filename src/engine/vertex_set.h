#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace velane {

// Change kinds carried by a VertexSet.
enum ChangeFlags : uint32_t {
    kChangeWeights = 1,
    kChangeWeightsAlt = 2,
    kChangeDq = 4,
    kChangeAll = 7,
    kWeightsPassMask = 3,
};

// A set of vertex indices: either the range rangeStart .. rangeEnd - 1 (range
// mode, when rangeEnd != 0) or a hashed list with a lazily sorted copy.
class VertexSet {
public:
    std::unordered_set<uint32_t> members;
    std::vector<uint32_t> sorted;
    bool sortedValid = false;
    uint32_t rangeStart = 0;
    uint32_t rangeEnd = 0;
    uint32_t flags = 0;

    VertexSet() = default;
    static VertexSet range(uint32_t start, uint32_t end, uint32_t flags = 0);
    static VertexSet list(const std::vector<uint32_t>& vertices, uint32_t flags = 0);

    bool isRange() const { return rangeEnd != 0; }
    bool isEmpty() const { return !isRange() && members.empty(); }
    uint32_t count() const;
    void setRange(uint32_t start, uint32_t end);
    // Adds a vertex in list mode (a set in range mode is left as it is).
    void insert(uint32_t vertex);
    bool contains(uint32_t vertex) const;
    void clear();
    // Builds the ascending list from the members when it is stale (list mode only).
    const std::vector<uint32_t>& sortedList();
    void unionWith(const VertexSet& other);
    // Vertex at an iteration position: rangeStart + p, or the p-th sorted member
    // (the sorted list must be valid).
    uint32_t at(uint32_t position) const { return isRange() ? rangeStart + position : sorted[position]; }
    // All members in ascending order (builds the sorted list in list mode).
    std::vector<uint32_t> toVector();
};

} // namespace velane
