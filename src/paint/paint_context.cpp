/*
 * Implements the Maya paint tool: a context that binds to the one selected skinned mesh, and a
 * tool command whose recorder holds each stroke's undo entry. Binding builds the brush's neighbour
 * table and display mesh, then puts a temporary display node in place of the hidden mesh. Press,
 * drag and release then run one stroke: doPress creates the tool command and begins the stroke,
 * each stamp applies the brush, and endStroke finalizes the command so the stroke becomes one undo
 * entry. While the tool is set up, event, command, save and settings callbacks keep the stroke,
 * visibility and colours in step with the scene. toolOffCleanup removes them all through cleanup_.
 */
#include "paint/paint_context.h"

#include "engine/exceptions.h"
#include "engine/host_interfaces.h"
#include "engine/skin_layer_manager.h"
#include "host/layer_data_node.h"
#include "host/script_callbacks.h"
#include "host/skin_cluster_access.h"
#include "mirror/influence_pairs.h"
#include "paint/mesh_display_node.h"
#include "paint/painted_mesh.h"
#include "paint/stroke_start.h"
#include "paint/view_brush.h"

#include <maya/M3dView.h>
#include <maya/MCommandMessage.h>
#include <maya/MCursor.h>
#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MEventMessage.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MSceneMessage.h>
#include <maya/MSelectionList.h>
#include <maya/MVector.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace velane {

