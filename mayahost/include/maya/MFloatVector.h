/*
 * Single precision 3D vector with three public floats that default to zero, plus inline
 * component-wise arithmetic. operator* between two vectors is the dot product and operator^ is the
 * cross product, while operator* and operator/ with a scalar scale the vector. The friend s*v
 * forwards to v*s. Indexing reads through the address of x, assuming x, y and z are contiguous,
 * and does no range check.
 */
#ifndef MAYAHOST_MFLOATVECTOR_H
#define MAYAHOST_MFLOATVECTOR_H
#include <cmath>
#include <iosfwd>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

class MVector;
class MFloatPoint;
class MFloatMatrix;

// Single precision 3D vector.
class MFloatVector {
public:
    MFloatVector() = default;
    // z defaults to 0, so MFloatVector(1,2) is (1,2,0).
    MFloatVector(float xx, float yy, float zz = 0.0f) : x(xx), y(yy), z(zz) {}
    MFloatVector(const float d[3]) : x(d[0]), y(d[1]), z(d[2]) {}
    MFloatVector(const MFloatVector&) = default;
    MFloatVector(const MVector& v);
    MFloatVector(const MFloatPoint& p);
    MFloatVector& operator=(const MFloatVector&) = default;

    // Valid indices are 0..2, because the class holds only x, y and z.
    float operator()(unsigned int i) const { return (&x)[i]; }
    float operator[](unsigned int i) const { return (&x)[i]; }
    float& operator[](unsigned int i) { return (&x)[i]; }

    MFloatVector operator+(const MFloatVector& o) const { return MFloatVector(x + o.x, y + o.y, z + o.z); }
    MFloatVector operator-(const MFloatVector& o) const { return MFloatVector(x - o.x, y - o.y, z - o.z); }
    MFloatVector operator-() const { return MFloatVector(-x, -y, -z); }
    MFloatVector& operator+=(const MFloatVector& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    MFloatVector& operator-=(const MFloatVector& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    MFloatVector operator*(float s) const { return MFloatVector(x * s, y * s, z * s); }
    MFloatVector& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // Each component is divided by s with no zero test, so s = 0 gives infinities or NaN under
    // IEEE float rules.
    MFloatVector operator/(float s) const { return MFloatVector(x / s, y / s, z / s); }
    MFloatVector& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    // Dot product: (1,2,3)*(4,5,6) = 4+10+18 = 32.
    float operator*(const MFloatVector& o) const { return x * o.x + y * o.y + z * o.z; }
    // Cross product in right-handed order: (1,0,0)^(0,1,0) gives (0,0,1).
    MFloatVector operator^(const MFloatVector& o) const {
        return MFloatVector(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }
    friend MFloatVector operator*(float s, const MFloatVector& v) { return v * s; }

    // Exact float equality, so results of rounding rarely compare equal; isEquivalent takes a
    // tolerance.
    bool operator==(const MFloatVector& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const MFloatVector& o) const { return !(*this == o); }
    bool isEquivalent(const MFloatVector& o, float tolerance = 1.0e-5f) const;

    // Euclidean length; (3,4,0) gives 5.
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    MFloatVector normal() const;
    MStatus normalize();
    MStatus get(float d[3]) const {
        d[0] = x;
        d[1] = y;
        d[2] = z;
        return MStatus::kSuccess;
    }

    static const MFloatVector zero;
    static const MFloatVector one;
    static const MFloatVector xAxis;
    static const MFloatVector yAxis;
    static const MFloatVector zAxis;

    friend std::ostream& operator<<(std::ostream& os, const MFloatVector& v);

    float x = 0.0f, y = 0.0f, z = 0.0f;
};

#endif
