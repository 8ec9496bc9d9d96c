/*
 * Defines the Maya node that holds one skin layer manager, and the lookups that take any scene
 * object to that manager. initialize() builds the attributes once per plug-in load. The internal
 * layerData plug passes through get/setInternalValue, which hand each SkinLayerData value the
 * manager, the node's lifetime token and its unread-bytes holder. The manager binds lazily:
 * manager() and managerUnlessMoved() bind it to the skinCluster feeding the `skinCluster` plug on
 * first use. The free functions go from an object to its skinCluster, then along its `message`
 * connection to this node.
 */
#include "host/layer_data_node.h"

#include "engine/constants.h"
#include "host/maya_host_binding.h"
#include "host/skin_cluster_access.h"
#include "host/skin_layer_data.h"
#include "host/status.h"

#include <maya/MFn.h>
#include <maya/MFnData.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnGeometryFilter.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MObjectArray.h>
#include <maya/MPlugArray.h>

#include <string>

using velane::SkinLayerManager;

const MTypeId vlSkinLayerDataNode::id(velane::kLayerDataNodeTypeId);
const MString vlSkinLayerDataNode::typeName(velane::kLayerDataNodeTypeName);

MObject vlSkinLayerDataNode::layerData;
MObject vlSkinLayerDataNode::influenceMappingOptions;
MObject vlSkinLayerDataNode::skinCluster;
MObject vlSkinLayerDataNode::mirrorMesh;
MObject vlSkinLayerDataNode::fakeOutput;

using velane::throwIfFailed;

void* vlSkinLayerDataNode::creator() { return new vlSkinLayerDataNode; }

MStatus vlSkinLayerDataNode::initialize() {
    // Any throwIfFailed in the first lambda stops attribute creation, and the second lambda prints
    // the failure message with its status.
    return velane::guardedCall(
        [] {
            MStatus status;
            MFnTypedAttribute typed;
            MFnMessageAttribute message;
            MFnNumericAttribute numeric;

            // Internal, so Maya routes every read and write of this plug through
            // get/setInternalValue instead of the data block; it cannot be connected, so values
            // only arrive by setAttr or scene load.
            layerData = typed.create("layerData", "ld", SkinLayerData::id, MObject::kNullObj, &status);
            throwIfFailed(status);
            typed.setStorable(true);
            typed.setConnectable(false);
            typed.setInternal(true);
            throwIfFailed(addAttribute(layerData), "problem adding data attribute to node");

            // The default is a real, empty string data object rather than a null one, so the
            // attribute holds a string value from the start.
            MFnStringData emptyString;
            influenceMappingOptions =
                typed.create("influenceMappingOptions", "imo", MFnData::kString, emptyString.create(), &status);
            throwIfFailed(status);
            typed.setStorable(true);
            typed.setConnectable(false);
            typed.setKeyable(false);
            throwIfFailed(addAttribute(influenceMappingOptions),
                          "problem adding influenceMappingOptions attribute to node");

            // Receives the skinCluster's `message` plug; findDataNode follows that same connection
            // back from the skinCluster.
            skinCluster = message.create("skinCluster", "sc", &status);
            throwIfFailed(status);
            message.setConnectable(true);
            throwIfFailed(addAttribute(skinCluster));

            // Not storable and not cached: the mesh only arrives through a live connection and is
            // read fresh each time.
            mirrorMesh = typed.create("mirrorMesh", "mm", MFnData::kMesh, MObject::kNullObj, &status);
            throwIfFailed(status);
            typed.setConnectable(true);
            typed.setWritable(true);
            typed.setStorable(false);
            typed.setCached(false);
            throwIfFailed(addAttribute(mirrorMesh));

            // Read-only and not saved; it only exists as the output that mirrorMesh dirties.
            fakeOutput = numeric.create("fakeOutput", "fakeOutput", MFnNumericData::kInt, 0, &status);
            throwIfFailed(status);
            numeric.setWritable(false);
            numeric.setStorable(false);
            throwIfFailed(addAttribute(fakeOutput));

            // Without this link a changed mirrorMesh would never dirty fakeOutput, and compute
            // would never drop the stale mapping.
            throwIfFailed(attributeAffects(mirrorMesh, fakeOutput));
            return MStatus::kSuccess;
        },
        [](const char* message, const MStatus& status) { status.perror(message); });
}

// Every node shares the same process-wide host binding and thread pool runner.
vlSkinLayerDataNode::vlSkinLayerDataNode() : manager_(&velane::mayaHostBinding(), &velane::threadPoolRunner()) {}

