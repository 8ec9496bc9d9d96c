// Entry points that the host calls when it loads and unloads the plug-in.
//
// Every successful registration leaves an entry in the deregistration list;
// unload takes the entries from the back, so items go down in reverse order.
#include "commands/layers_cmd.h"
#include "engine/exceptions.h"
#include "host/layer_data_node.h"
#include "host/maya_host_binding.h"
#include "host/script_callbacks.h"
#include "host/skin_layer_data.h"

#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MObject.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MThreadPool.h>
#include <maya/MTypes.h>

#include <deque>
#include <functional>
#include <string>

#ifndef PLUGIN_EXPORT
// Gives the entry points default symbol visibility, so the host can find them when the build
// defines no export macro.
#define PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

namespace {

const char* const kVendor = "Velane";
const char* const kVersion = "2.0.20";
const char* const kRequiredApi = "Any";

// A host status with the text of what failed.
class StatusException {
public:
    StatusException(MStatus status, std::string message) : status(status), message(std::move(message)) {}
    MStatus status;
    std::string message;
};

// One registration to undo on unload: `label` names it in the failure message, and `deregister`
// reverses it.
struct DeregistrationEntry {
    const char* label;
    std::function<MStatus(MFnPlugin&)> deregister;
};

// A function-local static, so the list exists before the first registration and lasts until
// unload.
std::deque<DeregistrationEntry>& deregistrationList() {
    static std::deque<DeregistrationEntry> entries;
    return entries;
}

void check(MStatus status, const std::string& failureText) {
    if (!status)
        throw StatusException(status, failureText);
}

// Setup runs in this order: thread pool, host binding, script callbacks, then command, data type
// and node. Each registration is checked before its entry is pushed, so a failed one leaves
// nothing of its own to undo. The first failure throws and stops the rest.
MStatus registerAll(MFnPlugin& plugin) {
    check(MThreadPool::init(), "failed to init thread pool");
    velane::installMayaHost();
    velane::installScriptCallbacks();

    MStatus status =
        plugin.registerCommand(vlSkinLayerCmd::commandName, vlSkinLayerCmd::creator, vlSkinLayerCmd::syntaxCreator);
    check(status, std::string("failed to register ") + vlSkinLayerCmd::commandName);
    deregistrationList().push_back(
        {vlSkinLayerCmd::commandName, [](MFnPlugin& p) { return p.deregisterCommand(vlSkinLayerCmd::commandName); }});

    status = plugin.registerData(SkinLayerData::typeName, SkinLayerData::id, SkinLayerData::creator, MPxData::kData);
    check(status, "failed to register skin layer data type");
    deregistrationList().push_back(
        {"vln2SkinLayerDataStorage", [](MFnPlugin& p) { return p.deregisterData(SkinLayerData::id); }});

    status = plugin.registerNode(vlSkinLayerDataNode::typeName, vlSkinLayerDataNode::id, vlSkinLayerDataNode::creator,
                                 vlSkinLayerDataNode::initialize, MPxNode::kDependNode);
    check(status, "failed to register layer data node");
    deregistrationList().push_back(
        {"vln2SkinLayerData", [](MFnPlugin& p) { return p.deregisterNode(vlSkinLayerDataNode::id); }});
    // Every check above has passed by this point, so this is a success status.
    return status;
}

} // namespace

PLUGIN_EXPORT MStatus initializePlugin(MObject obj) {
    MFnPlugin plugin(obj, kVendor, kVersion, kRequiredApi);
    try {
        // A failed step's status goes back to the host; its message text is not shown.
        return registerAll(plugin);
    } catch (const StatusException& e) {
        return e.status;
    }
}

PLUGIN_EXPORT MStatus uninitializePlugin(MObject obj) {
    // Unload needs only the plug-in object, so the vendor and version are placeholders here.
    MFnPlugin plugin(obj, "Unknown", "Unknown", kRequiredApi);
    try {
        std::deque<DeregistrationEntry>& entries = deregistrationList();
        while (!entries.empty()) {
            // An entry is popped only after it has deregistered. On failure it stays in the list,
            // the error is printed and returned, and the teardown below is skipped.
            MStatus status = entries.back().deregister(plugin);
            if (!status)
                throw StatusException(status, std::string("failed to unregister ") + entries.back().label);
            entries.pop_back();
        }
    } catch (const StatusException& e) {
        e.status.perror("error deregistering command");
        return e.status;
    }
    // The callbacks, host binding and pool are released only after every registration is gone, in
    // reverse of their setup in registerAll.
    velane::uninstallScriptCallbacks();
    velane::uninstallMayaHost();
    MThreadPool::release();
    return MStatus::kSuccess;
}
