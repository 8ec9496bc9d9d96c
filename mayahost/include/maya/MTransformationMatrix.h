/*
 * Keeps a transform as a separate translation vector, rotation quaternion and per-axis scale, not
 * as one matrix, so each part can be read or replaced without disturbing the others. asMatrix and
 * asMatrixInverse build a full matrix from these parts when one is needed.
 */
#ifndef MAYAHOST_MTRANSFORMATIONMATRIX_H
#define MAYAHOST_MTRANSFORMATIONMATRIX_H
#include <maya/MEulerRotation.h>
#include <maya/MMatrix.h>
#include <maya/MQuaternion.h>
#include <maya/MSpace.h>
#include <maya/MStatus.h>
#include <maya/MVector.h>

// Translation, rotation and scale as separate components (scale * rotate * translate).
class MTransformationMatrix {
public:
    // kInvalid and kLast bracket the six valid orders, which take the values 1 to 6.
    enum RotationOrder { kInvalid, kXYZ, kYZX, kZXY, kXZY, kYXZ, kZYX, kLast };

    MTransformationMatrix() = default;
    MTransformationMatrix(const MMatrix& matrix);
    MTransformationMatrix(const MTransformationMatrix&) = default;
    MTransformationMatrix& operator=(const MTransformationMatrix&) = default;

    MMatrix asMatrix() const;
    MMatrix asMatrixInverse() const;
    MVector getTranslation(MSpace::Space space, MStatus* ReturnStatus = nullptr) const;
    MStatus setTranslation(const MVector& vector, MSpace::Space space);
    MQuaternion rotation() const;
    MEulerRotation eulerRotation() const;
    MStatus rotateTo(const MQuaternion& q);
    MStatus rotateTo(const MEulerRotation& e);
    MStatus getScale(double scale[3], MSpace::Space space) const;
    MStatus setScale(const double scale[3], MSpace::Space space);
    // Compares within a tolerance instead of exactly, because the parts come from floating-point
    // arithmetic.
    bool isEquivalent(const MTransformationMatrix& other, double tolerance = 1.0e-10) const;

    static const MTransformationMatrix identity;

private:
    // A default-constructed transform has zero translation, the quaternion's default rotation and
    // unit scale on all three axes.
    MVector t_;
    MQuaternion r_;
    double s_[3] = {1.0, 1.0, 1.0};
};

#endif
