/*
 * Wraps a std::vector<MString> behind Maya's array API. set, remove and insert check the index and
 * return kFailure rather than touch the vector when it is out of range, while setLength, append,
 * copy and clear always report kSuccess. Iteration uses the vector's own iterators, and the stream
 * operator prints the array as a bracketed, comma-separated list.
 */
#ifndef MAYAHOST_MSTRINGARRAY_H
#define MAYAHOST_MSTRINGARRAY_H
#include <iosfwd>
#include <vector>
#include <maya/MStatus.h>
#include <ostream>
#include <maya/MString.h>
// Maya's growable array of MString.
class MStringArray {
public:
    MStringArray() = default;
    MStringArray(const MStringArray& other) = default;
    MStringArray(MStringArray&& other) noexcept = default;
    // Copies count elements starting at src, so src must hold at least count strings.
    MStringArray(const MString src[], unsigned int count) : v_(src, src + count) {}
    MStringArray(unsigned int initialSize, const MString& initialValue = MString()) : v_(initialSize, initialValue) {}
    ~MStringArray() = default;
    MStringArray& operator=(const MStringArray& other) = default;
    MStringArray& operator=(MStringArray&& other) noexcept = default;

    // The index must be below length(); unlike set, this accessor does not check it.
    MString& operator[](unsigned int index) { return v_[index]; }
    const MString& operator[](unsigned int index) const { return v_[index]; }
    MStatus set(const MString& element, unsigned int index) {
        if (index >= v_.size())
            return MStatus::kFailure;
        v_[index] = element;
        return MStatus::kSuccess;
    }
    // Growing fills the new slots with empty strings; shrinking drops elements from the end.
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
    // index may equal length(), which appends. For example, on a two-element array insert(x, 2)
    // gives three elements with x last, while insert(x, 3) fails.
    MStatus insert(const MString& element, unsigned int index) {
        if (index > v_.size())
            return MStatus::kFailure;
        v_.insert(v_.begin() + index, element);
        return MStatus::kSuccess;
    }
    MStatus append(const MString& element) {
        v_.push_back(element);
        return MStatus::kSuccess;
    }
    MStatus copy(const MStringArray& source) {
        v_ = source.v_;
        return MStatus::kSuccess;
    }
    MStatus clear() {
        v_.clear();
        return MStatus::kSuccess;
    }
    // dest must have room for length() elements, because the loop writes that many.
    MStatus get(MString dest[]) const {
        for (size_t i = 0; i < v_.size(); ++i)
            dest[i] = v_[i];
        return MStatus::kSuccess;
    }
    // Growth is left to the vector, so the increment is ignored and always reported as 1.
    void setSizeIncrement(unsigned int) {}
    unsigned int sizeIncrement() const { return 1; }

    typedef std::vector<MString>::iterator iterator;
    typedef std::vector<MString>::const_iterator const_iterator;
    iterator begin() { return v_.begin(); }
    iterator end() { return v_.end(); }
    const_iterator begin() const { return v_.begin(); }
    const_iterator end() const { return v_.end(); }

private:
    std::vector<MString> v_;
};

inline std::ostream& operator<<(std::ostream& os, const MStringArray& a) {
    os << "[";
    for (unsigned int i = 0; i < a.length(); ++i)
        os << (i ? ", " : "") << a[i];
    return os << "]";
}

#endif
