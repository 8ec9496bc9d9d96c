/*
 * Wraps a std::vector of MPlug in Maya's array interface. It offers unchecked indexing, a checked
 * set, insert and remove that return kFailure on a bad index, length control, and vector
 * iterators. Because MPlug has no move operations, every shift or regrowth of the vector copies
 * plugs through MPlug's copy constructor or assignment.
 */
#ifndef MAYAHOST_MPLUGARRAY_H
#define MAYAHOST_MPLUGARRAY_H
#include <iosfwd>
#include <vector>
#include <maya/MStatus.h>
#include <maya/MPlug.h>
// Maya's growable array of MPlug.
class MPlugArray {
public:
    MPlugArray() = default;
    MPlugArray(const MPlugArray& other) = default;
    MPlugArray(MPlugArray&& other) noexcept = default;
    // Copies count plugs starting at src, so src must hold at least count.
    MPlugArray(const MPlug src[], unsigned int count) : v_(src, src + count) {}
    MPlugArray(unsigned int initialSize, const MPlug& initialValue = MPlug()) : v_(initialSize, initialValue) {}
    ~MPlugArray() = default;
    MPlugArray& operator=(const MPlugArray& other) = default;
    MPlugArray& operator=(MPlugArray&& other) noexcept = default;

    // No bounds check; use set for a checked write.
    MPlug& operator[](unsigned int index) { return v_[index]; }
    const MPlug& operator[](unsigned int index) const { return v_[index]; }
    MStatus set(const MPlug& element, unsigned int index) {
        // An index equal to length() fails, so set never grows the array.
        if (index >= v_.size())
            return MStatus::kFailure;
        v_[index] = element;
        return MStatus::kSuccess;
    }
    MStatus setLength(unsigned int length) {
        // Growing adds default-constructed plugs, and shrinking drops the tail.
        v_.resize(length);
        return MStatus::kSuccess;
    }
    unsigned int length() const { return static_cast<unsigned int>(v_.size()); }
    MStatus remove(unsigned int index) {
        // Later plugs shift down by one, each copied into place.
        if (index >= v_.size())
            return MStatus::kFailure;
        v_.erase(v_.begin() + index);
        return MStatus::kSuccess;
    }
    MStatus insert(const MPlug& element, unsigned int index) {
        // The index may equal length(), which appends: with length 4, index 4 appends and index 5
        // fails.
        if (index > v_.size())
            return MStatus::kFailure;
        v_.insert(v_.begin() + index, element);
        return MStatus::kSuccess;
    }
    MStatus append(const MPlug& element) {
        v_.push_back(element);
        return MStatus::kSuccess;
    }
    MStatus copy(const MPlugArray& source) {
        v_ = source.v_;
        return MStatus::kSuccess;
    }
    MStatus clear() {
        v_.clear();
        return MStatus::kSuccess;
    }
    // Writes length() plugs, so dest must have room for them all, since no size is passed.
    MStatus get(MPlug dest[]) const {
        for (size_t i = 0; i < v_.size(); ++i)
            dest[i] = v_[i];
        return MStatus::kSuccess;
    }
    // The argument is ignored, and sizeIncrement always returns 1.
    void setSizeIncrement(unsigned int) {}
    unsigned int sizeIncrement() const { return 1; }

    typedef std::vector<MPlug>::iterator iterator;
    typedef std::vector<MPlug>::const_iterator const_iterator;
    // Appends, inserts, removals and setLength may invalidate these iterators, as with any
    // std::vector.
    iterator begin() { return v_.begin(); }
    iterator end() { return v_.end(); }
    const_iterator begin() const { return v_.begin(); }
    const_iterator end() const { return v_.end(); }

private:
    std::vector<MPlug> v_;
};

#endif
