// A test suite with the plug-in linked in and loaded for the whole suite (so the test can see its
// settings and managers), the scene emptied and the undo queue flushed before it unloads.
#pragma once

#include "../mayahost/script_session.h"

#include "plugin/plugins.h"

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
