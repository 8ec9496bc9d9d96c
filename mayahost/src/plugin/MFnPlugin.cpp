// The host library itself exports no API version; only plug-ins do.
#define MNoVersionString
#include <maya/MDrawRegistry.h>
#include <maya/MFnPlugin.h>
#include <maya/MPxCommand.h>
#include <maya/MPxGeometryOverride.h>
#include <maya/MPxSurfaceShape.h>
#include <maya/MPxSurfaceShapeUI.h>

#include "cmd/runtime.h"
#include "core/scene.h"
#include "plugin/plugins.h"
#include "ui/viewport.h"

#include <map>
#include <utility>

namespace {

// Returns the plug-in record behind an MObject, or null when the object holds something else or
// nothing.
std::shared_ptr<mh::PluginObject> pluginOf(const MObject& o) {
    return std::dynamic_pointer_cast<mh::PluginObject>(o.mhObject());
}

// A function set built on a plug-in object credits that plug-in; otherwise the plug-in whose
// initializePlugin or uninitializePlugin is running is credited, which is an empty name outside
// those calls.
std::string ownerOf(const MObject& o) {
    auto p = pluginOf(o);
    return p ? p->name : mh::PluginManager::get().activePlugin();
}

// Any node kind not listed, including plain dependency nodes, maps to kPluginDependNode.
MFn::Type apiTypeFor(MPxNode::Type t) {
    switch (t) {
    case MPxNode::kLocatorNode: return MFn::kPluginLocatorNode;
    case MPxNode::kSurfaceShape: return MFn::kPluginShape;
    case MPxNode::kTransformNode: return MFn::kPluginTransformNode;
    case MPxNode::kDeformerNode: return MFn::kPluginDeformerNode;
    default: return MFn::kPluginDependNode;
    }
}

} // namespace

MFnPlugin::MFnPlugin() = default;

// Null texts leave the record unchanged. The object is stored even when it is not a plug-in, so
// later getters on this function set report kFailure instead of crashing.
MFnPlugin::MFnPlugin(MObject& object, const char* vendor, const char* version, const char* requiredApiVersion,
                     MStatus* ReturnStatus)
    : object_(object) {
    auto p = pluginOf(object);
    if (p) {
        // Unload builds the function set with placeholder texts; keep what load recorded.
        if (vendor && std::string(vendor) != "Unknown")
            p->vendor = vendor;
        if (version && std::string(version) != "Unknown")
            p->version = version;
        // Unlike vendor and version, there is no "Unknown" check here, so any non-null text
        // replaces the recorded API version.
        if (requiredApiVersion)
            p->apiVersion = requiredApiVersion;
    }
    if (ReturnStatus)
        *ReturnStatus = p ? MStatus::kSuccess : MStatus::kInvalidParameter;
}

MFnPlugin::~MFnPlugin() = default;

// Each getter looks the plug-in up again on every call, so it sees later changes such as
// setVersion; a non-plug-in object gives an empty string and kFailure.
MString MFnPlugin::vendor(MStatus* st) const {
    auto p = pluginOf(object_);
    if (st)
        *st = p ? MStatus::kSuccess : MStatus::kFailure;
    return p ? MString(p->vendor.c_str()) : MString();
}
MString MFnPlugin::version(MStatus* st) const {
    auto p = pluginOf(object_);
    if (st)
        *st = p ? MStatus::kSuccess : MStatus::kFailure;
    return p ? MString(p->version.c_str()) : MString();
}
MString MFnPlugin::apiVersion(MStatus* st) const {
    auto p = pluginOf(object_);
    if (st)
        *st = p ? MStatus::kSuccess : MStatus::kFailure;
    return p ? MString(p->apiVersion.c_str()) : MString();
}
MString MFnPlugin::name(MStatus* st) const {
    auto p = pluginOf(object_);
    if (st)
        *st = p ? MStatus::kSuccess : MStatus::kFailure;
    return p ? MString(p->name.c_str()) : MString();
}
// Returns only the folder part of the path: "/opt/x/plug-ins/foo.so" gives "/opt/x/plug-ins". A
// path without a slash gives an empty string, and so does a plug-in started through loadLinked,
// whose path is never set.
MString MFnPlugin::loadPath(MStatus* st) const {
    auto p = pluginOf(object_);
    if (st)
        *st = p ? MStatus::kSuccess : MStatus::kFailure;
    if (!p)
        return MString();
    const size_t slash = p->path.find_last_of('/');
    return MString(slash == std::string::npos ? "" : p->path.substr(0, slash).c_str());
}
MStatus MFnPlugin::setVersion(const MString& v) {
    auto p = pluginOf(object_);
    if (!p)
        return MStatus::kFailure;
    p->version = v.asChar();
    return MStatus::kSuccess;
}

