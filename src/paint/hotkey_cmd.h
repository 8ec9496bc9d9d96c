#pragma once

// vln2Hotkey: the interactive aids of the paint tool in use, for the hotkeys
// of the tool's hotkey set. Does nothing while no paint tool is current.

#include <maya/MArgList.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

namespace HotkeyCommand {

class Cmd : public MPxCommand {
public:
    static const char* const commandName; // "vln2Hotkey"
    static void* creator();
    static MSyntax syntaxCreator();

    MStatus doIt(const MArgList& args) override;
    bool isUndoable() const override { return false; }
};

} // namespace HotkeyCommand
