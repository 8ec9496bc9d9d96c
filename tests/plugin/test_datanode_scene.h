#pragma once

// Scenes for the layer-data node tests: a linked test plug-in that registers
// the data type and the node as the real plug-in does, and helpers to create a
// data node and wire it to a skinCluster.

#define MNoVersionString
#include "host/layer_data_node.h"
#include "host/skin_layer_data.h"
#include "test_skincluster_scene.h"

#include "plugin/plugins.h"

#include <maya/MDGModifier.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>

#include <gtest/gtest.h>

#include <string>

namespace datanodetest {

inline MStatus initializeTestPlugin(MObject object) {
    MFnPlugin plugin(object, "Velane tests", "1.0", "Any");
    MStatus status =
        plugin.registerData(SkinLayerData::typeName, SkinLayerData::id, SkinLayerData::creator, MPxData::kData);
    if (!status)
        return status;
    return plugin.registerNode(vlSkinLayerDataNode::typeName, vlSkinLayerDataNode::id, vlSkinLayerDataNode::creator,
                               vlSkinLayerDataNode::initialize, MPxNode::kDependNode);
}

inline MStatus uninitializeTestPlugin(MObject object) {
    MFnPlugin plugin(object);
    MStatus status = plugin.deregisterNode(vlSkinLayerDataNode::id);
    if (!status)
        return status;
    return plugin.deregisterData(SkinLayerData::id);
}

// Loads the test plug-in once per process.
inline void loadTestPlugin() {
    std::string error;
    ASSERT_TRUE(
        mh::PluginManager::get().loadLinked("velaneDataNodeTest", initializeTestPlugin, uninitializeTestPlugin, error))
        << error;
}

inline MObject createDataNode(const std::string& name) {
    MFnDependencyNode fn;
    MStatus status;
    MObject node = fn.create(vlSkinLayerDataNode::id, name.c_str(), &status);
    EXPECT_TRUE(status) << status.errorString().asChar();
    return node;
}

inline vlSkinLayerDataNode* userNode(const MObject& node) {
    return dynamic_cast<vlSkinLayerDataNode*>(MFnDependencyNode(node).userNode());
}

// A data node fed by the skinCluster's `message`, as attaching layers makes it.
inline MObject attachDataNode(const skintest::SkinnedMesh& skin, const std::string& name) {
    MObject node = createDataNode(name);
    skintest::connect(skintest::plugOf(skin.cluster, "message"), MPlug(node, vlSkinLayerDataNode::skinCluster));
    return node;
}

inline void disconnect(const MPlug& src, const MPlug& dst) {
    MDGModifier mod;
    ASSERT_TRUE(mod.disconnect(src, dst));
    ASSERT_TRUE(mod.doIt());
}

} // namespace datanodetest
