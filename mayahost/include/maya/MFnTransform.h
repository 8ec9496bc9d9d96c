/*
 * Function set for transform nodes, built from either an object or a DAG path; create() adds a new
 * transform, with the null object as the default parent. The whole transformation can be read and
 * set as one matrix, or translate, rotate and scale can be handled one at a time. Rotation comes
 * either as Euler angles, whose order rotationOrder() reports, or as a quaternion in a chosen
 * space.
 */
#ifndef MAYAHOST_MFNTRANSFORM_H
#define MAYAHOST_MFNTRANSFORM_H
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MQuaternion.h>
#include <maya/MSpace.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

// Function set for transforms (and joints): translate, rotate, scale.
class MFnTransform : public MFnDagNode {
public:
    MFnTransform() = default;
    MFnTransform(const MObject& object, MStatus* ReturnStatus = nullptr);
    MFnTransform(const MDagPath& path, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kTransform; }

    MObject create(const MObject& parent = MObject::kNullObj, MStatus* ReturnStatus = nullptr);

    MTransformationMatrix transformation(MStatus* ReturnStatus = nullptr) const;
    MStatus set(const MTransformationMatrix& transform);

    // kTransform/kObject: the translate attribute; kWorld: the world position of the pivot.
    MVector getTranslation(MSpace::Space space, MStatus* ReturnStatus = nullptr) const;
    MVector translation(MSpace::Space space, MStatus* ReturnStatus = nullptr) const;
    MStatus setTranslation(const MVector& vec, MSpace::Space space);
    MStatus translateBy(const MVector& vec, MSpace::Space space);

    MStatus getRotation(MEulerRotation& rotation) const;
    MStatus getRotation(MQuaternion& rotation, MSpace::Space space = MSpace::kTransform) const;
    MStatus setRotation(const MEulerRotation& rotation);
    MStatus setRotation(const MQuaternion& rotation, MSpace::Space space = MSpace::kTransform);
    MEulerRotation::RotationOrder rotationOrder(MStatus* ReturnStatus = nullptr) const;

    // scale points at three doubles, one per axis, on both get and set.
    MStatus getScale(double scale[3]) const;
    MStatus setScale(const double scale[3]);
};

#endif
