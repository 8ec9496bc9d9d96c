#pragma once

// Calls into the user-interface scripts (module `pluginCallbacks` of the
// package "Velane2"): event notifications and the stylus pressure query. Each
// is one line of Python run in the host's interpreter with display and undo
// off. What the scripts do with an event, or whether they exist at all, does
// not matter to the plug-in: the statuses of these calls are dropped.

#include "engine/host_interfaces.h"

#include <maya/MString.h>

#include <string>
#include <vector>

namespace velane {

// The Python line of an event call: "from Velane2 import pluginCallbacks;
// pluginCallbacks.<event>(<argumentText>)".
MString scriptEventCommand(const MString& event, const MString& argumentText = MString());

// Argument text of string arguments: each a Python string literal (double
// quotes, '"' and '\' escaped with '\'), separated by ", ".
std::string scriptStringArguments(const std::vector<std::string>& values);

// Runs an event call.
void runScriptEvent(const MString& event, const MString& argumentText = MString());

// The events the plug-in sends.
void notifyCurrentPaintTargetChanged();
// Argument: the name of the display node, "Velane2_temp_display".
void notifyDisplayNodeCreated();
// Argument: the skinCluster's absolute node name.
void notifyInitializeInfluencesMirrorMapping(const std::string& skinClusterName);
void notifyPaintToolStarted();
void notifyPaintToolStopped();
void notifyToolSettingsChanged();

// The stylus pressure the scripts report: what MString::asDouble makes of the
// text returned by pluginCallbacks.getStylusIntensity(), held to 0 .. 1.
float stylusIntensity();

// Sends the engine's script events (fireScriptEvent) to the scripts.
class PythonScriptEventSink final : public ScriptEventSink {
public:
    void fireEvent(const std::string& event, const std::string& argument) override;
};
PythonScriptEventSink& pythonScriptEventSink();
// Makes it the engine's sink (on plug-in load); the uninstall call removes it
// again when it is still the installed one (on unload).
void installScriptCallbacks();
void uninstallScriptCallbacks();

} // namespace velane
