#pragma once

// vln2PaintSettingsCmd: reads (-query) and sets the process-wide paint
// settings and the remembered brush of each paint mode.

#include <maya/MArgList.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

namespace PaintSettingsCommand {

class Cmd : public MPxCommand {
public:
    static const char* const commandName; // "vln2PaintSettingsCmd"

    static void* creator();
    static MSyntax syntaxCreator();

    MStatus doIt(const MArgList& args) override;
    bool isUndoable() const override { return false; }
};

} // namespace PaintSettingsCommand
