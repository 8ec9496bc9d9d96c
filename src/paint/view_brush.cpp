/*
 * Adapts the active Maya 3D viewport to the BrushView interface, turning a view pixel into a near
 * and a far world point.
 */
#include "paint/view_brush.h"

#include <maya/MPoint.h>

#include <limits>

namespace velane {

ActiveViewBrush::ActiveViewBrush() {
    MStatus status;
    view_ = M3dView::active3dView(&status);
    // If the active3dView lookup fails, the brush is marked invalid, and viewToWorld then always
    // returns false.
    valid_ = static_cast<bool>(status);
}

bool ActiveViewBrush::viewToWorld(int x, int y, double nearPoint[3], double farPoint[3]) const {
    // M3dView::viewToWorld takes shorts, so coordinates outside ±32767 are refused instead of
    // wrapping in the cast.
    const int limit = std::numeric_limits<short>::max();
    if (!valid_ || x < -limit || x > limit || y < -limit || y > limit)
        return false;
    MPoint nearPt, farPt;
    if (!view_.viewToWorld(static_cast<short>(x), static_cast<short>(y), nearPt, farPt))
        return false;
    nearPoint[0] = nearPt.x;
    nearPoint[1] = nearPt.y;
    nearPoint[2] = nearPt.z;
    farPoint[0] = farPt.x;
    farPoint[1] = farPt.y;
    farPoint[2] = farPt.z;
    return true;
}

} // namespace velane
