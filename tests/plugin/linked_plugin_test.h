// A test suite with the plug-in linked in and loaded for the whole suite (so the test can see its
// settings and managers), the scene emptied and the undo queue flushed before it unloads.
#pragma once

#include "../mayahost/script_session.h"

#include "plugin/plugins.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

MStatus initializePlugin(MObject obj);
MStatus uninitializePlugin(MObject obj);

class LinkedPluginTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(mh::PluginManager::get().loadLinked("VelaneLinked", initializePlugin, uninitializePlugin, error))
            << error;
    }
    static void TearDownTestSuite() {
        script::melShowingErrors("file -new -f");
        mh::UndoQueue::get().flush();
        std::string error;
        EXPECT_TRUE(mh::PluginManager::get().unload("VelaneLinked", error)) << error;
    }
};

namespace script {

// The skinCluster's weights at vertices 0 .. count - 1 of a mesh, vertex after vertex.
inline std::vector<double> skinWeights(const std::string& cluster, const std::string& mesh, int count) {
    std::vector<double> all;
    for (int v = 0; v < count; ++v) {
        Run r = melShowingErrors("skinPercent -q -v " + cluster + " " + mesh + ".vtx[" + std::to_string(v) + "]");
        EXPECT_TRUE(r.ok) << r.error;
        all.insert(all.end(), r.result.doubles.begin(), r.result.doubles.end());
    }
    return all;
}

// One paint target's values of a layer ("0", "mask", "dq", ...), as vln2Layers reads them.
inline std::vector<double> layerValues(const std::string& mesh, int layer, const std::string& target) {
    Run r = melShowingErrors("vln2Layers -q -w -pt " + target + " -id " + std::to_string(layer) + " " + mesh);
    EXPECT_TRUE(r.ok) << r.error;
    return r.result.doubles;
}

// Binds `mesh` to `joints` (made by `makeJoints`) as skinCluster "sk" and
// gives it layers: 1 "base", holding the bind weights, and 2 "top", empty.
inline void skinWithBaseAndTop(const std::string& mesh, const std::string& makeJoints, const std::string& joints,
                               int maxInfluences) {
    okShowingErrors("select -cl; " + makeJoints);
    okShowingErrors("skinCluster -tsb -mi " + std::to_string(maxInfluences) + " -n sk " + joints + " " + mesh);
    okShowingErrors("vln2Layers -lda " + mesh);
    okShowingErrors("vln2Layers -add -n base " + mesh);
    okShowingErrors("vln2Layers -add -n top " + mesh);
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

} // namespace script
