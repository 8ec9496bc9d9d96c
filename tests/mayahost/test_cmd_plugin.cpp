// Loading and unloading a plug-in library, and what registration allows.
#include "script_session.h"

#include <maya/MDrawRegistry.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MFnPlugin.h>
#include <maya/MPxCommand.h>

using script::mel;

namespace {

// This command does nothing and succeeds. It serves as the creator in every registration below,
// including those that must be refused before any object is made.
class NoopCmd : public MPxCommand {
public:
    MStatus doIt(const MArgList&) override { return MStatus::kSuccess; }
    static void* creator() { return new NoopCmd; }
};

// A geometry override creator that never makes an override; only the registration by name is under
// test.
MHWRender::MPxGeometryOverride* noOverride(const MObject&) { return nullptr; }

} // namespace

// A module folder as Maya lays it out: a .mod file naming the module's folder (relative to the .mod
// file, or absolute, with optional KEY:VALUE conditions), and plug-ins/ inside that folder.
TEST(CmdPlugin, LoadByNameFindsThePluginInAModuleOnMayaModulePath) {
    const std::string built = script::testPluginDir();
    ASSERT_FALSE(built.empty()) << "sampleTestPlugin.so is not built";
    // The scratch module tree is removed and rebuilt for each case, so no case sees files left by
    // the one before.
    const std::string root = std::string(VELANE_BINARY_DIR) + "/mayahost_modules";
    struct Case {
        const char* modLine;
        std::string folder; // where the plug-ins folder is
    };
    // In the last case nothing is copied and the .mod file names no module, so locate must find
    // nothing.
    const Case cases[] = {
        {"+ Sample 0.1 ./sample", root + "/sample"},
        {"+ PLATFORM:linux Sample 0.1 sample", root + "/sample"},
        {"", ""}, // no module line: not found
    };
    for (const Case& c : cases) {
        // The shell command first deletes the tree, then recreates root/sample/plug-ins empty; the
        // case asserts it returned 0.
        ASSERT_EQ(std::system(("rm -rf '" + root + "' && mkdir -p '" + root + "/sample/plug-ins'").c_str()), 0);
        if (!c.folder.empty()) {
            ASSERT_EQ(std::system(("cp '" + built + "/sampleTestPlugin.so' '" + c.folder + "/plug-ins/'").c_str()), 0);
        }
        ASSERT_EQ(std::system(("echo '" + std::string(c.modLine) + "' > '" + root + "/Sample.mod'").c_str()), 0);
        ::setenv("MAYA_PLUG_IN_PATH", "/nonexistent", 1);
        ::setenv("MAYA_MODULE_PATH", root.c_str(), 1);
        // MAYA_PLUG_IN_PATH points at a folder that does not exist, so any hit can only come
        // through MAYA_MODULE_PATH. That variable is unset straight after, so later tests never
        // search this tree.
        const std::string found = mh::PluginManager::get().locate("sampleTestPlugin");
        ::unsetenv("MAYA_MODULE_PATH");
        if (c.folder.empty())
            EXPECT_EQ(found, "") << c.modLine;
        else
            EXPECT_EQ(found, c.folder + "/plug-ins/sampleTestPlugin.so") << c.modLine;
    }
}

TEST(CmdPlugin, LoadByNameRegistersAndUnloadTakesDown) {
    const std::string dir = script::testPluginDir();
    ASSERT_FALSE(dir.empty()) << "sampleTestPlugin.so is not built";
    ::setenv("MAYA_PLUG_IN_PATH", ("/nonexistent:" + dir).c_str(), 1);
    // A fresh scene means no leftover node of a plug-in type can block the unloads below.
    ASSERT_TRUE(mel("file -new -f").ok);

    script::Run missing = mel("loadPlugin noSuchPlugin");
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("\"noSuchPlugin\" was not found"), std::string::npos) << missing.error;

    // loadPlugin returns the plug-in's name, and pluginInfo reports the version it registered.
    EXPECT_EQ(script::text("loadPlugin sampleTestPlugin"), "sampleTestPlugin");
    EXPECT_EQ(script::text("pluginInfo -q -v sampleTestPlugin"), "0.1");
    EXPECT_TRUE(mel("sampleCounter -by 1").ok);
    // Once a node of the plug-in's type exists, the plug-in counts as in use.
    EXPECT_EQ(script::text("createNode sampleBlobNode -n blobby"), "blobby");

    // In use: a node of its type exists.
    script::Run busy = mel("unloadPlugin sampleTestPlugin");
    EXPECT_FALSE(busy.ok);
    EXPECT_NE(busy.error.find("still in use"), std::string::npos) << busy.error;
    // The refused unload leaves the plug-in loaded, so its commands still run.
    EXPECT_TRUE(mel("sampleCounter -by 1").ok);

    ASSERT_TRUE(mel("delete blobby").ok);

    // Also in use: a plain node holds a value of its data type.
    ASSERT_TRUE(mel("createNode transform -n holder").ok);
    {
        // This gives a plain transform a typed attribute and stores a plug-in data value in it.
        // The id passed to ta.create and to createPluginData must be the one the plug-in
        // registered its data type under, or the unload below would not be held.
        MSelectionList sl;
        sl.add("holder");
        MObject holder;
        sl.getDependNode(0, holder);
        MFnTypedAttribute ta;
        MObject attr = ta.create("payload", "pl", MTypeId(0x7f001));
        MFnDependencyNode fn(holder);
        ASSERT_TRUE(fn.addAttribute(attr));
        // The created value must be non-null. It is cast to mh::Object so that toMObject can wrap
        // it for setMObject.
        auto value = mh::createPluginData(MTypeId(0x7f001));
        ASSERT_TRUE(value);
        MPlug plug = fn.findPlug("payload");
        ASSERT_TRUE(plug.setMObject(mh::toMObject(std::static_pointer_cast<mh::Object>(value))));
    }
    script::Run held = mel("unloadPlugin sampleTestPlugin");
    EXPECT_FALSE(held.ok);
    EXPECT_NE(held.error.find("holds a value of one of its data types"), std::string::npos) << held.error;
    // The holder node is deleted in the same run, before the unload, so this unload has nothing
    // holding it back.
    ASSERT_TRUE(mel("delete holder; unloadPlugin sampleTestPlugin").ok);
    EXPECT_EQ(mh::UndoQueue::get().size(), 0u); // its commands left the undo queue
    // After a clean unload, the command, the node type and the data type are all gone.
    script::Run gone = mel("sampleCounter -by 1");
    EXPECT_FALSE(gone.ok);
    EXPECT_NE(gone.error.find("Cannot find procedure \"sampleCounter\""), std::string::npos) << gone.error;
    EXPECT_FALSE(mel("createNode sampleBlobNode").ok);
    EXPECT_EQ(mh::Scene::get().findDataType("sampleBlobData"), nullptr);

    // Loading again works after a clean unload.
    EXPECT_EQ(script::text("loadPlugin sampleTestPlugin; sampleCounter -q"), "0");
    // The reload before this answered 0 for sampleCounter -q, so the count built up before the
    // unload did not carry over.
    EXPECT_TRUE(mel("unloadPlugin sampleTestPlugin").ok);
    // A second unload fails because the plug-in is no longer loaded.
    EXPECT_FALSE(mel("unloadPlugin sampleTestPlugin").ok);
}

