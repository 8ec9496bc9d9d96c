#ifndef MAYAHOST_MFNSKINCLUSTER_H
#define MAYAHOST_MFNSKINCLUSTER_H
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnGeometryFilter.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>

// Function set for skinCluster nodes.
//
// Influence indices passed to and returned by the weight calls are physical indices: the position of an influence
// among the existing logical indices of matrix[] (ascending). indexForInfluenceObject returns the logical index.
// The path argument names the deformed (output) shape; components are mesh vertex components (a null object or a
// complete component means every vertex). Weight arrays are laid out vertex by vertex: values[k * influences + e].
class MFnSkinCluster : public MFnGeometryFilter {
public:
    MFnSkinCluster() = default;
    MFnSkinCluster(const MObject& object, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kSkinClusterFilter; }

    // Paths of the DAG nodes connected to matrix[], in physical order (unconnected elements are left out).
    unsigned int influenceObjects(MDagPathArray& paths, MStatus* ReturnStatus = nullptr) const;
    unsigned int indexForInfluenceObject(const MDagPath& mpath, MStatus* ReturnStatus = nullptr) const;

    MStatus getWeights(const MDagPath& path, const MObject& components, MDoubleArray& weights,
                       unsigned int& influenceCount) const;
    MStatus getWeights(const MDagPath& path, const MObject& components, unsigned int influenceIndex,
                       MDoubleArray& weights) const;
    MStatus getWeights(const MDagPath& path, const MObject& components, MIntArray& influenceIndices,
                       MDoubleArray& weights) const;

    // values holds one weight per vertex and influence, or one per influence applied to every vertex. With
    // normalize, the other influences of each vertex are rescaled so that its weights add up to 1. oldValues gets
    // the previous weights of the given influences in the same layout.
    MStatus setWeights(const MDagPath& path, const MObject& components, unsigned int jointIndex, double value,
                       bool normalize = true, MDoubleArray* oldValues = nullptr);
    MStatus setWeights(const MDagPath& path, const MObject& components, MIntArray& influenceIndices,
                       MDoubleArray& values, bool normalize = true, MDoubleArray* oldValues = nullptr);

    MStatus getBlendWeights(const MDagPath& path, const MObject& components, MDoubleArray& weights) const;
    MStatus setBlendWeights(const MDagPath& path, const MObject& components, const MDoubleArray& weights);

    MStatus getPointsAffectedByInfluence(const MDagPath& path, MSelectionList& result, MDoubleArray& weights);
};

#endif
