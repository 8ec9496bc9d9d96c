#pragma once

// The interactive paint tool: follows the selection to the mesh it paints,
// shows the weights on a temporary display node in the mesh's place, turns
// mouse events into strokes (one undo entry "Velane paint" each) and draws the
// brush. The hotkey command drives its aids: brush resize by dragging,
// influence sampling under the cursor, the help overlay and a view fit.

#include "engine/influence_info.h"
#include "engine/layer_backup.h"
#include "host/selection_weights.h"
#include "paint/core/brush_geometry.h"
#include "paint/core/brush_stroke.h"
#include "paint/core/mesh_neighbours.h"
#include "paint/paint_context_access.h"

#include <maya/MDagPath.h>
#include <maya/MEvent.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MPxToolCommand.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace velane {

// Picks the paint target from the influences under the cursor.
struct InfluenceSampler {
    BrushHit hit;
    BrushCone cone;
    SkinLayerManager* manager = nullptr;
    std::vector<InfluenceInfo> influences;
    std::vector<int32_t> candidates; // influence logical indices
    size_t current = 0;
    bool active = false;
    int32_t selected = 0; // the influence sampling last made the paint target
    double radius = 10.0; // pixels
};

// The sampling candidates: the influences whose positions lie in the cone,
// nearest the axis first; then, with a hit and a current layer, the
// influences of that layer weighted above 1e-6 at the hit, heaviest first.
std::vector<int32_t> samplingCandidates(const InfluenceSampler& sampler, const Layer* currentLayer);

} // namespace velane

class PaintContextToolCommand : public MPxToolCommand {
public:
    static const char* const commandName; // "vln2PaintContextToolCommand"
    static void* creator();

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override;
    MStatus finalize() override;

    velane::LayerDataSnapshot recorder;
};

class PaintContext : public MPxContext, public velane::PaintContextControls {
public:
    PaintContext();
    ~PaintContext() override;

    void toolOnSetup(MEvent& event) override;
    void toolOffCleanup() override;
    using MPxContext::doDrag;
    using MPxContext::doPress;
    using MPxContext::doPtrMoved;
    using MPxContext::doRelease;
    MStatus doPress(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                    const MHWRender::MFrameContext& context) override;
    MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                      const MHWRender::MFrameContext& context) override;
    MStatus doDrag(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext& context) override;
    MStatus drawFeedback(MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext& context) override;
    MStatus doPtrMoved(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                       const MHWRender::MFrameContext& context) override;
    void getClassName(MString& name) const override;

    // The paint context that is the current tool, or null.
    static PaintContext* current();

    // The hotkey command's aids.
    void setBrushResize(bool on);
    void toggleHelp();
    void setSampleInfluence(bool on);
    void viewFitToTarget();

    // PaintContextControls
    bool displayNodeVisible() const override { return displayNodeVisible_; }
    void setDisplayNodeVisible(bool visible) override;
    // Null as well once the layers it was bound to are gone (their node deleted).
    velane::SkinLayerManager* boundManager() const override { return liveManager(); }
    bool helpVisible() const override { return helpVisible_; }
    velane::SelectionWeightsView selectionWeights() const override {
        return velane::SelectionWeightsView(selection_.weights);
    }
    uint64_t selectionVersion() const override { return selectionVersion_; }

    // Highlights the influence the bound manager's current layer paints, and
    // names it in the viewport; clears the highlight for any other target.
    void highlightPaintTarget();
    // Marks the display shape's geometry dirty and redraws the active view.
    void refresh();
    // Binds to what the active selection leads to (run on every selection change).
    void followSelection() { bindToSelection(); }
    // Another change is about to reach the painted layers (an undo, a redo, a
    // layers edit, a delete, a tool): the stroke in progress ends before it, so that its undo
    // entry holds only its own changes, and the drag paints nothing more until
    // the next press.
    void endStrokeBeforeOtherChange() { endStroke(); }
    // Around a scene save: the hidden mesh is written visible, and hidden again after.
    void sceneSaving(bool before);

    // What a test or the display reads back.
    const velane::BrushSettings& effectiveSettings() const { return effectiveSettings_; }
    const velane::InfluenceSampler& sampler() const { return sampler_; }
    bool resizing() const { return resizing_; }
    const MObject& displayTransform() const { return displayTransform_; }

private:
    void bindToSelection();
    // False when a step failed (what was made stays).
    bool createDisplayNode();
    // Reads the component selection weights of the bound mesh again.
    void readSelectionWeights();
    // The plug whose mesh the display node shows.
    MPlug displaySource(MStatus& status) const;
    void removeDisplayNode();
    // Ends the stroke in progress, if any: its tool command goes to the undo
    // queue while the layers it painted are still bound.
    void endStroke();
    void setShapeVisible(bool visible);
    // Re-reads the selection when the bound manager is no longer the one of
    // the selected object (deleted, detached); true while one stays bound.
    bool stillBound();
    // The bound manager while the selected object still leads to it, else null.
    velane::SkinLayerManager* liveManager() const;
    void readEvent(const MEvent& event);
    void stamp();
    // Puts the sampler at the pointer: its hit and cone; candidate 0 current.
    void placeSampler();
    void updateSampler();
    void refreshInfluencePositions();
    void makeCandidateTarget(size_t k);
    void drawBrush(MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext& context);
    void drawResize(MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext& context);
    void drawSampler(MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext& context);

    velane::BrushSettings effectiveSettings_;
    std::function<void()> cleanup_;
    bool displayNodeVisible_ = false;
    MObject displayTransform_;
    MObject displayShape_;
    velane::SkinLayerManager* manager_ = nullptr;
    velane::BrushHit pressHit_;
    velane::BrushHit hit_;
    velane::MeshNeighbourTable neighbours_;
    bool helpVisible_ = false;
    velane::InfluenceSampler sampler_;
    MDagPath meshPath_;
    MObject boundObject_; // the selected object the manager was found from
    MDagPath shapePath_;
    velane::VertexSelectionWeights selection_;
    uint64_t selectionVersion_ = 0; // counts the reads of selection_
    velane::BrushStroke stroke_;
    bool mouseDown_ = false;
    bool resizing_ = false;
    PaintContextToolCommand* toolCommand_ = nullptr;
    uint32_t strokeLayerId_ = 0;
    // The painted layer's change count after the stroke's last change.
    uint64_t strokeLayerChanges_ = 0;
    short pointerX_ = 0;
    short pointerY_ = 0;
    short pressX_ = 0;
    short pressY_ = 0;
};

class PaintContextCommand : public MPxContextCommand {
public:
    static const char* const commandName; // "vln2PaintContext"
    static void* creator();
    MPxContext* makeObj() override;
};
