/*
 * Wraps a std::vector<unsigned int> behind Maya's array API. set, remove and insert check the
 * index and return kFailure when it is out of range, while resizing, appending, copying and
 * clearing always succeed. Iterators come straight from the vector, and the stream operator prints
 * the values as a bracketed, comma-separated list.
 */
#ifndef MAYAHOST_MUINTARRAY_H
#define MAYAHOST_MUINTARRAY_H
#include <iosfwd>
#include <vector>
#include <maya/MStatus.h>
#include <ostream>
// Maya's growable array of unsigned int.
class MUintArray {
public:
    MUintArray() = default;
    MUintArray(const MUintArray& other) = default;
    MUintArray(MUintArray&& other) noexcept = default;
    // Copies count values starting at src, so src must hold at least count entries.
    MUintArray(const unsigned int src[], unsigned int count) : v_(src, src + count) {}
    MUintArray(unsigned int initialSize, unsigned int initialValue = 0) : v_(initialSize, initialValue) {}
    ~MUintArray() = default;
    MUintArray& operator=(const MUintArray& other) = default;
    MUintArray& operator=(MUintArray&& other) noexcept = default;

    // The index must be below length(); only set checks it.
    unsigned int& operator[](unsigned int index) { return v_[index]; }
    // The const form returns the value by copy, so it cannot be used to modify the element.
    unsigned int operator[](unsigned int index) const { return v_[index]; }
    MStatus set(unsigned int element, unsigned int index) {
        if (index >= v_.size())
            return MStatus::kFailure;
        v_[index] = element;
        return MStatus::kSuccess;
    }
    // New slots are zero-filled when the array grows; shrinking discards the tail.
    MStatus setLength(unsigned int length) {
        v_.resize(length);
        return MStatus::kSuccess;
    }
    unsigned int length() const { return static_cast<unsigned int>(v_.size()); }
    MStatus remove(unsigned int index) {
        if (index >= v_.size())
            return MStatus::kFailure;
        v_.erase(v_.begin() + index);
        return MStatus::kSuccess;
    }
    // An index equal to length() appends. For example, on an array of 3, insert(v, 3) adds v at
    // the end, while insert(v, 4) fails.
    MStatus insert(unsigned int element, unsigned int index) {
        if (index > v_.size())
            return MStatus::kFailure;
        v_.insert(v_.begin() + index, element);
        return MStatus::kSuccess;
    }
    MStatus append(unsigned int element) {
        v_.push_back(element);
        return MStatus::kSuccess;
    }
    MStatus copy(const MUintArray& source) {
        v_ = source.v_;
        return MStatus::kSuccess;
    }
    MStatus clear() {
        v_.clear();
        return MStatus::kSuccess;
    }
    // dest must have room for length() values; the loop does not check its size.
    MStatus get(unsigned int dest[]) const {
        for (size_t i = 0; i < v_.size(); ++i)
            dest[i] = v_[i];
        return MStatus::kSuccess;
    }
    // The vector manages its own growth, so the increment argument is ignored and 1 is reported.
    void setSizeIncrement(unsigned int) {}
    unsigned int sizeIncrement() const { return 1; }

    typedef std::vector<unsigned int>::iterator iterator;
    typedef std::vector<unsigned int>::const_iterator const_iterator;
    iterator begin() { return v_.begin(); }
    iterator end() { return v_.end(); }
    const_iterator begin() const { return v_.begin(); }
    const_iterator end() const { return v_.end(); }

private:
    std::vector<unsigned int> v_;
};

inline std::ostream& operator<<(std::ostream& os, const MUintArray& a) {
    os << "[";
    for (unsigned int i = 0; i < a.length(); ++i)
        os << (i ? ", " : "") << a[i];
    return os << "]";
}

#endif
