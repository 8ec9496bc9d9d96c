/*
 * Holds a single precision homogeneous point as four public floats that default to (0,0,0,1). It
 * converts from float arrays, MFloatVector and the double precision MPoint. Indexing treats x, y,
 * z and w as one contiguous array reached through the address of x, so an index must be 0..3 and
 * is never checked.
 */
#ifndef MAYAHOST_MFLOATPOINT_H
#define MAYAHOST_MFLOATPOINT_H
#include <iosfwd>
#include <maya/MStatus.h>
#include <maya/MTypes.h>
#include <maya/MFloatVector.h>

class MPoint;
class MFloatMatrix;
class MMatrix;

// Homogeneous single precision point.
class MFloatPoint {
public:
    MFloatPoint() = default;
    // z and w default to 0 and 1, so MFloatPoint(1,2) is (1,2,0,1).
    MFloatPoint(float xx, float yy, float zz = 0.0f, float ww = 1.0f) : x(xx), y(yy), z(zz), w(ww) {}
    // Reads exactly four floats from d, including w, so a three-element array is not enough.
    MFloatPoint(const float d[4]) : x(d[0]), y(d[1]), z(d[2]), w(d[3]) {}
    MFloatPoint(const MFloatPoint&) = default;
    // A vector becomes a position by taking its x, y, z and setting w to 1.
    MFloatPoint(const MFloatVector& v) : x(v.x), y(v.y), z(v.z), w(1.0f) {}
    MFloatPoint(const MPoint& p);
    MFloatPoint& operator=(const MFloatPoint&) = default;

    // Reads (&x)[i], which relies on x, y, z and w lying in declaration order; no range check is
    // made.
    float operator()(unsigned int i) const { return (&x)[i]; }
    float operator[](unsigned int i) const { return (&x)[i]; }
    float& operator[](unsigned int i) { return (&x)[i]; }

    MFloatVector operator-(const MFloatPoint& o) const;
    MFloatPoint operator+(const MFloatVector& v) const;
    MFloatPoint operator-(const MFloatVector& v) const;
    MFloatPoint& operator+=(const MFloatVector& v);
    MFloatPoint& operator-=(const MFloatVector& v);
    MFloatPoint operator*(float s) const;
    MFloatPoint operator*(const MMatrix& m) const;

    bool operator==(const MFloatPoint& o) const;
    bool operator!=(const MFloatPoint& o) const { return !(*this == o); }
    bool isEquivalent(const MFloatPoint& o, float tolerance = 1.0e-5f) const;

    MFloatPoint& cartesianize();
    MFloatPoint& homogenize();
    float distanceTo(const MFloatPoint& o) const;
    // Writes all four components, w included, so d must hold four floats.
    MStatus get(float d[4]) const {
        d[0] = x;
        d[1] = y;
        d[2] = z;
        d[3] = w;
        return MStatus::kSuccess;
    }
    MStatus setCast(const MPoint& p);

    static const MFloatPoint origin;

    friend std::ostream& operator<<(std::ostream& os, const MFloatPoint& p);

    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

#endif
