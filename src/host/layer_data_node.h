#pragma once

// The layer-data node: one per skinned mesh that has layers. It owns the mesh's
// layer manager, is fed by its skinCluster's `message` plug (which is how every
// command finds the layers of a selected mesh), keeps the layer stack in the
// scene through its internal `layerData` attribute, and carries the optional
// mirror reference mesh with a dummy output that tells the plug-in when that
// mesh changed. It deforms nothing.

#include "engine/skin_layer_manager.h"
#include "host/skin_layer_data.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <memory>

class vlSkinLayerDataNode : public MPxNode {
public:
    static const MTypeId id;       // velane::kLayerDataNodeTypeId
    static const MString typeName; // velane::kLayerDataNodeTypeName

    // Attributes, created in this order by initialize().
    static MObject layerData;               // the saved layer stack (internal)
    static MObject influenceMappingOptions; // a string kept for the scripts
    static MObject skinCluster;             // fed by the skinCluster's `message`
    static MObject mirrorMesh;              // optional mirror reference mesh
    static MObject fakeOutput;              // dummy output affected by mirrorMesh

    static void* creator();
    static MStatus initialize();

    vlSkinLayerDataNode();
    ~vlSkinLayerDataNode() override;

    void postConstructor() override;
    // Drops the manager's cached mirror vertex mapping when mirrorMesh changed.
    MStatus compute(const MPlug& plug, MDataBlock& dataBlock) override;
    // layerData: a fresh data value attached to the manager (for saving).
    bool getInternalValue(const MPlug& plug, MDataHandle& handle) override;
    // layerData: the incoming data value is attached to the manager, which
    // decodes any bytes it brought from a scene file. Bytes that cannot be
    // decoded are kept by the node and saved back as they were.
    bool setInternalValue(const MPlug& plug, const MDataHandle& handle) override;

    // The manager, bound to its mesh and skinCluster on first use: when not bound
    // yet, the skinCluster feeding the `skinCluster` attribute is looked up and,
    // when it deforms exactly one geometry and that is a mesh, the manager is
    // bound to both and its mirror effects are recomputed; otherwise it is
    // returned unbound and the next call tries again. A bound manager stays bound
    // while nothing feeds `skinCluster`; fed by another node, it throws a
    // velane::StatusException naming both (its layers belong to the first).
    // Throws velane::StatusException "find skincluster from dataNode: failed"
    // when nothing feeds `skinCluster`, and "get input geometry failed" when the
    // skinCluster's output geometry cannot be read.
    velane::SkinLayerManager& manager();
    // manager() without the throw for a moved connection: null, with `foreign`
    // set to the node that now feeds `skinCluster`.
    velane::SkinLayerManager* managerUnlessMoved(MObject& foreign);
    // The node feeding `skinCluster` when the manager is bound to another
    // skinCluster (the connection was moved since it was bound), else null.
    MObject foreignSkinCluster() const;
    // The manager as it is, without trying to bind it.
    velane::SkinLayerManager& ownedManager() { return manager_; }
    // Expires when the node is destroyed: a holder of the manager's address
    // can tell that it is gone (a later node may reuse the address).
    std::weak_ptr<const void> lifetime() const { return lifetime_; }

private:
    velane::SkinLayerManager manager_;
    // Expires with the node: data values read from it stop using the manager.
    std::shared_ptr<const void> lifetime_ = std::make_shared<char>(0);
    // The stored layer stack this plug-in could not read, saved back unchanged
    // while the manager holds no layers; the manager then refuses new layers
    // (SkinLayerManager::unreadSavedLayers).
    UnreadLayerData unread_;
};

namespace velane {

// The mesh a skinCluster deforms, the only geometry layers can be bound to;
// null when it deforms several geometries or one that is not a mesh. Throws
// velane::StatusException "get input geometry failed" when the skinCluster's
// output geometry cannot be read.
MObject singleOutputMesh(const MObject& skinCluster);

// The layer-data node fed by the skinCluster's `message` plug (the first such
// destination in connection order), or null.
vlSkinLayerDataNode* findDataNode(const MObject& skinCluster);

// Throws velane::StatusException (failure) with the manager's
// unreadSavedLayers text when the layers saved for it could not be read: giving
// it layers or settings would replace them at the next save.
void refuseIfSavedLayersUnread(const SkinLayerManager& manager);

// The manager of a node, bound on first use (vlSkinLayerDataNode::manager).
SkinLayerManager& managerOfNode(vlSkinLayerDataNode& node);

// The layer-data node of an object (a mesh shape, its transform or the
// skinCluster): its skinCluster's data node; null when the object has no
// skinCluster or the skinCluster has no data node.
vlSkinLayerDataNode* dataNodeFor(const MObject& object);

// The layers of an object: the manager of dataNodeFor(object), bound on first
// use; null where that finds no node or a node whose connection was moved off
// the skinCluster its manager is bound to.
SkinLayerManager* managerFor(const MObject& object);

} // namespace velane
