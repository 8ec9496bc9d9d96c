/*
 * Shared plumbing for the vln2Layers command: it parses paint targets, number lists and finite
 * values, finds live layers, reads flags, picks target layers, and provides the undo entry points.
 * doIt runs run inside guardedCall, and any error message goes to displayError. run parses the
 * arguments and keeps the database's address in argData only for that call. It then takes at most
 * two layer managers from selected nodes that have a data node and hands off to runQuery or
 * runEdit. An edit leaves its record in change, which undoIt and redoIt replay before settle
 * writes any dirty updates.
 */
#include "commands/layers_cmd.h"

#include "host/layer_data_node.h"
#include "host/status.h"

#include <maya/MObject.h>

#include <cmath>
#include <sstream>

using velane::Layer;
using velane::SkinLayerManager;
using velane::StatusCode;
using velane::StatusException;

namespace velane {

// A function-local static, built on first use and kept for the session. Every command instance
// shares it, so a colour set by one call is seen by all later ones.
std::map<int, std::array<float, 4>>& indexedDisplayColours() {
    static std::map<int, std::array<float, 4>> colours;
    return colours;
}

// Names are tried before numbers, so a name the lookup accepts wins even if it were also numeric
// text.
int32_t parsePaintTarget(const std::string& text) {
    if (std::optional<int32_t> named = paintTargetFromName(text))
        return *named;
    int32_t value = 0;
    if (!readInteger(text, value))
        throw StatusException(StatusCode::kFailure,
                              "invalid paint target \"" + text + "\": expected \"mask\", \"dq\" or an influence index");
    return value;
}

std::vector<double> parseNumberList(const std::string& text, const char* flag) {
    std::vector<double> values;
    if (text.empty())
        return values;
    // Example: "0.5,1" gives {0.5, 1.0}; "0.5,x" throws a message naming item 2 and "x".
    const std::vector<std::string> parts = splitComma(text);
    values.reserve(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        double value = 0.0;
        if (!readFinite(parts[i], value))
            throw StatusException(StatusCode::kInvalidParameter, std::string(flag) + ": item " + std::to_string(i + 1) +
                                                                     " \"" + parts[i] + "\" is not a finite number");
        values.push_back(value);
    }
    return values;
}

double finiteValue(const char* flag, double value, bool asFloat) {
    // With asFloat, 1e300 passes std::isfinite as a double but becomes infinity as a float, so it
    // is refused.
    if (!std::isfinite(value) || (asFloat && !std::isfinite(static_cast<float>(value)))) {
        std::ostringstream text;
        text << flag << ": " << value << " is not a finite number";
        throw StatusException(StatusCode::kInvalidParameter, text.str());
    }
    return value;
}

bool isLiveLayer(const SkinLayerManager& manager, const Layer* layer) {
    // The registry must return this very pointer for its id, so a stale pointer is rejected. The
    // parent walk must then reach the root; a detached subtree ends at null and fails.
    if (!layer || manager.findLayer(layer->id) != layer)
        return false;
    for (const Layer* l = layer; l; l = l->parent)
        if (l == manager.root)
            return true;
    return false;
}

Layer* findLayerById(SkinLayerManager& manager, int id, bool rootAllowed) {
    // Negative ids always give null. Id 0 passes only with rootAllowed.
    if (id < (rootAllowed ? 0 : 1))
        return nullptr;
    Layer* layer = manager.findLayer(static_cast<uint32_t>(id));
    return isLiveLayer(manager, layer) ? layer : nullptr;
}

} // namespace velane

const char* const vlSkinLayerCmd::commandName = "vln2Layers";

void* vlSkinLayerCmd::creator() { return new vlSkinLayerCmd(); }

MSyntax vlSkinLayerCmd::syntaxCreator() {
    MSyntax s;
    s.setObjectType(MSyntax::kSelectionList, 0);
    // With nothing given as objects, the current selection is used.
    s.useSelectionAsDefault(true);
    s.enableQuery(true);
    s.enableEdit(true);
    for (const LayersFlagSpec& spec : kLayersFlags)
        s.addFlag(spec.shortName, spec.longName, spec.argument);
    // Runs after every flag has been added, so each spec marked kQueryArgument keeps its argument
    // in query mode.
    for (const LayersFlagSpec& spec : kLayersFlags)
        if (spec.use & kQueryArgument)
            s.makeFlagQueryWithFullArgs(spec.shortName, false);
    return s;
}

// ---------------------------------------------------------------- arguments

namespace {

[[noreturn]] void unreadable(LayersFlag flag) {
    throw StatusException(StatusCode::kFailure,
                          std::string("could not read the argument of ") + flagSpec(flag).shortName);
}

} // namespace

bool vlSkinLayerCmd::has(LayersFlag flag) const { return argData->isFlagSet(flagSpec(flag).shortName); }

namespace {

template <class T>
T readArgument(const MArgDatabase& database, LayersFlag flag) {
    T value{};
    // Only the first argument of the flag (index 0) is read; a failed read throws through
    // unreadable.
    if (!database.getFlagArgument(flagSpec(flag).shortName, 0, value))
        unreadable(flag);
    return value;
}

} // namespace

