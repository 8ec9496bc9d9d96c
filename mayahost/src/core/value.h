// Storage of attribute values on a node.
#pragma once
#include "core/data.h"
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace mh {

struct Value;

// Elements of an array value by logical index, in ascending order, with constant-time access by physical index
// (position in that order). The physical order is indexed on the first physical access after elements were added;
// reading every element by physical index is therefore linear overall.
class ElementMap : public std::map<unsigned int, Value> {
    using Base = std::map<unsigned int, Value>;

public:
    ElementMap() = default;
    ElementMap(const ElementMap& other) : Base(other) {}
    ElementMap(ElementMap&& other) noexcept : Base(std::move(other)) { other.order_.clear(); }
    ElementMap& operator=(const ElementMap& other) {
        Base::operator=(other);
        order_.clear();
        return *this;
    }
    ElementMap& operator=(ElementMap&& other) noexcept {
        Base::operator=(std::move(other));
        order_.clear();
        other.order_.clear();
        return *this;
    }

    // Removal and swapping drop the physical index (adding elements is detected by the size).
    size_type erase(const unsigned int& key) {
        order_.clear();
        return Base::erase(key);
    }
    iterator erase(const_iterator it) {
        order_.clear();
        return Base::erase(it);
    }
    void clear() noexcept {
        order_.clear();
        Base::clear();
    }
    void swap(ElementMap& other) noexcept {
        Base::swap(other);
        order_.clear();
        other.order_.clear();
    }

    // The element at a physical index; end() when out of range.
    const_iterator atPhysical(size_t physical) const;

private:
    // Iterators stay valid while elements are only added; the index is rebuilt when the size no longer matches.
    mutable std::vector<const_iterator> order_;
};

// The value of one attribute instance: a number, a data value, the elements of an array
// (sparse, by logical index, kept in ascending order) or the children of a compound.
struct Value {
    double number = 0.0;
    std::shared_ptr<DataValue> data;
    ElementMap elements;
    std::vector<Value> children;
    // Evaluation stamp at which this value was last made clean (see Node::dirtyStamp).
    uint64_t cleanStamp = 0;
    // True once something has been written (by a set, a compute or a connection pull).
    bool assigned = false;
};

inline ElementMap::const_iterator ElementMap::atPhysical(size_t physical) const {
    if (physical >= size())
        return end();
    if (order_.size() != size()) {
        order_.clear();
        order_.reserve(size());
        for (auto it = begin(); it != end(); ++it)
            order_.push_back(it);
    }
    return order_[physical];
}

} // namespace mh
