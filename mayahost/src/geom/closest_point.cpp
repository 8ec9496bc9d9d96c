/*
 * Finds the nearest point on a set of triangles to a query point. build copies each triangle's
 * corners into doubles and recursively splits the triangles at the median centroid along the
 * widest centroid axis. Nodes go into one flat array in which a node's left child directly follows
 * it. It then stores the corners in leaf slot order. closest walks that tree depth first with an
 * explicit stack, skips boxes farther than the best squared distance so far, and runs
 * closestPointOnTriangle on the triangles in each leaf it reaches. build must run before closest;
 * order_ is only used during build.
 */
#include "geom/closest_point.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mh {

void closestPointOnTriangle(const double p[3], const double a[3], const double b[3], const double c[3], double out[3],
                            double bary[3]) {
    // Region tests on the triangle's Voronoi regions (vertex, edge, face).
    double ab[3], ac[3], ap[3];
    for (int i = 0; i < 3; ++i) {
        ab[i] = b[i] - a[i];
        ac[i] = c[i] - a[i];
        ap[i] = p[i] - a[i];
    }
    auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
    auto set = [&](double u, double v, double w) {
        bary[0] = u;
        bary[1] = v;
        bary[2] = w;
        for (int i = 0; i < 3; ++i)
            out[i] = u * a[i] + v * b[i] + w * c[i];
    };
    // d1 and d2 project ap onto both edges from a. When both are non-positive, a is nearest:
    // a=(0,0,0), b=(1,0,0), c=(0,1,0), p=(-1,-1,0) gives d1=d2=-1 and weights (1,0,0).
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return set(1, 0, 0);
    double bp[3];
    for (int i = 0; i < 3; ++i)
        bp[i] = p[i] - b[i];
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    // Same test from corner b.
    if (d3 >= 0 && d4 <= d3)
        return set(0, 1, 0);
    const double vc = d1 * d4 - d3 * d2;
    // p projects onto segment ab, and v = d1/(d1-d3) is the fraction along it. With the triangle
    // above and p=(0.5,-1,0): d1=0.5, d3=-0.5, vc=-1, v=0.5, point (0.5,0,0).
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        const double v = d1 / (d1 - d3);
        return set(1 - v, v, 0);
    }
    double cp[3];
    for (int i = 0; i < 3; ++i)
        cp[i] = p[i] - c[i];
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    // Same test from corner c.
    if (d6 >= 0 && d5 <= d6)
        return set(0, 0, 1);
    const double vb = d5 * d2 - d1 * d6;
    // p projects onto segment ac; w is the fraction from a toward c.
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        const double w = d2 / (d2 - d6);
        return set(1 - w, 0, w);
    }
    const double va = d3 * d6 - d5 * d4;
    // p projects onto segment bc; w is the fraction from b toward c.
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return set(0, 1 - w, w);
    }
    // Otherwise p projects inside the face, and va, vb, vc are proportional to the weights of a, b
    // and c.
    const double denom = va + vb + vc;
    // Written as a negated comparison so that a NaN denominator also takes this path.
    if (!(std::fabs(denom) > 0)) {
        // Degenerate (zero-area) triangle that slipped through the edge tests: use its nearest corner.
        double best = std::numeric_limits<double>::infinity();
        int k = 0;
        const double* cs[3] = {a, b, c};
        for (int i = 0; i < 3; ++i) {
            double d[3] = {p[0] - cs[i][0], p[1] - cs[i][1], p[2] - cs[i][2]};
            double dd = dot(d, d);
            if (dd < best) {
                best = dd;
                k = i;
            }
        }
        // The bools become 1 and 0, so the nearest corner gets all the weight and the weights
        // still sum to 1.
        return set(k == 0, k == 1, k == 2);
    }
    const double v = vb / denom, w = vc / denom;
    set(1 - v - w, v, w);
}

namespace {
// A range becomes a leaf at this size or below. It can also become a leaf with more triangles when
// the depth cap or coincident centroids stop the split.
constexpr int kLeafSize = 4;
}

