/*
 * Owns a heap array of floats together with its count. A null `data` means no array exists, which
 * differs from an existing array with count 0, because allocation always asks for at least one
 * float. Copying duplicates the buffer; moving hands it over and leaves the source with no array.
 * grow only extends, resize may also shrink, and remove frees the buffer.
 */
#include "engine/float_array.h"

#include <algorithm>
#include <cstring>

namespace velane {

// When the source has no array, the copy has none either, though its count is still copied.
FloatArray::FloatArray(const FloatArray& other) : count(other.count) {
    if (other.data) {
        data = new float[count ? count : 1];
        std::copy(other.data, other.data + count, data);
    }
}

FloatArray::FloatArray(FloatArray&& other) noexcept : count(other.count), data(other.data) {
    other.count = 0;
    other.data = nullptr;
}

FloatArray& FloatArray::operator=(const FloatArray& other) {
    if (this != &other) {
        // The copy is built first, so if allocation throws, *this is left unchanged.
        FloatArray copy(other);
        *this = std::move(copy);
    }
    return *this;
}

FloatArray& FloatArray::operator=(FloatArray&& other) noexcept {
    if (this != &other) {
        delete[] data;
        count = other.count;
        data = other.data;
        other.count = 0;
        other.data = nullptr;
    }
    return *this;
}

FloatArray::~FloatArray() { delete[] data; }

void FloatArray::grow(uint32_t newCount, float fill) {
    // grow never shrinks. For example, with a count of 10, grow(5) returns at once, while grow(20,
    // f) keeps the 10 values and fills indices 10 to 19 with f.
    if (data && newCount <= count)
        return;
    // With no array, even grow(0) allocates, so the array then exists with count 0.
    uint32_t keep = data ? count : 0;
    uint32_t size = std::max(newCount, keep);
    float* grown = new float[size ? size : 1];
    if (keep)
        std::copy(data, data + keep, grown);
    std::fill(grown + keep, grown + size, fill);
    delete[] data;
    data = grown;
    count = size;
}

void FloatArray::resize(uint32_t newCount) {
    if (data && newCount == count)
        return;
    // New tail values are always zero, unlike grow's chosen fill.
    uint32_t keep = data ? std::min(count, newCount) : 0;
    float* resized = new float[newCount ? newCount : 1];
    if (keep)
        std::copy(data, data + keep, resized);
    std::fill(resized + keep, resized + newCount, 0.0f);
    delete[] data;
    data = resized;
    count = newCount;
}

void FloatArray::remove() {
    delete[] data;
    data = nullptr;
    count = 0;
}

} // namespace velane
