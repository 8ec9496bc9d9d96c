// What the plug-in registers when it loads, and the list that takes it down again.
//
// Every successful registration leaves an entry in the deregistration list;
// unload takes the entries from the back, so items go down in reverse order.
#include "plugin/registration.h"

#include "commands/layers_cmd.h"
#include "engine/constants.h"
#include "engine/skin_layer_manager.h"
#include "host/layer_data_node.h"
#include "host/maya_host_binding.h"
#include "host/mirror_mesh_source.h"
#include "host/reference_mesh.h"
#include "host/script_callbacks.h"
#include "host/skin_layer_data.h"
#include "host/status.h"
#include "mirror/mirror_layer.h"
#include "paint/brush_handler_cmd.h"
#include "paint/hotkey_cmd.h"
#include "paint/mesh_display_node.h"
#include "paint/mesh_display_override.h"
#include "paint/paint_context.h"
#include "paint/paint_mirror.h"
#include "paint/paint_settings_cmd.h"
#include "tools/tools_cmd.h"

// The API version string is defined once, by the entry points.
#define MNoVersionString
#include <maya/MDrawRegistry.h>
#include <maya/MFnPlugin.h>
#include <maya/MObject.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MThreadPool.h>

#include <string>

namespace velane {

namespace {

// A command of class T (with commandName, creator and syntaxCreator) and its deregistration entry.
template <class T>
void registerCommandItem(MFnPlugin& plugin) {
    // throwIfFailed throws before the entry is pushed, so only a command that actually registered
    // gets a deregistration entry.
    throwIfFailed(plugin.registerCommand(T::commandName, T::creator, T::syntaxCreator),
                  std::string("failed to register ") + T::commandName);
    // The lambda captures nothing and names the command through T, so it stays valid long after
    // this call returns.
    deregistrationList().push_back({T::commandName, [](MFnPlugin& p) { return p.deregisterCommand(T::commandName); }});
}

// The weights display shape and its Viewport 2.0 override.
void registerDisplayItems(MFnPlugin& plugin) {
    throwIfFailed(plugin.registerShape(MeshDisplayNode::typeName, MeshDisplayNode::id, MeshDisplayNode::creator,
                                       MeshDisplayNode::initialize, MeshDisplayNodeUI::creator,
                                       &MeshDisplayNode::drawClassification),
                  "failed to register layer color display node");
    // The shape is taken down by its type id; the label only reaches the unload failure message.
    deregistrationList().push_back(
        {MeshDisplayNode::typeName, [](MFnPlugin& p) { return p.deregisterNode(MeshDisplayNode::id); }});

    // The override is keyed by the shape's draw classification and registered after the shape, so
    // unload, working from the back, removes it before the shape.
    throwIfFailed(MHWRender::MDrawRegistry::registerGeometryOverrideCreator(MeshDisplayNode::drawClassification,
                                                                            MeshDisplayDrawOverride::registrant,
                                                                            MeshDisplayDrawOverride::creator),
                  "Unable to register boxLocator geometry override.");
    // This entry ignores the function set, because the draw registry is reached directly.
    deregistrationList().push_back({"MeshDisplayDrawOverride", [](MFnPlugin&) {
                                        return MHWRender::MDrawRegistry::deregisterGeometryOverrideCreator(
                                            MeshDisplayNode::drawClassification, MeshDisplayDrawOverride::registrant);
                                    }});
}

// Registers in order; the first failure throws, leaving what did register in the list.
void registerItems(MFnPlugin& plugin) {
    // The thread pool is set up first and is released last in deregisterAll, after every list
    // entry is gone.
    throwIfFailed(MThreadPool::init(), "failed to init thread pool");
    // These install calls leave no list entry; deregisterAll makes its own matching calls, in
    // reverse order, once the list is empty.
    installMayaHost();
    installScriptCallbacks();
    installMayaMirrorSource();
    installMirrorEffects();
    installPaintMirrorHooks();

    // Each command's entry is pushed right after it registers, so unload removes the commands in
    // reverse of this order.
    registerCommandItem<vlSkinLayerCmd>(plugin);
    registerCommandItem<PaintSettingsCommand::Cmd>(plugin);
    registerCommandItem<HotkeyCommand::Cmd>(plugin);
    registerCommandItem<BrushHandlerCmd>(plugin);
    // Without a syntax object: its one JSON argument reaches doIt unparsed.
    throwIfFailed(plugin.registerCommand(ToolsCommand::commandName, ToolsCommand::creator),
                  std::string("failed to register ") + ToolsCommand::commandName);
    deregistrationList().push_back(
        {ToolsCommand::commandName, [](MFnPlugin& p) { return p.deregisterCommand(ToolsCommand::commandName); }});

    // The context command and its tool command register as one pair and come down through a single
    // entry.
    throwIfFailed(plugin.registerContextCommand(PaintContextCommand::commandName, PaintContextCommand::creator,
                                                PaintContextToolCommand::commandName, PaintContextToolCommand::creator),
                  "failed to register paint context");
    deregistrationList().push_back({PaintContextCommand::commandName, [](MFnPlugin& p) {
                                        return p.deregisterContextCommand(PaintContextCommand::commandName,
                                                                          PaintContextToolCommand::commandName);
                                    }});

    registerDisplayItems(plugin);

    // The data type goes in before the node, so the list takes the node down first and the data
    // type after it.
    MStatus status =
        plugin.registerData(SkinLayerData::typeName, SkinLayerData::id, SkinLayerData::creator, MPxData::kData);
    throwIfFailed(status, "failed to register skin layer data type");
    // The label is used only in the failure message if this entry cannot be deregistered.
    deregistrationList().push_back(
        {kLayerDataTypeName, [](MFnPlugin& p) { return p.deregisterData(SkinLayerData::id); }});

    status = plugin.registerNode(vlSkinLayerDataNode::typeName, vlSkinLayerDataNode::id, vlSkinLayerDataNode::creator,
                                 vlSkinLayerDataNode::initialize, MPxNode::kDependNode);
    throwIfFailed(status, "failed to register layer data node");
    deregistrationList().push_back(
        {kLayerDataNodeTypeName, [](MFnPlugin& p) { return p.deregisterNode(vlSkinLayerDataNode::id); }});
}

} // namespace

// A function-local static built on first use, so the same list lives on between registerAll and
// deregisterAll.
std::deque<DeregistrationEntry>& deregistrationList() {
    static std::deque<DeregistrationEntry> entries;
    return entries;
}

MStatus registerAll(MFnPlugin& plugin) {
    // The returned status reports a failed registration; no text is shown.
    return guardedCall(
        [&] {
            // guardedCall turns a throw from registerItems into the returned status; entries
            // pushed before the throw stay in the list for a later deregisterAll.
            registerItems(plugin);
            return MStatus(MStatus::kSuccess);
        },
        [](const char*, const MStatus&) {});
}

MStatus deregisterAll(MFnPlugin& plugin) {
    return guardedCall(
        [&] {
            // Entries go from the back, newest first, so the draw override leaves before its shape
            // and the node before its data type.
            std::deque<DeregistrationEntry>& entries = deregistrationList();
            while (!entries.empty()) {
                MStatus status = entries.back().deregister(plugin);
                // A failed deregistration throws before pop_back, so that entry and every older
                // one stay in the list and the uninstall calls below are skipped.
                throwIfFailed(status, std::string("failed to unregister ") + entries.back().label);
                entries.pop_back();
            }
            // Host-side state goes only once every list entry is gone, in reverse of the install
            // order in registerItems.
            clearReferenceMesh();
            uninstallPaintMirrorHooks();
            setMirrorEffectsPreStep(nullptr);
            uninstallMayaMirrorSource();
            uninstallScriptCallbacks();
            uninstallMayaHost();
            // Released last, matching MThreadPool::init as the first step of registration.
            MThreadPool::release();
            return MStatus(MStatus::kSuccess);
        },
        [](const char*, const MStatus& status) { status.perror("error deregistering command"); });
}

} // namespace velane