void TriangleBVH::build(const std::vector<double>& points, const std::vector<int>& tris) {
    nodes_.clear();
    triIds_.clear();
    corners_.clear();
    // Trailing ids past a multiple of 3 are ignored. With no triangles the tree stays empty and
    // closest returns false.
    const int nt = static_cast<int>(tris.size() / 3);
    if (nt == 0)
        return;
    // Centroids are used only to choose split axes and medians. Node boxes come from the double
    // corners.
    std::vector<float> centroids(3 * static_cast<size_t>(nt));
    order_.resize(nt);
    for (int t = 0; t < nt; ++t) {
        order_[t] = t;
        for (int a = 0; a < 3; ++a)
            centroids[3 * t + a] = static_cast<float>(
                (points[3 * tris[3 * t] + a] + points[3 * tris[3 * t + 1] + a] + points[3 * tris[3 * t + 2] + a]) /
                3.0);
    }
    // Corner boxes are needed per node; keep the per-triangle corner data in original order during the build.
    corners_.resize(9 * static_cast<size_t>(nt));
    for (int t = 0; t < nt; ++t)
        for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 3; ++a)
                corners_[9 * t + 3 * c + a] = points[3 * tris[3 * t + c] + a];
    nodes_.reserve(2 * static_cast<size_t>(nt / kLeafSize + 1));
    // buildRange permutes order_ so that each leaf covers one contiguous range, and slot s ends up
    // holding triangle order_[s].
    buildRange(0, nt, centroids, 0);
    // Reorder corners into slot order for locality.
    std::vector<double> slotCorners(corners_.size());
    triIds_.resize(nt);
    for (int s = 0; s < nt; ++s) {
        const int t = order_[s];
        // Maps slot back to the caller's triangle index, for Hit.triangle and the tie-break in
        // closest.
        triIds_[s] = t;
        std::copy(corners_.begin() + 9 * static_cast<size_t>(t), corners_.begin() + 9 * static_cast<size_t>(t) + 9,
                  slotCorners.begin() + 9 * static_cast<size_t>(s));
    }
    // After the swap, corners_ is indexed by slot, which is how closest and the leaf ranges
    // address it.
    corners_.swap(slotCorners);
    order_.clear();
    order_.shrink_to_fit();
}

int TriangleBVH::buildRange(int begin, int end, std::vector<float>& centroids, int depth) {
    // Nodes are laid out in preorder. This node is pushed before its subtrees, so its left child
    // lands at idx+1 and only the right child's index needs storing.
    const int idx = static_cast<int>(nodes_.size());
    nodes_.push_back(Node{});
    float lo[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()};
    float hi[3] = {-lo[0], -lo[1], -lo[2]};
    // clo and chi bound the centroids and choose the split axis. lo and hi bound the actual
    // corners and are what closest prunes against.
    float clo[3] = {lo[0], lo[1], lo[2]}, chi[3] = {hi[0], hi[1], hi[2]};
    for (int i = begin; i < end; ++i) {
        const int t = order_[i];
        for (int c = 0; c < 3; ++c)
            for (int a = 0; a < 3; ++a) {
                // Round the box outwards so float boxes always contain the double corners.
                const double x = corners_[9 * static_cast<size_t>(t) + 3 * c + a];
                const float xf = static_cast<float>(x);
                // For example, float(0.1) is slightly above 0.1 in double, so the low bound steps
                // down one float step to stay at or below the corner.
                const float xlo = (double(xf) > x) ? std::nextafter(xf, -std::numeric_limits<float>::infinity()) : xf;
                const float xhi = (double(xf) < x) ? std::nextafter(xf, std::numeric_limits<float>::infinity()) : xf;
                lo[a] = std::min(lo[a], xlo);
                hi[a] = std::max(hi[a], xhi);
            }
        for (int a = 0; a < 3; ++a) {
            clo[a] = std::min(clo[a], centroids[3 * t + a]);
            chi[a] = std::max(chi[a], centroids[3 * t + a]);
        }
    }
    for (int a = 0; a < 3; ++a) {
        nodes_[idx].lo[a] = lo[a];
        nodes_[idx].hi[a] = hi[a];
    }
    const int n = end - begin;
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (chi[a] - clo[a] > chi[axis] - clo[axis])
            axis = a;
    // If the widest centroid extent is not positive, every centroid coincides and no split could
    // separate them. The negated comparison also catches NaN. Past depth 60 a range is kept as one
    // leaf whatever its size.
    if (n <= kLeafSize || depth > 60 || !(chi[axis] > clo[axis])) {
        nodes_[idx].first = begin;
        nodes_[idx].count = n;
        return idx;
    }
    // n exceeds kLeafSize here, so both halves get at least two triangles.
    const int mid = begin + n / 2;
    // Puts the median centroid on the chosen axis at mid, with none larger before it and none
    // smaller after it.
    std::nth_element(order_.begin() + begin, order_.begin() + mid, order_.begin() + end,
                     [&](int x, int y) { return centroids[3 * x + axis] < centroids[3 * y + axis]; });
    // The left subtree's root is idx+1 by construction, so its index is not kept.
    buildRange(begin, mid, centroids, depth + 1);
    const int right = buildRange(mid, end, centroids, depth + 1);
    nodes_[idx].first = right;
    nodes_[idx].count = 0;
    return idx;
}

