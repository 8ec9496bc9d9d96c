/*
 * Keeps vertex sets either as a contiguous range or as a list of distinct indices. VertexMembers
 * stores each member twice: once in items_, in insertion order, and once in a linear-probing hash
 * table whose size is a power of two and which is kept at most half full. Because 0xffffffff marks
 * a free slot, that vertex is tracked by a flag instead of the table. VertexSet is in range mode
 * whenever rangeEnd is non-zero. Its ascending list is built only on request and is marked stale
 * by inserts, unions and bound changes.
 */
#include "engine/vertex_set.h"

#include <algorithm>

namespace velane {

namespace {

// Fibonacci hashing: the top bits of the product, which every bit of the
// vertex reaches (the low bits alone would put vertices a power of two apart,
// a column of a grid mesh, all in one slot).
inline size_t slotOf(uint32_t vertex, size_t mask) {
    const uint64_t h = uint64_t(vertex) * 0x9e3779b97f4a7c15ull;
    // The shift keeps the upper half of the product and the mask keeps its low bits; this covers
    // every slot only because the table size is a power of two.
    return static_cast<size_t>(h >> 32) & mask;
}

} // namespace

bool VertexMembers::insert(uint32_t vertex) {
    // 0xffffffff is the free-slot marker, so that vertex is recorded through the flag and items_
    // instead of the table.
    if (vertex == kEmpty) {
        if (hasEmptyValue_)
            return false;
        hasEmptyValue_ = true;
        items_.push_back(vertex);
        return true;
    }
    // At most half full.
    if ((items_.size() + 1) * 2 > table_.size()) {
        // For example, the ninth member of a 16-slot table gives (8+1)*2 = 18 > 16, so reserve(9)
        // grows the table to 32. An empty table (size 0) grows to 16 the same way. Growing first
        // guarantees a free slot, so the probe below always ends.
        reserve(items_.size() + 1);
    }
    const size_t mask = table_.size() - 1;
    // Probes slot by slot, stopping either at the vertex itself (a duplicate, so nothing is added)
    // or at the first free slot.
    for (size_t s = slotOf(vertex, mask);; s = (s + 1) & mask) {
        if (table_[s] == vertex)
            return false;
        if (table_[s] == kEmpty) {
            table_[s] = vertex;
            items_.push_back(vertex);
            return true;
        }
    }
}

bool VertexMembers::contains(uint32_t vertex) const {
    if (vertex == kEmpty)
        return hasEmptyValue_;
    // With no slots, from never inserting or after clear released a large table, nothing can be
    // found.
    if (table_.empty())
        return false;
    const size_t mask = table_.size() - 1;
    for (size_t s = slotOf(vertex, mask);; s = (s + 1) & mask) {
        if (table_[s] == vertex)
            return true;
        if (table_[s] == kEmpty)
            return false;
    }
}

void VertexMembers::reserve(size_t n) {
    // Picks the smallest power of two, starting at 16, that is at least 2n. For example, n = 20
    // goes 16 → 32 → 64.
    size_t want = 16;
    while (want < 2 * n)
        want *= 2;
    // The table never shrinks, and a table already big enough keeps its contents.
    if (want <= table_.size())
        return;
    items_.reserve(n);
    // assign wipes every slot, so each member is placed again under the new mask.
    table_.assign(want, kEmpty);
    for (uint32_t v : items_)
        if (v != kEmpty)
            placeInTable(v);
}

// Expects the vertex to be absent and a free slot to exist, which holds in both callers, reserve
// and rebuildTable.
void VertexMembers::placeInTable(uint32_t vertex) {
    const size_t mask = table_.size() - 1;
    size_t s = slotOf(vertex, mask);
    while (table_[s] != kEmpty)
        s = (s + 1) & mask;
    table_[s] = vertex;
}

void VertexMembers::clear() {
    items_.clear();
    hasEmptyValue_ = false;
    // A table grown for a large set is let go rather than wiped at every clear.
    if (table_.size() > (size_t(1) << 16))
        std::vector<uint32_t>().swap(table_);
    else
        std::fill(table_.begin(), table_.end(), kEmpty);
}

// Called after eraseIf compacts items_. Deleting single entries would break other members' probe
// chains, so the table is refilled from scratch and the 0xffffffff flag is recomputed.
void VertexMembers::rebuildTable() {
    hasEmptyValue_ = false;
    std::fill(table_.begin(), table_.end(), kEmpty);
    for (uint32_t v : items_) {
        if (v == kEmpty)
            hasEmptyValue_ = true;
        else
            placeInTable(v);
    }
}

// end is exclusive, and range(s, 0) yields an empty list-mode set because rangeEnd 0 means list
// mode.
VertexSet VertexSet::range(uint32_t start, uint32_t end, uint32_t flags) {
    VertexSet s;
    s.setRange(start, end);
    s.flags = flags;
    return s;
}

VertexSet VertexSet::list(const std::vector<uint32_t>& vertices, uint32_t flags) {
    VertexSet s;
    s.members.insert(vertices.begin(), vertices.end());
    s.flags = flags;
    return s;
}

// In range mode the count is end minus start, so 10..20 gives 10.
uint32_t VertexSet::count() const { return isRange() ? rangeEnd - rangeStart : static_cast<uint32_t>(members.size()); }

void VertexSet::setRange(uint32_t start, uint32_t end) {
    rangeStart = start;
    rangeEnd = end;
    sortedValid = false;
}

void VertexSet::insert(uint32_t vertex) {
    if (isRange())
        return;
    // Only a real addition makes the sorted copy stale; a duplicate leaves it valid.
    if (members.insert(vertex))
        sortedValid = false;
}

bool VertexSet::contains(uint32_t vertex) const {
    if (isRange())
        return vertex >= rangeStart && vertex < rangeEnd;
    return members.count(vertex) != 0;
}

void VertexSet::clear() {
    // Zeroing both bounds returns the set to empty list mode; flags are left unchanged.
    members.clear();
    sorted.clear();
    sortedValid = false;
    rangeStart = 0;
    rangeEnd = 0;
}

namespace {

// Distinct vertices in ascending order. Vertices that lie close together (a
// brush stamp's, a mirrored region's) are sorted through a bitmap of their
// span, in time linear in the span; others by comparison.
void sortDistinct(const std::vector<uint32_t>& items, std::vector<uint32_t>& out) {
    const size_t n = items.size();
    uint64_t first = 0, span = 0;
    // The span is measured only for 256 or more items, so smaller lists are always sorted by
    // comparison.
    if (n >= 256) {
        const auto [lo, hi] = std::minmax_element(items.begin(), items.end());
        first = *lo;
        span = uint64_t(*hi) - first + 1;
    }
    // The bitmap is used only when the span is at most 32·n. For example, 1,000 vertices spread
    // over 20,000 indices need (20,000+63)/64 = 313 words of bits.
    if (n < 256 || span > uint64_t(32) * n) {
        out.assign(items.begin(), items.end());
        std::sort(out.begin(), out.end());
        return;
    }
    // Members never repeat, so exactly n bits get set and out is filled in full.
    out.resize(n);
    std::vector<uint64_t> bits((span + 63) / 64, 0);
    for (uint32_t v : items) {
        const uint64_t d = v - first;
        bits[d >> 6] |= uint64_t(1) << (d & 63);
    }
    size_t k = 0;
    // Each word is read from its low bit upwards, and b &= b - 1 clears the lowest set bit, so
    // vertices come out in ascending order.
    for (size_t w = 0; w < bits.size(); ++w)
        for (uint64_t b = bits[w]; b != 0; b &= b - 1)
            out[k++] = static_cast<uint32_t>(first + w * 64 + static_cast<uint64_t>(__builtin_ctzll(b)));
}

} // namespace

const std::vector<uint32_t>& VertexSet::sortedList() {
    // In range mode the stored list is returned untouched and does not describe the range.
    if (!isRange() && !sortedValid) {
        sortDistinct(members.items(), sorted);
        sortedValid = true;
    }
    return sorted;
}

void VertexSet::unionWith(const VertexSet& other) {
    // An empty set takes every field from the other, including its mode, sorted list and flags.
    if (isEmpty()) {
        members = other.members;
        sorted = other.sorted;
        sortedValid = other.sortedValid;
        rangeStart = other.rangeStart;
        rangeEnd = other.rangeEnd;
        flags = other.flags;
        return;
    }
    flags |= other.flags;
    sortedValid = false;
    // A range stays a range and widens to cover both sets, which can add vertices neither held:
    // 0..9 united with member 50 becomes 0..50.
    if (isRange()) {
        if (other.isRange()) {
            rangeStart = std::min(rangeStart, other.rangeStart);
            rangeEnd = std::max(rangeEnd, other.rangeEnd);
        } else {
            for (uint32_t m : other.members) {
                rangeStart = std::min(rangeStart, m);
                rangeEnd = std::max(rangeEnd, m + 1);
            }
        }
        return;
    }
    if (other.isRange()) {
        // A list absorbing a range inserts every vertex in it, reserving first so the table grows
        // at most once.
        members.reserve(members.size() + other.count());
        for (uint32_t v = other.rangeStart; v < other.rangeEnd; ++v)
            members.insert(v);
    } else {
        members.insert(other.members.begin(), other.members.end());
    }
}

std::vector<uint32_t> VertexSet::toVector() {
    // A range expands in ascending order, while a list returns a copy of its sorted list.
    if (isRange()) {
        std::vector<uint32_t> out;
        out.reserve(count());
        for (uint32_t v = rangeStart; v < rangeEnd; ++v)
            out.push_back(v);
        return out;
    }
    return sortedList();
}

} // namespace velane