// The registration is noted with the plug-in manager only if the registry accepted it, so the
// plug-in's record list mirrors what the registry holds and unload can clean up exactly that.
MStatus MFnPlugin::registerCommand(const MString& commandName, MCreatorFunction creatorFunction,
                                   MCreateSyntaxFunction createSyntaxFunction) {
    if (!creatorFunction || commandName.length() == 0)
        return MStatus::kInvalidParameter;
    mh::CommandEntry e;
    e.name = commandName.asChar();
    // The creator returns an untyped pointer; the lambda casts it to the command class the
    // registry expects.
    e.create = [creatorFunction] { return static_cast<MPxCommand*>(creatorFunction()); };
    if (createSyntaxFunction)
        e.syntax = createSyntaxFunction;
    e.owner = ownerOf(object_);
    MStatus st = mh::CommandRegistry::get().add(e);
    if (st)
        mh::PluginManager::get().noteRegistered(e.owner, {mh::Registration::Command, e.name, {}});
    return st;
}

// The owner is passed to the registry, which can then match the command against the plug-in that
// registered it; the record is dropped only on success.
MStatus MFnPlugin::deregisterCommand(const MString& commandName) {
    const std::string owner = ownerOf(object_);
    MStatus st = mh::CommandRegistry::get().remove(commandName.asChar(), owner);
    if (st)
        mh::PluginManager::get().noteDeregistered(owner, mh::Registration::Command, commandName.asChar());
    return st;
}

MStatus MFnPlugin::registerContextCommand(const MString& commandName, MCreatorFunction creatorFunction) {
    return registerContextCommand(commandName, creatorFunction, MString(), nullptr, nullptr);
}

// The tool command is optional, but a tool name without a creator is rejected. The tool name is
// kept as the record's extra text.
MStatus MFnPlugin::registerContextCommand(const MString& commandName, MCreatorFunction creatorFunction,
                                          const MString& toolCmdName, MCreatorFunction toolCmdCreator,
                                          MCreateSyntaxFunction toolCmdSyntax) {
    if (!creatorFunction || commandName.length() == 0)
        return MStatus::kInvalidParameter;
    if (toolCmdName.length() > 0 && !toolCmdCreator)
        return MStatus::kInvalidParameter;
    mh::ContextCommandEntry e;
    e.name = commandName.asChar();
    e.create = creatorFunction;
    e.toolName = toolCmdName.asChar();
    if (toolCmdCreator)
        e.toolCreate = toolCmdCreator;
    if (toolCmdSyntax)
        e.toolSyntax = toolCmdSyntax;
    e.owner = ownerOf(object_);
    MStatus st = mh::CommandRegistry::get().addContext(e);
    if (st)
        mh::PluginManager::get().noteRegistered(e.owner, {mh::Registration::ContextCommand, e.name, e.toolName});
    return st;
}

MStatus MFnPlugin::deregisterContextCommand(const MString& commandName) {
    return deregisterContextCommand(commandName, MString());
}

