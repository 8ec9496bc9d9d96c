/*
 * Wraps a std::vector<MVector> behind Maya's array API. Only set, remove and insert can fail, and
 * they return kFailure when the index is out of range; resizing, appending, copying and clearing
 * always report success. begin and end expose the vector's iterators for range loops.
 */
#ifndef MAYAHOST_MVECTORARRAY_H
#define MAYAHOST_MVECTORARRAY_H
#include <iosfwd>
#include <vector>
#include <maya/MStatus.h>
#include <maya/MVector.h>
// Maya's growable array of MVector.
class MVectorArray {
public:
    MVectorArray() = default;
    MVectorArray(const MVectorArray& other) = default;
    MVectorArray(MVectorArray&& other) noexcept = default;
    // Copies count vectors starting at src, which must hold at least that many.
    MVectorArray(const MVector src[], unsigned int count) : v_(src, src + count) {}
    MVectorArray(unsigned int initialSize, const MVector& initialValue = MVector()) : v_(initialSize, initialValue) {}
    ~MVectorArray() = default;
    MVectorArray& operator=(const MVectorArray& other) = default;
    MVectorArray& operator=(MVectorArray&& other) noexcept = default;

    // The index must be below length(); unlike set, it is not checked.
    MVector& operator[](unsigned int index) { return v_[index]; }
    const MVector& operator[](unsigned int index) const { return v_[index]; }
    MStatus set(const MVector& element, unsigned int index) {
        if (index >= v_.size())
            return MStatus::kFailure;
        v_[index] = element;
        return MStatus::kSuccess;
    }
    // Added slots hold zero vectors, because MVector's members default to 0.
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
    // Inserting at length() appends. For example, with two vectors insert(v, 2) puts v third,
    // while insert(v, 3) returns kFailure.
    MStatus insert(const MVector& element, unsigned int index) {
        if (index > v_.size())
            return MStatus::kFailure;
        v_.insert(v_.begin() + index, element);
        return MStatus::kSuccess;
    }
    MStatus append(const MVector& element) {
        v_.push_back(element);
        return MStatus::kSuccess;
    }
    MStatus copy(const MVectorArray& source) {
        v_ = source.v_;
        return MStatus::kSuccess;
    }
    MStatus clear() {
        v_.clear();
        return MStatus::kSuccess;
    }
    // dest must have space for length() vectors; nothing checks its size.
    MStatus get(MVector dest[]) const {
        for (size_t i = 0; i < v_.size(); ++i)
            dest[i] = v_[i];
        return MStatus::kSuccess;
    }
    // Growth is left to std::vector, so the increment is ignored and reported as 1.
    void setSizeIncrement(unsigned int) {}
    unsigned int sizeIncrement() const { return 1; }

    typedef std::vector<MVector>::iterator iterator;
    typedef std::vector<MVector>::const_iterator const_iterator;
    iterator begin() { return v_.begin(); }
    iterator end() { return v_.end(); }
    const_iterator begin() const { return v_.begin(); }
    const_iterator end() const { return v_.end(); }

private:
    std::vector<MVector> v_;
};

#endif
