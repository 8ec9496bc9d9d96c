/*
 * Holds three public angles in radians plus a rotation order and converts them to a matrix or
 * quaternion; equality compares every field exactly, while isEquivalent allows a tolerance.
 */
#ifndef MAYAHOST_MEULERROTATION_H
#define MAYAHOST_MEULERROTATION_H
#include <maya/MMatrix.h>
#include <maya/MVector.h>

class MQuaternion;

// Euler angles in radians with a rotation order.
class MEulerRotation {
public:
    enum RotationOrder { kXYZ, kYZX, kZXY, kXZY, kYXZ, kZYX };

    MEulerRotation() = default;
    MEulerRotation(double xx, double yy, double zz, RotationOrder ord = kXYZ) : x(xx), y(yy), z(zz), order(ord) {}
    // Takes the vector's x, y and z as the three angles.
    MEulerRotation(const MVector& v, RotationOrder ord = kXYZ) : x(v.x), y(v.y), z(v.z), order(ord) {}
    MEulerRotation(const MEulerRotation&) = default;
    MEulerRotation& operator=(const MEulerRotation&) = default;

    MMatrix asMatrix() const;
    MQuaternion asQuaternion() const;
    // Drops the rotation order.
    MVector asVector() const { return MVector(x, y, z); }
    // Exact comparison: the same angles with a different order, or angles off by 1e-12, are
    // unequal.
    bool operator==(const MEulerRotation& o) const { return x == o.x && y == o.y && z == o.z && order == o.order; }
    bool operator!=(const MEulerRotation& o) const { return !(*this == o); }
    bool isEquivalent(const MEulerRotation& o, double tolerance = 1.0e-10) const;
    MEulerRotation& setValue(double xx, double yy, double zz, RotationOrder ord = kXYZ);
    // XYZ angles of a rotation matrix.
    static MEulerRotation decompose(const MMatrix& matrix, RotationOrder ord = kXYZ);

    double x = 0.0, y = 0.0, z = 0.0;
    RotationOrder order = kXYZ;
};

#endif
