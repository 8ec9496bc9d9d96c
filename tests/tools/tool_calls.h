// Calls of vln2Tools for the tools suites: through MEL (undo queue, printed errors) or on a command
// object of its own (status and undo under the test's control).
#pragma once

#include "tools/tools_cmd.h"

#include <maya/MArgList.h>
#include <maya/MString.h>

#include <cstdio>
#include <functional>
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

// "v0,v1,..." of value(0) .. value(count - 1), as vln2Layers -vertexWeights takes them.
inline std::string numberList(int count, const std::function<double(int)>& value) {
    std::string s;
    for (int v = 0; v < count; ++v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%.6g", v ? "," : "", value(v));
        s += buf;
    }
    return s;
}

} // namespace toolcalls
