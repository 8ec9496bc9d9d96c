#pragma once

#include "paint/core/brush_stroke.h"
#include "paint/core/display_mesh.h"
#include "paint/core/paint_settings.h"
#include "paint/core/selection_view.h"

#include <cstdint>
#include <vector>

namespace velane {

struct Vec3f {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Maps view pixels to world space. The paint tool implements it over the
// active viewport; tests use a plain camera.
class BrushView {
public:
    virtual ~BrushView() = default;
    // World points where the ray through pixel (x, y) (origin at the bottom
    // left) meets the near and the far clipping plane. False when the view
    // cannot map the pixel.
    virtual bool viewToWorld(int x, int y, double nearPoint[3], double farPoint[3]) const = 0;
};

// The cone of the brush circle through the view: from the near point of the
// pointer to its far point, with the circle's radius at both ends.
struct BrushCone {
    Vec3f origin;
    Vec3f segment; // near point to far point
    float nearRadius = 0.0f;
    float farRadius = 0.0f;
};

struct BrushHit {
    bool hit = false;
    int16_t screenX = 0;
    int16_t screenY = 0;
    Vec3f point;  // undefined without a hit
    Vec3f normal; // unit normal of the hit triangle; undefined without a hit
    float u = 0.0f;
    float v = 0.0f;
    uint32_t triangle[3] = {0, 0, 0};
    BrushCone cone;
};

enum BrushShape : int32_t {
    kBrushSolid = 0,
    kBrushSoft = 1,
    kBrushGaussian = 2,
};

// What one stamp reaches: around `centre` from `startVertices` over the mesh
// (surface), or every point inside `cone` (screen).
struct StampRequest {
    int32_t projectionMode = kProjectSurface;
    bool decideMirrorSide = false;
    Vec3f centre;
    std::vector<uint32_t> startVertices;
    BrushCone cone;
};

// Falloff at normalised distance x (0 centre, 1 rim). Any unknown shape is solid.
float falloff(int32_t shape, float x);

// The cone of the pointer (x, y) for a brush of `pixelRadius` pixels
// (truncated to whole pixels). A view that cannot map the pixels gives a
// degenerate cone, which reaches nothing.
BrushCone brushCone(const BrushView& view, int x, int y, double pixelRadius);

// Where a point lies in a cone: its distance from the axis over the cone's
// radius at that depth (0 on the axis, 1 on the rim), or -1 outside it
// (beyond either end or the rim) and for a degenerate cone.
float coneDistance(const BrushCone& cone, const Vec3f& point);

// Casts the pointer ray against every triangle of the mesh and keeps the
// nearest hit in front of the near plane (the earlier triangle on a tie).
// With a selection, triangles whose three vertices are all unselected
// (weight <= 0.001) cannot be hit. The cone uses the settings' screenRadius.
BrushHit hitTest(const BrushView& view, const DisplayMesh& mesh, int x, int y, const BrushSettings& settings,
                 const SelectionWeightsView& selection);

// Fills the stroke's `affected` and raises its per-vertex maxima for one
// stamp. `points` are the world positions (x, y, z per vertex, pointCount of
// them) the brush measures against; `effective` are the brush settings of
// this event (the stroke's own, or with tablet pressure applied). The
// surface projection needs the stroke's neighbour table.
void collectStamp(BrushStroke& stroke, const float* points, uint32_t pointCount, const StampRequest& request,
                  const SelectionWeightsView& selection, const BrushSettings& effective);
inline void collectStamp(BrushStroke& stroke, const float* points, uint32_t pointCount, const StampRequest& request,
                         const SelectionWeightsView& selection) {
    collectStamp(stroke, points, pointCount, request, selection, stroke.settings);
}

// Decides the stroke's mirror side after a stamp that asks for it, from the
// stamp's vertices. None is installed until the mirror mapping provides one;
// the side then stays undecided (3).
using MirrorSideDecider = void (*)(BrushStroke& stroke);
void setMirrorSideDecider(MirrorSideDecider decider);

} // namespace velane
