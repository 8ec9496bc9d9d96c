// Smooth binding of a mesh to joints, as the skinCluster command does.
//
// bindSkin keeps the mesh's current geometry in a new intermediate shape "<shape>Orig" under the same transform,
// which feeds skinCluster.input[0].inputGeometry; the visible shape becomes the deformed output, fed by
// skinCluster.outputGeometry[0]. Joint i (in the order given) is influence i: its worldMatrix[0] drives matrix[i] and
// bindPreMatrix[i] holds its worldInverseMatrix at bind time. Every vertex is weighted 1 to the joint closest to it in
// world space (ties go to the lowest index).
#pragma once

#include "core/node.h"
#include "core/scene.h"

#include <string>
#include <vector>

namespace mh {

struct BindOptions {
    std::string name;      // skinCluster name; empty gives "skinCluster1", "skinCluster2", ...
    int maxInfluences = 5; // stored on the node
};

struct BindResult {
    NodePtr skinCluster;
    NodePtr shape;     // the deformed (visible) shape
    NodePtr origShape; // the intermediate shape holding the bind geometry
};

// mesh: a mesh shape or a transform with a visible mesh shape. Fails (null skinCluster, error set) when the mesh is
// missing or already deformed by a skinCluster, when no joint is given, or when an influence is not a transform.
BindResult bindSkin(const std::vector<NodePtr>& joints, const NodePtr& mesh, const BindOptions& options,
                    std::string* error = nullptr);

// Reverts a bindSkin: removes the skinCluster and the Orig shape and gives the shape back its bind geometry (and any
// input connection it had).
void unbindSkin(const BindResult& bind);

// An unbind that keeps the removed skinCluster and Orig shape (with their connections and data) so that rebindSkin
// puts the very same nodes back, as undo and redo of the skinCluster command do.
struct Unbinding {
    Scene::Removal skinCluster;
    Scene::Removal origShape;
    std::vector<PlugRef> movedFeeds; // upstream plugs that fed the Orig shape and were moved to the shape
    NodePtr shape;
};
Unbinding unbindSkinKeeping(const BindResult& bind);
void rebindSkin(const Unbinding& unbinding);

} // namespace mh
