// The stand-in's one 3D view: its pixel size, the camera it looks through and the camera type.
#pragma once

#include "core/node.h"

#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>

#include <string>

namespace mh {
namespace ui {

struct ActiveView {
    int width = 640;
    int height = 480;
    // The camera shape the view looks through (its name; the default camera when empty or gone).
    std::string camera;
};

// The process-wide active view.
ActiveView& activeView();
void setActiveViewSize(int width, int height);

// The camera shape of the default perspective view, created as a new Maya scene has it ("persp" at
// (28, 21, 28) looking at the origin, 35 mm lens, 1.417 x 0.945 inch film) when the scene lacks it.
NodePtr ensureDefaultCamera();
// The camera shape the active view looks through, creating the default one when needed.
NodePtr activeCamera();

// What a camera shape projects with, read from its attributes and world placement.
struct CameraProjection {
    MMatrix world;        // camera to world
    MMatrix worldInverse; // world to camera
    bool orthographic = false;
    double halfWidth = 1.0;  // perspective: tangent of half the horizontal view angle; orthographic: half width
    double halfHeight = 1.0; // the same vertically
    double nearClip = 0.1;
    double farClip = 10000.0;
};
CameraProjection cameraProjection(Node& cameraShape, int portWidth, int portHeight);

// Pixel (x, y), origin bottom left, to the points on the near and far clipping planes.
void pixelToWorld(const CameraProjection& p, int width, int height, double x, double y, MPoint& nearPoint,
                  MPoint& farPoint);
// World point to pixel coordinates (not rounded); false behind the camera.
bool worldToPixel(const CameraProjection& p, int width, int height, const MPoint& world, double& x, double& y);

} // namespace ui
} // namespace mh
