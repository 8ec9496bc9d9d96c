#pragma once

#include <cstddef>
#include <cstdint>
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

// The members of a listed VertexSet: the vertices in the order they were
// added, with an open-addressing table for membership. Copying, clearing and
// iterating touch two flat arrays, so a set of a brush stamp's 10,000
// vertices costs no allocation per vertex.
class VertexMembers {
public:
    using const_iterator = std::vector<uint32_t>::const_iterator;

    // Adds a vertex; false when it was already there.
    bool insert(uint32_t vertex);
    template <typename It>
    void insert(It first, It last) {
        for (; first != last; ++first)
            insert(static_cast<uint32_t>(*first));
    }
    bool contains(uint32_t vertex) const;
    size_t count(uint32_t vertex) const { return contains(vertex) ? 1 : 0; }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void reserve(size_t n);
    void clear();
    // Removes every member for which pred(vertex) is true; the others keep their order.
    template <typename Pred>
    void eraseIf(Pred pred) {
        size_t kept = 0;
        for (uint32_t v : items_)
            if (!pred(v))
                items_[kept++] = v;
        if (kept == items_.size())
            return;
        items_.resize(kept);
        rebuildTable();
    }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    // The members in the order they were added.
    const std::vector<uint32_t>& items() const { return items_; }

private:
    static constexpr uint32_t kEmpty = 0xffffffffu;
    void rebuildTable();
    void placeInTable(uint32_t vertex);
    std::vector<uint32_t> items_;
    std::vector<uint32_t> table_; // kEmpty or a member; size 0 or a power of two
    bool hasEmptyValue_ = false;  // 0xffffffff itself is a member (it cannot be kept in the table)
};

// A set of vertex indices: either the range rangeStart .. rangeEnd - 1 (range
// mode, when rangeEnd != 0) or a hashed list with a lazily sorted copy.
class VertexSet {
public:
    VertexMembers members;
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
