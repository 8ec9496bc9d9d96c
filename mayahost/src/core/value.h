// Storage of attribute values on a node.
#pragma once
#include "core/data.h"
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace mh {

// The value of one attribute instance: a number, a data value, the elements of an array
// (sparse, by logical index, kept in ascending order) or the children of a compound.
struct Value {
    double number = 0.0;
    std::shared_ptr<DataValue> data;
    std::map<unsigned int, Value> elements;
    std::vector<Value> children;
    // Evaluation stamp at which this value was last made clean (see Node::dirtyStamp).
    uint64_t cleanStamp = 0;
    // True once something has been written (by a set, a compute or a connection pull).
    bool assigned = false;
};

} // namespace mh
