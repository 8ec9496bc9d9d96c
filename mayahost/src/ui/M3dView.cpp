/*
 * Implements M3dView over the host's one active view: a view made by active3dView reads the
 * current camera and view size at every call, while a default-constructed view (id -1) fails every
 * query. Conversions between pixels and world space go through the camera projection computed by
 * the ui module.
 */
#include <maya/M3dView.h>

#include "core/scene.h"
#include "ui/view.h"

#include <cmath>

namespace {

// Stores the code through the optional status pointer and returns it, so callers may pass null.
MStatus set(MStatus* rs, MStatus::MStatusCode code) {
    if (rs)
        *rs = code;
    return code;
}

// The projection of the active view, or null when no camera can be had.
bool projection(mh::ui::CameraProjection& out, int& width, int& height) {
    mh::NodePtr camera = mh::ui::activeCamera();
    if (!camera)
        return false;
    width = mh::ui::activeView().width;
    height = mh::ui::activeView().height;
    out = mh::ui::cameraProjection(*camera, width, height);
    return true;
}

} // namespace

M3dView::M3dView() : fViewId(-1) {}
M3dView::~M3dView() = default;

M3dView M3dView::active3dView(MStatus* ReturnStatus) {
    M3dView view;
    // Id 0 marks a view made here; the view is returned even when no camera exists, and only the
    // status tells.
    view.fViewId = 0;
    set(ReturnStatus, mh::ui::activeCamera() ? MStatus::kSuccess : MStatus::kFailure);
    return view;
}

MStatus M3dView::viewToWorld(short x_pos, short y_pos, MPoint& worldPt, MVector& worldVector) const {
    MPoint farPt;
    MStatus status = viewToWorld(x_pos, y_pos, worldPt, farPt);
    // The direction is written only on success and points from the near clip point towards the far
    // one.
    if (status)
        worldVector = (farPt - worldPt).normal();
    return status;
}

MStatus M3dView::viewToWorld(short x_pos, short y_pos, MPoint& nearClipPt, MPoint& farClipPt) const {
    mh::ui::CameraProjection p;
    int width = 0, height = 0;
    if (fViewId < 0 || !projection(p, width, height))
        return MStatus::kFailure;
    mh::ui::pixelToWorld(p, width, height, x_pos, y_pos, nearClipPt, farClipPt);
    return MStatus::kSuccess;
}

bool M3dView::worldToView(const MPoint& worldPt, short& x_pos, short& y_pos, MStatus* ReturnStatus) const {
    mh::ui::CameraProjection p;
    int width = 0, height = 0;
    if (fViewId < 0 || !projection(p, width, height)) {
        set(ReturnStatus, MStatus::kFailure);
        return false;
    }
    set(ReturnStatus, MStatus::kSuccess);
    double x = 0.0, y = 0.0;
    const bool inFront = mh::ui::worldToPixel(p, width, height, worldPt, x, y);
    // Pixel values are clamped into the short range before rounding, so an off-screen point at x
    // 40000.4 gives 32767 instead of overflowing the cast.
    const double limit = 32767.0;
    x_pos = static_cast<short>(std::lround(std::fmax(-limit, std::fmin(limit, x))));
    y_pos = static_cast<short>(std::lround(std::fmax(-limit, std::fmin(limit, y))));
    // True only for a point that worldToPixel accepts and that lands within 0..width and
    // 0..height, both ends included.
    return inFront && x_pos >= 0 && x_pos <= width && y_pos >= 0 && y_pos <= height;
}

int M3dView::portWidth(MStatus* ReturnStatus) const {
    set(ReturnStatus, fViewId < 0 ? MStatus::kFailure : MStatus::kSuccess);
    return fViewId < 0 ? 0 : mh::ui::activeView().width;
}

int M3dView::portHeight(MStatus* ReturnStatus) const {
    set(ReturnStatus, fViewId < 0 ? MStatus::kFailure : MStatus::kSuccess);
    return fViewId < 0 ? 0 : mh::ui::activeView().height;
}

MStatus M3dView::getCamera(MDagPath& camera) {
    mh::NodePtr shape = fViewId < 0 ? nullptr : mh::ui::activeCamera();
    if (!shape)
        return MStatus::kFailure;
    return MDagPath::getAPathTo(mh::toMObject(shape), camera);
}
