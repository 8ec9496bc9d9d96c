// Viewport 2.0 in the stand-in: the geometry overrides of plug-in shapes, updated frame by frame, and
// what they handed over (render items, geometry, UI drawables) for the picture renderer and tests.
#pragma once

#include "core/node.h"
#include "ui/ui_draw.h"

#include <maya/MDagPath.h>
#include <maya/MHWGeometry.h>
#include <maya/MPxGeometryOverride.h>

#include <memory>
#include <string>
#include <vector>

namespace mh {
namespace ui {

// One plug-in shape drawn through its geometry override.
struct DrawnShape {
    std::weak_ptr<Node> node;
    std::string classification;
    MDagPath path;
    std::unique_ptr<MHWRender::MPxGeometryOverride> geometryOverride;
    MHWRender::MRenderItemList items;
    MHWRender::MGeometry geometry;
    UIDrawRecord ui; // what addUIDrawables drew in the last frame
    bool populated = false;
    int populateCount = 0;
};

// Updates every visible plug-in shape that has a geometry override for a frame of the active view:
// updateDG, updateRenderItems, populateGeometry (first time, geometry marked dirty, or a stream or
// index list dirty), cleanUp, addUIDrawables. Returns the shapes of this frame.
std::vector<DrawnShape*> updateFrame();
// The shape entry of a node (null when it was never drawn).
DrawnShape* drawnShape(const Node& node);
// Deletes the overrides of a draw classification (its creator is being deregistered), or all of them.
void dropDrawnShapes(const std::string& classification = std::string());

// Geometry marked dirty with MRenderer::setGeometryDrawDirty since the shape's last populate.
bool geometryDrawDirty(const Node& node);

// The creator registered for a draw classification (null when none).
MHWRender::MPxGeometryOverride* createGeometryOverride(const std::string& classification, const MObject& node);

// Whether a DAG node and all its parents are visible and it is not an intermediate object.
bool isShownInView(Node& node);

} // namespace ui
} // namespace mh
