#pragma once

// Builds skinned polygon planes in the stand-in scene, wired as Maya wires a
// bound skin: an intermediate "Orig" shape feeds input[0].inputGeometry, the
// skinCluster's outputGeometry[0] feeds the visible shape, matrix[i] is driven
// by a joint's worldMatrix[0] and bindPreMatrix[i] holds its inverse at bind.

#include "core/scene.h"
#include "geom/mesh_node.h"
#include "geom/primitives.h"

#include <maya/MDGModifier.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skintest {

struct SkinnedMesh {
    MObject transform;
    MObject shape;
    MObject orig;
    MObject cluster;
    std::vector<MObject> joints; // parallel to the logical indices
    std::vector<unsigned> logical;
    int vertexCount = 0;
};

inline MPlug plugOf(const MObject& node, const char* name) { return MFnDependencyNode(node).findPlug(name, true); }

inline MObject attrOf(const MObject& node, const char* name) { return MFnDependencyNode(node).attribute(name); }

inline void connect(const MPlug& src, const MPlug& dst) {
    MDGModifier mod;
    ASSERT_TRUE(mod.connect(src, dst));
    ASSERT_TRUE(mod.doIt());
}

inline MObject makeJoint(const std::string& name, double x) {
    mh::NodePtr joint = mh::Scene::get().createNode("joint", name);
    MObject obj = mh::toMObject(joint);
    plugOf(obj, "translateX").setDouble(x);
    return obj;
}

// A plane of (sx + 1) x (sy + 1) vertices skinned to one joint per logical
// index (joint k at x = k). Unconnected logical indices listed in
// `disconnected` get a matrix element with no joint behind it. Weights are
// left empty; set them with setWeight.
inline SkinnedMesh makeSkinnedPlane(const std::string& name, int sx, int sy, const std::vector<unsigned>& logical,
                                    const std::vector<unsigned>& disconnected = {}) {
    SkinnedMesh out;
    mh::Scene& scene = mh::Scene::get();
    mh::NodePtr xf;
    mh::NodePtr shape = mh::createMeshObject(name, mh::makePolyPlane(2.0, 2.0, sx, sy), &xf);
    mh::NodePtr orig = scene.createNode("mesh", name + "ShapeOrig", xf.get());
    mh::setMeshStoredGeometry(orig, mh::makePolyPlane(2.0, 2.0, sx, sy));
    out.transform = mh::toMObject(xf);
    out.shape = mh::toMObject(shape);
    out.orig = mh::toMObject(orig);
    plugOf(out.orig, "intermediateObject").setBool(true);
    out.vertexCount = (sx + 1) * (sy + 1);

    out.cluster = mh::toMObject(scene.createNode("skinCluster", name + "Skin"));
    MPlug input = plugOf(out.cluster, "input").elementByLogicalIndex(0);
    MObject inputGeometry = attrOf(out.cluster, "inputGeometry");
    connect(plugOf(out.orig, "outMesh"), input.child(inputGeometry));
    connect(plugOf(out.cluster, "outputGeometry").elementByLogicalIndex(0), plugOf(out.shape, "inMesh"));

    MPlug matrix = plugOf(out.cluster, "matrix");
    MPlug bindPre = plugOf(out.cluster, "bindPreMatrix");
    for (unsigned index : logical) {
        bool unconnected = false;
        for (unsigned d : disconnected)
            unconnected = unconnected || d == index;
        MMatrix world;
        if (unconnected) {
            MFnMatrixData data;
            matrix.elementByLogicalIndex(index).setMObject(data.create(world));
            out.joints.push_back(MObject());
        } else {
            MObject joint = makeJoint(name + "_j" + std::to_string(index), static_cast<double>(index));
            connect(plugOf(joint, "worldMatrix").elementByLogicalIndex(0), matrix.elementByLogicalIndex(index));
            MFnMatrixData m(plugOf(joint, "worldMatrix").elementByLogicalIndex(0).asMObject());
            world = m.matrix();
            out.joints.push_back(joint);
        }
        MFnMatrixData data;
        bindPre.elementByLogicalIndex(index).setMObject(data.create(world.inverse()));
        out.logical.push_back(index);
    }
    return out;
}

inline MPlug weightPlug(const SkinnedMesh& s, unsigned vertex, unsigned influence) {
    MObject weights = attrOf(s.cluster, "weights");
    return plugOf(s.cluster, "weightList")
        .elementByLogicalIndex(vertex)
        .child(weights)
        .elementByLogicalIndex(influence);
}

inline void setWeight(const SkinnedMesh& s, unsigned vertex, unsigned influence, double value) {
    ASSERT_TRUE(weightPlug(s, vertex, influence).setDouble(value));
}

// weightList[v].weights[i] as stored (0 when absent).
inline double weight(const SkinnedMesh& s, unsigned vertex, unsigned influence) {
    return weightPlug(s, vertex, influence).asDouble();
}

inline std::vector<std::string> warnings() {
    std::vector<std::string> out;
    for (const mh::DisplayedMessage& m : mh::Scene::get().messages())
        if (m.kind == mh::DisplayedMessage::Warning)
            out.push_back(m.text);
    return out;
}

} // namespace skintest
