/*
 * Homogeneous double-precision point stored as four contiguous doubles x, y, z, w, with w
 * defaulting to 1 so a point built from three coordinates or an MVector is cartesian. Indexing
 * reads the fields by offset from x. The arithmetic with vectors, scalars and matrices is only
 * declared here.
 */
#ifndef MAYAHOST_MPOINT_H
#define MAYAHOST_MPOINT_H
#include <iosfwd>
#include <maya/MStatus.h>
#include <maya/MTypes.h>
#include <maya/MVector.h>

class MMatrix;
class MFloatPoint;

// Homogeneous double precision point. Matrices multiply row points: p * m.
class MPoint {
public:
    MPoint() = default;
    // z defaults to 0 and w to 1, so MPoint(1, 2) is (1, 2, 0, 1).
    MPoint(double xx, double yy, double zz = 0.0, double ww = 1.0) : x(xx), y(yy), z(zz), w(ww) {}
    // Reads exactly four elements, so d must hold at least four.
    MPoint(const double d[4]) : x(d[0]), y(d[1]), z(d[2]), w(d[3]) {}
    MPoint(const float d[4]) : x(d[0]), y(d[1]), z(d[2]), w(d[3]) {}
    MPoint(const MPoint&) = default;
    // The vector contributes only x, y and z; w is always set to 1.
    MPoint(const MVector& v) : x(v.x), y(v.y), z(v.z), w(1.0) {}
    MPoint(const MFloatPoint& p);
    MPoint& operator=(const MPoint&) = default;

    // Index 0 to 3 maps to x, y, z, w by pointer offset from x, with no range check.
    double operator()(unsigned int i) const { return (&x)[i]; }
    double operator[](unsigned int i) const { return (&x)[i]; }
    double& operator[](unsigned int i) { return (&x)[i]; }

    MVector operator-(const MPoint& o) const;
    MPoint operator+(const MVector& v) const;
    MPoint operator-(const MVector& v) const;
    MPoint& operator+=(const MVector& v);
    MPoint& operator-=(const MVector& v);
    MPoint operator*(double s) const;
    MPoint operator/(double s) const;
    MPoint operator*(const MMatrix& m) const;
    MPoint& operator*=(const MMatrix& m);
    friend MPoint operator*(const MMatrix& m, const MPoint& p);
    // A scalar on the left forwards to p * s, so 2 * p and p * 2 give the same result.
    friend MPoint operator*(double s, const MPoint& p) { return p * s; }

    bool operator==(const MPoint& o) const;
    bool operator!=(const MPoint& o) const { return !(*this == o); }
    bool isEquivalent(const MPoint& o, double tolerance = 1.0e-10) const;

    MPoint& cartesianize();
    MPoint& rationalize();
    MPoint& homogenize();
    double distanceTo(const MPoint& o) const;
    // Always succeeds; d needs room for four doubles.
    MStatus get(double d[4]) const {
        d[0] = x;
        d[1] = y;
        d[2] = z;
        d[3] = w;
        return MStatus::kSuccess;
    }

    static const MPoint origin;

    friend std::ostream& operator<<(std::ostream& os, const MPoint& p);

    // Declaration order must stay x, y, z, w, because operator[] and operator() index from &x.
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

#endif
