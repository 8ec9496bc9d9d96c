// What the paint tool draws in the view: the brush, the brush being resized and
// the influence sampler.
#include "engine/skin_layer_manager.h"
#include "host/script_callbacks.h"
#include "paint/paint_context.h"
#include "paint/view_brush.h"

#include <maya/M3dView.h>
#include <maya/MColor.h>
#include <maya/MDagPath.h>
#include <maya/MFrameContext.h>
#include <maya/MPoint.h>
#include <maya/MHWGeometry.h>
#include <maya/MUIDrawManager.h>
#include <maya/MVector.h>
#include <maya/MViewport2Renderer.h>

#include <cmath>

using MHWRender::MFrameContext;
using MHWRender::MUIDrawManager;

namespace {

const MColor kRed(1.0f, 0.0f, 0.0f, 1.0f);
const MColor kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const MColor kGreen(0.0f, 1.0f, 0.0f, 1.0f);
const MColor kDarkBlue(0.0f, 0.016f, 0.376f, 1.0f);

MPoint toPoint(const velane::Vec3f& v) { return MPoint(v.x, v.y, v.z); }
MVector toVector(const velane::Vec3f& v) { return MVector(v.x, v.y, v.z); }

// The inner dashed ring of the soft and gaussian shapes, as a fraction of the radius; 0 for none.
double innerRing(int32_t shape) {
    // Example: a soft brush with a screen radius of 40 px gets a dashed ring at 0.66 × 40 = 26.4
    // px.
    if (shape == velane::kBrushSoft)
        return 0.66;
    if (shape == velane::kBrushGaussian)
        return 0.33;
    return 0.0;
}

// Distance from a point to the line through a and b.
double distanceToLine(const MPoint& p, const MPoint& a, const MPoint& b) {
    const MVector axis = b - a;
    const double len = axis.length();
    // If a and b coincide there is no direction, so the plain distance to a is used.
    if (len < 1e-12)
        return (p - a).length();
    // The length of the cross product divided by the axis length is the perpendicular distance.
    // Example: p=(0,3,0), a=(0,0,0), b=(2,0,0) gives a cross product of length 6, and 6/2 = 3.
    return ((p - a) ^ axis).length() / len;
}

} // namespace

void PaintContext::refresh() {
    // The display shape's geometry is flagged so that Viewport 2.0 reads the painted weights
    // again. Only the active view is then redrawn.
    if (!displayShape_.isNull())
        MHWRender::MRenderer::setGeometryDrawDirty(displayShape_, true);
    M3dView::active3dView().refresh(false, false);
}

MStatus PaintContext::drawFeedback(MUIDrawManager& drawMgr, const MFrameContext& context) {
    // Only in the view the frame is drawn for.
    MStatus status;
    const MDagPath frameCamera = context.getCurrentCameraPath(&status);
    MDagPath viewCamera;
    M3dView view = M3dView::active3dView();
    // drawFeedback runs for each view. Drawing only where the frame's camera matches the active
    // view's camera puts the brush in a single view, and an unreadable camera draws nothing.
    if (!status || !view.getCamera(viewCamera) || !(frameCamera == viewCamera))
        return MStatus::kSuccess;
    // Nothing bound: no brush (the last hit and pointer are from the mesh let go).
    if (!manager_)
        return MStatus::kSuccess;

    // Resizing comes first: while it is on, nothing is drawn until the button is down. The sampler
    // comes second, and the brush is drawn otherwise.
    if (resizing_) {
        if (mouseDown_)
            drawResize(drawMgr, context);
        return MStatus::kSuccess;
    }
    if (sampler_.active) {
        drawSampler(drawMgr, context);
        return MStatus::kSuccess;
    }
    drawBrush(drawMgr, context);
    return MStatus::kSuccess;
}

void PaintContext::drawBrush(MUIDrawManager& drawMgr, const MFrameContext&) {
    const velane::BrushSettings& s = effectiveSettings_;
    const double ring = innerRing(s.brushShape);
    const MPoint pointer(pointerX_, pointerY_);
    // In screen projection the circle sits at the pointer with the screen radius, whether or not
    // the mesh is hit.
    if (s.brushProjectionMode == velane::kProjectScreen) {
        drawMgr.beginDrawable(MUIDrawManager::kAutomatic);
        drawMgr.setDepthPriority(50);
        drawMgr.setColor(kRed);
        drawMgr.circle2d(pointer, s.screenRadius, false);
        if (ring > 0.0) {
            drawMgr.setColor(kWhite);
            drawMgr.setLineStyle(MUIDrawManager::kDashed);
            drawMgr.circle2d(pointer, ring * s.screenRadius, false);
        }
        drawMgr.endDrawable();
        return;
    }
    // In surface projection the circle lies on the surface at the hit, facing its normal, so
    // without a hit nothing is drawn. A small filled dot also marks the pointer.
    if (!hit_.hit)
        return;
    drawMgr.beginDrawable();
    drawMgr.setDepthPriority(MHWRender::MRenderItem::sDormantWireDepthPriority);
    drawMgr.setColor(kRed);
    drawMgr.circle(toPoint(hit_.point), toVector(hit_.normal), s.surfaceRadius, false);
    drawMgr.circle2d(pointer, 2.2, true);
    if (ring > 0.0) {
        drawMgr.setColor(kWhite);
        drawMgr.setLineStyle(MUIDrawManager::kDashed);
        drawMgr.circle(toPoint(hit_.point), toVector(hit_.normal), ring * s.surfaceRadius, false);
    }
    drawMgr.endDrawable();
}

