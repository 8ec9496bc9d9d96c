/*
 * Wraps a std::vector<float> behind Maya's array interface, so each call forwards to the vector
 * and each mutator reports an MStatus. set, remove and insert check the index, return kFailure on
 * a bad one and leave the array unchanged. operator[] and get do no checking at all. The iterators
 * are the vector's own, so range-for works, and insert, append, setLength or clear may invalidate
 * them.
 */
#ifndef MAYAHOST_MFLOATARRAY_H
#define MAYAHOST_MFLOATARRAY_H
#include <iosfwd>
#include <vector>
#include <maya/MStatus.h>
#include <ostream>
// Maya's growable array of float.
class MFloatArray {
public:
    MFloatArray() = default;
    MFloatArray(const MFloatArray& other) = default;
    MFloatArray(MFloatArray&& other) noexcept = default;
    // Copies count floats starting at src, so src must hold at least that many; a count of 0 gives
    // an empty array.
    MFloatArray(const float src[], unsigned int count) : v_(src, src + count) {}
    MFloatArray(unsigned int initialSize, float initialValue = 0) : v_(initialSize, initialValue) {}
    ~MFloatArray() = default;
    MFloatArray& operator=(const MFloatArray& other) = default;
    MFloatArray& operator=(MFloatArray&& other) noexcept = default;

    // Unchecked: an index at or past length() is undefined behaviour, whereas set returns kFailure
    // for the same index.
    float& operator[](unsigned int index) { return v_[index]; }
    float operator[](unsigned int index) const { return v_[index]; }
    MStatus set(float element, unsigned int index) {
        // Valid indices are 0..length()-1; on a length 3 array, index 3 fails.
        if (index >= v_.size())
            return MStatus::kFailure;
        v_[index] = element;
        return MStatus::kSuccess;
    }
    MStatus setLength(unsigned int length) {
        // Growing fills the new slots with 0.0f (vector value-initialisation), and shrinking drops
        // the tail.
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
    MStatus insert(float element, unsigned int index) {
        // Unlike set and remove, index == length() is accepted and appends, so a length 3 array
        // takes indices 0..3.
        if (index > v_.size())
            return MStatus::kFailure;
        v_.insert(v_.begin() + index, element);
        return MStatus::kSuccess;
    }
    MStatus append(float element) {
        v_.push_back(element);
        return MStatus::kSuccess;
    }
    MStatus copy(const MFloatArray& source) {
        v_ = source.v_;
        return MStatus::kSuccess;
    }
    MStatus clear() {
        v_.clear();
        return MStatus::kSuccess;
    }
    // dest must have room for length() floats; its size is not checked.
    MStatus get(float dest[]) const {
        for (size_t i = 0; i < v_.size(); ++i)
            dest[i] = v_[i];
        return MStatus::kSuccess;
    }
    // std::vector manages growth, so the increment is ignored and sizeIncrement always reports 1.
    void setSizeIncrement(unsigned int) {}
    unsigned int sizeIncrement() const { return 1; }

    typedef std::vector<float>::iterator iterator;
    typedef std::vector<float>::const_iterator const_iterator;
    iterator begin() { return v_.begin(); }
    iterator end() { return v_.end(); }
    const_iterator begin() const { return v_.begin(); }
    const_iterator end() const { return v_.end(); }

private:
    std::vector<float> v_;
};

// Prints as [a, b, c], with a separator only before the second and later elements; an empty array
// prints [].
inline std::ostream& operator<<(std::ostream& os, const MFloatArray& a) {
    os << "[";
    for (unsigned int i = 0; i < a.length(); ++i)
        os << (i ? ", " : "") << a[i];
    return os << "]";
}

#endif
