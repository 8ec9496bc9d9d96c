// The camera shape type, the default perspective camera and the projection of the active view.
#include "ui/view.h"

#include "core/builtin.h"
#include "core/scene.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>

#include <algorithm>
#include <cmath>

namespace mh {
namespace ui {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kInch = 25.4; // film apertures are in inches, focal lengths in millimetres

// Registers the camera node type with the attributes of the shape type. The shape type must
// already be registered, because the result of findType is dereferenced without a check.
void registerCameraType() {
    Scene& scene = Scene::get();
    auto type = std::make_shared<NodeType>();
    type->name = "camera";
    type->apiType = MFn::kCamera;
    type->isDag = true;
    type->isShape = true;
    type->inherit(*scene.findType("shape"));
    addNumeric(*type, "focalLength", "fl", MFnNumericData::kDouble, 35.0);
    addNumeric(*type, "horizontalFilmAperture", "hfa", MFnNumericData::kDouble, 1.41732);
    addNumeric(*type, "verticalFilmAperture", "vfa", MFnNumericData::kDouble, 0.94488);
    addNumeric(*type, "lensSqueezeRatio", "lsr", MFnNumericData::kDouble, 1.0);
    addEnum(*type, "filmFit", "ff", {{"Fill", 0}, {"Horizontal", 1}, {"Vertical", 2}, {"Overscan", 3}}, 0);
    addNumeric(*type, "overscan", "ovr", MFnNumericData::kDouble, 1.0);
    addNumeric(*type, "nearClipPlane", "ncp", MFnNumericData::kDouble, 0.1);
    addNumeric(*type, "farClipPlane", "fcp", MFnNumericData::kDouble, 10000.0);
    addNumeric(*type, "orthographic", "o", MFnNumericData::kBoolean, 0.0);
    addNumeric(*type, "orthographicWidth", "ow", MFnNumericData::kDouble, 30.0);
    // Distance from the camera to the point it tumbles about, along its view axis.
    addNumeric(*type, "centerOfInterest", "coi", MFnNumericData::kDouble, 5.0);
    scene.registerType(type);
}

BuiltinRegistrar g_cameraRegistrar(registerCameraType, 10);

// Writes one numeric attribute through the node's plug; the status of the write is ignored.
void setNumber(const NodePtr& node, const char* attr, double value) {
    MFnDependencyNode fn(toMObject(node));
    fn.findPlug(attr, true).setValue(value);
}

} // namespace

// One view shared by the whole program, created on first use.
ActiveView& activeView() {
    static ActiveView view;
    return view;
}

// A zero or negative size from a caller becomes 1, so a 0 by 0 request gives a 1 by 1 view.
void setActiveViewSize(int width, int height) {
    activeView().width = std::max(width, 1);
    activeView().height = std::max(height, 1);
}

// Returns perspShape when it already exists as a camera. Otherwise it creates the persp transform
// with a perspShape camera under it, placed at (28, 21, 28) and turned to face the origin. Returns
// null when either node cannot be created.
NodePtr ensureDefaultCamera() {
    Scene& scene = Scene::get();
    NodePtr shape = scene.findNode("perspShape");
    if (shape && shape->type()->apiType == MFn::kCamera)
        return shape;
    NodePtr transform = scene.createNode("transform", "persp");
    shape = scene.createNode("camera", "perspShape", transform.get());
    if (!transform || !shape)
        return nullptr;
    // Rotation attributes take radians, so degree values are scaled by this factor.
    const double degrees = kPi / 180.0;
    setNumber(transform, "translateX", 28.0);
    setNumber(transform, "translateY", 21.0);
    setNumber(transform, "translateZ", 28.0);
    setNumber(transform, "rotateX", -27.938352729602379 * degrees); // looks at the origin
    setNumber(transform, "rotateY", 45.0 * degrees);
    // The centre of interest is the distance from (28, 21, 28) to the origin: sqrt(784 + 441 +
    // 784) = sqrt(2009), about 44.82.
    setNumber(shape, "centerOfInterest", std::sqrt(28.0 * 28.0 + 21.0 * 21.0 + 28.0 * 28.0));
    return shape;
}

// Looks up the view's camera by name and uses it only if it is still a camera shape. Otherwise it
// falls back to the default camera and stores that camera's name, or an empty name if it could not
// be made.
NodePtr activeCamera() {
    ActiveView& view = activeView();
    if (!view.camera.empty()) {
        NodePtr shape = Scene::get().findNode(view.camera);
        if (shape && shape->type()->apiType == MFn::kCamera)
            return shape;
    }
    NodePtr shape = ensureDefaultCamera();
    view.camera = shape ? shape->name() : std::string();
    return shape;
}

// Builds the half extents of the view. For a perspective camera they are measured on the image
// plane at distance 1; for an orthographic camera they are in world units.
CameraProjection cameraProjection(Node& camera, int width, int height) {
    CameraProjection p;
    p.world = worldMatrix(camera);
    p.worldInverse = p.world.inverse();
    p.orthographic = readNumber(camera, "orthographic") != 0.0;
    p.nearClip = readNumber(camera, "nearClipPlane");
    p.farClip = readNumber(camera, "farClipPlane");

    // The height is clamped to 1 so that a zero-height port still gives a finite aspect.
    const double portAspect = static_cast<double>(width) / std::max(height, 1);
    // Film half extents: tangents of the half angles for a perspective camera, world units for an orthographic one.
    double filmX, filmY;
    if (p.orthographic) {
        // The orthographic height follows from the width and the aperture ratio: width 30 with
        // apertures 2 by 1 gives filmX 15 and filmY 7.5.
        const double aspect =
            readNumber(camera, "horizontalFilmAperture") / std::max(readNumber(camera, "verticalFilmAperture"), 1e-9);
        filmX = 0.5 * readNumber(camera, "orthographicWidth");
        filmY = filmX / aspect;
    } else {
        // The focal length is kept above a tiny floor so the division never uses zero. The
        // aperture times kInch is in millimetres, like the focal length: aperture 2 with focal
        // 25.4 gives filmX = 0.5 × 2 × 25.4 / 25.4 = 1.
        const double focal = std::max(readNumber(camera, "focalLength"), 1e-9);
        filmX =
            0.5 * readNumber(camera, "horizontalFilmAperture") * readNumber(camera, "lensSqueezeRatio") * kInch / focal;
        filmY = 0.5 * readNumber(camera, "verticalFilmAperture") * kInch / focal;
    }
    const double filmAspect = filmX / std::max(filmY, 1e-12);
    // Fill and overscan are resolved to horizontal (1) or vertical (2) by comparing aspects. Take
    // film 1 by 0.5 (aspect 2) in an 800 by 600 port (aspect 1.33). Fill picks vertical, giving
    // halfHeight 0.5 and halfWidth 0.67, so the film spills past the port's sides. Overscan picks
    // horizontal, giving halfWidth 1 and halfHeight 0.75, so the whole film fits.
    int fit = static_cast<int>(readNumber(camera, "filmFit"));
    if (fit == 0) // fill: the film covers the whole port
        fit = portAspect > filmAspect ? 1 : 2;
    else if (fit == 3) // overscan: the whole film shows in the port
        fit = portAspect > filmAspect ? 2 : 1;
    if (fit == 2) {
        p.halfHeight = filmY;
        p.halfWidth = filmY * portAspect;
    } else {
        p.halfWidth = filmX;
        p.halfHeight = filmX / portAspect;
    }
    // Overscan scales both extents and so widens the view: 1.1 shows 10% more on each axis. Zero
    // or negative values are ignored.
    const double overscan = readNumber(camera, "overscan");
    if (overscan > 0.0) {
        p.halfWidth *= overscan;
        p.halfHeight *= overscan;
    }
    return p;
}

// Turns a pixel into the two ends of its ray, at the near and far clip planes in world space.
// Pixels are measured from the bottom left: x = 0 maps to -halfWidth, x = width maps to
// +halfWidth, and the centre maps to the view axis.
void pixelToWorld(const CameraProjection& p, int width, int height, double x, double y, MPoint& nearPoint,
                  MPoint& farPoint) {
    const double sx = (2.0 * x / width - 1.0) * p.halfWidth;
    const double sy = (2.0 * y / height - 1.0) * p.halfHeight;
    // The camera looks down its -Z axis with +Y up.
    if (p.orthographic) {
        nearPoint = MPoint(sx, sy, -p.nearClip) * p.world;
        farPoint = MPoint(sx, sy, -p.farClip) * p.world;
    } else {
        // For a perspective camera the extents are tangents, so scaling by each clip distance puts
        // both points on one ray through the camera's origin.
        nearPoint = MPoint(sx * p.nearClip, sy * p.nearClip, -p.nearClip) * p.world;
        farPoint = MPoint(sx * p.farClip, sy * p.farClip, -p.farClip) * p.world;
    }
}

// Does the reverse of pixelToWorld. For a perspective point on or behind the camera's plane it
// returns false with x and y set to 0. Example: camera-space (1, 0, -10) with halfWidth 0.5 and
// width 800 gives sx = 0.1 and x = (0.2 + 1) × 400 = 480. Orthographic points are never rejected,
// whatever their depth.
bool worldToPixel(const CameraProjection& p, int width, int height, const MPoint& world, double& x, double& y) {
    const MPoint c = world * p.worldInverse;
    double sx = c.x, sy = c.y;
    if (!p.orthographic) {
        if (c.z >= 0.0) {
            x = y = 0.0;
            return false;
        }
        sx /= -c.z;
        sy /= -c.z;
    }
    x = (sx / p.halfWidth + 1.0) * 0.5 * width;
    y = (sy / p.halfHeight + 1.0) * 0.5 * height;
    return true;
}

} // namespace ui
} // namespace mh