// On success the owner's tool contexts are destroyed before the record is dropped, so no live
// context is left built from the removed creator.
MStatus MFnPlugin::deregisterContextCommand(const MString& commandName, const MString& toolCmdName) {
    const std::string owner = ownerOf(object_);
    MStatus st = mh::CommandRegistry::get().removeContext(commandName.asChar(), toolCmdName.asChar(), owner);
    if (st) {
        mh::destroyToolContexts(owner);
        mh::PluginManager::get().noteDeregistered(owner, mh::Registration::ContextCommand, commandName.asChar());
    }
    return st;
}

namespace {

// Shared by registerNode and registerShape. A clash with an existing type name or id fails with
// kFailure. Surface shapes and locators count as shapes; shapes and transforms are DAG types, so
// deformers and other kinds are not.
MStatus addNodeType(const MObject& plugin, const MString& typeName, const MTypeId& typeId,
                    MCreatorFunction creatorFunction, MInitializeFunction initFunction, MPxNode::Type type,
                    const MString* classification) {
    if (!creatorFunction || typeName.length() == 0)
        return MStatus::kInvalidParameter;
    mh::Scene& scene = mh::Scene::get();
    if (scene.findType(typeName.asChar()) || scene.findType(typeId))
        return MStatus::kFailure;
    const bool shape = type == MPxNode::kSurfaceShape || type == MPxNode::kLocatorNode;
    const bool dag = shape || type == MPxNode::kTransformNode;
    const std::string owner = ownerOf(plugin);
    // Stays empty when no initialize function was given.
    std::function<MStatus()> init;
    if (initFunction)
        init = initFunction;
    MStatus st = scene.registerPluginNode(
        typeName.asChar(), typeId, [creatorFunction] { return static_cast<MPxNode*>(creatorFunction()); }, init,
        apiTypeFor(type), dag, shape, classification ? classification->asChar() : "", owner);
    if (st)
        mh::PluginManager::get().noteRegistered(owner, {mh::Registration::NodeType, typeName.asChar(), {}});
    return st;
}

} // namespace

MStatus MFnPlugin::registerNode(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                                MInitializeFunction initFunction, MPxNode::Type type, const MString* classification) {
    return addNodeType(object_, typeName, typeId, creatorFunction, initFunction, type, classification);
}

// A null UI creator is rejected; otherwise the type is always registered as a surface shape.
MStatus MFnPlugin::registerShape(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                                 MInitializeFunction initFunction, MCreatorFunction uiCreatorFunction,
                                 const MString* classification) {
    if (!uiCreatorFunction)
        return MStatus::kInvalidParameter;
    return addNodeType(object_, typeName, typeId, creatorFunction, initFunction, MPxNode::kSurfaceShape,
                       classification);
}

// Only a plug-in type owned by the caller can be removed; a built-in type, an unknown id or
// another plug-in's type gives kFailure.
MStatus MFnPlugin::deregisterNode(const MTypeId& typeId) {
    mh::Scene& scene = mh::Scene::get();
    mh::NodeTypePtr type = scene.findType(typeId);
    const std::string owner = ownerOf(object_);
    if (!type || !type->isPlugin || type->pluginName != owner)
        return MStatus::kFailure;
    const std::string name = type->name;
    MStatus st = scene.deregisterType(name);
    if (st)
        mh::PluginManager::get().noteDeregistered(owner, mh::Registration::NodeType, name);
    return st;
}

// Duplicate names or ids fail. Only kGeometryData sets the geometry flag; every other data kind is
// registered as plain data.
MStatus MFnPlugin::registerData(const MString& typeName, const MTypeId& typeId, MCreatorFunction creatorFunction,
                                MPxData::Type type) {
    if (!creatorFunction || typeName.length() == 0)
        return MStatus::kInvalidParameter;
    mh::Scene& scene = mh::Scene::get();
    if (scene.findDataType(typeName.asChar()) || scene.findDataType(typeId))
        return MStatus::kFailure;
    mh::PluginDataType t;
    t.name = typeName.asChar();
    t.id = typeId;
    t.creator = creatorFunction;
    t.geometry = type == MPxData::kGeometryData;
    MStatus st = scene.registerDataType(t);
    if (st)
        mh::PluginManager::get().noteRegistered(ownerOf(object_), {mh::Registration::DataType, t.name, {}});
    return st;
}