bool vlSkinLayerCmd::boolArg(LayersFlag flag) const { return readArgument<bool>(*argData, flag); }

int vlSkinLayerCmd::intArg(LayersFlag flag) const { return readArgument<int>(*argData, flag); }

unsigned int vlSkinLayerCmd::unsignedArg(LayersFlag flag) const { return readArgument<unsigned int>(*argData, flag); }

double vlSkinLayerCmd::doubleArg(LayersFlag flag) const { return readArgument<double>(*argData, flag); }

std::string vlSkinLayerCmd::stringArg(LayersFlag flag) const { return readArgument<MString>(*argData, flag).asChar(); }

// ---------------------------------------------------------------- target layers

SkinLayerManager& vlSkinLayerCmd::requireManager() const {
    if (!primary)
        throw StatusException(StatusCode::kFailure, "no layer info detected");
    // Unbound: its skinCluster deforms several geometries (or no mesh), so the
    // layers have no vertices to stand for.
    if (!primary->skinCluster)
        throw StatusException(StatusCode::kFailure, "layers need a skinCluster that deforms a single mesh");
    return *primary;
}

Layer* vlSkinLayerCmd::layerFromFlag(LayersFlag flag, bool rootAllowed, const char* missing) const {
    SkinLayerManager& manager = requireManager();
    // An absent flag also gives null, so it fails with the same `missing` message.
    Layer* layer = has(flag) ? velane::findLayerById(manager, intArg(flag), rootAllowed) : nullptr;
    if (!layer)
        throw StatusException(StatusCode::kInvalidParameter, missing);
    return layer;
}

Layer* vlSkinLayerCmd::layerById() const {
    return layerFromFlag(LayersFlag::LayerId, false, "target layer is not available");
}

Layer* vlSkinLayerCmd::layerByIdOrCurrent() const {
    SkinLayerManager& manager = requireManager();
    // A given id must name a live layer; only without one the current layer stands in.
    if (has(LayersFlag::LayerId))
        return layerById();
    // The root never counts as a current layer, and a current layer that is no longer live is not
    // used.
    if (manager.currentLayer && manager.currentLayer != manager.root &&
        velane::isLiveLayer(manager, manager.currentLayer))
        return manager.currentLayer;
    throw StatusException(StatusCode::kInvalidParameter, "target layer is not available");
}

// ---------------------------------------------------------------- entry points

MStatus vlSkinLayerCmd::doIt(const MArgList& args) {
    return velane::guardedCall([&] { return run(args); },
                               [](const char* message, const MStatus&) { displayError(message); });
}

MStatus vlSkinLayerCmd::run(const MArgList& args) {
    MStatus status;
    MArgDatabase database(syntax(), args, &status);
    if (!status)
        throw StatusException(StatusCode::kFailure, "initialize arg data");
    // The destructor clears argData on every exit, throws included, so it never points at the
    // local database after run returns.
    struct Scope {
        const MArgDatabase*& slot;
        ~Scope() { slot = nullptr; }
    } scope{argData};
    argData = &database;
    if (!database.getObjects(selection))
        throw StatusException(StatusCode::kFailure, "arg data: get objects");

    // Stops once a second manager is found. Nodes without a data node are skipped. The same
    // manager selected twice fills both slots.
    for (unsigned int i = 0; i < selection.length() && !secondary; ++i) {
        MObject object;
        if (!selection.getDependNode(i, object))
            continue;
        // Through the node, so that layers it cannot give say why.
        vlSkinLayerDataNode* node = velane::dataNodeFor(object);
        if (!node)
            continue;
        SkinLayerManager* manager = &velane::managerOfNode(*node);
        if (!primary)
            primary = manager;
        else
            secondary = manager;
    }

    // A call flagged both query and edit takes the edit path.
    if (database.isQuery() && !database.isEdit())
        runQuery();
    else
        runEdit();
    return MStatus::kSuccess;
}

void vlSkinLayerCmd::settle() {
    SkinLayerManager* manager = change ? change->manager : nullptr;
    // Does nothing without a record, while updates are suspended (lock depth above zero), or when
    // nothing is dirty.
    if (!manager || manager->updateLockDepth != 0 || manager->updateTracker.dirty.isEmpty())
        return;
    // Taking and dropping the lock at once makes its release perform the pending update.
    velane::UpdateLock lock(*manager); // its release runs the update cycle
}

MStatus vlSkinLayerCmd::undoIt() {
    if (!change)
        return MStatus::kSuccess;
    // Errors are shown through displayError, but undo still reports success. redoIt returns
    // guardedCall's status instead.
    velane::guardedCall(
        [&] {
            change->undoIt();
            settle();
            return MStatus(MStatus::kSuccess);
        },
        [](const char* message, const MStatus&) { displayError(message); });
    return MStatus::kSuccess;
}

MStatus vlSkinLayerCmd::redoIt() {
    if (!change)
        return MStatus::kSuccess;
    return velane::guardedCall(
        [&] {
            change->redoIt();
            settle();
            return MStatus(MStatus::kSuccess);
        },
        [](const char* message, const MStatus&) { displayError(message); });
}

// False when no record was built, and also when -undoEnabled false was given at edit time.
bool vlSkinLayerCmd::isUndoable() const { return change && change->undoable; }
