// The built-in "mesh" shape node.
//
// Attributes: inMesh (its value is the mesh's own stored geometry while unconnected, otherwise the upstream mesh),
// outMesh (= inMesh), worldMesh[0] (= outMesh with the points moved by the shape's world matrix), plus the generic DAG
// attributes (intermediateObject, visibility).
#pragma once

#include "core/node.h"
#include "geom/mesh_geometry.h"

#include <maya/MObject.h>

#include <memory>
#include <string>

namespace mh {

struct MeshAttrs {
    const Attribute* inMesh = nullptr;
    const Attribute* outMesh = nullptr;
    const Attribute* worldMesh = nullptr;
};
// Attributes of the mesh type (valid once the scene has registered its built-in types).
const MeshAttrs& meshAttrs();

// True when node is a mesh shape.
bool isMeshNode(const Node& node);
// True when the mesh's inMesh has an incoming connection.
bool meshInputConnected(const NodePtr& mesh);

// Sets the stored geometry of an unconnected mesh (its inMesh value) and dirties what depends on it.
void setMeshStoredGeometry(const NodePtr& mesh, MeshGeometry geom);

// Creates transform NAME with the mesh shape NAMEShape below it, holding geom. Returns the shape (and the transform
// through `transform`); names that clash are renamed as the scene does.
NodePtr createMeshObject(const std::string& name, MeshGeometry geom, NodePtr* transform = nullptr);

} // namespace mh
