/*
 * Wraps a std::vector<MFloatPoint> behind Maya's array interface, and each mutator returns an
 * MStatus. set, remove and insert return kFailure on a bad index and change nothing, while
 * operator[] and get do not check. Extra append and set overloads take raw coordinates, build an
 * MFloatPoint with w defaulting to 1, and forward to the point versions, so they get the same
 * checks. Iterators come from the vector and are invalidated by resizing calls.
 */
#ifndef MAYAHOST_MFLOATPOINTARRAY_H
#define MAYAHOST_MFLOATPOINTARRAY_H
#include <iosfwd>
#include <vector>
#include <maya/MStatus.h>
#include <maya/MFloatPoint.h>
// Maya's growable array of MFloatPoint.
class MFloatPointArray {
public:
    MFloatPointArray() = default;
    MFloatPointArray(const MFloatPointArray& other) = default;
    MFloatPointArray(MFloatPointArray&& other) noexcept = default;
    MFloatPointArray(const MFloatPoint src[], unsigned int count) : v_(src, src + count) {}
    // Fills the array with initialSize copies of initialValue, which by default is a default
    // point, (0,0,0,1).
    MFloatPointArray(unsigned int initialSize, const MFloatPoint& initialValue = MFloatPoint())
        : v_(initialSize, initialValue) {}
    ~MFloatPointArray() = default;
    MFloatPointArray& operator=(const MFloatPointArray& other) = default;
    MFloatPointArray& operator=(MFloatPointArray&& other) noexcept = default;

    // Unchecked access that returns a reference into the vector; a later append or insert may
    // invalidate the reference.
    MFloatPoint& operator[](unsigned int index) { return v_[index]; }
    const MFloatPoint& operator[](unsigned int index) const { return v_[index]; }
    MStatus set(const MFloatPoint& element, unsigned int index) {
        if (index >= v_.size())
            return MStatus::kFailure;
        v_[index] = element;
        return MStatus::kSuccess;
    }
    MStatus setLength(unsigned int length) {
        // New slots get default points (0,0,0,1), and shrinking drops the trailing points.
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
    MStatus insert(const MFloatPoint& element, unsigned int index) {
        // index may equal length() to append; only a larger index fails.
        if (index > v_.size())
            return MStatus::kFailure;
        v_.insert(v_.begin() + index, element);
        return MStatus::kSuccess;
    }
    MStatus append(const MFloatPoint& element) {
        v_.push_back(element);
        return MStatus::kSuccess;
    }
    MStatus copy(const MFloatPointArray& source) {
        v_ = source.v_;
        return MStatus::kSuccess;
    }
    MStatus clear() {
        v_.clear();
        return MStatus::kSuccess;
    }
    // The caller must supply room for length() points.
    MStatus get(MFloatPoint dest[]) const {
        for (size_t i = 0; i < v_.size(); ++i)
            dest[i] = v_[i];
        return MStatus::kSuccess;
    }
    // Ignored, because std::vector manages growth; sizeIncrement reports 1.
    void setSizeIncrement(unsigned int) {}
    unsigned int sizeIncrement() const { return 1; }

    typedef std::vector<MFloatPoint>::iterator iterator;
    typedef std::vector<MFloatPoint>::const_iterator const_iterator;
    iterator begin() { return v_.begin(); }
    iterator end() { return v_.end(); }
    const_iterator begin() const { return v_.begin(); }
    const_iterator end() const { return v_.end(); }
    MStatus append(float x, float y, float z, float w = 1.0f) { return append(MFloatPoint(x, y, z, w)); }
    // The argument order is the reverse of set(element, index): the index comes first here. For
    // example, set(2, 1.f, 0.f, 0.f) writes (1,0,0,1) at index 2, or fails when length() is 2 or
    // less.
    MStatus set(unsigned int index, float x, float y, float z, float w = 1.0f) {
        return set(MFloatPoint(x, y, z, w), index);
    }

private:
    std::vector<MFloatPoint> v_;
};

#endif
