/*
 * Wraps a std::vector of MDagPath behind Maya's array interface, with status-returning edits and
 * iterators taken straight from the vector; paths are stored by value.
 */
#ifndef MAYAHOST_MDAGPATHARRAY_H
#define MAYAHOST_MDAGPATHARRAY_H
#include <iosfwd>
#include <vector>
#include <maya/MStatus.h>
#include <maya/MDagPath.h>
// Maya's growable array of MDagPath.
class MDagPathArray {
public:
    MDagPathArray() = default;
    MDagPathArray(const MDagPathArray& other) = default;
    MDagPathArray(MDagPathArray&& other) noexcept = default;
    // Copies count paths starting at src.
    MDagPathArray(const MDagPath src[], unsigned int count) : v_(src, src + count) {}
    MDagPathArray(unsigned int initialSize, const MDagPath& initialValue = MDagPath())
        : v_(initialSize, initialValue) {}
    ~MDagPathArray() = default;
    MDagPathArray& operator=(const MDagPathArray& other) = default;
    MDagPathArray& operator=(MDagPathArray&& other) noexcept = default;

    // There is no range check here; index must be below length().
    MDagPath& operator[](unsigned int index) { return v_[index]; }
    const MDagPath& operator[](unsigned int index) const { return v_[index]; }
    // Only overwrites an existing element: on a 3-element array index 3 fails instead of growing
    // it.
    MStatus set(const MDagPath& element, unsigned int index) {
        if (index >= v_.size())
            return MStatus::kFailure;
        v_[index] = element;
        return MStatus::kSuccess;
    }
    // Growing appends default, empty paths; shrinking drops paths from the end.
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
    // index may equal length(), which appends; with 3 elements index 3 succeeds and index 4 fails.
    MStatus insert(const MDagPath& element, unsigned int index) {
        if (index > v_.size())
            return MStatus::kFailure;
        v_.insert(v_.begin() + index, element);
        return MStatus::kSuccess;
    }
    MStatus append(const MDagPath& element) {
        v_.push_back(element);
        return MStatus::kSuccess;
    }
    MStatus copy(const MDagPathArray& source) {
        v_ = source.v_;
        return MStatus::kSuccess;
    }
    MStatus clear() {
        v_.clear();
        return MStatus::kSuccess;
    }
    // Writes length() paths, so dest must have room for that many.
    MStatus get(MDagPath dest[]) const {
        for (size_t i = 0; i < v_.size(); ++i)
            dest[i] = v_[i];
        return MStatus::kSuccess;
    }
    // Growth is left to the vector, so the increment is ignored and always reported as 1.
    void setSizeIncrement(unsigned int) {}
    unsigned int sizeIncrement() const { return 1; }

    typedef std::vector<MDagPath>::iterator iterator;
    typedef std::vector<MDagPath>::const_iterator const_iterator;
    iterator begin() { return v_.begin(); }
    iterator end() { return v_.end(); }
    const_iterator begin() const { return v_.begin(); }
    const_iterator end() const { return v_.end(); }

private:
    std::vector<MDagPath> v_;
};

#endif
