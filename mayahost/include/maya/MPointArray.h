/*
 * Growable MPoint array that wraps a std::vector behind Maya's unsigned-int interface, and
 * length() narrows the vector's size. operator[] is unchecked. set, remove and insert check the
 * index and return kFailure when it is out of range. The other mutators always return kSuccess.
 */
#ifndef MAYAHOST_MPOINTARRAY_H
#define MAYAHOST_MPOINTARRAY_H
#include <iosfwd>
#include <vector>
#include <maya/MStatus.h>
#include <maya/MPoint.h>
// Maya's growable array of MPoint.
class MPointArray {
public:
    MPointArray() = default;
    MPointArray(const MPointArray& other) = default;
    MPointArray(MPointArray&& other) noexcept = default;
    // Copies count points starting at src.
    MPointArray(const MPoint src[], unsigned int count) : v_(src, src + count) {}
    // MPointArray(3) gives three points of (0, 0, 0, 1).
    MPointArray(unsigned int initialSize, const MPoint& initialValue = MPoint()) : v_(initialSize, initialValue) {}
    ~MPointArray() = default;
    MPointArray& operator=(const MPointArray& other) = default;
    MPointArray& operator=(MPointArray&& other) noexcept = default;

    MPoint& operator[](unsigned int index) { return v_[index]; }
    const MPoint& operator[](unsigned int index) const { return v_[index]; }
    // Only overwrites an existing slot: index must be below length(), and the array never grows
    // here.
    MStatus set(const MPoint& element, unsigned int index) {
        if (index >= v_.size())
            return MStatus::kFailure;
        v_[index] = element;
        return MStatus::kSuccess;
    }
    // Growing fills new slots with the default point (0, 0, 0, 1); shrinking drops points from the
    // tail.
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
    MStatus insert(const MPoint& element, unsigned int index) {
        // index may equal length(), which appends; anything larger fails with the array unchanged.
        if (index > v_.size())
            return MStatus::kFailure;
        v_.insert(v_.begin() + index, element);
        return MStatus::kSuccess;
    }
    MStatus append(const MPoint& element) {
        v_.push_back(element);
        return MStatus::kSuccess;
    }
    MStatus copy(const MPointArray& source) {
        v_ = source.v_;
        return MStatus::kSuccess;
    }
    MStatus clear() {
        v_.clear();
        return MStatus::kSuccess;
    }
    // dest must have room for length() points; nothing is written when the array is empty.
    MStatus get(MPoint dest[]) const {
        for (size_t i = 0; i < v_.size(); ++i)
            dest[i] = v_[i];
        return MStatus::kSuccess;
    }
    // Has no effect, since the vector manages its own growth; sizeIncrement always reports 1.
    void setSizeIncrement(unsigned int) {}
    unsigned int sizeIncrement() const { return 1; }

    typedef std::vector<MPoint>::iterator iterator;
    typedef std::vector<MPoint>::const_iterator const_iterator;
    iterator begin() { return v_.begin(); }
    iterator end() { return v_.end(); }
    const_iterator begin() const { return v_.begin(); }
    const_iterator end() const { return v_.end(); }
    // w defaults to 1, matching the MPoint constructor.
    MStatus append(double x, double y, double z, double w = 1.0) { return append(MPoint(x, y, z, w)); }
    MStatus set(unsigned int index, double x, double y, double z, double w = 1.0) {
        return set(MPoint(x, y, z, w), index);
    }

private:
    std::vector<MPoint> v_;
};

#endif
