// A fixed-size array of plain values for the big tables of the closest-point
// tree. Large ones are placed on 2 MB boundaries and marked for huge pages:
// the first touch of fresh memory costs one page fault per 4 KB otherwise,
// which on a virtual machine can take longer than filling the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace velane {
namespace Transfer {

template <typename T>
class LargeArray {
    static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                  "LargeArray holds plain values");

public:
    LargeArray() = default;
    // `count` values, not initialised.
    explicit LargeArray(size_t count) { reset(count); }
    LargeArray(LargeArray&& other) noexcept { swap(other); }
    LargeArray& operator=(LargeArray&& other) noexcept {
        LargeArray(std::move(other)).swap(*this);
        return *this;
    }
    LargeArray(const LargeArray&) = delete;
    LargeArray& operator=(const LargeArray&) = delete;
    ~LargeArray() { release(); }

    // Drops the values and makes room for `count` new ones, not initialised.
    void reset(size_t count) {
        release();
        if (count == 0)
            return;
        if (count > (SIZE_MAX - kPageBytes) / sizeof(T))
            throw std::bad_alloc();
        const size_t bytes = count * sizeof(T);
        const bool large = bytes >= kLargeBytes;
        const size_t align = large ? kPageBytes : kSmallAlign;
        const size_t rounded = (bytes + align - 1) / align * align;
        void* memory = ::operator new(rounded, std::align_val_t(align)); // throws std::bad_alloc
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        if (large)
            madvise(memory, rounded, MADV_HUGEPAGE); // only advice: a refusal changes nothing
#endif
        data_ = static_cast<T*>(memory);
        align_ = align;
        size_ = count;
    }
    void swap(LargeArray& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(align_, other.align_);
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

private:
    static constexpr size_t kPageBytes = size_t(2) << 20;
    static constexpr size_t kLargeBytes = size_t(1) << 20;
    static constexpr size_t kSmallAlign = alignof(T) > 64 ? alignof(T) : 64;

    void release() {
        if (data_)
            ::operator delete(data_, std::align_val_t(align_));
        data_ = nullptr;
        size_ = 0;
    }

    T* data_ = nullptr;
    size_t size_ = 0;
    size_t align_ = 0;
};

} // namespace Transfer
} // namespace velane
