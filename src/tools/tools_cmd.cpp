/*
 * Implements the vln2Tools command. doIt parses the single JSON argument and handles file import
 * and export directly. Any other tool is built through makeTool and run. The tool object is kept
 * in tool_ so that undoIt and redoIt can replay it later. All three entry points go through
 * guardedCall, with a handler that displays the error message.
 */
#include "tools/tools_cmd.h"

#include "engine/exceptions.h"
#include "host/json_weights_file.h"
#include "host/status.h"
#include "tools/tool_options.h"
#include "tools/transfer_tool.h"

#include <maya/MString.h>

namespace velane {

// Names are matched exactly. An empty or unknown name yields null, which run turns into an error.
// The two file tools never reach this lookup.
std::unique_ptr<SingleTool> makeTool(const std::string& name) {
    if (name == "closestJoint")
        return std::make_unique<AssignToClosestJointTool>();
    if (name == "unifyWeights")
        return std::make_unique<UnifyWeightsTool>();
    if (name == "floodWeights")
        return std::make_unique<FloodWeightsTool>();
    if (name == "transfer")
        return std::make_unique<TransferWeightsTool>();
    return nullptr;
}

} // namespace velane

using velane::StatusCode;
using velane::StatusException;

const char* const ToolsCommand::commandName = "vln2Tools";

void* ToolsCommand::creator() { return new ToolsCommand(); }

MStatus ToolsCommand::doIt(const MArgList& args) {
    return velane::guardedCall([&] { return run(args); },
                               [](const char* message, const MStatus&) { displayError(message); });
}

MStatus ToolsCommand::run(const MArgList& args) {
    MStatus status;
    // asString is called only when an argument exists. The status check also rejects an argument
    // that cannot be read as a string.
    const MString argument = args.length() >= 1 ? args.asString(0, &status) : MString();
    if (args.length() < 1 || !status)
        throw StatusException(StatusCode::kInvalidParameter, "vln2Tools: expects one argument, a JSON object");
    const rapidjson::Document document = velane::ToolOptions::parse(argument.asChar());
    const velane::ToolOptions options(document);

    const std::string name = options.text("tool");
    // File tools return before tool_ is assigned, so isUndoable stays false for them.
    if (name == "exportJsonFile" || name == "importJsonFile")
        return runFileTool(name, options);
    std::unique_ptr<velane::SingleTool> tool = velane::makeTool(name);
    if (!tool)
        throw StatusException(StatusCode::kInvalidParameter, name.empty()
                                                                 ? std::string("vln2Tools: \"tool\" must name a tool")
                                                                 : "vln2Tools: unknown tool \"" + name + "\"");
    // Kept on the command so that later undo and redo calls reach the same tool object and its
    // recorded state.
    tool_ = std::move(tool);
    return tool_->doIt(options);
}

MStatus ToolsCommand::runFileTool(const std::string& name, const velane::ToolOptions& options) {
    const std::string file = options.text("file");
    if (name == "exportJsonFile") {
        // The target is resolved before the file name is checked, so a bad target is reported
        // first.
        velane::SkinLayerManager& manager = velane::requireToolTarget(options, "target");
        if (file.empty())
            throw StatusException(StatusCode::kInvalidParameter, "vln2Tools: exportJsonFile needs a \"file\" to write");
        velane::exportJsonWeightsFile(manager, file);
        return MStatus::kSuccess;
    }
    if (file.empty())
        throw StatusException(StatusCode::kInvalidParameter, "vln2Tools: importJsonFile needs a \"file\" to read");
    // The string the import returns becomes the command's result.
    setResult(MString(velane::importJsonWeightsFile(file).c_str()));
    return MStatus::kSuccess;
}

MStatus ToolsCommand::undoIt() {
    // There is nothing to undo when doIt never stored a tool, as with the file tools.
    if (!tool_)
        return MStatus::kSuccess;
    return velane::guardedCall([&] { return tool_->undoIt(); },
                               [](const char* message, const MStatus&) { displayError(message); });
}

MStatus ToolsCommand::redoIt() {
    if (!tool_)
        return MStatus::kSuccess;
    return velane::guardedCall([&] { return tool_->redoIt(); },
                               [](const char* message, const MStatus&) { displayError(message); });
}