// Drawing is also where the new radius is computed. Each drag frame measures from the press point,
// stores the result in the effective settings, then copies both radii into the current brush
// record and announces the change.
void PaintContext::drawResize(MUIDrawManager& drawMgr, const MFrameContext& context) {
    const MPoint press(pressX_, pressY_);
    drawMgr.beginDrawable();
    drawMgr.setColor(kRed);
    drawMgr.circle2d(press, 3.0, true);
    if (effectiveSettings_.brushProjectionMode == velane::kProjectScreen) {
        // Example: a press at (100,100) and the pointer at (130,140) give r = 50 px.
        const double r = std::hypot(double(pointerX_) - press.x, double(pointerY_) - press.y);
        drawMgr.circle2d(press, r, false);
        effectiveSettings_.screenRadius = r;
    } else if (pressHit_.hit) {
        MPoint nearPoint, farPoint;
        if (context.viewportToWorld(pointerX_, pointerY_, nearPoint, farPoint)) {
            // The radius is how far the pointer's pick ray passes from the surface point under the
            // press.
            const double r = distanceToLine(toPoint(pressHit_.point), nearPoint, farPoint);
            drawMgr.circle(toPoint(pressHit_.point), toVector(pressHit_.normal), r, false);
            effectiveSettings_.surfaceRadius = r;
        }
    }
    drawMgr.endDrawable();
    velane::BrushSettings& record = velane::paintSettings().currentBrushSettings();
    record.surfaceRadius = effectiveSettings_.surfaceRadius;
    record.screenRadius = effectiveSettings_.screenRadius;
    velane::notifyToolSettingsChanged();
}

void PaintContext::drawSampler(MUIDrawManager& drawMgr, const MFrameContext& context) {
    const MPoint pointer(pointerX_, pointerY_);
    const double r = sampler_.radius;
    MPoint selectedAt;
    bool haveSelected = false;
    drawMgr.beginDrawable();
    drawMgr.setDepthPriority(MHWRender::MRenderItem::sDormantWireDepthPriority);
    // Influences whose positions don't project into the viewport are skipped. Each one is a white
    // disk with a disk 2 px smaller inside, which leaves a white rim; the selected one is green,
    // the others dark blue.
    for (const velane::InfluenceInfo& info : sampler_.influences) {
        double x = 0.0, y = 0.0;
        if (!context.worldToViewport(MPoint(info.position[0], info.position[1], info.position[2]), x, y))
            continue;
        const MPoint at(x, y);
        const bool selected = static_cast<int32_t>(info.logicalIndex) == sampler_.selected;
        drawMgr.setColor(kWhite);
        drawMgr.circle2d(at, r, true);
        drawMgr.setColor(selected ? kGreen : kDarkBlue);
        drawMgr.circle2d(at, r - 2.0, true);
        if (selected) {
            selectedAt = at;
            haveSelected = true;
        }
    }
    // The dashed line runs from the pointer to the selected influence, or to the last one drawn if
    // several share its index.
    if (haveSelected) {
        drawMgr.setColor(kGreen);
        drawMgr.setLineWidth(1.0f);
        drawMgr.setLineStyle(MUIDrawManager::kDashed);
        drawMgr.line2d(pointer, selectedAt);
    }
    drawMgr.endDrawable();

    // The pointer crosshair is drawn last, 40 px across, in its own drawable.
    drawMgr.beginDrawable();
    drawMgr.setColor(kRed);
    drawMgr.circle2d(pointer, 3.0, true);
    drawMgr.line2d(MPoint(pointer.x - 20.0, pointer.y), MPoint(pointer.x + 20.0, pointer.y));
    drawMgr.line2d(MPoint(pointer.x, pointer.y - 20.0), MPoint(pointer.x, pointer.y + 20.0));
    drawMgr.endDrawable();
}