namespace {
// Squared distance from p to the box, summed from the gap on each axis and zero inside. For box
// [0,1]^3 and p=(2,0.5,-1) the gaps are 1, 0, 1, giving 2.
inline double boxDistSq(const float lo[3], const float hi[3], const double p[3]) {
    double d = 0;
    for (int a = 0; a < 3; ++a) {
        double e = 0;
        if (p[a] < lo[a])
            e = lo[a] - p[a];
        else if (p[a] > hi[a])
            e = p[a] - hi[a];
        d += e * e;
    }
    return d;
}
} // namespace

bool TriangleBVH::closest(const double p[3], double maxDistance, Hit& hit) const {
    if (nodes_.empty())
        return false;
    double best = maxDistance * maxDistance; // +inf for the largest double
    int bestSlot = -1;
    double bestPt[3] = {0, 0, 0}, bestBary[3] = {0, 0, 0};
    // Stack of (node, squared box distance) so a node's distance is computed once.
    int stack[128];
    double stackDist[128];
    int sp = 0;
    // If even the root box lies beyond maxDistance, no triangle can qualify.
    const double rootDist = boxDistSq(nodes_[0].lo, nodes_[0].hi, p);
    if (rootDist > best)
        return false;
    stack[sp] = 0;
    stackDist[sp++] = rootDist;
    while (sp > 0) {
        --sp;
        // best may have shrunk since this node was pushed, so the stored distance is checked
        // again.
        if (stackDist[sp] > best)
            continue;
        const int ni = stack[sp];
        const Node& n = nodes_[ni];
        if (n.count > 0) {
            for (int s = n.first; s < n.first + n.count; ++s) {
                // The 9 corner doubles of slot s are contiguous, thanks to the reorder in build.
                const double* c = &corners_[9 * static_cast<size_t>(s)];
                double q[3], b[3];
                closestPointOnTriangle(p, c, c + 3, c + 6, q, b);
                const double d =
                    (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]);
                // Equal distances keep the lowest triangle id, whatever order the tree visits them in.
                if (d < best || (d == best && (bestSlot < 0 || triIds_[s] < triIds_[bestSlot]))) {
                    // Because of the bestSlot<0 case, a triangle exactly at maxDistance is still
                    // accepted.
                    best = d;
                    bestSlot = s;
                    for (int a = 0; a < 3; ++a) {
                        bestPt[a] = q[a];
                        bestBary[a] = b[a];
                    }
                }
            }
            continue;
        }
        // Left child directly follows the node; the right child's index is held in first.
        const int left = ni + 1, right = n.first;
        const double dl = boxDistSq(nodes_[left].lo, nodes_[left].hi, p);
        const double dr = boxDistSq(nodes_[right].lo, nodes_[right].hi, p);
        // Push the farther child first so the nearer one is searched first.
        if (dl <= dr) {
            // A child farther than best is never pushed.
            if (dr <= best) {
                stack[sp] = right;
                stackDist[sp++] = dr;
            }
            if (dl <= best) {
                stack[sp] = left;
                stackDist[sp++] = dl;
            }
        } else {
            if (dl <= best) {
                stack[sp] = left;
                stackDist[sp++] = dl;
            }
            if (dr <= best) {
                stack[sp] = right;
                stackDist[sp++] = dr;
            }
        }
    }
    // The root box can be in range while every triangle is not, which leaves bestSlot at -1.
    if (bestSlot < 0)
        return false;
    hit.triangle = triIds_[bestSlot];
    hit.distSq = best;
    {
        const double* c = &corners_[9 * static_cast<size_t>(bestSlot)];
        const double e1[3] = {c[3] - c[0], c[4] - c[1], c[5] - c[2]};
        const double e2[3] = {c[6] - c[0], c[7] - c[1], c[8] - c[2]};
        // The cross product e1 x e2 makes the normal follow the corner order by the right-hand
        // rule.
        double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        // A zero-area triangle gives length 0, so the reported normal is all zeros.
        const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int a = 0; a < 3; ++a)
            hit.normal[a] = l > 0 ? n[a] / l : 0.0;
    }
    for (int a = 0; a < 3; ++a) {
        hit.point[a] = bestPt[a];
        hit.bary[a] = bestBary[a];
    }
    return true;
}

} // namespace mh
