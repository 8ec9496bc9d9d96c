/*
 * Deforms vertex positions by weighted blends of per-influence matrices: a linear blend of
 * transformed points, a dual-quaternion blend built from each matrix, or a per-vertex mix of the
 * two. skinPoints reads a SkinJob's offsets and entries, which hold each vertex's weights. When a
 * quaternion mode is chosen it converts every matrix to a SkinDQ once per call. It then calls
 * linearPoint and/or dqPoint for each vertex in the range and writes floats. toSkinDQ splits each
 * matrix into rotation, translation and a residual 3x3, so that dqPoint can apply the residual
 * before the rigid part.
 */
#include "deform/skinning.h"

#include <algorithm>
#include <cmath>

namespace mh {

// Value-initialising r zeroes every entry, so only the diagonal needs setting.
Mat4d Mat4d::identity() {
    Mat4d r{};
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1.0;
    return r;
}

// Row-by-column product with this on the left; under the row-vector convention p * (A * B) applies
// A first, then B.
Mat4d Mat4d::operator*(const Mat4d& o) const {
    Mat4d r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += m[i][k] * o.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

namespace {

// Hamilton product in w, x, y, z order with a as the left factor. Example: a = {0,1,0,0} (i) and b
// = {0,0,1,0} (j) give out = {0,0,0,1}, which is k.
void quatMul(const double a[4], const double b[4], double out[4]) {
    out[0] = a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3];
    out[1] = a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2];
    out[2] = a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1];
    out[3] = a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0];
}

} // namespace

// Produces r, d and s such that the upper 3x3 equals s * R and the last row is the translation.
// Example: a uniform scale of 2 with no rotation gives R = identity, s = 2I, trace 3, a divisor of
// 4 and r = {1,0,0,0}.
SkinDQ toSkinDQ(const Mat4d& mat) {
    SkinDQ q{};
    // Orthonormalise the rows (Gram-Schmidt) to get the rotation; keep handedness.
    double R[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            R[i][j] = mat.m[i][j];
    auto norm = [](double* v) {
        double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (l > 0)
            for (int k = 0; k < 3; ++k)
                v[k] /= l;
        return l;
    };
    // norm returns the length before normalising, so a zero row clears ok.
    bool ok = norm(R[0]) > 0;
    // Removes row 1's component along the unit row 0; a row 1 parallel to row 0 ends with length 0
    // and clears ok.
    double d01 = R[1][0] * R[0][0] + R[1][1] * R[0][1] + R[1][2] * R[0][2];
    for (int k = 0; k < 3; ++k)
        R[1][k] -= d01 * R[0][k];
    ok = norm(R[1]) > 0 && ok;
    // Third row from the cross product keeps the frame right-handed; a mirroring matrix leaves its flip in s.
    R[2][0] = R[0][1] * R[1][2] - R[0][2] * R[1][1];
    R[2][1] = R[0][2] * R[1][0] - R[0][0] * R[1][2];
    R[2][2] = R[0][0] * R[1][1] - R[0][1] * R[1][0];
    // Falls back to an identity rotation when either row vanished, overwriting the cross-product
    // row too, so s absorbs the whole 3x3.
    if (!ok) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                R[i][j] = (i == j) ? 1.0 : 0.0;
    }
    // Residual s = M3 * R^T, so that M3 = s * R.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double v = 0;
            for (int k = 0; k < 3; ++k)
                v += mat.m[i][k] * R[j][k];
            q.s[i][j] = v;
        }
    // Quaternion of the rotation. In column form the rotation is C = R^T, so c_ij = R[j][i].
    auto c = [&](int i, int j) { return R[j][i]; };
    // The branch is chosen so that the square-root argument is largest, which avoids dividing by a
    // small s. Example: a 90-degree turn about z has trace 1, s = 2*sqrt(2) and w = z = sqrt(2)/2.
    const double tr = c(0, 0) + c(1, 1) + c(2, 2);
    double w, x, y, z;
    if (tr > 0) {
        double s = std::sqrt(tr + 1.0) * 2;
        w = 0.25 * s;
        x = (c(2, 1) - c(1, 2)) / s;
        y = (c(0, 2) - c(2, 0)) / s;
        z = (c(1, 0) - c(0, 1)) / s;
    } else if (c(0, 0) > c(1, 1) && c(0, 0) > c(2, 2)) {
        double s = std::sqrt(1.0 + c(0, 0) - c(1, 1) - c(2, 2)) * 2;
        w = (c(2, 1) - c(1, 2)) / s;
        x = 0.25 * s;
        y = (c(0, 1) + c(1, 0)) / s;
        z = (c(0, 2) + c(2, 0)) / s;
    } else if (c(1, 1) > c(2, 2)) {
        double s = std::sqrt(1.0 + c(1, 1) - c(0, 0) - c(2, 2)) * 2;
        w = (c(0, 2) - c(2, 0)) / s;
        x = (c(0, 1) + c(1, 0)) / s;
        y = 0.25 * s;
        z = (c(1, 2) + c(2, 1)) / s;
    } else {
        double s = std::sqrt(1.0 + c(2, 2) - c(0, 0) - c(1, 1)) * 2;
        w = (c(1, 0) - c(0, 1)) / s;
        x = (c(0, 2) + c(2, 0)) / s;
        y = (c(1, 2) + c(2, 1)) / s;
        z = 0.25 * s;
    }
    // Renormalises to absorb rounding left in R.
    const double l = std::sqrt(w * w + x * x + y * y + z * z);
    q.r[0] = w / l;
    q.r[1] = x / l;
    q.r[2] = y / l;
    q.r[3] = z / l;
    // The translation comes from row 3 as a pure quaternion; d = 0.5 * t * r, which dqPoint
    // inverts as 2 * d * conj(r).
    const double t[4] = {0, mat.m[3][0], mat.m[3][1], mat.m[3][2]};
    double d[4];
    quatMul(t, q.r, d);
    for (int k = 0; k < 4; ++k)
        q.d[k] = 0.5 * d[k];
    return q;
}

