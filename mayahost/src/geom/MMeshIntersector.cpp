/*
 * Answers closest-point queries on a mesh whose query points arrive in another space. create keeps
 * the mesh's topology and cached closest-point tree and stores the inverse of the given matrix.
 * getClosestPoint maps the query into object space, asks the tree, and turns the hit triangle into
 * a face, a triangle within that face and two barycentric weights. create must succeed before any
 * query.
 */
#include <maya/MMeshIntersector.h>

#include "geom/closest_point.h"
#include "geom/mesh_data.h"

namespace mh {
struct MeshIntersectorData {
    std::shared_ptr<const TriangleBVH> bvh;
    std::shared_ptr<const MeshTopology> topo;
    MMatrix inverse;
};
} // namespace mh

MMeshIntersector::MMeshIntersector() = default;
MMeshIntersector::~MMeshIntersector() = default;

MStatus MMeshIntersector::create(MObject& meshObject, const MMatrix& matrix) {
    auto mesh = mh::meshDataOf(meshObject);
    if (!mesh || !mesh->geom.topo)
        return MStatus::kInvalidParameter;
    auto d = std::make_shared<mh::MeshIntersectorData>();
    d->topo = mesh->geom.topo;
    d->inverse = matrix.inverse();
    d->bvh = mesh->geom.closestPointTree();
    data_ = std::move(d);
    return MStatus::kSuccess;
}

bool MMeshIntersector::isCreated() const { return data_ != nullptr; }

MStatus MMeshIntersector::getClosestPoint(const MPoint& point, MPointOnMesh& meshPoint, double maxDistance) const {
    if (!data_)
        return MStatus::kFailure;
    const MPoint local = point * data_->inverse;
    // A zero w is read as 1. maxDistance goes to the tree unchanged, so it is measured in object
    // space, and the point and normal returned are in object space too.
    const double w = local.w != 0 ? local.w : 1.0;
    const double p[3] = {local.x / w, local.y / w, local.z / w};
    mh::TriangleBVH::Hit hit;
    if (!data_->bvh->closest(p, maxDistance, hit))
        return MStatus::kFailure;
    const mh::MeshTopology& t = *data_->topo;
    const int face = t.triFace[hit.triangle];
    // Triangle index within its face, e.g. triangle 7 of a face whose triangles start at 5 gives
    // 2.
    const int local3 = hit.triangle - t.triFaceOffsets[face];
    meshPoint.set(MFloatPoint(float(hit.point[0]), float(hit.point[1]), float(hit.point[2])),
                  MFloatVector(float(hit.normal[0]), float(hit.normal[1]), float(hit.normal[2])), face, local3,
                  float(hit.bary[0]), float(hit.bary[1]));
    return MStatus::kSuccess;
}
