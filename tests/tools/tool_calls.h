// Calls of vln2Tools for the tools suites: through MEL (undo queue, printed errors) or on a command
// object of its own (status and undo under the test's control).
#pragma once

#include "tools/tools_cmd.h"

#include <maya/MArgList.h>
#include <maya/MString.h>

#include <string>

namespace toolcalls {

// The MEL call of vln2Tools with a JSON text.
inline std::string mel(const std::string& json) {
    std::string quoted;
    for (char c : json)
        quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    return "vln2Tools \"" + quoted + "\"";
}

// Runs the JSON text on `command` and returns its status.
inline MStatus run(ToolsCommand& command, const std::string& json) {
    MArgList args;
    args.addArg(MString(json.c_str()));
    return command.doIt(args);
}

// The status of one call outside the undo queue.
inline MStatus direct(const std::string& json) {
    ToolsCommand command;
    return run(command, json);
}

} // namespace toolcalls
