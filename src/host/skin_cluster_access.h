#pragma once

// Everything the plug-in reads from and writes to a skinCluster deformer:
// finding the skinCluster of a mesh, its influences, reading its weights into a
// layer, writing the composed weights and blend weights back, and the per-vertex
// weights of the current (soft, symmetric) component selection.

#include "engine/constants.h"
#include "engine/influence_info.h"

#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnSkinCluster.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>

#include <cstdint>
#include <vector>

namespace velane {

struct FloatArray;
class Layer;
class LayerWeights;
class VertexSet;

// ---- host handles ----

// What the plug-in keeps behind the engine's opaque HostHandle: a node and, for
// DAG nodes when known, its path.
struct MayaHandle {
    MObject object;
    MDagPath path;
};
HostHandle mayaHandle(const MObject& object);
HostHandle mayaHandle(const MDagPath& path);
// The node behind a handle (null object for an empty handle).
MObject handleObject(const HostHandle& handle);
// The path behind a handle (invalid when the handle holds none).
MDagPath handlePath(const HostHandle& handle);

// Writes in "skinClusterFn" mode go to setWeights in chunks of at most this many vertices.
constexpr uint32_t kSkinClusterWriteChunk = 524288;
// Weights below this count as absent when choosing which influences to write.
constexpr float kWeightWriteThreshold = kWeightEpsilon;

// ---- lookups ----

// The skinCluster deforming `object` (a skinCluster, a mesh shape or its
// transform), or the null object. Throws StatusException when no dependency
// node can be opened on the object.
MObject findSkinCluster(const MObject& object);

// Moves a path to its non-intermediate shape: a shape path stays as it is; a
// transform path moves to the first shape directly below that is not an
// intermediate object. False (path unchanged) when there is none.
bool findNonIntermediateShape(MDagPath& path);

// The first non-null findSkinCluster over the first `maxItems` items of `list`.
MObject firstSkinClusterInSelection(const MSelectionList& list, unsigned int maxItems);

// The source node of the first incoming connection of node.attribute.
// MStatus::kNotFound when nothing is connected.
MStatus connectedSource(const MObject& node, const MObject& attribute, MObject& source);

// ---- process-wide attribute objects of the skinCluster type ----

// Looked up on first use (from `skinCluster`) and kept for the process.
const MObject& weightListAttribute(const MObject& skinCluster);
const MObject& weightsAttribute(const MObject& skinCluster);
const MObject& blendWeightsAttribute(const MObject& skinCluster);

// The function sets and plugs of one skinCluster, built for one read or write.
struct SkinClusterPlugs {
    explicit SkinClusterPlugs(const MObject& skinCluster);

    MObject node;
    MFnDependencyNode depNode;
    MFnSkinCluster skinFn;
    MPlug bindPreMatrix;
    MPlug matrix;
    MPlug weightList;
    MPlug weights;
};

// ---- influences ----

// One record per existing `matrix` element, in physical order. DAG sources carry
// their path (a handle made by mayaHandle); other sources their node name;
// unconnected elements the name "disconnected".
std::vector<InfluenceInfo> readInfluences(const SkinClusterPlugs& plugs);

// Fills `labelSide` and `labelText` from the influence node's `side`, `type`
// and `otherType` attributes; missing attributes leave the defaults.
void readInfluenceLabels(const MObject& influenceNode, InfluenceInfo& info);

// True ("plug") when any influence has no DAG path, false ("skinClusterFn") otherwise.
bool writeModeForInfluences(const std::vector<InfluenceInfo>& influences);

// Existing logical indices of `matrix`, ascending.
std::vector<uint32_t> matrixLogicalIndices(const SkinClusterPlugs& plugs);

// ---- reading weights into a layer ----

// Replaces the layer's weights and blend weights with the skinCluster's and marks
// every vertex of the layer dirty. Vertices past the layer manager's vertex count
// and influences without a `matrix` element are warned about and skipped.
void readSkinWeights(const MObject& skinCluster, Layer& layer);

// ---- writing ----

// What a function-set write could not do. The layers keep their vertex count
// until they are bound again, so after the mesh lost vertices the dirty set can
// name vertices it no longer has, and Maya refuses such a write as a whole.
// Only then is the mesh's vertex count read (it evaluates the mesh): the write
// is made again without the vertices past it.
struct SkinWriteOutcome {
    // The mesh's vertex count when vertices past it were left out, else -1.
    int meshVertices = -1;
    // The status of a write refused for any other reason (success when none was).
    MStatus refusal = MStatus::kSuccess;
};

// "skinClusterFn" mode: writes the root weights of the dirty vertices for the
// given influences through MFnSkinCluster::setWeights, in chunks of at most
// kSkinClusterWriteChunk vertices, reusing `buffer` for the values. `dirty` is
// iterated in ascending order.
SkinWriteOutcome writeWeightsWithSkinClusterFn(const MObject& skinCluster, const MDagPath& meshPath,
                                               const VertexSet& dirty, const std::vector<uint32_t>& influences,
                                               const LayerWeights& root, MDoubleArray& buffer);

// "plug" mode: writes weightList[v].weights[i] plug by plug.
void writeWeightsWithPlugs(const MObject& skinCluster, const VertexSet& dirty, const std::vector<uint32_t>& influences,
                           const LayerWeights& root);

// A plug write takes any weightList element, so one for vertices the mesh lost
// succeeds without reaching the mesh. This tells (as `meshVertices`) when the
// dirty set (ascending) names vertices past the end of `mesh`, the skinCluster's
// input mesh: the deformer keeps its vertex count, and the input is read
// without evaluating the deformed mesh.
SkinWriteOutcome plugWriteOutcome(const MObject& mesh, const VertexSet& dirty);

// Writes the dq values of the dirty vertices as blend weights: one plug write for
// a single vertex (unclamped), else one setBlendWeights call with values clamped
// to [0, 1] (made again without the vertices past the mesh when it had fewer).
SkinWriteOutcome writeBlendWeights(const MObject& skinCluster, const MDagPath& meshPath, const VertexSet& dirty,
                                   const FloatArray& dq);

// The DAG path skinCluster writes use: the given mesh's, else the skinCluster's
// first output shape.
MDagPath writePathFor(const MObject& skinCluster, const MObject& mesh);

} // namespace velane
