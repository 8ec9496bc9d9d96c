#ifndef MAYAHOST_M3DVIEW_H
#define MAYAHOST_M3DVIEW_H
#include <maya/MDagPath.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MVector.h>

// A 3D viewport. Pixel coordinates start at the bottom left corner of the port.
class M3dView {
public:
    M3dView();
    virtual ~M3dView();

    static M3dView active3dView(MStatus* ReturnStatus = NULL);

    // The world point on the near clipping plane under the pixel and the unit direction of the ray
    // through it.
    MStatus viewToWorld(short x_pos, short y_pos, MPoint& worldPt, MVector& worldVector) const;
    // The points under the pixel on the near and the far clipping plane.
    MStatus viewToWorld(short x_pos, short y_pos, MPoint& nearClipPt, MPoint& farClipPt) const;
    // The pixel of a world point; false when the point lies behind the camera or outside the port.
    bool worldToView(const MPoint& worldPt, short& x_pos, short& y_pos, MStatus* ReturnStatus = NULL) const;

    int portWidth(MStatus* ReturnStatus = NULL) const;
    int portHeight(MStatus* ReturnStatus = NULL) const;

    MStatus getCamera(MDagPath& camera);
    // Redraws the view (every shape's Viewport 2.0 override updates and draws again).
    MStatus refresh(bool all = false, bool force = false);

private:
    int fViewId;
};

#endif