namespace {

// Accumulates the weighted sum of p * M without dividing by the weights; the sum goes to wsum for
// the caller. Example: weights 0.5 and 0.5, with translations +1 and +3 in x and identity
// rotation, move p by +2 in x.
void linearPoint(const double p[3], const SkinEntry* e, int n, const std::vector<Mat4d>& mats, double out[3],
                 double& wsum) {
    out[0] = out[1] = out[2] = 0;
    wsum = 0;
    for (int k = 0; k < n; ++k) {
        const Mat4d& M = mats[e[k].first];
        const double w = e[k].second;
        wsum += w;
        for (int a = 0; a < 3; ++a)
            out[a] += w * (p[0] * M.m[0][a] + p[1] * M.m[1][a] + p[2] * M.m[2][a] + M.m[3][a]);
    }
}

// Sums the real and dual parts with signs aligned to the first nonzero-weight rotation, and sums
// the residuals with the unsigned weights. It then normalises and applies residual, rotation and
// translation in that order.
void dqPoint(const double p[3], const SkinEntry* e, int n, const std::vector<SkinDQ>& dqs, double out[3],
             double& wsum) {
    double r[4] = {0, 0, 0, 0}, d[4] = {0, 0, 0, 0}, s[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    wsum = 0;
    const double* pivot = nullptr;
    for (int k = 0; k < n; ++k) {
        const SkinDQ& q = dqs[e[k].first];
        double w = e[k].second;
        wsum += w;
        // Zero weights still count in wsum but cannot become the pivot.
        if (w == 0)
            continue;
        if (!pivot)
            pivot = q.r;
        else if (pivot[0] * q.r[0] + pivot[1] * q.r[1] + pivot[2] * q.r[2] + pivot[3] * q.r[3] < 0)
            w = -w; // take the shorter arc
        for (int c = 0; c < 4; ++c) {
            r[c] += w * q.r[c];
            d[c] += w * q.d[c];
        }
        // The original weight is used because s has no sign ambiguity, unlike q and -q.
        const double ws = e[k].second;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                s[i][j] += ws * q.s[i][j];
    }
    const double len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3]);
    // The negated test also catches NaN; when the weights cancel, p is returned and wsum is
    // cleared so skinPoints keeps the input.
    if (!(len > 1e-12)) {
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        wsum = 0;
        return;
    }
    for (int c = 0; c < 4; ++c) {
        r[c] /= len;
        d[c] /= len;
    }
    // Residual linear part first (weights summed the same way as the rotation, before normalising).
    double ws = wsum != 0 ? wsum : 1.0;
    double q[3];
    for (int a = 0; a < 3; ++a)
        q[a] = (p[0] * s[0][a] + p[1] * s[1][a] + p[2] * s[2][a]) / ws;
    // Rotate by r: v' = v + 2w (u x v) + 2 u x (u x v).
    const double w = r[0], ux = r[1], uy = r[2], uz = r[3];
    double cx = uy * q[2] - uz * q[1], cy = uz * q[0] - ux * q[2], cz = ux * q[1] - uy * q[0];
    double rx = q[0] + 2 * (w * cx + uy * cz - uz * cy);
    double ry = q[1] + 2 * (w * cy + uz * cx - ux * cz);
    double rz = q[2] + 2 * (w * cz + ux * cy - uy * cx);
    // Translation = 2 * d * conj(r).
    const double rc[4] = {r[0], -r[1], -r[2], -r[3]};
    double t[4];
    quatMul(d, rc, t);
    // Only the vector part of t is used.
    out[0] = rx + 2 * t[1];
    out[1] = ry + 2 * t[2];
    out[2] = rz + 2 * t[3];
}

} // namespace

