/*
 * Rotation quaternion with x, y, z as the imaginary part and w as the real part. Default
 * construction gives the identity (0, 0, 0, 1). Component-wise operations are inline, while
 * conversions, products and normalisation are only declared.
 */
#ifndef MAYAHOST_MQUATERNION_H
#define MAYAHOST_MQUATERNION_H
#include <maya/MMatrix.h>
#include <maya/MVector.h>

class MEulerRotation;

// Rotation quaternion (x, y, z imaginary, w real).
class MQuaternion {
public:
    MQuaternion() = default;
    MQuaternion(double xx, double yy, double zz, double ww) : x(xx), y(yy), z(zz), w(ww) {}
    MQuaternion(double angle, const MVector& axis);
    MQuaternion(const MVector& a, const MVector& b);
    MQuaternion(const MQuaternion&) = default;
    MQuaternion& operator=(const MQuaternion&) = default;
    MQuaternion& operator=(const MMatrix& matrix);

    MMatrix asMatrix() const;
    MEulerRotation asEulerRotation() const;
    MQuaternion operator*(const MQuaternion& o) const;
    // Adds component-wise and does not renormalise, so the sum of two unit quaternions is
    // generally not unit length.
    MQuaternion operator+(const MQuaternion& o) const { return MQuaternion(x + o.x, y + o.y, z + o.z, w + o.w); }
    // Flips all four components; -q describes the same rotation as q, yet operator== treats them
    // as different.
    MQuaternion operator-() const { return MQuaternion(-x, -y, -z, -w); }
    // Compares components exactly; isEquivalent takes a tolerance instead.
    bool operator==(const MQuaternion& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const MQuaternion& o) const { return !(*this == o); }
    bool isEquivalent(const MQuaternion& o, double tolerance = 1.0e-10) const;
    MQuaternion normal() const;
    MQuaternion& normalizeIt();
    // Negates only the imaginary part; for a unit quaternion this equals the inverse.
    MQuaternion conjugate() const { return MQuaternion(-x, -y, -z, w); }
    MQuaternion inverse() const;
    bool getAxisAngle(MVector& axis, double& theta) const;

    static const MQuaternion identity;

    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

#endif
