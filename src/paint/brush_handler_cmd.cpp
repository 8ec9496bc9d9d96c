#include "paint/brush_handler_cmd.h"

#include "engine/exceptions.h"
#include "engine/layer_backup.h"
#include "engine/skin_layer_manager.h"
#include "engine/text_values.h"
#include "host/layer_data_node.h"
#include "host/selection_weights.h"
#include "host/skin_cluster_access.h"
#include "paint/core/brush_geometry.h"
#include "paint/core/brush_stroke.h"
#include "paint/core/paint_settings.h"
#include "paint/painted_mesh.h"
#include "paint/stroke_start.h"

#include <maya/MArgDatabase.h>
#include <maya/MFnMesh.h>
#include <maya/MSelectionList.h>

#include <algorithm>

namespace velane {

// The stroke of a -beginStroke invocation with what its stamps need; the
// stroke points at the table and the recorder beside it, so it never moves.
struct ScriptStroke {
    BrushStroke stroke;
    MeshNeighbourTable neighbours;
    LayerDataSnapshot recorder;
    SkinLayerManager* manager = nullptr;
    // Expires with the layer-data node that owns `manager`: after a scene is
    // closed or reopened a new manager may sit at the same address.
    std::weak_ptr<const void> managerLifetime;
    uint32_t layerId = 0;
    // The layer's change count after this stroke's last change: any other
    // change in between ends the stroke (its undo entry comes before that
    // change's, so later stamps could not be undone in order).
    uint64_t layerChanges = 0;
    // Cleared by -endStroke and by undo of the -beginStroke invocation: stamps
    // after that would add to an undo entry that is already complete.
    bool open = true;

    ScriptStroke() = default;
    ScriptStroke(const ScriptStroke&) = delete;
    ScriptStroke& operator=(const ScriptStroke&) = delete;

    // The layer when its manager lives and still holds it under its id.
    Layer* liveLayer() const {
        return manager && !managerLifetime.expired() && manager->findLayer(layerId) == stroke.layer ? stroke.layer
                                                                                                    : nullptr;
    }
    bool paints(const SkinLayerManager& other) const { return manager == &other && liveLayer(); }
};

namespace {

// The stroke the next -stamp paints: the one of the last -beginStroke.
std::shared_ptr<ScriptStroke>& scriptStroke() {
    static std::shared_ptr<ScriptStroke> stroke;
    return stroke;
}

} // namespace

std::vector<int64_t> parseVertexList(const std::string& text) {
    std::vector<int64_t> out;
    for (const std::string& item : splitComma(text)) {
        int64_t value = 0;
        if (readInteger(item, value))
            out.push_back(value);
    }
    return out;
}

} // namespace velane

namespace {
const char* const kBeginStroke = "-bst";
const char* const kEndStroke = "-est";
const char* const kStamp = "-stm";
const char* const kVerts = "-vts";

} // namespace

using velane::ScriptStroke;
using velane::SkinLayerManager;
using velane::StatusException;

const char* const BrushHandlerCmd::commandName = "vln2BrushHandlerCmd";

void* BrushHandlerCmd::creator() { return new BrushHandlerCmd; }

MSyntax BrushHandlerCmd::syntaxCreator() {
    MSyntax syntax;
    syntax.addFlag(kBeginStroke, "-beginStroke");
    syntax.addFlag(kEndStroke, "-endStroke");
    syntax.addFlag(kStamp, "-stamp");
    syntax.addFlag(kVerts, "-verts", MSyntax::kString);
    syntax.setObjectType(MSyntax::kSelectionList, 0);
    return syntax;
}

