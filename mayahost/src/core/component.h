// Components (vertex, edge, face index lists with optional weights).
#pragma once
#include "core/object.h"
#include <vector>

namespace mh {

class Component : public Object {
public:
    explicit Component(MFn::Type type) : type_(type) {}
    MFn::Type apiType() const override { return type_; }

    std::vector<int> elements;
    // Parallel to elements when hasWeights: (influence, seam).
    std::vector<std::pair<float, float>> weights;
    bool hasWeights = false;
    bool complete = false;
    int completeCount = 0;

private:
    MFn::Type type_;
};

} // namespace mh
