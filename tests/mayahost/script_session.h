// Helpers for the command, script and scene tests: run MEL, read results and shown errors.
#pragma once

#include <gtest/gtest.h>
#include <maya/MGlobal.h>
#include <maya/MStringArray.h>

#include "cmd/runtime.h"
#include "core/scene.h"
#include "plugin/plugins.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace script {

// Folder of the sample plug-in sampleTestPlugin.so (built by tests/mayahost/sample_plugin).
inline std::string testPluginDir() {
    const std::string dir = VELANE_SAMPLE_PLUGIN_DIR;
    struct stat st;
    if (::stat((dir + "/sampleTestPlugin.so").c_str(), &st) == 0)
        return dir;
    return std::string();
}

inline void loadTestPlugin() {
    const std::string dir = testPluginDir();
    ASSERT_FALSE(dir.empty()) << "sampleTestPlugin.so is not built";
    ::setenv("MAYA_PLUG_IN_PATH", dir.c_str(), 1);
    std::string name, error;
    ASSERT_TRUE(mh::PluginManager::get().load("sampleTestPlugin", name, error)) << error;
}

struct Run {
    bool ok;
    mh::CommandResult result;
    std::string error; // the first error line the run printed
};

inline Run mel(const std::string& text) {
    mh::MelOptions o;
    std::ostringstream out;
    o.out = &out;
    mh::MelOutcome r = mh::executeMel(text, o);
    return Run{static_cast<bool>(r.status), r.lastResult, r.firstError};
}

// Runs MEL; `error` holds the errors the run displayed (one per line), then the run's first error,
// so a test can check the displayed messages as well as the failure.
inline Run melShowingErrors(const std::string& text) {
    mh::MelOptions o;
    std::ostringstream out;
    o.out = &out;
    mh::Scene::get().clearMessages();
    mh::MelOutcome r = mh::executeMel(text, o);
    std::string shown;
    for (const mh::DisplayedMessage& m : mh::Scene::get().messages())
        if (m.kind == mh::DisplayedMessage::Error)
            shown += m.text + "\n";
    return Run{static_cast<bool>(r.status), r.lastResult, shown + r.firstError};
}

// The result text of a command that must succeed (a failure is reported with what was displayed).
inline std::string okShowingErrors(const std::string& cmd) {
    Run r = melShowingErrors(cmd);
    EXPECT_TRUE(r.ok) << cmd << ": " << r.error;
    return r.result.text();
}

inline std::vector<std::string> strings(const std::string& text) {
    Run r = mel(text);
    EXPECT_TRUE(r.ok) << text << ": " << r.error;
    return r.result.strings;
}

inline std::string text(const std::string& cmd) {
    Run r = mel(cmd);
    EXPECT_TRUE(r.ok) << cmd << ": " << r.error;
    return r.result.text();
}

} // namespace script
