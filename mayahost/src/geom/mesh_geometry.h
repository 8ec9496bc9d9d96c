// Polygon mesh geometry held by mesh shapes and mesh data values.
//
// Points are single precision, as the host stores them. The topology (faces, their triangulation, the edge list and
// the vertex adjacency) is immutable once built and shared between copies of a geometry, so copying a mesh to deform
// it only copies its points.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mh {

class TriangleBVH;

struct MeshTopology {
    int numVertices = 0;
    std::vector<int> counts;      // vertices per face
    std::vector<int> connects;    // face-vertex list
    std::vector<int> faceOffsets; // numFaces + 1 offsets into connects

    // Triangulation: triangles of face f are triFaceOffsets[f] .. triFaceOffsets[f+1]-1.
    std::vector<int> triFaceOffsets;
    std::vector<int> triVerts; // 3 mesh vertex ids per triangle
    std::vector<int> triLocal; // 3 face-relative corner indices per triangle
    std::vector<int> triFace;  // owning face of each triangle

    // Edges in first-appearance order over the faces; edge e joins edgeVerts[2e] and edgeVerts[2e+1].
    std::vector<int> edgeVerts;
    std::vector<int> faceEdges; // per face-vertex: edge from corner i to corner i+1

    // Vertex adjacency (CSR): vertex v's neighbours are vertexNbr[vertexNbrOffsets[v] .. vertexNbrOffsets[v+1]-1],
    // listed in ascending edge order; vertexEdges holds the matching edge ids.
    std::vector<int> vertexNbrOffsets;
    std::vector<int> vertexNbr;
    std::vector<int> vertexEdges;
    // Faces around each vertex (CSR), ascending.
    std::vector<int> vertexFaceOffsets;
    std::vector<int> vertexFaces;

    int numFaces() const { return static_cast<int>(counts.size()); }
    int numEdges() const { return static_cast<int>(edgeVerts.size() / 2); }
    int numTriangles() const { return static_cast<int>(triVerts.size() / 3); }
    int faceSize(int f) const { return counts[f]; }
    const int* faceVerts(int f) const { return connects.data() + faceOffsets[f]; }
    int faceTriCount(int f) const { return triFaceOffsets[f + 1] - triFaceOffsets[f]; }

    // Builds a topology. Returns nullptr and sets error when a face has fewer than 3 vertices, a vertex id is out of
    // range, or the counts do not add up to the connect count.
    static std::shared_ptr<const MeshTopology> build(int numVertices, const std::vector<int>& counts,
                                                     const std::vector<int>& connects, const float* points,
                                                     std::string* error);
};

struct MeshGeometry {
    std::vector<float> points; // x, y, z per vertex
    std::shared_ptr<const MeshTopology> topo;
    // Default UV set "map1": uv coordinates and a uv id per face-vertex (-1 where none is assigned). uvIds is either
    // empty (no uvs assigned) or has one entry per face-vertex.
    std::vector<float> us, vs;
    std::vector<int> uvIds;

    int numVertices() const { return static_cast<int>(points.size() / 3); }
    int numFaces() const { return topo ? topo->numFaces() : 0; }
    int numEdges() const { return topo ? topo->numEdges() : 0; }
    bool hasUVs() const { return !uvIds.empty(); }

    // Replaces the whole mesh; points has 3 floats per vertex. Returns false (mesh unchanged) on bad topology.
    bool create(std::vector<float> pts, const std::vector<int>& counts, const std::vector<int>& connects,
                std::string* error = nullptr);
    // Assigns the default uv set. uvCounts must equal the face counts; uvIdsIn has one id per face-vertex.
    bool assignUVs(std::vector<float> u, std::vector<float> v, const std::vector<int>& uvCounts,
                   const std::vector<int>& uvIdsIn, std::string* error = nullptr);

    // UV of face-vertex corner (face f, corner k); false if none assigned.
    bool cornerUV(int f, int k, float& u, float& v) const;

    // Point at a uv inside face f: the face's triangles are searched in uv space; the first one holding (u, v)
    // within tolerance gives the interpolated position. False when the face has no uvs or none holds the uv.
    bool pointAtUV(int f, float u, float v, double tolerance, double out[3]) const;
    // UV at barycentric coords (b0, b1, b2) of triangle t (global triangle id).
    bool uvOnTriangle(int t, double b0, double b1, double b2, float& u, float& v) const;

    // Closest-point tree over the current points (object space), built on first use; safe to call from several
    // threads. Whoever changes `points` in place must call pointsChanged() afterwards.
    std::shared_ptr<const TriangleBVH> closestPointTree() const;
    void pointsChanged();

private:
    mutable std::shared_ptr<const TriangleBVH> tree_;
};

} // namespace mh
