/*
 * Wraps a std::vector of MObject handles in Maya's array interface. It offers unchecked indexing,
 * a checked set, insert and remove that return kFailure on a bad index, length control, and vector
 * iterators. Stored handles refer to the same objects as the ones passed in.
 */
#ifndef MAYAHOST_MOBJECTARRAY_H
#define MAYAHOST_MOBJECTARRAY_H
#include <iosfwd>
#include <vector>
#include <maya/MStatus.h>
#include <maya/MObject.h>
// Maya's growable array of MObject.
class MObjectArray {
public:
    MObjectArray() = default;
    MObjectArray(const MObjectArray& other) = default;
    MObjectArray(MObjectArray&& other) noexcept = default;
    // Copies count handles starting at src, so src must hold at least count.
    MObjectArray(const MObject src[], unsigned int count) : v_(src, src + count) {}
    // Each slot starts as initialValue, which by default is an MObject holding no internal object.
    MObjectArray(unsigned int initialSize, const MObject& initialValue = MObject()) : v_(initialSize, initialValue) {}
    ~MObjectArray() = default;
    MObjectArray& operator=(const MObjectArray& other) = default;
    MObjectArray& operator=(MObjectArray&& other) noexcept = default;

    // No bounds check; set is the checked alternative.
    MObject& operator[](unsigned int index) { return v_[index]; }
    const MObject& operator[](unsigned int index) const { return v_[index]; }
    MStatus set(const MObject& element, unsigned int index) {
        // An index equal to length() fails, so set cannot append.
        if (index >= v_.size())
            return MStatus::kFailure;
        v_[index] = element;
        return MStatus::kSuccess;
    }
    MStatus setLength(unsigned int length) {
        // New slots are empty MObject handles, and shrinking drops the tail.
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
    MStatus insert(const MObject& element, unsigned int index) {
        // The index may equal length(), which appends: with length 2, index 2 appends and index 3
        // fails.
        if (index > v_.size())
            return MStatus::kFailure;
        v_.insert(v_.begin() + index, element);
        return MStatus::kSuccess;
    }
    MStatus append(const MObject& element) {
        v_.push_back(element);
        return MStatus::kSuccess;
    }
    MStatus copy(const MObjectArray& source) {
        // Afterwards both arrays hold handles to the same objects.
        v_ = source.v_;
        return MStatus::kSuccess;
    }
    MStatus clear() {
        v_.clear();
        return MStatus::kSuccess;
    }
    // Writes length() handles, and dest must have room for them all, since no size is passed.
    MStatus get(MObject dest[]) const {
        for (size_t i = 0; i < v_.size(); ++i)
            dest[i] = v_[i];
        return MStatus::kSuccess;
    }
    // The argument is ignored, and sizeIncrement always returns 1.
    void setSizeIncrement(unsigned int) {}
    unsigned int sizeIncrement() const { return 1; }

    typedef std::vector<MObject>::iterator iterator;
    typedef std::vector<MObject>::const_iterator const_iterator;
    iterator begin() { return v_.begin(); }
    iterator end() { return v_.end(); }
    const_iterator begin() const { return v_.begin(); }
    const_iterator end() const { return v_.end(); }

private:
    std::vector<MObject> v_;
};

#endif
