// What the plug-in registers when it loads, and the list that takes it down again.
//
// Every successful registration leaves an entry in the deregistration list;
// unload takes the entries from the back, so items go down in reverse order.
#include "plugin/registration.h"

#include "commands/layers_cmd.h"
#include "engine/exceptions.h"
#include "host/layer_data_node.h"
#include "host/maya_host_binding.h"
#include "host/script_callbacks.h"
#include "host/skin_layer_data.h"
#include "paint/brush_handler_cmd.h"
#include "paint/paint_settings_cmd.h"

// The API version string is defined once, by the entry points.
#define MNoVersionString
#include <maya/MFnPlugin.h>
#include <maya/MObject.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MThreadPool.h>

#include <string>

namespace velane {

namespace {

void check(MStatus status, const std::string& failureText) {
    if (!status)
        throw StatusException(status.statusCode(), failureText);
}

MStatus toStatus(const StatusException& e) { return MStatus(static_cast<MStatus::MStatusCode>(e.codeValue())); }

// A command of class T (with commandName, creator and syntaxCreator) and its deregistration entry.
template <class T>
void registerCommandItem(MFnPlugin& plugin) {
    check(plugin.registerCommand(T::commandName, T::creator, T::syntaxCreator),
          std::string("failed to register ") + T::commandName);
    deregistrationList().push_back({T::commandName, [](MFnPlugin& p) { return p.deregisterCommand(T::commandName); }});
}

// Registers in order; the first failure throws, leaving what did register in the list.
void registerItems(MFnPlugin& plugin) {
    check(MThreadPool::init(), "failed to init thread pool");
    installMayaHost();
    installScriptCallbacks();

    registerCommandItem<vlSkinLayerCmd>(plugin);
    registerCommandItem<PaintSettingsCommand::Cmd>(plugin);
    registerCommandItem<BrushHandlerCmd>(plugin);

    MStatus status =
        plugin.registerData(SkinLayerData::typeName, SkinLayerData::id, SkinLayerData::creator, MPxData::kData);
    check(status, "failed to register skin layer data type");
    deregistrationList().push_back(
        {"vln2SkinLayerDataStorage", [](MFnPlugin& p) { return p.deregisterData(SkinLayerData::id); }});

    status = plugin.registerNode(vlSkinLayerDataNode::typeName, vlSkinLayerDataNode::id, vlSkinLayerDataNode::creator,
                                 vlSkinLayerDataNode::initialize, MPxNode::kDependNode);
    check(status, "failed to register layer data node");
    deregistrationList().push_back(
        {"vln2SkinLayerData", [](MFnPlugin& p) { return p.deregisterNode(vlSkinLayerDataNode::id); }});
}

} // namespace

std::deque<DeregistrationEntry>& deregistrationList() {
    static std::deque<DeregistrationEntry> entries;
    return entries;
}

MStatus registerAll(MFnPlugin& plugin) {
    try {
        registerItems(plugin);
    } catch (const StatusException& e) {
        return toStatus(e);
    }
    return MStatus::kSuccess;
}

MStatus deregisterAll(MFnPlugin& plugin) {
    try {
        std::deque<DeregistrationEntry>& entries = deregistrationList();
        while (!entries.empty()) {
            MStatus status = entries.back().deregister(plugin);
            check(status, std::string("failed to unregister ") + entries.back().label);
            entries.pop_back();
        }
    } catch (const StatusException& e) {
        const MStatus status = toStatus(e);
        status.perror("error deregistering command");
        return status;
    }
    uninstallScriptCallbacks();
    uninstallMayaHost();
    MThreadPool::release();
    return MStatus::kSuccess;
}

} // namespace velane
