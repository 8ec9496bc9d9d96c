#ifndef MAYAHOST_MFNGEOMETRYFILTER_H
#define MAYAHOST_MFNGEOMETRYFILTER_H
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MStatus.h>

// Function set for deformers: the shapes feeding input[].inputGeometry and the shapes fed by outputGeometry[].
// Plug indices are the logical indices of those arrays.
class MFnGeometryFilter : public MFnDependencyNode {
public:
    MFnGeometryFilter() = default;
    MFnGeometryFilter(const MObject& object, MStatus* ReturnStatus = nullptr);
    MFn::Type type() const override { return MFn::kGeometryFilt; }

    // Source node of every connected input[].inputGeometry, in index order.
    MStatus getInputGeometry(MObjectArray& objects) const;
    // Destination shape of every connected outputGeometry[], in index order.
    MStatus getOutputGeometry(MObjectArray& objects) const;
    MObject inputShapeAtIndex(unsigned int plugIndex, MStatus* ReturnStatus = nullptr) const;
    MObject outputShapeAtIndex(unsigned int plugIndex, MStatus* ReturnStatus = nullptr) const;
    unsigned int indexForOutputShape(const MObject& shape, MStatus* ReturnStatus = nullptr) const;
    MStatus getPathAtIndex(unsigned int plugIndex, MDagPath& path) const;
    unsigned int numOutputConnections(MStatus* ReturnStatus = nullptr) const;
    unsigned int indexForOutputConnection(unsigned int connectionIndex, MStatus* ReturnStatus = nullptr) const;
    float envelope(MStatus* ReturnStatus = nullptr) const;
    MStatus setEnvelope(float envelope);
};

#endif