vlSkinLayerDataNode::~vlSkinLayerDataNode() = default;

void vlSkinLayerDataNode::postConstructor() {
    // The node lives on when its skinCluster goes away or nothing reads it.
    setExistWithoutInConnections(true);
    setExistWithoutOutConnections(true);
}

MStatus vlSkinLayerDataNode::compute(const MPlug& plug, MDataBlock& dataBlock) {
    // The mirror code reads fakeOutput before it uses its cached vertex mapping;
    // a changed (or reconnected) mirror mesh dirties fakeOutput, so that read
    // lands here and the mapping is rebuilt from the new mesh.
    if (!dataBlock.isClean(mirrorMesh))
        manager_.mirrorSettings.mirrorMapping = velane::Transfer::VertexMapping();
    // Any plug requested is marked clean with no value computed; only fakeOutput is an output, so
    // that is the one that lands here.
    dataBlock.setClean(plug);
    return MStatus::kSuccess;
}

// Each read builds a new SkinLayerData and attaches it to the manager, so saving serialises the
// manager's current layers. It returns false when the data object cannot be created or is not a
// SkinLayerData.
bool vlSkinLayerDataNode::getInternalValue(const MPlug& plug, MDataHandle& handle) {
    if (plug.attribute() != layerData)
        return MPxNode::getInternalValue(plug, handle);
    MStatus status;
    MFnPluginData fn;
    MObject value = fn.create(SkinLayerData::id, &status);
    if (!status)
        return false;
    auto* data = dynamic_cast<SkinLayerData*>(fn.data(&status));
    if (!data)
        return false;
    // The lifetime token lets the value notice that the node, and so the manager, is gone; unread_
    // lets it save back bytes that could not be decoded.
    data->attach(&manager_, lifetime_, &unread_);
    handle.set(value);
    return true;
}

// Returning true for a foreign or null value tells Maya the plug was handled, so nothing is stored
// and the current layers are kept.
bool vlSkinLayerDataNode::setInternalValue(const MPlug& plug, const MDataHandle& handle) {
    if (plug.attribute() != layerData)
        return MPxNode::setInternalValue(plug, handle);
    // A value that is not ours (or none) brings nothing to load.
    auto* data = dynamic_cast<SkinLayerData*>(handle.asPluginData());
    if (!data)
        return true;
    // A new stored value replaces whatever unreadable one came before it.
    if (data->isPending()) {
        unread_ = UnreadLayerData();
        manager_.unreadSavedLayers.clear();
    }
    data->attach(&manager_, lifetime_, &unread_);
    // A non-empty unreadSavedLayers is what refuseIfSavedLayersUnread checks, so from here on the
    // manager refuses layers and settings.
    if (unread_.held)
        manager_.unreadSavedLayers =
            std::string("Velane: the layers saved in ") + name().asChar() +
            " could not be read; they are kept and saved back unchanged, so no layers or layer settings can be "
            "given to this skinCluster. Open the scene with a Velane version that reads them, or delete " +
            name().asChar() + " and attach layers again to discard them";
    return true;
}

// An unbound manager has no owner to compare against, so it never reports a foreign node. A failed
// lookup, or a source that is the bound skinCluster itself, also gives null.
MObject vlSkinLayerDataNode::foreignSkinCluster() const {
    if (!manager_.skinCluster)
        return MObject::kNullObj;
    MObject source;
    if (!velane::connectedSource(thisMObject(), skinCluster, source) ||
        source == velane::handleObject(manager_.skinCluster))
        return MObject::kNullObj;
    return source;
}

SkinLayerManager& vlSkinLayerDataNode::manager() {
    MObject foreign;
    if (SkinLayerManager* bound = managerUnlessMoved(foreign))
        return *bound;
    // The layers must not go on writing into the skinCluster they are bound
    // to when the node is fed by another node, nor overwrite that node's
    // weights behind undo's back.
    const MString bound = MFnDependencyNode(velane::handleObject(manager_.skinCluster)).name();
    // Names the bound skinCluster twice, so the message tells the user where to reconnect.
    throw velane::StatusException(velane::StatusCode::kFailure, std::string("layer data node ") + name().asChar() +
                                                                    " holds the layers of " + bound.asChar() +
                                                                    " and is now connected to " +
                                                                    MFnDependencyNode(foreign).name().asChar() +
                                                                    ": connect it back to " + bound.asChar());
}

