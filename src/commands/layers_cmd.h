#pragma once

// vln2Layers: reads and edits the layers of a skinned mesh. Every edit runs as
// one change record that the host's undo queue keeps.

#include "commands/layer_changes.h"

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
// Numbers separated by ","; a non-number reads as 0; "" is an empty list.
std::vector<double> parseNumberList(const std::string& text);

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
    std::unique_ptr<SkinLayerChanges::SkinLayerChange> change;
    velane::SkinLayerManager* primary = nullptr;
    velane::SkinLayerManager* secondary = nullptr;
    MSelectionList selection;
    const MArgDatabase* argData = nullptr;

    MStatus run(const MArgList& args);
    void runQuery();
    std::unique_ptr<SkinLayerChanges::SkinLayerChange> buildChange();

    // Flag helpers on the parsed arguments.
    bool has(const char* flag) const;
    bool boolArg(const char* flag) const;
    int intArg(const char* flag) const;
    double doubleArg(const char* flag) const;
    std::string stringArg(const char* flag) const;

    // Target layer rules.
    velane::SkinLayerManager& requireManager() const;
    velane::Layer* layerById() const;
    velane::Layer* layerByIdOrCurrent() const;
};
