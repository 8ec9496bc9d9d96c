// Loading and unloading the plug-in: the registrations, their deregistration entries and the thread pool.
// The entry points are linked into this test so that the deregistration list can be inspected.
#include "plugin/registration.h"
#include "host/skin_layer_data.h"
// The linked entry points define the API version string.
#define MNoVersionString
#include <maya/MFnPlugin.h>

#include "../mayahost/script_session.h"

#include "plugin/plugins.h"
#include "thread/task_pool.h"

#include <maya/MPxNode.h>
#include <maya/MThreadPool.h>
#include <maya/MTypeId.h>

MStatus initializePlugin(MObject obj);
MStatus uninitializePlugin(MObject obj);

namespace {

using velane::DeregistrationEntry;
using velane::deregistrationList;

// Takes the name of the layer data node before the plug-in loads.
class Squatter : public MPxNode {
public:
    static void* creator() { return new Squatter(); }
    static MStatus initialize() { return MStatus::kSuccess; }
};

MStatus squatterLoad(MObject obj) {
    MFnPlugin plugin(obj, "tests", "1.0", "Any");
    return plugin.registerNode("vln2SkinLayerData", MTypeId(0x7f0101), Squatter::creator, Squatter::initialize);
}

MStatus squatterUnload(MObject obj) {
    MFnPlugin plugin(obj);
    return plugin.deregisterNode(MTypeId(0x7f0101));
}

std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (const DeregistrationEntry& e : deregistrationList())
        out.push_back(e.label);
    return out;
}

// The command answers (with its own error: nothing is selected) only while it is registered.
bool commandRegistered() {
    script::mel("select -cl");
    mh::Scene::get().clearMessages();
    script::mel("vln2Layers -q -ll");
    std::string shown;
    for (const mh::DisplayedMessage& m : mh::Scene::get().messages())
        shown += m.text;
    return shown.find("no layer info detected") != std::string::npos;
}

TEST(PluginRegistration, LoadAndUnloadInReverseOrder) {
    std::string error;
    const int poolRefs = mh::TaskPool::instance().refCount();
    ASSERT_TRUE(mh::PluginManager::get().loadLinked("VelaneLinked", initializePlugin, uninitializePlugin, error))
        << error;
    EXPECT_EQ(labels(),
              (std::vector<std::string>{"vln2Layers", "vln2PaintSettingsCmd", "vln2Hotkey", "vln2BrushHandlerCmd",
                                        "vln2Tools", "vln2PaintContext", "vln2MeshDisplay", "MeshDisplayDrawOverride",
                                        "vln2SkinLayerDataStorage", "vln2SkinLayerData"}));
    EXPECT_EQ(mh::TaskPool::instance().refCount(), poolRefs + 1);
    EXPECT_TRUE(script::mel("createNode vln2SkinLayerData -n probe; delete probe").ok);

    // Unload takes the entries from the back: replace them with recorders to see the order.
    std::vector<std::string> order;
    for (DeregistrationEntry& e : deregistrationList()) {
        auto real = e.deregister;
        const char* label = e.label;
        e.deregister = [real, label, &order](MFnPlugin& p) {
            order.push_back(label);
            return real(p);
        };
    }
    ASSERT_TRUE(mh::PluginManager::get().unload("VelaneLinked", error)) << error;
    EXPECT_EQ(order,
              (std::vector<std::string>{"vln2SkinLayerData", "vln2SkinLayerDataStorage", "MeshDisplayDrawOverride",
                                        "vln2MeshDisplay", "vln2PaintContext", "vln2Tools", "vln2BrushHandlerCmd",
                                        "vln2Hotkey", "vln2PaintSettingsCmd", "vln2Layers"}));
    EXPECT_TRUE(deregistrationList().empty());
    EXPECT_EQ(mh::TaskPool::instance().refCount(), poolRefs);
    EXPECT_FALSE(script::mel("createNode vln2SkinLayerData").ok);
    EXPECT_FALSE(commandRegistered());
}

TEST(PluginRegistration, FailedRegistrationKeepsEarlierEntriesAndReturnsItsStatus) {
    std::string error;
    ASSERT_TRUE(mh::PluginManager::get().loadLinked("Squatter", squatterLoad, squatterUnload, error)) << error;
    const int poolRefs = mh::TaskPool::instance().refCount();
    // What the entry point leaves when it returns, before the host tidies up after the failed load.
    MStatus returned;
    std::vector<std::string> left;
    bool commandWasRegistered = false;
    auto load = [&](MObject obj) {
        returned = initializePlugin(obj);
        left = labels();
        commandWasRegistered = commandRegistered();
        return returned;
    };
    EXPECT_FALSE(mh::PluginManager::get().loadLinked("VelaneLinked", load, uninitializePlugin, error));
    EXPECT_FALSE(returned);
    EXPECT_EQ(left, (std::vector<std::string>{"vln2Layers", "vln2PaintSettingsCmd", "vln2Hotkey", "vln2BrushHandlerCmd",
                                              "vln2Tools", "vln2PaintContext", "vln2MeshDisplay",
                                              "MeshDisplayDrawOverride", "vln2SkinLayerDataStorage"}));
    EXPECT_TRUE(commandWasRegistered);
    EXPECT_EQ(mh::TaskPool::instance().refCount(), poolRefs + 1);

    // The host closes a library whose load failed; here the entry points stay, so reset their state.
    deregistrationList().clear();
    MThreadPool::release();
    ASSERT_TRUE(mh::PluginManager::get().unload("Squatter", error)) << error;
}

TEST(PluginRegistration, FailedDeregistrationStopsAndKeepsTheRest) {
    std::string error;
    const int poolRefs = mh::TaskPool::instance().refCount();
    ASSERT_TRUE(mh::PluginManager::get().loadLinked("VelaneLinked", initializePlugin, uninitializePlugin, error))
        << error;
    deregistrationList()[8].deregister = [](MFnPlugin&) { return MStatus(MStatus::kNotFound); };

    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(mh::PluginManager::get().unload("VelaneLinked", error));
    std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("kNotFound"), std::string::npos) << error;
    EXPECT_NE(printed.find("error deregistering command"), std::string::npos) << printed;
    EXPECT_EQ(labels(),
              (std::vector<std::string>{"vln2Layers", "vln2PaintSettingsCmd", "vln2Hotkey", "vln2BrushHandlerCmd",
                                        "vln2Tools", "vln2PaintContext", "vln2MeshDisplay", "MeshDisplayDrawOverride",
                                        "vln2SkinLayerDataStorage"}));
    EXPECT_EQ(mh::TaskPool::instance().refCount(), poolRefs + 1); // not released
    EXPECT_TRUE(commandRegistered());

    // Mend the entry and finish the unload.
    deregistrationList()[8].deregister = [](MFnPlugin& p) { return p.deregisterData(SkinLayerData::id); };
    ASSERT_TRUE(mh::PluginManager::get().unload("VelaneLinked", error)) << error;
    EXPECT_TRUE(deregistrationList().empty());
    EXPECT_EQ(mh::TaskPool::instance().refCount(), poolRefs);
    EXPECT_FALSE(commandRegistered());
}

} // namespace