// Returns the manager unbound when the source is not a skinCluster or does not deform exactly one
// mesh. The next call tries again, so a later connection still binds.
SkinLayerManager* vlSkinLayerDataNode::managerUnlessMoved(MObject& foreign) {
    foreign = foreignSkinCluster();
    if (!foreign.isNull())
        return nullptr;
    // A bound manager keeps its binding while nothing feeds the node (its
    // skinCluster deleted, or the connection broken).
    if (manager_.skinCluster)
        return &manager_;

    MObject cluster;
    MStatus status = velane::connectedSource(thisMObject(), skinCluster, cluster);
    // Reached only while unbound: with nothing feeding `skinCluster` this throws.
    throwIfFailed(status, "find skincluster from dataNode: failed");
    if (!cluster.hasFn(MFn::kSkinClusterFilter))
        return &manager_;

    // Layers describe one mesh: several outputs, or one that is not a mesh,
    // leave the manager unbound.
    const MObject mesh = velane::singleOutputMesh(cluster);
    if (mesh.isNull())
        return &manager_;

    // Kept so that a failing setSkinCluster leaves the manager exactly as it was before this call.
    const velane::HostHandle previousSelectionMesh = manager_.selectionMesh;
    manager_.setSelectionMesh(velane::mayaHandle(mesh));
    try {
        manager_.setSkinCluster(velane::mayaHandle(cluster));
    } catch (...) {
        // Still unbound: do not keep half of a binding.
        manager_.setSelectionMesh(previousSelectionMesh);
        throw;
    }
    // Mirror effects and composition run only after both handles are set, because they read the
    // bound mesh and skinCluster.
    manager_.recomputeMirrorEffects();
    // Layers loaded with the scene have their groups and root still to be
    // composed: whatever reaches them first (a query, the clipboard, a tool,
    // the display) finds them composed, as after any edit.
    manager_.bringUpToDate();
    return &manager_;
}

namespace velane {

MObject singleOutputMesh(const MObject& skinCluster) {
    MStatus status;
    MFnGeometryFilter filter(skinCluster, &status);
    MObjectArray outputs;
    // A filter that cannot be made keeps its failed status, so the same throw covers both
    // failures.
    if (status)
        status = filter.getOutputGeometry(outputs);
    throwIfFailed(status, "get input geometry failed");
    // Example: a skinCluster deforming two meshes has two outputs and gives null, as does one
    // output that is a NURBS surface.
    if (outputs.length() != 1 || !outputs[0].hasFn(MFn::kMesh))
        return MObject::kNullObj;
    return outputs[0];
}

vlSkinLayerDataNode* findDataNode(const MObject& skinCluster) {
    MStatus status;
    MFnDependencyNode clusterFn(skinCluster, &status);
    if (!status)
        return nullptr;
    MPlug message = clusterFn.findPlug("message", true, &status);
    if (!status)
        return nullptr;
    MPlugArray destinations;
    // Arguments (false, true) list the plugs that `message` feeds as a source, which are the
    // destinations.
    message.connectedTo(destinations, false, true);
    for (unsigned int i = 0; i < destinations.length(); ++i) {
        MFnDependencyNode fn(destinations[i].node(), &status);
        // Nodes of other types on the same `message` plug are skipped.
        if (!status || fn.typeId() != vlSkinLayerDataNode::id)
            continue;
        MPxNode* node = fn.userNode(&status);
        // The first matching node ends the search, even when its user node cannot be read.
        if (!status)
            return nullptr;
        return dynamic_cast<vlSkinLayerDataNode*>(node);
    }
    return nullptr;
}

void refuseIfSavedLayersUnread(const SkinLayerManager& manager) {
    // An empty text means the saved layers were read, or none were saved.
    if (!manager.unreadSavedLayers.empty())
        throw StatusException(StatusCode::kFailure, manager.unreadSavedLayers);
}

SkinLayerManager& managerOfNode(vlSkinLayerDataNode& node) { return node.manager(); }

vlSkinLayerDataNode* dataNodeFor(const MObject& object) {
    MObject cluster = findSkinCluster(object);
    return cluster.isNull() ? nullptr : findDataNode(cluster);
}

SkinLayerManager* managerFor(const MObject& object) {
    vlSkinLayerDataNode* node = dataNodeFor(object);
    MObject foreign;
    // managerUnlessMoved is used so a moved connection gives null here instead of throwing; the
    // foreign node found is dropped.
    return node ? node->managerUnlessMoved(foreign) : nullptr;
}

} // namespace velane
