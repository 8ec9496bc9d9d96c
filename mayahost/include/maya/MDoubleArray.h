/*
 * Wraps a std::vector<double> behind Maya's array interface: edits return a status, iteration uses
 * the vector's own iterators, and a stream operator prints the contents.
 */
#ifndef MAYAHOST_MDOUBLEARRAY_H
#define MAYAHOST_MDOUBLEARRAY_H
#include <iosfwd>
#include <vector>
#include <maya/MStatus.h>
#include <ostream>
// Maya's growable array of double.
class MDoubleArray {
public:
    MDoubleArray() = default;
    MDoubleArray(const MDoubleArray& other) = default;
    MDoubleArray(MDoubleArray&& other) noexcept = default;
    // Copies count values from src; a count of 0 gives an empty array.
    MDoubleArray(const double src[], unsigned int count) : v_(src, src + count) {}
    // Fills initialSize slots with initialValue, 0 by default, so MDoubleArray(3) is [0, 0, 0].
    MDoubleArray(unsigned int initialSize, double initialValue = 0) : v_(initialSize, initialValue) {}
    ~MDoubleArray() = default;
    MDoubleArray& operator=(const MDoubleArray& other) = default;
    MDoubleArray& operator=(MDoubleArray&& other) noexcept = default;

    double& operator[](unsigned int index) { return v_[index]; }
    // The const form returns a copy; neither form checks index against length().
    double operator[](unsigned int index) const { return v_[index]; }
    // Fails rather than growing when index is past the end.
    MStatus set(double element, unsigned int index) {
        if (index >= v_.size())
            return MStatus::kFailure;
        v_[index] = element;
        return MStatus::kSuccess;
    }
    // New slots are zero; shrinking discards values from the end.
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
    // Inserting at length() appends: {1, 2} with insert(5, 2) becomes {1, 2, 5}, while index 3
    // fails.
    MStatus insert(double element, unsigned int index) {
        if (index > v_.size())
            return MStatus::kFailure;
        v_.insert(v_.begin() + index, element);
        return MStatus::kSuccess;
    }
    MStatus append(double element) {
        v_.push_back(element);
        return MStatus::kSuccess;
    }
    MStatus copy(const MDoubleArray& source) {
        v_ = source.v_;
        return MStatus::kSuccess;
    }
    MStatus clear() {
        v_.clear();
        return MStatus::kSuccess;
    }
    // dest must have room for length() values.
    MStatus get(double dest[]) const {
        for (size_t i = 0; i < v_.size(); ++i)
            dest[i] = v_[i];
        return MStatus::kSuccess;
    }
    void setSizeIncrement(unsigned int) {}
    unsigned int sizeIncrement() const { return 1; }

    typedef std::vector<double>::iterator iterator;
    typedef std::vector<double>::const_iterator const_iterator;
    iterator begin() { return v_.begin(); }
    iterator end() { return v_.end(); }
    const_iterator begin() const { return v_.begin(); }
    const_iterator end() const { return v_.end(); }

private:
    std::vector<double> v_;
};

// Prints the values comma-separated in brackets: {1, 2.5} prints as [1, 2.5], and an empty array
// prints as [].
inline std::ostream& operator<<(std::ostream& os, const MDoubleArray& a) {
    os << "[";
    for (unsigned int i = 0; i < a.length(); ++i)
        os << (i ? ", " : "") << a[i];
    return os << "]";
}

#endif