// Ownership comes from the plug-in manager's records. The name is copied before deregistering
// because t points at the scene's entry, which may no longer be valid afterwards.
MStatus MFnPlugin::deregisterData(const MTypeId& typeId) {
    mh::Scene& scene = mh::Scene::get();
    const mh::PluginDataType* t = scene.findDataType(typeId);
    if (!t)
        return MStatus::kFailure;
    const std::string name = t->name;
    const std::string owner = ownerOf(object_);
    if (mh::PluginManager::get().ownerOf(mh::Registration::DataType, name) != owner)
        return MStatus::kFailure;
    MStatus st = scene.deregisterDataType(name);
    if (st)
        mh::PluginManager::get().noteDeregistered(owner, mh::Registration::DataType, name);
    return st;
}

// ---------------------------------------------------------------- draw registry

namespace {
// Geometry override creators keyed by (draw classification, registrant id); the function-local
// static is built on first use.
std::map<std::pair<std::string, std::string>, MHWRender::MDrawRegistry::GeometryOverrideCreator>& overrides() {
    static std::map<std::pair<std::string, std::string>, MHWRender::MDrawRegistry::GeometryOverrideCreator> m;
    return m;
}
} // namespace

namespace mh {
// True if any registrant has a creator for the classification.
bool hasGeometryOverride(const std::string& classification) {
    for (const auto& kv : overrides())
        if (kv.first.first == classification)
            return true;
    return false;
}
// Shapes drawn through the classification are dropped before their creator is erased, the same
// order the public deregistration uses.
void dropGeometryOverride(const std::string& classification, const std::string& registrant) {
    ui::dropDrawnShapes(classification);
    overrides().erase({classification, registrant});
}
namespace ui {
// The map is ordered by key, so when several registrants share a classification the smallest
// registrant id wins: ("foo","a") is used before ("foo","b").
MHWRender::MPxGeometryOverride* createGeometryOverride(const std::string& classification, const MObject& node) {
    for (const auto& kv : overrides())
        if (kv.first.first == classification)
            return kv.second(node);
    return nullptr;
}
} // namespace ui
} // namespace mh

namespace MHWRender {

// The same classification and registrant pair cannot be registered twice. There is no plug-in
// object here, so the record goes to the active plug-in; outside initializePlugin that name is
// empty and nothing is recorded.
MStatus MDrawRegistry::registerGeometryOverrideCreator(const MString& drawClassification, const MString& registrantId,
                                                       GeometryOverrideCreator creator) {
    if (!creator || drawClassification.length() == 0)
        return MStatus::kInvalidParameter;
    auto key = std::make_pair(std::string(drawClassification.asChar()), std::string(registrantId.asChar()));
    if (overrides().count(key))
        return MStatus::kFailure;
    overrides()[key] = creator;
    mh::PluginManager& pm = mh::PluginManager::get();
    pm.noteRegistered(pm.activePlugin(), {mh::Registration::DrawOverride, key.first, key.second});
    return MStatus::kSuccess;
}

MStatus MDrawRegistry::deregisterGeometryOverrideCreator(const MString& drawClassification,
                                                         const MString& registrantId) {
    auto key = std::make_pair(std::string(drawClassification.asChar()), std::string(registrantId.asChar()));
    if (!overrides().count(key))
        return MStatus::kFailure;
    mh::ui::dropDrawnShapes(key.first);
    overrides().erase(key);
    mh::PluginManager& pm = mh::PluginManager::get();
    // This removes every draw override record with this classification in the active plug-in,
    // whatever its registrant.
    pm.noteDeregistered(pm.activePlugin(), mh::Registration::DrawOverride, key.first);
    return MStatus::kSuccess;
}

} // namespace MHWRender
