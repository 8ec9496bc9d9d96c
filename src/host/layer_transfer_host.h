#pragma once

// Weight transfer between Maya meshes: the source's whole layer tree copied
// under the destination's root, the two meshes meeting in world space.

#include "engine/layer.h"
#include "engine/skin_layer_manager.h"
#include "engine/vertex_mapping.h"

#include <maya/MMatrix.h>
#include <maya/MObject.h>

#include <cstdint>
#include <vector>

namespace velane {

// The world matrix (MDagPath::inclusiveMatrix) of the mesh shape a manager's
// skinCluster deforms; the identity for a manager without a skinCluster or
// when no shape path can be found.
MMatrix meshWorldMatrix(const SkinLayerManager& manager);

// Copies every layer of `source` (names, opacity, enabled, mirror effect
// setting, tree shape; weights, mask and dq through the vertex mapping and
// `pairs`) under the root of `destination`, after its existing layers, and
// appends the new layers to `created` (a parent before its children). The
// source is `sourceMesh` (a mesh shape or mesh data) placed in world space by
// `sourceMatrix`; the destination is its manager's input mesh placed by the
// world matrix of its mesh shape. `mode` is a VertexTransferMode (0 closest
// point, 1 UV space, 2 vertex id). The destination is recomposed and written
// to its skinCluster when its update lock is released (at once, unless its
// updates are suspended).
//
// A source mesh without faces gives the layers without values. Throws
// StatusException (failure), creating nothing, when the source is the
// destination, the source object is not a mesh, the destination's mesh cannot
// be read, or the source matrix is singular.
void transferLayers(const SkinLayerManager& source, const MObject& sourceMesh, const MMatrix& sourceMatrix,
                    SkinLayerManager& destination, int32_t mode, const std::vector<InfluencePair>& pairs,
                    std::vector<Layer*>& created);

// A scene source: its manager's input mesh placed by the world matrix of its
// mesh shape.
void transferLayers(const SkinLayerManager& source, SkinLayerManager& destination, int32_t mode,
                    const std::vector<InfluencePair>& pairs, std::vector<Layer*>& created);

} // namespace velane
