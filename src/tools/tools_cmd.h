#pragma once

// vln2Tools: one-shot tools on the layers of a skinned mesh. The only argument
// is a JSON object naming the tool ("tool") and carrying its options; tools
// that change layers are undoable.

#include "tools/layer_tools.h"

#include <maya/MArgList.h>
#include <maya/MPxCommand.h>
#include <maya/MStatus.h>

#include <memory>
#include <string>

namespace velane {

// The tool object of a "tool" name, or null for a name no undoable tool has.
std::unique_ptr<SingleTool> makeTool(const std::string& name);

} // namespace velane

class ToolsCommand : public MPxCommand {
public:
    // Registered without a syntax object: the JSON text reaches doIt as written.
    static const char* const commandName; // "vln2Tools"

    static void* creator();

    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    // A tool that changed the reference mesh is not kept for undo.
    bool isUndoable() const override { return tool_ && tool_->undoable(); }

private:
    std::unique_ptr<velane::SingleTool> tool_;

    MStatus run(const MArgList& args);
    // "exportJsonFile" and "importJsonFile": no tool object, so not undoable.
    MStatus runFileTool(const std::string& name, const velane::ToolOptions& options);
};
