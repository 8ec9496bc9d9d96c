/*
 * Wraps a std::vector of MMatrix in Maya's array interface. It offers unchecked indexing, a
 * checked set, insert and remove that return kFailure on a bad index, length control, and vector
 * iterators for range-for loops.
 */
#ifndef MAYAHOST_MMATRIXARRAY_H
#define MAYAHOST_MMATRIXARRAY_H
#include <iosfwd>
#include <vector>
#include <maya/MStatus.h>
#include <maya/MMatrix.h>
// Maya's growable array of MMatrix.
class MMatrixArray {
public:
    MMatrixArray() = default;
    MMatrixArray(const MMatrixArray& other) = default;
    MMatrixArray(MMatrixArray&& other) noexcept = default;
    // Copies count matrices starting at src, so src must hold at least count.
    MMatrixArray(const MMatrix src[], unsigned int count) : v_(src, src + count) {}
    MMatrixArray(unsigned int initialSize, const MMatrix& initialValue = MMatrix()) : v_(initialSize, initialValue) {}
    ~MMatrixArray() = default;
    MMatrixArray& operator=(const MMatrixArray& other) = default;
    MMatrixArray& operator=(MMatrixArray&& other) noexcept = default;

    // No bounds check; use set for a checked write.
    MMatrix& operator[](unsigned int index) { return v_[index]; }
    const MMatrix& operator[](unsigned int index) const { return v_[index]; }
    MStatus set(const MMatrix& element, unsigned int index) {
        // An index equal to length() fails, so set never grows the array.
        if (index >= v_.size())
            return MStatus::kFailure;
        v_[index] = element;
        return MStatus::kSuccess;
    }
    MStatus setLength(unsigned int length) {
        // Growing adds default-constructed MMatrix values, and shrinking drops the tail.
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
    MStatus insert(const MMatrix& element, unsigned int index) {
        // The index may equal length(), which appends: with length 3, index 3 appends and index 4
        // fails.
        if (index > v_.size())
            return MStatus::kFailure;
        v_.insert(v_.begin() + index, element);
        return MStatus::kSuccess;
    }
    MStatus append(const MMatrix& element) {
        v_.push_back(element);
        return MStatus::kSuccess;
    }
    MStatus copy(const MMatrixArray& source) {
        v_ = source.v_;
        return MStatus::kSuccess;
    }
    MStatus clear() {
        v_.clear();
        return MStatus::kSuccess;
    }
    // Writes length() matrices, so dest must have room for all of them, since no size is passed.
    MStatus get(MMatrix dest[]) const {
        for (size_t i = 0; i < v_.size(); ++i)
            dest[i] = v_[i];
        return MStatus::kSuccess;
    }
    // The argument is ignored because growth follows std::vector, and sizeIncrement always returns
    // 1.
    void setSizeIncrement(unsigned int) {}
    unsigned int sizeIncrement() const { return 1; }

    typedef std::vector<MMatrix>::iterator iterator;
    typedef std::vector<MMatrix>::const_iterator const_iterator;
    // Appends, inserts, removals and setLength may invalidate these iterators, as with any
    // std::vector.
    iterator begin() { return v_.begin(); }
    iterator end() { return v_.end(); }
    const_iterator begin() const { return v_.begin(); }
    const_iterator end() const { return v_.end(); }

private:
    std::vector<MMatrix> v_;
};

#endif
