#pragma once

#include <cstdint>
#include <vector>

namespace velane {

// Read access to the per-vertex weights of the current component selection
// (soft selection included). Without weights every vertex counts as 1; with
// weights a vertex beyond them counts as unselected.
struct SelectionWeightsView {
    const float* weights = nullptr;
    uint32_t count = 0;

    SelectionWeightsView() = default;
    SelectionWeightsView(const float* data, uint32_t n) : weights(data), count(n) {}
    // An empty vector means nothing is selected.
    explicit SelectionWeightsView(const std::vector<float>& values)
        : weights(values.empty() ? nullptr : values.data()), count(static_cast<uint32_t>(values.size())) {}

    bool present() const { return weights != nullptr; }
    float at(uint32_t v) const {
        if (!weights)
            return 1.0f;
        return v < count ? weights[v] : 0.0f;
    }
};

} // namespace velane