namespace {

[[noreturn]] void fail(MStatus::MStatusCode code, const std::string& message) {
    throw StatusException(static_cast<int>(code), message);
}

void check(MStatus status, const std::string& message) {
    if (!status)
        fail(status.statusCode(), message);
}

// The layers of the first object on the command line that has them.
struct Layers {
    SkinLayerManager& manager;
    std::weak_ptr<const void> lifetime; // of the node owning the manager
};

Layers layersOfObjects(const MArgDatabase& args) {
    MSelectionList objects;
    args.getObjects(objects);
    for (unsigned int i = 0; i < objects.length(); ++i) {
        MObject object;
        if (!objects.getDependNode(i, object))
            continue;
        if (vlSkinLayerDataNode* node = velane::dataNodeFor(object))
            return Layers{velane::managerOfNode(*node), node->lifetime()};
    }
    fail(MStatus::kFailure, "Velane: no layer data found on the given objects");
}

std::shared_ptr<ScriptStroke> beginScriptStroke(const Layers& layers) {
    SkinLayerManager& manager = layers.manager;
    velane::Layer* layer = manager.currentLayer;
    if (!layer || layer == manager.root)
        fail(MStatus::kFailure, "Velane: no current layer to paint");
    velane::BrushSettings settings = velane::paintSettings().currentBrushSettings();
    velane::applyStylusPressure(settings);
    velane::checkPaintTarget(manager, *layer, settings);
    const int32_t target = layer->paintTarget;

    auto script = std::make_shared<ScriptStroke>();
    check(velane::buildNeighbourTable(script->neighbours, velane::paintedMesh(manager)),
          "Velane: cannot read the painted mesh");
    if (script->neighbours.vertexCount != manager.vertexCount)
        fail(MStatus::kFailure, "Velane: the painted mesh does not match the layers' vertex count");
    script->manager = &manager;
    script->managerLifetime = layers.lifetime;
    script->layerId = layer->id;
    velane::beginStroke(script->stroke, script->recorder, settings, *layer, target);
    script->stroke.neighbours = &script->neighbours;
    script->layerChanges = layer->changeCount;
    return script;
}

void stamp(ScriptStroke& script, const std::string& vertexText) {
    SkinLayerManager& manager = *script.manager;
    if (manager.vertexCount != script.neighbours.vertexCount)
        fail(MStatus::kFailure, "Velane: the painted mesh changed its vertex count during the stroke");
    MStatus status;
    MFnMesh mesh(velane::paintedMesh(manager), &status);
    check(status, "Velane: cannot read the painted mesh");
    const float* points = mesh.getRawPoints(&status);
    check(status, "Velane: cannot read the painted mesh's points");
    const uint32_t pointCount =
        std::min<uint32_t>(static_cast<uint32_t>(mesh.numVertices()), script.neighbours.vertexCount);

    velane::StampRequest request;
    request.projectionMode = velane::kProjectSurface;
    // A mirrored stroke keeps the side its first stamp lands on.
    request.decideMirrorSide = script.stroke.settings.interactiveMirror;
    for (int64_t v : velane::parseVertexList(vertexText))
        if (v >= 0 && v < pointCount)
            request.startVertices.push_back(static_cast<uint32_t>(v));
    if (request.startVertices.empty())
        return;
    const float* centre = points + 3 * static_cast<size_t>(request.startVertices.front());
    request.centre = velane::Vec3f{centre[0], centre[1], centre[2]};

    velane::VertexSelectionWeights selection;
    velane::computeSelectionWeights(selection, velane::handleObject(manager.selectionMesh));
    velane::collectStamp(script.stroke, points, pointCount, request, velane::SelectionWeightsView(selection.weights));
    velane::applyStamp(script.stroke);
    script.layerChanges = script.stroke.layer->changeCount;
}

} // namespace

MStatus BrushHandlerCmd::doIt(const MArgList& args) {
    try {
        return run(args);
    } catch (const StatusException& e) {
        displayError(e.what());
        return MStatus(static_cast<MStatus::MStatusCode>(e.codeValue()));
    } catch (const std::exception& e) {
        displayError(e.what());
        return MStatus::kFailure;
    }
}

MStatus BrushHandlerCmd::run(const MArgList& argList) {
    MStatus status;
    MArgDatabase args(syntax(), argList, &status);
    if (!status)
        return status;

    std::shared_ptr<ScriptStroke>& current = velane::scriptStroke();
    if (args.isFlagSet(kBeginStroke)) {
        stroke_ = beginScriptStroke(layersOfObjects(args));
        current = stroke_;
        return MStatus::kSuccess;
    }
    if (args.isFlagSet(kEndStroke)) {
        if (current)
            current->open = false;
        return MStatus::kSuccess;
    }
    if (!args.isFlagSet(kStamp))
        fail(MStatus::kInvalidParameter, "Velane: give -beginStroke, -stamp or -endStroke");

    const Layers layers = layersOfObjects(args);
    if (!current || !current->open)
        fail(MStatus::kFailure, "Velane: no stroke to stamp: run -beginStroke first");
    if (!current->paints(layers.manager))
        fail(MStatus::kFailure, "Velane: the stroke was begun on another mesh or its layer is gone");
    if (current->stroke.layer->changeCount != current->layerChanges) {
        current->open = false;
        fail(MStatus::kFailure, "Velane: the layer was edited since -beginStroke: begin a new stroke");
    }
    MString verts;
    if (args.isFlagSet(kVerts)) {
        status = args.getFlagArgument(kVerts, 0, verts);
        if (!status)
            return status;
    }
    stamp(*current, verts.asChar());
    return MStatus::kSuccess;
}

MStatus BrushHandlerCmd::undoIt() {
    if (stroke_) {
        stroke_->open = false;
        if (stroke_->liveLayer())
            stroke_->recorder.undo();
    }
    return MStatus::kSuccess;
}

MStatus BrushHandlerCmd::redoIt() {
    if (stroke_ && stroke_->liveLayer())
        stroke_->recorder.redo();
    return MStatus::kSuccess;
}