namespace {

// Name given to the temporary transform. createDisplayNode marks it and its shape do-not-write, so
// saved scenes leave them out.
const char* const kDisplayNodeName = "Velane2_temp_display";
// Hotkey set made current on setup; cleanup_ restores the set that was current before.
const char* const kPaintHotkeySet = "Velane2";

// The translation of the skinCluster's `matrix` element of an influence.
bool influenceTranslation(const SkinLayerManager& manager, uint32_t logicalIndex, std::array<double, 3>& out) {
    // Returns false at the first step that fails. `out` is written only on success, so callers
    // keep their old position otherwise.
    MObject cluster = handleObject(manager.skinCluster);
    if (cluster.isNull())
        return false;
    MStatus status;
    MFnDependencyNode fn(cluster, &status);
    if (!status)
        return false;
    MPlug matrix = fn.findPlug("matrix", true, &status);
    if (!status)
        return false;
    MObject data = matrix.elementByLogicalIndex(logicalIndex, &status).asMObject();
    if (!status || data.isNull())
        return false;
    MFnMatrixData matrixData(data, &status);
    if (!status)
        return false;
    const MMatrix m = matrixData.matrix();
    // Row 3 of a Maya matrix holds the translation, so a matrix translated by (1, 2, 3) gives {1,
    // 2, 3}.
    out = {{m(3, 0), m(3, 1), m(3, 2)}};
    return true;
}

Vec3f toVec(const std::array<double, 3>& p) {
    return Vec3f{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

// Re-highlights for the paint tool when a layer's paint target changes.
class ContextHooks final : public PaintToolHooks {
public:
    // The layers engine reaches the tool through these hooks. They act only when the current
    // context is bound to that same manager, so changes to another mesh's layers leave this tool's
    // stroke alone.
    void rehighlightPaintTarget(SkinLayerManager& manager) override {
        PaintContext* context = PaintContext::current();
        if (context && context->boundManager() == &manager)
            context->highlightPaintTarget();
    }
    void layersAboutToChange(SkinLayerManager& manager) override {
        PaintContext* context = PaintContext::current();
        if (context && context->boundManager() == &manager)
            context->endStrokeBeforeOtherChange();
    }
};
// One static instance. cleanup_ compares the registered hooks with its address, so it clears the
// hooks only if they are still these.
ContextHooks& contextHooks() {
    static ContextHooks hooks;
    return hooks;
}

// Copies the display options of the paint settings; returns whether any differed.
bool copyDisplayOptions(const PaintSettings& s, WeightsDisplayOptions& options) {
    // Writes nothing and returns false when all three options already match, which lets callers
    // skip recolouring every vertex.
    if (options.weightsDisplayMode == s.weightsDisplayMode && options.layerEffectsDisplay == s.layerEffectsDisplay &&
        options.showSelectedVertsOnly == s.showSelectedVertsOnly)
        return false;
    options.weightsDisplayMode = s.weightsDisplayMode;
    options.layerEffectsDisplay = s.layerEffectsDisplay;
    options.showSelectedVertsOnly = s.showSelectedVertsOnly;
    return true;
}

// Every callback gets the context as client data and acts only while that context is still the
// current one. Events arriving for a context that is no longer current are ignored.
void onSelectionChanged(void* clientData) {
    auto* context = static_cast<PaintContext*>(clientData);
    if (context == PaintContext::current())
        context->followSelection();
}

// The first word of a command's text, or "" for none.
std::string commandName(const std::string& text) {
    // For "  undo; redo", begin is 2 and end stops at the ';' at 6, giving "undo". For a blank
    // text the result is "".
    const size_t begin = text.find_first_not_of(" \t\n");
    if (begin == std::string::npos)
        return std::string();
    const size_t end = text.find_first_of(" \t\n;", begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Whether `text` holds a query flag as a word of its own.
bool isQuery(const std::string& text) {
    // A flag counts only after a space and before whitespace, ';' or the end. So "file -q -sn" is
    // a query. " -q" also matches the start of " -query", but it is rejected there because 'u'
    // follows, and the second pass accepts " -query".
    for (const char* flag : {" -q", " -query"}) {
        const std::string f = flag;
        for (size_t at = text.find(f); at != std::string::npos; at = text.find(f, at + 1)) {
            const size_t after = at + f.size();
            if (after == text.size() || text[after] == ' ' || text[after] == '\t' || text[after] == '\n' ||
                text[after] == ';')
                return true;
        }
    }
    return false;
}

// Commands that, run while the mouse is down (from a script), change what the
// open stroke painted or take it away: an undo would undo an entry older than
// the stroke, a redo would redo one over it, a delete or a new scene would
// remove the painted layers so that the stroke could no longer enter the undo
// queue, a skinCluster edit or a tool would change the layers under it. The
// stroke ends first, so that what it painted is an undo entry of its own ahead
// of the command's. Queries change nothing. Other commands, the paint tool's
// own among them, leave the stroke going: the layers command ends it itself
// when it edits the painted layers.
bool endsOpenStroke(const std::string& name, const std::string& text) {
    // undo, redo and delete end the stroke even with a query flag. The other three names end it
    // only when they are not queries.
    if (name == "undo" || name == "redo" || name == "delete")
        return true;
    if (name == "file" || name == "skinCluster" || name == "vln2Tools")
        return !isQuery(text);
    return false;
}

void onCommand(const MString& command, void* clientData) {
    auto* context = static_cast<PaintContext*>(clientData);
    if (context != PaintContext::current())
        return;
    // The whole command text is scanned, so a line of several commands is judged only by its first
    // word plus any query flag anywhere in it.
    const std::string text = command.asChar();
    if (endsOpenStroke(commandName(text), text))
        context->endStrokeBeforeOtherChange();
}

// Before a save the hidden mesh is shown so the file records it visible; after the save it is
// hidden again (see sceneSaving).
void onBeforeSave(void* clientData) {
    auto* context = static_cast<PaintContext*>(clientData);
    if (context == PaintContext::current())
        context->sceneSaving(true);
}

void onAfterSave(void* clientData) {
    auto* context = static_cast<PaintContext*>(clientData);
    if (context == PaintContext::current())
        context->sceneSaving(false);
}

} // namespace

// Returns influences inside the brush cone, nearest first, followed by influences weighted at the
// hit point, heaviest first. An influence can appear in both parts. doPress and
// makeCandidateTarget use these as the order of paint targets to cycle through.
std::vector<int32_t> samplingCandidates(const InfluenceSampler& sampler, const Layer* currentLayer) {
    std::vector<std::pair<float, int32_t>> inCone;
    for (const InfluenceInfo& info : sampler.influences) {
        // A negative cone distance leaves the influence out.
        const float d = coneDistance(sampler.cone, toVec(info.position));
        if (d >= 0.0f)
            inCone.emplace_back(d, static_cast<int32_t>(info.logicalIndex));
    }
    // A stable sort keeps influences at equal distance in the order the sampler lists them.
    std::stable_sort(
        inCone.begin(), inCone.end(),
        [](const std::pair<float, int32_t>& a, const std::pair<float, int32_t>& b) { return a.first < b.first; });
    std::vector<int32_t> out;
    for (const auto& c : inCone)
        out.push_back(c.second);

    if (!sampler.hit.hit || !currentLayer)
        return out;
    const LayerWeights& w = currentLayer->weights;
    if (!w.hasData())
        return out;
    // Every corner of the hit triangle must be a row of the layer's weights, or the weighted part
    // is skipped.
    const uint32_t* t = sampler.hit.triangle;
    if (t[0] >= w.rows || t[1] >= w.rows || t[2] >= w.rows)
        return out;
    const float u = sampler.hit.u;
    const float v = sampler.hit.v;
    std::vector<std::pair<float, int32_t>> weighted;
    for (uint32_t c = 0; c < w.usedColumns(); ++c) {
        // Barycentric blend of the corner weights. With u = 0.2, v = 0.3 and corner weights 0.5, 1
        // and 0, the value is 0.5·0.5 + 0.2·1 + 0.3·0 = 0.45.
        const float value = (1.0f - u - v) * w.row(t[0])[c] + u * w.row(t[1])[c] + v * w.row(t[2])[c];
        // Skips columns that are zero at the hit point, apart from float noise.
        if (value > 1e-6f)
            weighted.emplace_back(value, w.columnInfluences[c]);
    }
    std::stable_sort(
        weighted.begin(), weighted.end(),
        [](const std::pair<float, int32_t>& a, const std::pair<float, int32_t>& b) { return a.first > b.first; });
    for (const auto& c : weighted)
        out.push_back(c.second);
    return out;
}

} // namespace velane

using velane::SkinLayerManager;

// ---------------------------------------------------------------- tool command

const char* const PaintContextToolCommand::commandName = "vln2PaintContextToolCommand";

// Created through newToolCommand in doPress. The command does no work in doIt; its recorder fills
// up as the stroke stamps.
void* PaintContextToolCommand::creator() { return new PaintContextToolCommand; }

MStatus PaintContextToolCommand::doIt(const MArgList&) { return MStatus::kSuccess; }

// Undo and redo replay whatever the stroke's recorder captured.
MStatus PaintContextToolCommand::undoIt() {
    recorder.undo();
    return MStatus::kSuccess;
}

MStatus PaintContextToolCommand::redoIt() {
    recorder.redo();
    return MStatus::kSuccess;
}

// A stroke that changed no value (off the mesh, no target) leaves no entry.
bool PaintContextToolCommand::isUndoable() const { return recorder.layer != nullptr && !recorder.empty(); }

// Enters the command into the undo queue under the text "Velane paint". endStroke calls it only
// while the painted layers still exist.
MStatus PaintContextToolCommand::finalize() {
    MArgList command;
    command.addArg(MString("Velane paint"));
    return MPxToolCommand::doFinalize(command);
}

// ---------------------------------------------------------------- context

PaintContext::PaintContext() { setTitleString("Velane paint"); }

// Clears the global pointer only when it still points here, so another context that is current now
// is left alone.
PaintContext::~PaintContext() {
    if (current() == this)
        velane::setCurrentPaintContext(nullptr);
}

// Null when no context is current, or when the current one is not a PaintContext.
PaintContext* PaintContext::current() { return dynamic_cast<PaintContext*>(velane::currentPaintContext()); }

void PaintContext::getClassName(MString& name) const { name = "vln2PaintContext"; }

void PaintContext::toolOnSetup(MEvent&) {
    velane::setCurrentPaintContext(this);
    velane::notifyPaintToolStarted();

    // The user's hotkey set is read before switching, so cleanup_ can put it back.
    const MString userHotkeySet = MGlobal::executeCommandStringResult("hotkeySet -q -current");
    MGlobal::executeCommand(MString("hotkeySet -e -current ") + velane::kPaintHotkeySet);

    MStatus status;
    const MCallbackId selectionCallback =
        MEventMessage::addEventCallback("SelectionChanged", velane::onSelectionChanged, this, &status);
    // Each callback's id is kept only if registering it succeeded, so cleanup_ removes only ids
    // that exist.
    const bool haveCallback = static_cast<bool>(status);
    const MCallbackId commandCallback = MCommandMessage::addCommandCallback(velane::onCommand, this, &status);
    const bool haveCommandCallback = static_cast<bool>(status);
    std::vector<MCallbackId> saveCallbacks;
    for (const auto& c : {std::make_pair(MSceneMessage::kBeforeSave, velane::onBeforeSave),
                          std::make_pair(MSceneMessage::kAfterSave, velane::onAfterSave)}) {
        const MCallbackId id = MSceneMessage::addCallback(c.first, c.second, this, &status);
        if (status)
            saveCallbacks.push_back(id);
    }

    velane::PaintSettings& settings = velane::paintSettings();
    // A display option changed in the settings recolours every vertex of the bound mesh.
    // stillBound may rebind first, in which case this change is dropped.
    const uint64_t listener = settings.addSettingsChangedListener([this] {
        if (!stillBound())
            return;
        const velane::PaintSettings& s = velane::paintSettings();
        velane::WeightsDisplayState& display = manager_->displayState;
        if (!velane::copyDisplayOptions(s, display.options))
            return;
        display.recolour.setRange(0, manager_->vertexCount);
        if (display.refreshCallback)
            display.refreshCallback();
    });
    velane::setPaintToolHooks(&velane::contextHooks());

    // Captures copies of every id it needs, so cleanup_ depends on no member state. toolOffCleanup
    // runs it once and then clears it.
    cleanup_ = [userHotkeySet, listener, selectionCallback, haveCallback, commandCallback, haveCommandCallback,
                saveCallbacks] {
        MGlobal::executeCommand(MString("hotkeySet -e -current ") + userHotkeySet);
        velane::paintSettings().removeSettingsChangedListener(listener);
        if (haveCallback)
            MMessage::removeCallback(selectionCallback);
        if (haveCommandCallback)
            MMessage::removeCallback(commandCallback);
        for (MCallbackId id : saveCallbacks)
            MMessage::removeCallback(id);
        if (velane::paintToolHooks() == &velane::contextHooks())
            velane::setPaintToolHooks(nullptr);
    };

    // Binds to whatever is selected when the tool starts; onSelectionChanged keeps following later
    // changes.
    bindToSelection();
}

// The stroke ends and the mesh is shown again through removeDisplayNode, after the callbacks are
// gone. Resize and sampling modes are cleared so the next setup starts without them.
void PaintContext::toolOffCleanup() {
    velane::notifyPaintToolStopped();
    if (current() == this)
        velane::setCurrentPaintContext(nullptr);
    if (cleanup_) {
        cleanup_();
        cleanup_ = nullptr;
    }
    removeDisplayNode();
    resizing_ = false;
    sampler_.active = false;
}

// Exactly one selected item is needed. Anything else unbinds, showing the mesh again and ending
// any stroke.
void PaintContext::bindToSelection() {
    MSelectionList list;
    MGlobal::getActiveSelectionList(list);
    if (list.length() != 1) {
        removeDisplayNode();
        return;
    }
    MDagPath path;
    list.getDagPath(0, path);
    MObject object;
    list.getDependNode(0, object);
    SkinLayerManager* found = object.isNull() ? nullptr : velane::managerFor(object);
    // Also true when both are null, in which case nothing is bound and nothing is done.
    if (found == manager_) {
        // The same mesh with other components: the brush and the display follow them.
        if (manager_) {
            readSelectionWeights();
            refresh();
        }
        return;
    }

    // The sampler is reset for the new mesh: influences are read from the new skinCluster, and
    // candidates and the cycling position are cleared.
    sampler_.manager = found;
    sampler_.influences.clear();
    sampler_.candidates.clear();
    sampler_.current = 0;
    if (found) {
        MObject cluster = velane::handleObject(found->skinCluster);
        if (!cluster.isNull())
            sampler_.influences = velane::readInfluences(velane::SkinClusterPlugs(cluster));
    }
    velane::displayMesh().clear();
    // This also ends the old stroke and sets manager_ to null; manager_ is set again only after
    // the shape paths are found.
    if (manager_)
        removeDisplayNode();
    meshPath_ = path;
    boundObject_ = object;
    shapePath_ = path;
    // Falls back to the manager's painted mesh when the selected path has no usable shape, or to
    // an empty path when nothing is found.
    if (!path.isValid() || !velane::findNonIntermediateShape(shapePath_))
        shapePath_ = found ? velane::paintedMeshPath(*found) : MDagPath();
    manager_ = found;
    if (!manager_)
        return;

    MObject cluster = velane::handleObject(manager_->skinCluster);
    if (!cluster.isNull())
        velane::requestInfluencesMirrorMapping(*manager_, MFnDependencyNode(cluster).absoluteName().asChar());
    velane::WeightsDisplayState& display = manager_->displayState;
    // The options may have changed while another mesh, or none, was bound.
    velane::copyDisplayOptions(velane::paintSettings(), display.options);
    // Four floats per vertex, so 1,000 vertices take 4,000 floats, all starting at zero.
    display.colours.assign(4 * static_cast<size_t>(manager_->vertexCount), 0.0f);
    display.recolour.setRange(0, manager_->vertexCount);
    // Goes through current() rather than capturing this, so a refresh fired after the tool is gone
    // reaches no freed context.
    display.refreshCallback = [] {
        if (PaintContext* context = PaintContext::current())
            context->refresh();
    };
    // doPress refuses to paint when this table's vertex count no longer matches the manager's.
    velane::buildNeighbourTable(neighbours_, velane::paintedMesh(*manager_));
    readSelectionWeights();
    // A fresh stroke per binding, pointing at this manager and neighbour table.
    stroke_ = velane::BrushStroke();
    stroke_.manager = manager_;
    stroke_.neighbours = &neighbours_;
    stroke_.bindVertexCount(manager_->vertexCount);
    velane::fillDisplayMesh(velane::displayMesh(), *manager_);

    // Without a display node the mesh stays visible: hiding it would leave
    // nothing to see.
    if (createDisplayNode()) {
        setShapeVisible(false);
        displayNodeVisible_ = true;
    } else {
        displayNodeVisible_ = false;
    }
    refresh();
}

void PaintContext::readSelectionWeights() {
    // Bumps the selection version each time, so anything keyed on it sees new selection weights.
    velane::computeSelectionWeights(selection_, velane::handleObject(manager_->selectionMesh));
    ++selectionVersion_;
}

// Returns false when any step fails. Once the first modifier's doIt succeeds, both nodes are
// stored, so removeDisplayNode deletes them even if the connection fails afterwards.
bool PaintContext::createDisplayNode() {
    MStatus status;
    MDagModifier modifier;
    MObject transform = modifier.createNode("transform", MObject::kNullObj, &status);
    if (!status)
        return false;
    status = modifier.renameNode(transform, velane::kDisplayNodeName);
    if (!status)
        return false;
    MObject shape = modifier.createNode("vln2MeshDisplay", transform, &status);
    if (!status) {
        MGlobal::displayWarning("Velane: the weights display could not be created; the mesh stays as it is");
        return false;
    }
    status = modifier.doIt();
    if (!status)
        return false;
    displayTransform_ = transform;
    displayShape_ = shape;
    // A stand-in for the tool's time only: a scene saved meanwhile leaves it out.
    MFnDependencyNode(transform).setDoNotWrite(true);
    MFnDependencyNode(shape).setDoNotWrite(true);

    // The display shape's referenceMesh input is fed from the mesh the brush should hit.
    MPlug output = displaySource(status);
    if (!status)
        return false;
    MPlug reference = MFnDependencyNode(shape).findPlug("referenceMesh", true, &status);
    if (!status)
        return false;
    MDGModifier connect;
    status = connect.connect(output, reference);
    if (!status)
        return false;
    status = connect.doIt();
    if (!status)
        return false;
    velane::notifyDisplayNodeCreated();
    return true;
}

MPlug PaintContext::displaySource(MStatus& status) const {
    // The brush measures in world space: the display takes the painted shape's
    // world mesh, the deformed points placed by the shape's transform. Without
    // the shape it takes the skinCluster's output, which is in object space.
    if (shapePath_.isValid()) {
        MFnDependencyNode shapeFn(shapePath_.node(), &status);
        MPlug world = status ? shapeFn.findPlug("worldMesh", true, &status) : MPlug();
        // The worldMesh element is chosen by instance number, so a second instance reads element
        // 1.
        if (status)
            return world.elementByLogicalIndex(shapePath_.instanceNumber(), &status);
    }
    MFnDependencyNode clusterFn(velane::handleObject(manager_->skinCluster), &status);
    if (!status)
        return MPlug();
    MPlug output = clusterFn.findPlug("outputGeometry", true, &status);
    if (!status)
        return MPlug();
    return output.elementByLogicalIndex(0, &status);
}

void PaintContext::endStroke() {
    // While the layers painted are still there, what the stroke did so far
    // becomes its undo entry; once they are gone there is nothing to undo.
    if (mouseDown_ && toolCommand_ && liveManager())
        toolCommand_->finalize();
    // Cleared every time, so each press creates a new tool command.
    toolCommand_ = nullptr;
    stroke_.active = false;
    mouseDown_ = false;
}

void PaintContext::removeDisplayNode() {
    // The stroke ends before the layers can go away.
    endStroke();
    setShapeVisible(true);
    if (!displayTransform_.isNull()) {
        MStatus status;
        // Deletes the transform only if the node still exists. A user may already have deleted it,
        // and the handles are dropped either way.
        MFnDependencyNode alive(displayTransform_, &status);
        if (status) {
            MDGModifier modifier;
            if (modifier.deleteNode(displayTransform_))
                modifier.doIt();
        }
        displayTransform_ = MObject();
        displayShape_ = MObject();
    }
    // Unbinds as well: manager_ and the sampler's manager become null.
    manager_ = nullptr;
    sampler_.manager = nullptr;
    displayNodeVisible_ = false;
}

void PaintContext::setShapeVisible(bool visible) {
    // Does nothing without a shape path, for example when no skinned mesh is bound.
    if (!shapePath_.isValid())
        return;
    MStatus status;
    MFnDependencyNode fn(shapePath_.node(), &status);
    if (!status)
        return;
    MPlug visibility = fn.findPlug("visibility", true, &status);
    if (status)
        visibility.setBool(visible);
}

void PaintContext::sceneSaving(bool before) {
    // The mesh is hidden only while the display stands in for it.
    if (!displayNodeVisible_ || (before ? !manager_ : !liveManager()))
        return;
    setShapeVisible(before);
}

void PaintContext::setDisplayNodeVisible(bool visible) {
    // Only the bound mesh is hidden: with nothing bound there is no display to
    // show in its place.
    if (stillBound())
        setShapeVisible(!visible);
    // The flag and a redraw happen even when nothing is bound, so the choice carries over to the
    // next mesh.
    displayNodeVisible_ = visible;
    refresh();
}

SkinLayerManager* PaintContext::liveManager() const {
    // Non-null only while the bound object still maps to the same manager; a deleted or rebuilt
    // skin setup yields null.
    if (!manager_ || boundObject_.isNull() || velane::managerFor(boundObject_) != manager_)
        return nullptr;
    return manager_;
}

// Has side effects: when the manager has gone, it unbinds and rebinds to the current selection.
// Event handlers then return early.
bool PaintContext::stillBound() {
    if (!manager_)
        return false;
    if (liveManager())
        return true;
    // Deleted or detached under the tool: the event is dropped and the
    // selection followed again.
    removeDisplayNode();
    bindToSelection();
    return false;
}

void PaintContext::readEvent(const MEvent& event) {
    event.getPosition(pointerX_, pointerY_);
    const bool shift = event.isModifierShift();
    const bool ctrl = event.isModifierControl();

    velane::PaintSettings& settings = velane::paintSettings();
    // Shift always paints in smooth mode, whatever mode is set.
    int32_t mode = shift ? velane::kPaintSmooth : settings.currentPaintMode;
    if (ctrl) {
        // Ctrl swaps modes 2 and 3, and modes 4 and 5. Modes 0 and 1 stay as they are.
        static const int32_t inverse[] = {0, 1, 3, 2, 5, 4};
        if (mode >= 1 && mode <= 5)
            mode = inverse[mode];
    }
    velane::BrushSettings effective = settings.brushSettingsFor(mode);
    // Ctrl in replace mode paints with zero intensity.
    if (ctrl && mode == velane::kPaintReplace)
        effective.intensity = 0.0f;
    // The surface radius always comes from the set mode, so Shift or Ctrl never changes the brush
    // size.
    effective.surfaceRadius = settings.brushSettingsFor(settings.currentPaintMode).surfaceRadius;
    velane::applyStylusPressure(effective);
    effectiveSettings_ = effective;

    // The brush hits the mesh where it is now: a move or deformation since the
    // last draw (or with the display hidden, which no draw pulls) reloads it.
    if (!displayShape_.isNull())
        MPlug(displayShape_, velane::MeshDisplayNode::fakeOutput).asInt();
    // The hit test sees the selection weights, so what is painted follows the current component
    // selection.
    velane::ActiveViewBrush view;
    hit_ = velane::hitTest(view, velane::displayMesh(), pointerX_, pointerY_, effectiveSettings_,
                           velane::SelectionWeightsView(selection_.weights));
}

void PaintContext::stamp() {
    // Stamps only during a stroke that began in doPress with a layer.
    if (!mouseDown_ || !toolCommand_ || !stroke_.active || !stroke_.layer)
        return;
    // The stroke's layer must still be the one found under its id; otherwise the stamp is skipped.
    if (manager_->findLayer(strokeLayerId_) != stroke_.layer)
        return;
    // Changed by anything but this stroke since its last stamp (a command no
    // hook ends the stroke for): the stroke's snapshot and undo entry hold
    // values from before that change, so it ends as it stands.
    if (stroke_.layer->changeCount != strokeLayerChanges_) {
        endStroke();
        return;
    }
    const velane::DisplayMesh& mesh = velane::displayMesh();
    // Skipped when the display mesh and the layers disagree on vertex count.
    if (mesh.pointCount() != manager_->vertexCount)
        return;
    velane::StampRequest request;
    request.projectionMode = effectiveSettings_.brushProjectionMode;
    request.decideMirrorSide = stroke_.settings.interactiveMirror;
    // Surface projection needs a hit on the mesh; other projection modes stamp from the cone
    // alone.
    if (request.projectionMode == velane::kProjectSurface && !hit_.hit)
        return;
    request.centre = hit_.point;
    if (hit_.hit)
        request.startVertices.assign(hit_.triangle, hit_.triangle + 3);
    request.cone = hit_.cone;
    velane::collectStamp(stroke_, mesh.points.data(), mesh.pointCount(), request,
                         velane::SelectionWeightsView(selection_.weights), effectiveSettings_);
    velane::applyStamp(stroke_);
    // Records the count after its own change, so the check above catches only changes made by
    // others.
    strokeLayerChanges_ = stroke_.layer->changeCount;
}

MStatus PaintContext::doPress(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    if (!stillBound())
        return MStatus::kSuccess;
    // A press without the release of the last one: that stroke ends here.
    endStroke();
    mouseDown_ = true;
    // A fresh command per press; its recorder collects this stroke's undo data.
    toolCommand_ = static_cast<PaintContextToolCommand*>(newToolCommand());
    setCursor(MCursor::crossHairCursor);
    readEvent(event);
    pressHit_ = hit_;
    pressX_ = pointerX_;
    pressY_ = pointerY_;

    if (sampler_.active && !sampler_.candidates.empty()) {
        // Each press while sampling moves to the next candidate and wraps around. With 3
        // candidates and current 2, the next is 0.
        sampler_.current = (sampler_.current + 1) % sampler_.candidates.size();
        makeCandidateTarget(sampler_.current);
    }
    if (!resizing_ && !sampler_.active) {
        velane::Layer* layer = manager_->currentLayer;
        // Sampling at stroke start picks the nearest or heaviest influence as the target before
        // painting.
        if (effectiveSettings_.sampleJointOnStrokeStart) {
            placeSampler();
            sampler_.candidates = velane::samplingCandidates(sampler_, layer);
            if (layer && layer != manager_->root && !sampler_.candidates.empty())
                layer->setPaintTarget(sampler_.candidates.front());
        }
        layer = manager_->currentLayer;
        if (!layer || layer == manager_->root) {
            // A scene opened again has none until one is picked.
            MGlobal::displayWarning("Velane: there is no current layer to paint");
        } else if (toolCommand_) {
            try {
                velane::checkPaintTarget(*manager_, *layer, effectiveSettings_);
                // Mesh and layers out of step: the stroke does not begin, and a warning is shown
                // through the catch below.
                if (neighbours_.vertexCount != manager_->vertexCount)
                    throw velane::SkinLayerException(
                        "Velane: the painted mesh does not match the layers' vertex count");
                velane::beginStroke(stroke_, toolCommand_->recorder, effectiveSettings_, *layer, layer->paintTarget);
                stroke_.neighbours = &neighbours_;
                strokeLayerId_ = layer->id;
                strokeLayerChanges_ = layer->changeCount;
                // The first stamp lands at the press point without waiting for a drag.
                stamp();
            } catch (const std::exception& e) {
                MGlobal::displayWarning(e.what());
            }
        }
    }
    refresh();
    return MStatus::kSuccess;
}

MStatus PaintContext::doDrag(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    if (!stillBound())
        return MStatus::kSuccess;
    readEvent(event);
    // Resizing and sampling use drags only to redraw and never paint.
    if (resizing_ || sampler_.active)
        refresh();
    else
        stamp();
    return MStatus::kSuccess;
}

MStatus PaintContext::doPtrMoved(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    if (!stillBound())
        return MStatus::kSuccess;
    readEvent(event);
    // Moving the pointer re-samples. When sampling is on, the nearest candidate becomes the
    // target.
    updateSampler();
    refresh();
    return MStatus::kSuccess;
}

MStatus PaintContext::doRelease(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    if (!stillBound())
        return MStatus::kSuccess;
    // The stroke ends before the final event is read, so the release position is never stamped.
    endStroke();
    setCursor(MCursor::defaultCursor);
    readEvent(event);
    refresh();
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------- aids

void PaintContext::setBrushResize(bool on) {
    // Resizing cannot begin in the middle of a stroke.
    resizing_ = on && !mouseDown_;
    refresh();
}

void PaintContext::toggleHelp() {
    helpVisible_ = !helpVisible_;
    refresh();
}

void PaintContext::placeSampler() {
    sampler_.hit = hit_;
    velane::ActiveViewBrush view;
    // The cone radius comes from the sampler's own radius, not from the brush settings.
    sampler_.cone = velane::brushCone(view, pointerX_, pointerY_, static_cast<int>(sampler_.radius));
    // Cycling restarts at the first candidate whenever the sampler is placed.
    sampler_.current = 0;
}

void PaintContext::updateSampler() {
    placeSampler();
    if (sampler_.active && manager_) {
        sampler_.candidates = velane::samplingCandidates(sampler_, manager_->currentLayer);
        makeCandidateTarget(0);
    }
}

void PaintContext::refreshInfluencePositions() {
    // An influence whose matrix cannot be read keeps its old position.
    for (velane::InfluenceInfo& info : sampler_.influences)
        velane::influenceTranslation(*manager_, info.logicalIndex, info.position);
}

void PaintContext::setSampleInfluence(bool on) {
    // Switching sampling on or off is ignored while a stroke is running, though a redraw still
    // happens.
    if (!mouseDown_) {
        sampler_.active = on;
        if (on && stillBound()) {
            refreshInfluencePositions();
            sampler_.candidates = velane::samplingCandidates(sampler_, manager_->currentLayer);
        }
    }
    refresh();
}

void PaintContext::makeCandidateTarget(size_t k) {
    if (!manager_)
        return;
    velane::Layer* layer = manager_->currentLayer;
    if (!layer || layer == manager_->root)
        return;
    // An index past the end gives -1. In that case the selection is cleared and the layer's target
    // is left unchanged.
    const int32_t influence = k < sampler_.candidates.size() ? sampler_.candidates[k] : -1;
    // Repeating the current choice does nothing, so the target is not set again.
    if (influence == sampler_.selected)
        return;
    sampler_.selected = influence;
    if (influence != -1)
        layer->setPaintTarget(influence);
}

void PaintContext::viewFitToTarget() {
    if (!stillBound())
        return;
    velane::Layer* layer = manager_->currentLayer;
    if (!layer || layer == manager_->root)
        return;
    MPoint focus;
    const int32_t target = layer->paintTarget;
    // A joint target focuses on its matrix translation. A mask or dq target focuses on the average
    // of the vertices painted in it; any other target does nothing.
    if (target >= 0) {
        std::array<double, 3> t{};
        if (!velane::influenceTranslation(*manager_, static_cast<uint32_t>(target), t))
            return;
        focus = MPoint(t[0], t[1], t[2]);
    } else if (target == velane::kPaintTargetMask || target == velane::kPaintTargetDq) {
        const velane::FloatArray& values = target == velane::kPaintTargetMask ? layer->mask : layer->dq;
        const velane::DisplayMesh& mesh = velane::displayMesh();
        // Reads only as far as both the values and the mesh reach; without values n is 0.
        const uint32_t n = std::min(values.data ? values.count : 0u, mesh.pointCount());
        double sum[3] = {0.0, 0.0, 0.0};
        uint32_t used = 0;
        for (uint32_t v = 0; v < n; ++v) {
            // Values below 0.001 do not count as painted.
            if (values[v] < 0.001f)
                continue;
            for (int a = 0; a < 3; ++a)
                sum[a] += mesh.points[3 * static_cast<size_t>(v) + a];
            ++used;
        }
        if (used == 0)
            return;
        // For example, two painted points at x = 0 and x = 2 give a focus at x = 1.
        focus = MPoint(sum[0] / used, sum[1] / used, sum[2] / used);
    } else {
        return;
    }

    MStatus status;
    M3dView view = M3dView::active3dView(&status);
    if (!status)
        return;
    MDagPath cameraShape;
    if (!view.getCamera(cameraShape))
        return;
    MDagPath cameraTransform = cameraShape;
    if (!cameraTransform.pop())
        return;
    MPoint local = focus * cameraTransform.inclusiveMatrixInverse();
    // Moves the focus onto the camera's own plane. The camera slides there without turning, so the
    // focus lies straight down its view axis.
    local.z = 0.0;
    const MPoint onPlane = local * cameraTransform.inclusiveMatrix();
    MFnTransform transform(cameraTransform, &status);
    if (!status)
        return;
    transform.setTranslation(MVector(onPlane), MSpace::kWorld);
    const MPoint inCamera = focus * transform.transformation().asMatrixInverse();
    // The centre of interest becomes the distance to the focus, so tumbling pivots around it.
    MPlug coi = MFnDependencyNode(cameraShape.node()).findPlug("centerOfInterest", true, &status);
    if (status)
        coi.setDouble(MVector(inCamera).length());
}

void PaintContext::highlightPaintTarget() {
    // Acts only for the current context with a live binding.
    if (current() != this || !liveManager())
        return;
    MSelectionList list;
    velane::Layer* layer = manager_->currentLayer;
    if (layer && layer != manager_->root && layer->paintTarget >= 0) {
        for (const velane::InfluenceInfo& info : sampler_.influences) {
            // Only the first influence matching the paint target is used.
            if (static_cast<int32_t>(info.logicalIndex) != layer->paintTarget)
                continue;
            MDagPath path = velane::handlePath(info.path);
            const MString name = path.isValid() ? path.partialPathName() : MString(info.name.c_str());
            MString message;
            message.format(
                "inViewMessage -msg \"Selected influence: <hl>^1s</hl>\" -position \"midCenterTop\" -dragKill;", name);
            MGlobal::executeCommand(message, false, false);
            if (path.isValid())
                list.add(path);
            break;
        }
    }
    // An empty list clears any earlier highlight, for example when the target is a mask or no
    // layer is current.
    MGlobal::setHiliteList(list);
}

// ---------------------------------------------------------------- context command

const char* const PaintContextCommand::commandName = "vln2PaintContext";

void* PaintContextCommand::creator() { return new PaintContextCommand; }

// Each context this command makes is a new PaintContext that binds on toolOnSetup.
MPxContext* PaintContextCommand::makeObj() { return new PaintContext; }
