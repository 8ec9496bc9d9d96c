/*
 * Builds and runs the one-line Python calls into the scripts' callback module. Event names and
 * quoted string arguments are filled into a fixed import-and-call template, and the result of each
 * call is ignored. The stylus query is the one call whose answer is used, and that answer is
 * clamped to 0..1. A single static sink forwards the engine's events through the same path; the
 * install pair registers it and removes it only while it is still installed.
 */
#include "host/script_callbacks.h"

#include <maya/MGlobal.h>

#include <algorithm>
#include <cmath>

namespace velane {

namespace {

const char* const kEventFormat = "from Velane2 import pluginCallbacks; pluginCallbacks.^1s(^2s)";
const char* const kStylusQuery = "from Velane2 import pluginCallbacks; pluginCallbacks.getStylusIntensity()";
const char* const kDisplayNodeName = "Velane2_temp_display";

} // namespace

MString scriptEventCommand(const MString& event, const MString& argumentText) {
    MString command;
    // ^1s takes the event and ^2s the argument text, so event "paintToolStarted" with no arguments
    // gives "...pluginCallbacks.paintToolStarted()".
    command.format(kEventFormat, event, argumentText);
    return command;
}

// {"a", "b"} gives the two values, each quoted by scriptStringLiteral, joined as "a", "b".
std::string scriptStringArguments(const std::vector<std::string>& values) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += scriptStringLiteral(values[i]);
    }
    return out;
}

void runScriptEvent(const MString& event, const MString& argumentText) {
    // A missing package or a failing callback changes nothing here.
    MGlobal::executePythonCommand(scriptEventCommand(event, argumentText), false, false);
}

void notifyCurrentPaintTargetChanged() { runScriptEvent("currentPaintTargetChanged"); }

void notifyDisplayNodeCreated() {
    runScriptEvent("display_node_created", scriptStringArguments({kDisplayNodeName}).c_str());
}

void notifyInitializeInfluencesMirrorMapping(const std::string& skinClusterName) {
    runScriptEvent("initializeInfluencesMirrorMapping", scriptStringArguments({skinClusterName}).c_str());
}

void notifyPaintToolStarted() { runScriptEvent("paintToolStarted"); }

void notifyPaintToolStopped() { runScriptEvent("paintToolStopped"); }

void notifyToolSettingsChanged() { runScriptEvent("tool_settings_changed"); }

float stylusIntensity() {
    MStatus status;
    const MString answer = MGlobal::executePythonCommandStringResult(kStylusQuery, false, false, &status);
    // A stylus reports 0 to 1; anything else would scale the brush to infinity
    // (NaN weights) or turn it inside out. An answer that is not a number is 0.
    const double pressure = answer.asDouble();
    // The NaN test comes first because std::max and std::min pass a NaN first argument through
    // unchanged; 1.7 becomes 1 and -0.2 becomes 0.
    return std::isnan(pressure) ? 0.0f : static_cast<float>(std::min(std::max(pressure, 0.0), 1.0));
}

void PythonScriptEventSink::fireEvent(const std::string& event, const std::string& argument) {
    runScriptEvent(MString(event.c_str(), static_cast<int>(event.size())),
                   MString(argument.c_str(), static_cast<int>(argument.size())));
}

PythonScriptEventSink& pythonScriptEventSink() {
    static PythonScriptEventSink sink;
    return sink;
}

void installScriptCallbacks() { setScriptEventSink(&pythonScriptEventSink()); }

void uninstallScriptCallbacks() {
    // Clears the engine's sink only while it is still this one, so a sink installed later is left
    // alone.
    if (scriptEventSink() == &pythonScriptEventSink())
        setScriptEventSink(nullptr);
}

} // namespace velane
