// The Python lines the plug-in runs to tell the user-interface scripts about
// events, and the stylus pressure query.
#include "host/script_callbacks.h"

#include "cmd/runtime.h"
#include "engine/host_interfaces.h"
#include "engine/layer.h"
#include "engine/skin_layer_manager.h"

#include <maya/MGlobal.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace velane;

namespace {

// Every line the plug-in sends to Python starts with this import and module prefix.
const std::string kPrefix = "from Velane2 import pluginCallbacks; pluginCallbacks.";

class ScriptCallbacks : public ::testing::Test {
protected:
    // PythonLog is shared across the process, so clearing it keeps lines from earlier tests out.
    void SetUp() override { mh::PythonLog::get().lines.clear(); }
    // Uninstalling stops engine events from one test reaching the scripts in the next.
    void TearDown() override { uninstallScriptCallbacks(); }

    static const std::vector<std::string>& lines() { return mh::PythonLog::get().lines; }
};

} // namespace

TEST_F(ScriptCallbacks, EventsRunOneLineEach) {
    // Each notifier must run exactly one line: the prefix followed by its call.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {notifyCurrentPaintTargetChanged, "currentPaintTargetChanged()"},
        {notifyDisplayNodeCreated, "display_node_created(\"Velane2_temp_display\")"},
        {[] { notifyInitializeInfluencesMirrorMapping("|rig|skinCluster1"); },
         "initializeInfluencesMirrorMapping(\"|rig|skinCluster1\")"},
        {notifyPaintToolStarted, "paintToolStarted()"},
        {notifyPaintToolStopped, "paintToolStopped()"},
        {notifyToolSettingsChanged, "tool_settings_changed()"},
    };
    for (const auto& c : cases) {
        mh::PythonLog::get().lines.clear();
        c.first();
        EXPECT_EQ(lines(), std::vector<std::string>{kPrefix + c.second});
    }
}

TEST_F(ScriptCallbacks, StringArgumentsArePythonLiterals) {
    // Double quotes and backslashes gain a backslash; other characters such as ' and ^ pass
    // unchanged. Several arguments are joined with ", ", and no arguments give an empty string.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, ""},
        {{""}, "\"\""},
        {{"skin\"Cluster\""}, "\"skin\\\"Cluster\\\"\""},
        {{"C:\\rig\\"}, "\"C:\\\\rig\\\\\""},
        {{"a\\\"b"}, "\"a\\\\\\\"b\""},
        {{"it's ^1s"}, "\"it's ^1s\""},
        {{"one", "two"}, "\"one\", \"two\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scriptStringArguments(c.first), c.second);

    // The escaped text reaches the interpreter as it is; format markers in an
    // argument are not expanded.
    notifyInitializeInfluencesMirrorMapping("odd\"name\\^2s");
    // The ^2s in the argument reaches the log unexpanded.
    EXPECT_EQ(lines(), std::vector<std::string>{kPrefix + "initializeInfluencesMirrorMapping(\"odd\\\"name\\\\^2s\")"});
}

TEST_F(ScriptCallbacks, EngineEventsReachTheScriptsOnlyWhileInstalled) {
    SkinLayerManager manager;
    Layer* layer = manager.createLayer();
    layer->setParent(manager.root, -1);

    installScriptCallbacks();
    // With the callbacks installed, changing a layer's paint target runs
    // currentPaintTargetChanged.
    layer->setPaintTarget(3);
    layer->setPaintTarget(3); // unchanged: no event
    // fireScriptEvent takes the event name and argument text that is already formatted.
    fireScriptEvent("initializeInfluencesMirrorMapping", scriptStringArguments({"skin\"1"}));
    EXPECT_EQ(lines(), (std::vector<std::string>{kPrefix + "currentPaintTargetChanged()",
                                                 kPrefix + "initializeInfluencesMirrorMapping(\"skin\\\"1\")"}));

    uninstallScriptCallbacks();
    mh::PythonLog::get().lines.clear();
    // After uninstalling, the same engine event logs nothing.
    layer->setPaintTarget(kPaintTargetMask);
    EXPECT_TRUE(lines().empty());
}

TEST_F(ScriptCallbacks, StylusIntensityIsReadFromTheScripts) {
    struct Case {
        double answer;
        float pressure;
    };
    // A stylus reports 0 to 1: answers outside are held to the nearest end.
    for (const Case& c : {Case{0.35, 0.35f}, Case{1.0, 1.0f}, Case{0.0, 0.0f}, Case{1e40, 1.0f}, Case{-2.0, 0.0f}}) {
        mh::PythonLog::get().lines.clear();
        // The stylusIntensity command sets the answer the scripts give; 1e40 must come back as 1
        // and -2 as 0.
        ASSERT_TRUE(
            MGlobal::executeCommand(MString("stylusIntensity -value ") + MString(std::to_string(c.answer).c_str())));
        EXPECT_FLOAT_EQ(stylusIntensity(), c.pressure) << c.answer;
        // Each query runs getStylusIntensity exactly once.
        EXPECT_EQ(lines(), std::vector<std::string>{kPrefix + "getStylusIntensity()"});
    }
}