// Writes only the out entries for vertices in the range, indexed by absolute vertex id. Each
// vertex keeps its input position unless its weight sum is nonzero.
void skinPoints(const SkinJob& job, float* out) {
    const auto& offs = *job.offsets;
    const auto& ents = *job.entries;
    const auto& mats = *job.matrices;
    std::vector<SkinDQ> dqs;
    // Linear mode never reads dqs, so the conversion is skipped there.
    if (job.method != SkinMethod::Linear) {
        dqs.reserve(mats.size());
        for (const auto& m : mats)
            dqs.push_back(toSkinDQ(m));
    }
    // Example: with numVertices 10, begin -3 and end 20, vertices 0 through 9 are processed; end
    // -1 gives the same range.
    const int last = job.end < 0 ? job.numVertices : std::min(job.end, job.numVertices);
    for (int v = std::max(0, job.begin); v < last; ++v) {
        const double p[3] = {job.points[3 * v], job.points[3 * v + 1], job.points[3 * v + 2]};
        // offsets needs numVertices + 1 entries, because offs[v + 1] is read for the last vertex.
        const int b = offs[v], n = offs[v + 1] - offs[v];
        const SkinEntry* e = ents.data() + b;
        double res[3] = {p[0], p[1], p[2]};
        double lin[3], dq[3], wl = 0, wd = 0;
        switch (job.method) {
        case SkinMethod::Linear:
            linearPoint(p, e, n, mats, lin, wl);
            // Example: weights 0.5 and 0.25 on identity matrices give lin = 0.75p; normalize
            // restores p, while without it the point moves toward the origin.
            if (wl != 0)
                for (int a = 0; a < 3; ++a)
                    res[a] = job.normalize ? lin[a] / wl : lin[a];
            break;
        case SkinMethod::DualQuaternion:
            dqPoint(p, e, n, dqs, dq, wd);
            // dqPoint already normalises, so job.normalize has no effect in this mode.
            if (wd != 0)
                for (int a = 0; a < 3; ++a)
                    res[a] = dq[a];
            break;
        case SkinMethod::WeightBlended: {
            // Missing blend weights mean 0 everywhere, which reduces this mode to the linear
            // result without any dual-quaternion work.
            const double bw = job.blendWeights ? job.blendWeights[v] : 0.0;
            linearPoint(p, e, n, mats, lin, wl);
            if (wl == 0)
                break;
            if (job.normalize)
                for (int a = 0; a < 3; ++a)
                    lin[a] /= wl;
            // Example: bw 0.25 mixes 75% linear with 25% quaternion. If dqPoint collapses, it
            // returns p, and p is mixed in.
            if (bw != 0) {
                dqPoint(p, e, n, dqs, dq, wd);
                for (int a = 0; a < 3; ++a)
                    res[a] = (1.0 - bw) * lin[a] + bw * dq[a];
            } else {
                for (int a = 0; a < 3; ++a)
                    res[a] = lin[a];
            }
            break;
        }
        }
        // Narrowing to float happens only here; all blending is done in double.
        for (int a = 0; a < 3; ++a)
            out[3 * v + a] = static_cast<float>(res[a]);
    }
}

} // namespace mh
