// Mesh values carried by mesh attributes (inMesh, outMesh, worldMesh, deformer geometry) and by MFnMeshData objects.
#pragma once

#include "core/data.h"
#include "geom/mesh_geometry.h"

#include <maya/MObject.h>

#include <memory>

namespace mh {

class MeshDataValue : public DataValue {
public:
    MeshGeometry geom;

    MFn::Type apiType() const override { return MFn::kMeshData; }
    MFnData::Type dataType() const override { return MFnData::kMesh; }
    std::shared_ptr<DataValue> clone() const override { return std::make_shared<MeshDataValue>(*this); }
};

// The mesh value behind an MObject (shared, so that iterators can keep it alive): the data object itself, or a mesh
// shape's evaluated outMesh. Null otherwise.
std::shared_ptr<MeshDataValue> meshDataOf(const MObject& object);

// The geometry behind an MObject: a mesh data object, or a mesh shape node (its current output mesh, evaluated).
// Null when the object is neither. The pointer stays valid while the object lives and the mesh is not replaced.
const MeshGeometry* meshGeometryOf(const MObject& object);
// Writable geometry for MFnMesh edits: a mesh data object's own geometry, or a mesh shape's stored geometry when its
// inMesh is unconnected (edits to a mesh fed by a connection are overwritten at the next evaluation, as in Maya).
MeshGeometry* mutableMeshGeometryOf(const MObject& object);

} // namespace mh
