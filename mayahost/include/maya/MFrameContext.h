#ifndef MAYAHOST_MFRAMECONTEXT_H
#define MAYAHOST_MFRAMECONTEXT_H
#include <maya/MDagPath.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace MHWRender {

// How an object is shown in the viewport.
enum DisplayStatus {
    kActive,
    kLive,
    kDormant,
    kInvisible,
    kHilite,
    kTemplate,
    kActiveTemplate,
    kActiveComponent,
    kLead,
    kIntermediateObject,
    kActiveAffected,
    kNoStatus
};

// What Viewport 2.0 knows about the frame being drawn: the camera, its matrices and the viewport.
// Viewport coordinates are pixels with the origin at the bottom left corner.
class MFrameContext {
public:
    enum MatrixType {
        kViewMtx,
        kViewTransposeMtx,
        kViewInverseMtx,
        kViewTranspInverseMtx,
        kProjectionMtx,
        kProjectionTranposeMtx,
        kProjectionInverseMtx,
        kProjectionTranspInverseMtx,
        kViewProjMtx,
        kViewProjTransposeMtx,
        kViewProjInverseMtx,
        kViewProjTranspInverseMtx
    };

    MMatrix getMatrix(MatrixType mtype, MStatus* ReturnStatus = NULL) const;
    MStatus getViewportDimensions(int& originX, int& originY, int& width, int& height) const;
    MDagPath getCurrentCameraPath(MStatus* ReturnStatus = NULL) const;
    MStatus worldToViewport(const MPoint& worldPoint, double& x_pos, double& y_pos) const;
    MStatus viewportToWorld(const double x_pos, const double y_pos, MPoint& nearPoint, MPoint& farPoint) const;

    virtual ~MFrameContext();

#ifdef MAYAHOST_INTERNAL
    // Host side: the frame of the active view as it is now (its size and the camera it looks through).
    MFrameContext();
#endif

protected:
#ifndef MAYAHOST_INTERNAL
    MFrameContext();
#endif

private:
    MFrameContext(const MFrameContext&) = delete;
    MFrameContext& operator=(const MFrameContext&) = delete;
    int width_ = 0;
    int height_ = 0;
    MString camera_; // the camera shape's name, empty when the view has no camera
};

} // namespace MHWRender

#endif
