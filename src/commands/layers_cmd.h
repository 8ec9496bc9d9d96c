#pragma once

// vln2Layers: reads and edits the layers of a skinned mesh. Every edit runs as
// one change record that the host's undo queue keeps.

#include "commands/layer_changes.h"
#include "commands/layers_cmd_flags.h"
#include "engine/text_values.h"

#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MPxCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velane {

// Colours of the indexed display mode, by index (red, green, blue, alpha).
std::map<int, std::array<float, 4>>& indexedDisplayColours();

// "mask" -> -2, "dq" -> -3, otherwise a decimal integer. Throws StatusException
// (failure) on anything else.
int32_t parsePaintTarget(const std::string& text);
// Numbers separated by ","; "" is an empty list. An item that is not a finite
// number (blank and empty items included) fails the call with a message that
// names `flag` and the item.
std::vector<double> parseNumberList(const std::string& text, const char* flag);
// `value` when it is finite (and finite as a 32-bit float with `asFloat`), else
// fails with a message that names `flag` and the value.
double finiteValue(const char* flag, double value, bool asFloat = false);
// A layer is live while it is registered and attached below the root.
bool isLiveLayer(const SkinLayerManager& manager, const Layer* layer);
// A live layer by id: null for an id that names none, or a layer that is out
// of the tree (undone or removed), and for the root unless `rootAllowed`.
Layer* findLayerById(SkinLayerManager& manager, int id, bool rootAllowed);

} // namespace velane

class vlSkinLayerCmd : public MPxCommand {
public:
    static const char* const commandName; // "vln2Layers"

    static void* creator();
    static MSyntax syntaxCreator();

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override;

private:
    using ChangePtr = std::unique_ptr<SkinLayerChanges::SkinLayerChange>;

    std::unique_ptr<SkinLayerChanges::SkinLayerChange> change;
    velane::SkinLayerManager* primary = nullptr;
    velane::SkinLayerManager* secondary = nullptr;
    MSelectionList selection;
    const MArgDatabase* argData = nullptr;

    MStatus run(const MArgList& args);
    // Writes what the record changed to the skinCluster at once, unless
    // updates are suspended: after every run, undo and redo the skinCluster
    // holds the composition of the layer tree.
    void settle();

    // Edits (layers_cmd_edit.cpp): the settings a call applies at once, then
    // at most one change record, chosen by the first rule whose flags are set.
    void runEdit();
    void configureMirrorMapping();
    void setIndexedColour();
    void reserveWeightsBuffer();
    ChangePtr buildChange();
    ChangePtr addLayer();
    ChangePtr moveToParent();
    ChangePtr removeLayer();
    ChangePtr rename();
    ChangePtr setOpacity();
    ChangePtr setEnabled();
    ChangePtr setCurrentLayer();
    ChangePtr setVertexWeights();
    ChangePtr createWeightsSnapshot();
    ChangePtr clipboard();
    ChangePtr setPaintTarget();
    ChangePtr attachLayerData();
    ChangePtr configureMirrorEffect();
    ChangePtr mirrorLayer();
    ChangePtr transparencyToMask();
    ChangePtr maskToTransparency();
    ChangePtr setLayerIndex();
    ChangePtr setInfluenceLimit();
    ChangePtr setPruneFilter();
    ChangePtr transferSkinData();
    ChangePtr mergeDown();
    ChangePtr prune();

    // Queries (layers_cmd_query.cpp): the first rule whose flags are set answers.
    void runQuery();
    void queryListLayers();
    void queryLayerAttributes();
    void queryInfluenceInfo();
    void querySkinClusterWriteMode();
    void queryLayerDataAttach();
    void queryLayerDataNode();
    void queryCurrentLayer();
    void queryUsedInfluences();
    void queryVertexWeights();
    void queryHasPaintTarget();
    void queryLayerDataAttachTarget();
    void queryNumChildren();
    void queryVertexCount();
    void queryInfluenceLimit();
    void queryPruneFilter();
    void queryVertexSelectionWeights();
    void queryMirrorWidth();
    void queryMirrorAxis();
    void queryVertexTransferMode();

    // Flag helpers on the parsed arguments; a flag whose argument cannot be
    // read fails with "could not read the argument of <short name>".
    bool has(LayersFlag flag) const;
    bool boolArg(LayersFlag flag) const;
    int intArg(LayersFlag flag) const;
    unsigned int unsignedArg(LayersFlag flag) const;
    double doubleArg(LayersFlag flag) const;
    std::string stringArg(LayersFlag flag) const;

    // Target layer rules.
    velane::SkinLayerManager& requireManager() const;
    // The layer whose id `flag` gives (the root only with `rootAllowed`);
    // fails with kInvalidParameter and `missing` when the flag is not set or
    // names no layer.
    velane::Layer* layerFromFlag(LayersFlag flag, bool rootAllowed, const char* missing) const;
    // The -layerId layer ("target layer is not available").
    velane::Layer* layerById() const;
    // The -layerId layer when the flag is given, else the current layer.
    velane::Layer* layerByIdOrCurrent() const;
};
