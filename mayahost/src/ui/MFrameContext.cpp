/*
 * Implements the renderer's frame context by capturing the active view's size and the active
 * camera's name when it is built. Each query looks the camera up again by that name, so a camera
 * deleted or renamed since then is not found and the query fails, while the captured size stays in
 * use. View and projection matrices are both built from the ui module's camera projection.
 */
#include <maya/MFrameContext.h>

#include "core/scene.h"
#include "ui/view.h"

namespace MHWRender {

namespace {

// The camera shape the frame was made for, when it still exists.
mh::NodePtr cameraOf(const MString& name) {
    // No camera was active when the frame was made.
    if (name.length() == 0)
        return nullptr;
    mh::NodePtr node = mh::Scene::get().findNode(name.asChar());
    // A node that now has the name but is not a camera is rejected.
    return node && node->type()->apiType == MFn::kCamera ? node : nullptr;
}

// Projection in Maya's row-vector convention (point * matrix), OpenGL clip space.
MMatrix projectionMatrix(const mh::ui::CameraProjection& p) {
    const double n = p.nearClip, f = p.farClip;
    double m[4][4] = {{1.0 / p.halfWidth, 0, 0, 0}, {0, 1.0 / p.halfHeight, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    if (p.orthographic) {
        // Orthographic depth is linear: z = -n maps to -1 and z = -f to +1.
        m[2][2] = -2.0 / (f - n);
        m[3][2] = -(f + n) / (f - n);
        m[3][3] = 1.0;
    } else {
        m[2][2] = -(f + n) / (f - n);
        // In row-vector form the -1 at [2][3] puts -z into w, so after the divide z = -n gives -1
        // and z = -f gives +1.
        m[2][3] = -1.0;
        m[3][2] = -2.0 * f * n / (f - n);
    }
    return MMatrix(m);
}

MStatus set(MStatus* rs, MStatus::MStatusCode code) {
    if (rs)
        *rs = code;
    return code;
}

} // namespace

MFrameContext::MFrameContext() {
    const mh::ui::ActiveView& view = mh::ui::activeView();
    width_ = view.width;
    height_ = view.height;
    mh::NodePtr camera = mh::ui::activeCamera();
    camera_ = camera ? MString(camera->name().c_str()) : MString();
}

MFrameContext::~MFrameContext() = default;

MMatrix MFrameContext::getMatrix(MatrixType mtype, MStatus* ReturnStatus) const {
    mh::NodePtr camera = cameraOf(camera_);
    if (!camera) {
        set(ReturnStatus, MStatus::kFailure);
        return MMatrix();
    }
    set(ReturnStatus, MStatus::kSuccess);
    const mh::ui::CameraProjection p = mh::ui::cameraProjection(*camera, width_, height_);
    MMatrix m;
    switch (mtype) {
    case kViewMtx:
    case kViewTransposeMtx:
    case kViewInverseMtx:
    case kViewTranspInverseMtx: m = p.worldInverse; break;
    case kProjectionMtx:
    case kProjectionTranposeMtx:
    case kProjectionInverseMtx:
    case kProjectionTranspInverseMtx: m = projectionMatrix(p); break;
    // Other types get the view-projection product, applied to a row vector as view first, then
    // projection.
    default: m = p.worldInverse * projectionMatrix(p); break;
    }
    // Variant 3 inverts and then transposes; the order does not change the result, since the
    // transpose of an inverse is the inverse of the transpose.
    const int variant = static_cast<int>(mtype) % 4; // plain, transposed, inverse, transposed inverse
    if (variant >= 2)
        m = m.inverse();
    if (variant % 2 == 1)
        m = m.transpose();
    return m;
}

MStatus MFrameContext::getViewportDimensions(int& originX, int& originY, int& width, int& height) const {
    // The origin is always 0, 0.
    originX = 0;
    originY = 0;
    width = width_;
    height = height_;
    return MStatus::kSuccess;
}

MDagPath MFrameContext::getCurrentCameraPath(MStatus* ReturnStatus) const {
    MDagPath path;
    mh::NodePtr camera = cameraOf(camera_);
    if (!camera) {
        set(ReturnStatus, MStatus::kFailure);
        return path;
    }
    // The path lookup's own status is passed through.
    const MStatus status = MDagPath::getAPathTo(mh::toMObject(camera), path);
    if (ReturnStatus)
        *ReturnStatus = status;
    return path;
}

MStatus MFrameContext::worldToViewport(const MPoint& worldPoint, double& x_pos, double& y_pos) const {
    mh::NodePtr camera = cameraOf(camera_);
    if (!camera)
        return MStatus::kFailure;
    const mh::ui::CameraProjection p = mh::ui::cameraProjection(*camera, width_, height_);
    // Unlike M3dView::worldToView, a point that worldToPixel rejects is a failure here, and
    // accepted points are not checked against the viewport size.
    if (!mh::ui::worldToPixel(p, width_, height_, worldPoint, x_pos, y_pos))
        return MStatus::kFailure;
    return MStatus::kSuccess;
}

MStatus MFrameContext::viewportToWorld(const double x_pos, const double y_pos, MPoint& nearPoint,
                                       MPoint& farPoint) const {
    mh::NodePtr camera = cameraOf(camera_);
    if (!camera)
        return MStatus::kFailure;
    const mh::ui::CameraProjection p = mh::ui::cameraProjection(*camera, width_, height_);
    // Fractional pixel positions are passed through without rounding.
    mh::ui::pixelToWorld(p, width_, height_, x_pos, y_pos, nearPoint, farPoint);
    return MStatus::kSuccess;
}

} // namespace MHWRender
