// Loading and unloading a plug-in library, and what registration allows.
#include "hc_test_support.h"

#include <maya/MDrawRegistry.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MFnPlugin.h>
#include <maya/MPxCommand.h>

using hc::mel;

namespace {

// Does nothing; its creator fills the registration steps whose result is checked.
class NoopCmd : public MPxCommand {
public:
    MStatus doIt(const MArgList&) override { return MStatus::kSuccess; }
    static void* creator() { return new NoopCmd; }
};

// Returns no override; only registering and deregistering this creator is checked.
MHWRender::MPxGeometryOverride* noOverride(const MObject&) { return nullptr; }

} // namespace

TEST(CmdPlugin, LoadByNameRegistersAndUnloadTakesDown) {
    const std::string dir = hc::testPluginDir();
    ASSERT_FALSE(dir.empty()) << "hcTestPlugin.so is not built";
    ::setenv("MAYA_PLUG_IN_PATH", ("/nonexistent:" + dir).c_str(), 1);
    ASSERT_TRUE(mel("file -new -f").ok);

    // An unknown plug-in name must fail with an error that quotes the name.
    hc::Run missing = mel("loadPlugin noSuchPlugin");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("\"noSuchPlugin\" was not found"), std::string::npos) << missing.error;

    // loadPlugin returns the plug-in's name; the version is the one its initializer gives.
    EXPECT_EQ(hc::text("loadPlugin hcTestPlugin"), "hcTestPlugin");
    EXPECT_EQ(hc::text("pluginInfo -q -v hcTestPlugin"), "0.1");
    EXPECT_TRUE(mel("hcCounter -by 1").ok);
    EXPECT_EQ(hc::text("createNode hcBlobNode -n blobby"), "blobby");

    // In use: a node of its type exists.
    hc::Run busy = mel("unloadPlugin hcTestPlugin");
    // The refused unload must leave the registrations in place, as the next command shows.
    EXPECT_FALSE(busy.ok);
    EXPECT_NE(busy.error.find("still in use"), std::string::npos) << busy.error;
    EXPECT_TRUE(mel("hcCounter -by 1").ok);

    ASSERT_TRUE(mel("delete blobby").ok);

    // Also in use: a plain node holds a value of its data type.
    ASSERT_TRUE(mel("createNode transform -n holder").ok);
    {
        // A dynamic typed attribute with data id 0x7f001 is added to a plain transform;
        // ASSERT_TRUE requires createPluginData to yield a value for that id while the plug-in is
        // loaded.
        MSelectionList sl;
        sl.add("holder");
        MObject holder;
        sl.getDependNode(0, holder);
        MFnTypedAttribute ta;
        MObject attr = ta.create("payload", "pl", MTypeId(0x7f001));
        MFnDependencyNode fn(holder);
        ASSERT_TRUE(fn.addAttribute(attr));
        auto value = mh::createPluginData(MTypeId(0x7f001));
        ASSERT_TRUE(value);
        MPlug plug = fn.findPlug("payload");
        ASSERT_TRUE(plug.setMObject(mh::toMObject(std::static_pointer_cast<mh::Object>(value))));
    }
    hc::Run held = mel("unloadPlugin hcTestPlugin");
    EXPECT_FALSE(held.ok);
    EXPECT_NE(held.error.find("holds a value of one of its data types"), std::string::npos) << held.error;
    // Once the holder is deleted, nothing of the plug-in is in use and the unload succeeds.
    ASSERT_TRUE(mel("delete holder; unloadPlugin hcTestPlugin").ok);
    EXPECT_EQ(mh::UndoQueue::get().size(), 0u); // its commands left the undo queue
    hc::Run gone = mel("hcCounter -by 1");
    EXPECT_FALSE(gone.ok);
    EXPECT_NE(gone.error.find("Cannot find procedure \"hcCounter\""), std::string::npos) << gone.error;
    EXPECT_FALSE(mel("createNode hcBlobNode").ok);
    EXPECT_EQ(mh::Scene::get().findDataType("hcBlobData"), nullptr);

    // Loading again works after a clean unload.
    EXPECT_EQ(hc::text("loadPlugin hcTestPlugin; hcCounter -q"), "0");
    EXPECT_TRUE(mel("unloadPlugin hcTestPlugin").ok);
    // The plug-in is no longer loaded, so a second unload fails.
    EXPECT_FALSE(mel("unloadPlugin hcTestPlugin").ok);
}

