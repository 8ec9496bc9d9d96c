/*
 * Wraps a std::vector<MFloatVector> behind Maya's array interface, and each mutator returns an
 * MStatus. set and remove accept indices 0..length()-1, and insert also accepts length(). Any
 * index outside those ranges returns kFailure and changes nothing. operator[] and get skip all
 * checks. Iterators are the vector's own, so resizing calls may invalidate them.
 */
#ifndef MAYAHOST_MFLOATVECTORARRAY_H
#define MAYAHOST_MFLOATVECTORARRAY_H
#include <iosfwd>
#include <vector>
#include <maya/MStatus.h>
#include <maya/MFloatVector.h>
// Maya's growable array of MFloatVector.
class MFloatVectorArray {
public:
    MFloatVectorArray() = default;
    MFloatVectorArray(const MFloatVectorArray& other) = default;
    MFloatVectorArray(MFloatVectorArray&& other) noexcept = default;
    // Copies count vectors from src, which must hold that many.
    MFloatVectorArray(const MFloatVector src[], unsigned int count) : v_(src, src + count) {}
    MFloatVectorArray(unsigned int initialSize, const MFloatVector& initialValue = MFloatVector())
        : v_(initialSize, initialValue) {}
    ~MFloatVectorArray() = default;
    MFloatVectorArray& operator=(const MFloatVectorArray& other) = default;
    MFloatVectorArray& operator=(MFloatVectorArray&& other) noexcept = default;

    // Unchecked; an index past the end is undefined behaviour.
    MFloatVector& operator[](unsigned int index) { return v_[index]; }
    const MFloatVector& operator[](unsigned int index) const { return v_[index]; }
    MStatus set(const MFloatVector& element, unsigned int index) {
        if (index >= v_.size())
            return MStatus::kFailure;
        v_[index] = element;
        return MStatus::kSuccess;
    }
    MStatus setLength(unsigned int length) {
        // New slots are zero vectors, and shrinking discards the tail.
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
    MStatus insert(const MFloatVector& element, unsigned int index) {
        // On a length 2 array, indices 0, 1 and 2 succeed and 3 fails.
        if (index > v_.size())
            return MStatus::kFailure;
        v_.insert(v_.begin() + index, element);
        return MStatus::kSuccess;
    }
    MStatus append(const MFloatVector& element) {
        v_.push_back(element);
        return MStatus::kSuccess;
    }
    MStatus copy(const MFloatVectorArray& source) {
        v_ = source.v_;
        return MStatus::kSuccess;
    }
    MStatus clear() {
        v_.clear();
        return MStatus::kSuccess;
    }
    // dest needs room for length() vectors; nothing is checked.
    MStatus get(MFloatVector dest[]) const {
        for (size_t i = 0; i < v_.size(); ++i)
            dest[i] = v_[i];
        return MStatus::kSuccess;
    }
    // Growth is left to std::vector, so this value is ignored and sizeIncrement returns 1.
    void setSizeIncrement(unsigned int) {}
    unsigned int sizeIncrement() const { return 1; }

    typedef std::vector<MFloatVector>::iterator iterator;
    typedef std::vector<MFloatVector>::const_iterator const_iterator;
    iterator begin() { return v_.begin(); }
    iterator end() { return v_.end(); }
    const_iterator begin() const { return v_.begin(); }
    const_iterator end() const { return v_.end(); }

private:
    std::vector<MFloatVector> v_;
};

#endif
