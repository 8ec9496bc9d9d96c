#pragma once

#include <cstdint>

namespace velane {

// A per-vertex float array (a layer's mask or dual-quaternion weights). A null
// `data` means the array is absent; when present it holds `count` values.
// The array owns its storage; copies are deep.
struct FloatArray {
    uint32_t count = 0;
    float* data = nullptr;

    FloatArray() = default;
    FloatArray(const FloatArray& other);
    FloatArray(FloatArray&& other) noexcept;
    FloatArray& operator=(const FloatArray& other);
    FloatArray& operator=(FloatArray&& other) noexcept;
    ~FloatArray();

    bool exists() const { return data != nullptr; }
    float operator[](uint32_t i) const { return data[i]; }
    float& operator[](uint32_t i) { return data[i]; }

    // Enlarges the array to `newCount` entries, keeping the existing values and
    // filling new entries with `fill`; never shrinks. An absent array is created.
    void grow(uint32_t newCount, float fill = 0.0f);
    // Makes the array exactly `newCount` entries long (created when absent),
    // keeping the leading values and zero-filling new entries.
    void resize(uint32_t newCount);
    // Removes the array (absent afterwards).
    void remove();
};

} // namespace velane
