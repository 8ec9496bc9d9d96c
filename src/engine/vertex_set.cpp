#include "engine/vertex_set.h"

#include <algorithm>

namespace velane {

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

uint32_t VertexSet::count() const { return isRange() ? rangeEnd - rangeStart : static_cast<uint32_t>(members.size()); }

void VertexSet::setRange(uint32_t start, uint32_t end) {
    rangeStart = start;
    rangeEnd = end;
    sortedValid = false;
}

void VertexSet::insert(uint32_t vertex) {
    if (isRange())
        return;
    if (members.insert(vertex).second)
        sortedValid = false;
}

bool VertexSet::contains(uint32_t vertex) const {
    if (isRange())
        return vertex >= rangeStart && vertex < rangeEnd;
    return members.count(vertex) != 0;
}

void VertexSet::clear() {
    members.clear();
    sorted.clear();
    sortedValid = false;
    rangeStart = 0;
    rangeEnd = 0;
}

const std::vector<uint32_t>& VertexSet::sortedList() {
    if (!isRange() && !sortedValid) {
        sorted.assign(members.begin(), members.end());
        std::sort(sorted.begin(), sorted.end());
        sortedValid = true;
    }
    return sorted;
}

void VertexSet::unionWith(const VertexSet& other) {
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
        members.reserve(members.size() + other.count());
        for (uint32_t v = other.rangeStart; v < other.rangeEnd; ++v)
            members.insert(v);
    } else {
        members.insert(other.members.begin(), other.members.end());
    }
}

std::vector<uint32_t> VertexSet::toVector() {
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
