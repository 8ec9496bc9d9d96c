/*
 * Double-precision 3D vector with public x, y and z components. It provides componentwise
 * arithmetic, a dot product through operator* and a cross product through operator^, plus
 * conversions from points and float types. Matrix multiplication treats the vector as a row, and
 * indexing reads the three components as one contiguous array.
 */
#ifndef MAYAHOST_MVECTOR_H
#define MAYAHOST_MVECTOR_H
#include <cmath>
#include <iosfwd>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

class MMatrix;
class MPoint;
class MFloatVector;
class MFloatPoint;

// Double precision 3D vector. Matrices multiply row vectors: v * m.
class MVector {
public:
    enum Axis { kXaxis, kYaxis, kZaxis, kWaxis };

    MVector() = default;
    // z defaults to 0, so MVector(1, 2) is (1, 2, 0).
    MVector(double xx, double yy, double zz = 0.0) : x(xx), y(yy), z(zz) {}
    MVector(const double d[3]) : x(d[0]), y(d[1]), z(d[2]) {}
    MVector(const float d[3]) : x(d[0]), y(d[1]), z(d[2]) {}
    MVector(const MVector&) = default;
    MVector(const MPoint& p);
    MVector(const MFloatVector& v);
    MVector(const MFloatPoint& p);
    MVector& operator=(const MVector&) = default;

    // Indexing treats x, y and z as three adjacent doubles starting at x, so i must be 0, 1 or 2.
    double operator()(unsigned int i) const { return (&x)[i]; }
    double operator[](unsigned int i) const { return (&x)[i]; }
    double& operator[](unsigned int i) { return (&x)[i]; }

    MVector operator+(const MVector& o) const { return MVector(x + o.x, y + o.y, z + o.z); }
    MVector operator-(const MVector& o) const { return MVector(x - o.x, y - o.y, z - o.z); }
    MVector operator-() const { return MVector(-x, -y, -z); }
    MVector& operator+=(const MVector& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    MVector& operator-=(const MVector& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    MVector operator*(double s) const { return MVector(x * s, y * s, z * s); }
    MVector& operator*=(double s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Dividing by zero follows IEEE double rules and yields infinities or NaN rather than an
    // error.
    MVector operator/(double s) const { return MVector(x / s, y / s, z / s); }
    MVector& operator/=(double s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    // Dot product.
    double operator*(const MVector& o) const { return x * o.x + y * o.y + z * o.z; }
    // Cross product.
    MVector operator^(const MVector& o) const {
        // For example, xAxis ^ yAxis = (0·0 − 0·1, 0·0 − 1·0, 1·1 − 0·0) = (0, 0, 1).
        return MVector(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }
    // Row vector times matrix; the translation row is ignored.
    MVector operator*(const MMatrix& m) const;
    MVector& operator*=(const MMatrix& m);
    friend MVector operator*(const MMatrix& m, const MVector& v);
    // Lets the scalar appear on the left, as in 2.0 * v, by reusing v * s.
    friend MVector operator*(double s, const MVector& v) { return v * s; }

    // Compares exactly; values that have gone through arithmetic should use isEquivalent instead.
    bool operator==(const MVector& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const MVector& o) const { return !(*this == o); }
    bool isEquivalent(const MVector& o, double tolerance = 1.0e-10) const;
    bool isParallel(const MVector& o, double tolerance = 1.0e-10) const;

    // For example, (3, 4, 0) has length 5.
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    MVector normal() const;
    MStatus normalize();
    double angle(const MVector& o) const;
    MVector transformAsNormal(const MMatrix& m) const;
    MStatus get(double d[3]) const {
        d[0] = x;
        d[1] = y;
        d[2] = z;
        return MStatus::kSuccess;
    }

    static const MVector zero;
    static const MVector one;
    static const MVector xAxis;
    static const MVector yAxis;
    static const MVector zAxis;
    static const MVector xNegAxis;
    static const MVector yNegAxis;
    static const MVector zNegAxis;

    friend std::ostream& operator<<(std::ostream& os, const MVector& v);

    // Zero by default, so MVector() is the zero vector.
    double x = 0.0, y = 0.0, z = 0.0;
};

#endif
