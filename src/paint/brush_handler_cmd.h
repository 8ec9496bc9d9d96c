#pragma once

// vln2BrushHandlerCmd: paints a stroke from a script. `-beginStroke` starts it
// on the current layer of the first given object with layers, each `-stamp`
// paints around the vertices of `-verts` (surface projection, the brush of
// the current paint mode as it was at -beginStroke), `-endStroke` closes it.
// The -beginStroke invocation is the stroke's one undo entry.

#include <maya/MArgList.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velane {

struct ScriptStroke;

// The integer items of a comma-separated list, in order; other items are
// skipped ("5,x,7" gives 5 and 7).
std::vector<int64_t> parseVertexList(const std::string& text);

} // namespace velane

class BrushHandlerCmd : public MPxCommand {
public:
    static const char* const commandName; // "vln2BrushHandlerCmd"

    static void* creator();
    static MSyntax syntaxCreator();

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    bool isUndoable() const override { return stroke_ != nullptr; }

private:
    // The stroke this invocation began (only for a successful -beginStroke).
    std::shared_ptr<velane::ScriptStroke> stroke_;

    MStatus run(const MArgList& args);
};
