// Closest-point queries on a triangle set through a bounding volume hierarchy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mh {

// Closest point on triangle (a, b, c) to p. Returns the point and its barycentric coordinates (b0 + b1 + b2 = 1).
void closestPointOnTriangle(const double p[3], const double a[3], const double b[3], const double c[3], double out[3],
                            double bary[3]);

class TriangleBVH {
public:
    struct Hit {
        int triangle = -1; // index into the triangle list given to build
        double point[3] = {0, 0, 0};
        double bary[3] = {0, 0, 0};
        double distSq = 0;
        double normal[3] = {0, 0, 0}; // unit normal of the triangle (corner order), zero when degenerate
    };

    // points: 3 doubles per vertex; tris: 3 vertex ids per triangle.
    void build(const std::vector<double>& points, const std::vector<int>& tris);
    // Nearest triangle within maxDistance; false when the set is empty or nothing is that close.
    // Safe to call from several threads at once.
    bool closest(const double p[3], double maxDistance, Hit& hit) const;
    bool empty() const { return nodes_.empty(); }
    size_t triangleCount() const { return triIds_.size(); }

private:
    struct Node {
        float lo[3], hi[3];
        int32_t first; // leaf: first triangle slot; inner: index of the right child (left child follows the node)
        int32_t count; // leaf: triangle count; inner: 0
    };
    int buildRange(int begin, int end, std::vector<float>& centroids, int depth);

    std::vector<Node> nodes_;
    std::vector<int> triIds_;     // original triangle id per slot
    std::vector<double> corners_; // 9 doubles per slot (corner positions, in slot order)
    std::vector<int> order_;      // scratch during build
};

} // namespace mh