// A plug-in linked into the test: registering a taken name or deregistering an unknown one fails.
MStatus linkedInit(MObject obj) {
    // The steps run while the array is initialized, in the listed order, so each duplicate step
    // follows the registration it repeats; their results are checked only afterwards.
    MFnPlugin p(obj, "tests", "1.0");
    struct Step {
        const char* what;
        MStatus got;
        bool expectOk;
    };
    const MString cls("drawdb/geometry/hcLinked");
    const Step steps[] = {
        {"new command", p.registerCommand("hcLinkedCmd", NoopCmd::creator), true},
        {"same command again", p.registerCommand("hcLinkedCmd", NoopCmd::creator), false},
        {"built-in name", p.registerCommand("select", NoopCmd::creator), false},
        {"unknown command", p.deregisterCommand("hcNeverRegistered"), false},
        {"unknown node id", p.deregisterNode(MTypeId(0x7f0ff)), false},
        {"unknown data id", p.deregisterData(MTypeId(0x7f0fe)), false},
        {"built-in node name", p.registerNode("transform", MTypeId(0x7f0fd), NoopCmd::creator, nullptr), false},
        {"override", MHWRender::MDrawRegistry::registerGeometryOverrideCreator(cls, "hc", noOverride), true},
        {"same override", MHWRender::MDrawRegistry::registerGeometryOverrideCreator(cls, "hc", noOverride), false},
        {"override gone", MHWRender::MDrawRegistry::deregisterGeometryOverrideCreator(cls, "hc"), true},
        {"override twice", MHWRender::MDrawRegistry::deregisterGeometryOverrideCreator(cls, "hc"), false},
    };
    // An MStatus converts to true only on success.
    for (const Step& s : steps)
        EXPECT_EQ(static_cast<bool>(s.got), s.expectOk) << s.what;
    // Success is returned even when a step failed, so the load still completes; wrong step results
    // are reported by the EXPECT lines.
    return MStatus::kSuccess;
}

// Only the command is left to deregister; the override creator was already taken down by the
// steps.
MStatus linkedUninit(MObject obj) {
    MFnPlugin p(obj);
    return p.deregisterCommand("hcLinkedCmd");
}

TEST(CmdPlugin, RegistrationRefusesTakenAndUnknownNames) {
    std::string error;
    ASSERT_TRUE(mh::PluginManager::get().loadLinked("hcLinked", linkedInit, linkedUninit, error)) << error;
    EXPECT_TRUE(mel("hcLinkedCmd").ok);
    // After the unload, the command registered by linkedInit must be gone.
    ASSERT_TRUE(mh::PluginManager::get().unload("hcLinked", error)) << error;
    EXPECT_FALSE(mel("hcLinkedCmd").ok);
}

// A failing initializePlugin leaves nothing of the plug-in registered.
TEST(CmdPlugin, FailedInitializeTakesItsRegistrationsAway) {
    std::string error;
    auto init = [](MObject obj) {
        MFnPlugin p(obj);
        p.registerCommand("hcHalfLoaded", NoopCmd::creator);
        return MStatus(MStatus::kFailure);
    };
    // The command registered before the failure must not survive: the load fails, the plug-in is
    // not listed as loaded, and the command is unknown.
    EXPECT_FALSE(mh::PluginManager::get().loadLinked("hcHalf", init, linkedUninit, error));
    EXPECT_NE(error.find("initializePlugin function failed"), std::string::npos) << error;
    EXPECT_FALSE(mh::PluginManager::get().isLoaded("hcHalf"));
    EXPECT_FALSE(mel("hcHalfLoaded").ok);
}
