/*
 * Implements vln2Hotkey. It parses the flags and passes each one that is set to the current paint
 * context, in this order: brush resize, help toggle, influence sampling, view fit.
 */
#include "paint/hotkey_cmd.h"

#include "paint/paint_context.h"

#include <maya/MArgDatabase.h>

namespace HotkeyCommand {

namespace {
const char* const kBrushSize = "-pbs";
const char* const kToggleHelp = "-pth";
const char* const kSampleInfluence = "-psi";
const char* const kViewFit = "-pvf";
} // namespace

const char* const Cmd::commandName = "vln2Hotkey";

void* Cmd::creator() { return new Cmd; }

MSyntax Cmd::syntaxCreator() {
    MSyntax syntax;
    syntax.addFlag(kBrushSize, "-paintContextBrushSize", MSyntax::kBoolean);
    syntax.addFlag(kToggleHelp, "-paintContextToggleHelp");
    syntax.addFlag(kSampleInfluence, "-paintContextSampleInfluence", MSyntax::kBoolean);
    syntax.addFlag(kViewFit, "-paintContextViewFit", MSyntax::kBoolean);
    return syntax;
}

MStatus Cmd::doIt(const MArgList& argList) {
    MStatus status;
    // A parse failure is returned as the command's status.
    MArgDatabase args(syntax(), argList, &status);
    if (!status)
        return status;
    // Without a current paint context the command succeeds and does nothing.
    PaintContext* context = PaintContext::current();
    if (!context)
        return MStatus::kSuccess;
    bool on = false;
    // A boolean flag acts only when its argument can be read; both boolean flags share the
    // variable on.
    if (args.isFlagSet(kBrushSize) && args.getFlagArgument(kBrushSize, 0, on))
        context->setBrushResize(on);
    if (args.isFlagSet(kToggleHelp))
        context->toggleHelp();
    if (args.isFlagSet(kSampleInfluence) && args.getFlagArgument(kSampleInfluence, 0, on))
        context->setSampleInfluence(on);
    if (args.isFlagSet(kViewFit))
        context->viewFitToTarget();
    return MStatus::kSuccess;
}

} // namespace HotkeyCommand