// A plug-in linked into the test: registering a taken name or deregistering an unknown one fails.
MStatus linkedInit(MObject obj) {
    MFnPlugin p(obj, "tests", "1.0");
    // Each call runs while the array is initialised, in listed order. So "same command again"
    // meets the name the first step just took, and the override steps register, repeat, remove and
    // remove again in sequence.
    struct Step {
        const char* what;
        MStatus got;
        bool expectOk;
    };
    // The same draw classification is used by all four override steps, so the repeats collide.
    const MString cls("drawdb/geometry/sampleLinked");
    const Step steps[] = {
        {"new command", p.registerCommand("sampleLinkedCmd", NoopCmd::creator), true},
        {"same command again", p.registerCommand("sampleLinkedCmd", NoopCmd::creator), false},
        {"built-in name", p.registerCommand("select", NoopCmd::creator), false},
        {"unknown command", p.deregisterCommand("sampleNeverRegistered"), false},
        {"unknown node id", p.deregisterNode(MTypeId(0x7f0ff)), false},
        {"unknown data id", p.deregisterData(MTypeId(0x7f0fe)), false},
        {"built-in node name", p.registerNode("transform", MTypeId(0x7f0fd), NoopCmd::creator, nullptr), false},
        {"override", MHWRender::MDrawRegistry::registerGeometryOverrideCreator(cls, "sample", noOverride), true},
        {"same override", MHWRender::MDrawRegistry::registerGeometryOverrideCreator(cls, "sample", noOverride), false},
        {"override gone", MHWRender::MDrawRegistry::deregisterGeometryOverrideCreator(cls, "sample"), true},
        {"override twice", MHWRender::MDrawRegistry::deregisterGeometryOverrideCreator(cls, "sample"), false},
    };
    for (const Step& s : steps)
        EXPECT_EQ(static_cast<bool>(s.got), s.expectOk) << s.what;
    // Success is returned whatever the steps showed; mismatches are reported by the EXPECTs, and
    // the load itself goes ahead.
    return MStatus::kSuccess;
}

MStatus linkedUninit(MObject obj) {
    MFnPlugin p(obj);
    // Only the one command that init registered successfully is removed. Its status is what
    // unloading returns.
    return p.deregisterCommand("sampleLinkedCmd");
}

TEST(CmdPlugin, RegistrationRefusesTakenAndUnknownNames) {
    std::string error;
    // loadLinked runs linkedInit inside this process; the command exists only between the load and
    // the unload.
    ASSERT_TRUE(mh::PluginManager::get().loadLinked("sampleLinked", linkedInit, linkedUninit, error)) << error;
    EXPECT_TRUE(mel("sampleLinkedCmd").ok);
    ASSERT_TRUE(mh::PluginManager::get().unload("sampleLinked", error)) << error;
    EXPECT_FALSE(mel("sampleLinkedCmd").ok);
}

// A failing initializePlugin leaves nothing of the plug-in registered.
TEST(CmdPlugin, FailedInitializeTakesItsRegistrationsAway) {
    std::string error;
    // The initializer registers a command and then fails. The checks below show the manager
    // removes that command again and does not record the plug-in as loaded.
    auto init = [](MObject obj) {
        MFnPlugin p(obj);
        p.registerCommand("sampleHalfLoaded", NoopCmd::creator);
        return MStatus(MStatus::kFailure);
    };
    EXPECT_FALSE(mh::PluginManager::get().loadLinked("sampleHalf", init, linkedUninit, error));
    EXPECT_NE(error.find("initializePlugin function failed"), std::string::npos) << error;
    EXPECT_FALSE(mh::PluginManager::get().isLoaded("sampleHalf"));
    EXPECT_FALSE(mel("sampleHalfLoaded").ok);
}
