// Vectors, points, matrices, colours, rotations.
#include <maya/MColor.h>
#include <maya/MEulerRotation.h>
#include <maya/MFloatPoint.h>
#include <maya/MFloatVector.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MQuaternion.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>

// ---------------- MVector ----------------

const MVector MVector::zero(0.0, 0.0, 0.0);
const MVector MVector::one(1.0, 1.0, 1.0);
const MVector MVector::xAxis(1.0, 0.0, 0.0);
const MVector MVector::yAxis(0.0, 1.0, 0.0);
const MVector MVector::zAxis(0.0, 0.0, 1.0);
const MVector MVector::xNegAxis(-1.0, 0.0, 0.0);
const MVector MVector::yNegAxis(0.0, -1.0, 0.0);
const MVector MVector::zNegAxis(0.0, 0.0, -1.0);

MVector::MVector(const MPoint& p) : x(p.x), y(p.y), z(p.z) {}
MVector::MVector(const MFloatVector& v) : x(v.x), y(v.y), z(v.z) {}
MVector::MVector(const MFloatPoint& p) : x(p.x), y(p.y), z(p.z) {}

// Treats the vector as a row vector and multiplies it by the upper-left 3x3 of m. Row 3, which
// holds the translation, is never read, so a pure translation matrix leaves the vector unchanged.
MVector MVector::operator*(const MMatrix& m) const {
    return MVector(x * m[0][0] + y * m[1][0] + z * m[2][0], x * m[0][1] + y * m[1][1] + z * m[2][1],
                   x * m[0][2] + y * m[1][2] + z * m[2][2]);
}
MVector& MVector::operator*=(const MMatrix& m) { return *this = *this * m; }
// Column-vector form: each result component is a row of m dotted with v, which equals v *
// m.transpose() over the 3x3 part.
MVector operator*(const MMatrix& m, const MVector& v) {
    return MVector(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                   m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}
// Per-component absolute difference, so this is a box test rather than a Euclidean distance.
// (0,0,0) and (t,t,t) are equivalent at tolerance t.
bool MVector::isEquivalent(const MVector& o, double tolerance) const {
    return std::fabs(x - o.x) <= tolerance && std::fabs(y - o.y) <= tolerance && std::fabs(z - o.z) <= tolerance;
}
// Compares the absolute cosine with 1, so opposite directions also count as parallel. A zero
// vector stays zero after normal(), gives a dot product of 0, and so misses any tolerance below 1.
bool MVector::isParallel(const MVector& o, double tolerance) const {
    MVector a = normal(), b = o.normal();
    return std::fabs(std::fabs(a * b) - 1.0) <= tolerance;
}
// A zero-length vector is returned unchanged instead of being divided by zero.
MVector MVector::normal() const {
    double l = length();
    return l > 0.0 ? *this / l : *this;
}
MStatus MVector::normalize() {
    *this = normal();
    return MStatus::kSuccess;
}
// The cosine is clamped to [-1, 1] because rounding can push it slightly outside, where acos
// returns NaN. If either vector has zero length the result is 0. Example: (1,0,0) and (0,1,0) give
// dot 0, so the angle is pi/2.
double MVector::angle(const MVector& o) const {
    double l = length() * o.length();
    if (l <= 0.0)
        return 0.0;
    return std::acos(std::max(-1.0, std::min(1.0, (*this * o) / l)));
}
// Normals are carried by the inverse transpose so they stay perpendicular to surfaces under
// non-uniform scale, then renormalised. The inverse covers the full 4x4; a singular m makes
// inverse() return identity, so the vector is only normalised.
MVector MVector::transformAsNormal(const MMatrix& m) const { return (*this * m.inverse().transpose()).normal(); }
std::ostream& operator<<(std::ostream& os, const MVector& v) {
    return os << "[" << v.x << ", " << v.y << ", " << v.z << "]";
}

// ---------------- MFloatVector ----------------

const MFloatVector MFloatVector::zero(0.0f, 0.0f, 0.0f);
const MFloatVector MFloatVector::one(1.0f, 1.0f, 1.0f);
const MFloatVector MFloatVector::xAxis(1.0f, 0.0f, 0.0f);
const MFloatVector MFloatVector::yAxis(0.0f, 1.0f, 0.0f);
const MFloatVector MFloatVector::zAxis(0.0f, 0.0f, 1.0f);

// Each component is narrowed to float, so precision beyond float is lost.
MFloatVector::MFloatVector(const MVector& v)
    : x(static_cast<float>(v.x)), y(static_cast<float>(v.y)), z(static_cast<float>(v.z)) {}
MFloatVector::MFloatVector(const MFloatPoint& p) : x(p.x), y(p.y), z(p.z) {}
bool MFloatVector::isEquivalent(const MFloatVector& o, float tolerance) const {
    return std::fabs(x - o.x) <= tolerance && std::fabs(y - o.y) <= tolerance && std::fabs(z - o.z) <= tolerance;
}
MFloatVector MFloatVector::normal() const {
    float l = length();
    return l > 0.0f ? *this / l : *this;
}
MStatus MFloatVector::normalize() {
    *this = normal();
    return MStatus::kSuccess;
}
std::ostream& operator<<(std::ostream& os, const MFloatVector& v) {
    return os << "[" << v.x << ", " << v.y << ", " << v.z << "]";
}

// ---------------- MPoint ----------------

const MPoint MPoint::origin(0.0, 0.0, 0.0, 1.0);

// Keeps w as it is; no division happens on conversion.
MPoint::MPoint(const MFloatPoint& p) : x(p.x), y(p.y), z(p.z), w(p.w) {}

namespace {
// Brings a homogeneous point to w = 1 by dividing through by w, e.g. (2,4,6,2) becomes (1,2,3,1).
// A w of 1 is already cartesian. A w of 0 is passed through untouched to avoid dividing by zero.
MPoint cart(const MPoint& p) {
    if (p.w == 1.0 || p.w == 0.0)
        return p;
    return MPoint(p.x / p.w, p.y / p.w, p.z / p.w, 1.0);
}
} // namespace

// Both points are made cartesian first, so (2,2,2,2) minus the origin gives (1,1,1).
MVector MPoint::operator-(const MPoint& o) const {
    MPoint a = cart(*this), b = cart(o);
    return MVector(a.x - b.x, a.y - b.y, a.z - b.z);
}
// Works on the cartesian form and always returns w = 1, including when the input had w = 0.
MPoint MPoint::operator+(const MVector& v) const {
    MPoint a = cart(*this);
    return MPoint(a.x + v.x, a.y + v.y, a.z + v.z, 1.0);
}
MPoint MPoint::operator-(const MVector& v) const {
    MPoint a = cart(*this);
    return MPoint(a.x - v.x, a.y - v.y, a.z - v.z, 1.0);
}
MPoint& MPoint::operator+=(const MVector& v) { return *this = *this + v; }
MPoint& MPoint::operator-=(const MVector& v) { return *this = *this - v; }
// Scales only the cartesian coordinates and resets w to 1. Scaling all four homogeneous components
// would describe the same point and change nothing.
MPoint MPoint::operator*(double s) const {
    MPoint a = cart(*this);
    return MPoint(a.x * s, a.y * s, a.z * s, 1.0);
}
MPoint MPoint::operator/(double s) const {
    MPoint a = cart(*this);
    return MPoint(a.x / s, a.y / s, a.z / s, 1.0);
}
// Full 4x4 row-vector product including w. Row 3 enters scaled by w, so a point with w = 0 is not
// translated. The result is not cartesianized.
MPoint MPoint::operator*(const MMatrix& m) const {
    return MPoint(
        x * m[0][0] + y * m[1][0] + z * m[2][0] + w * m[3][0], x * m[0][1] + y * m[1][1] + z * m[2][1] + w * m[3][1],
        x * m[0][2] + y * m[1][2] + z * m[2][2] + w * m[3][2], x * m[0][3] + y * m[1][3] + z * m[2][3] + w * m[3][3]);
}
MPoint& MPoint::operator*=(const MMatrix& m) { return *this = *this * m; }
// Column-vector form: rows of m are dotted with (x, y, z, w).
MPoint operator*(const MMatrix& m, const MPoint& p) {
    return MPoint(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3] * p.w,
                  m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3] * p.w,
                  m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3] * p.w,
                  m[3][0] * p.x + m[3][1] * p.y + m[3][2] * p.z + m[3][3] * p.w);
}
// Exact comparison after cartesianizing, so (1,1,1,1) == (2,2,2,2).
bool MPoint::operator==(const MPoint& o) const {
    MPoint a = cart(*this), b = cart(o);
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
bool MPoint::isEquivalent(const MPoint& o, double tolerance) const {
    MPoint a = cart(*this), b = cart(o);
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance && std::fabs(a.w - b.w) <= tolerance;
}
// Changes the point in place. Points with w = 0 are left as they are.
MPoint& MPoint::cartesianize() {
    if (w != 0.0 && w != 1.0) {
        x /= w;
        y /= w;
        z /= w;
        w = 1.0;
    }
    return *this;
}
// Divides x, y and z by w but keeps w, unlike cartesianize: (2,4,6,2) becomes (1,2,3,2).
MPoint& MPoint::rationalize() {
    if (w != 0.0) {
        x /= w;
        y /= w;
        z /= w;
    }
    return *this;
}
// Multiplies by w, undoing rationalize: (1,2,3,2) becomes (2,4,6,2). With w = 0 every coordinate
// becomes 0.
MPoint& MPoint::homogenize() {
    x *= w;
    y *= w;
    z *= w;
    return *this;
}
// Measured between the cartesian forms, through operator-.
double MPoint::distanceTo(const MPoint& o) const { return (*this - o).length(); }
std::ostream& operator<<(std::ostream& os, const MPoint& p) {
    return os << "[" << p.x << ", " << p.y << ", " << p.z << ", " << p.w << "]";
}

// ---------------- MFloatPoint ----------------

const MFloatPoint MFloatPoint::origin(0.0f, 0.0f, 0.0f, 1.0f);

MFloatPoint::MFloatPoint(const MPoint& p)
    : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)), z(static_cast<float>(p.z)), w(static_cast<float>(p.w)) {}
// Unlike MPoint, the float operators never cartesianize. The difference ignores w, and the
// point-vector operators keep the point's w.
MFloatVector MFloatPoint::operator-(const MFloatPoint& o) const { return MFloatVector(x - o.x, y - o.y, z - o.z); }
MFloatPoint MFloatPoint::operator+(const MFloatVector& v) const { return MFloatPoint(x + v.x, y + v.y, z + v.z, w); }
MFloatPoint MFloatPoint::operator-(const MFloatVector& v) const { return MFloatPoint(x - v.x, y - v.y, z - v.z, w); }
MFloatPoint& MFloatPoint::operator+=(const MFloatVector& v) { return *this = *this + v; }
MFloatPoint& MFloatPoint::operator-=(const MFloatVector& v) { return *this = *this - v; }
MFloatPoint MFloatPoint::operator*(float s) const { return MFloatPoint(x * s, y * s, z * s, w); }
// Widened to a double MPoint, multiplied there, then narrowed back to float.
MFloatPoint MFloatPoint::operator*(const MMatrix& m) const { return MFloatPoint(MPoint(*this) * m); }
// Plain component comparison with no cartesianizing, so (1,1,1,1) and (2,2,2,2) differ here
// although they are equal as MPoint.
bool MFloatPoint::operator==(const MFloatPoint& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
bool MFloatPoint::isEquivalent(const MFloatPoint& o, float tolerance) const {
    return std::fabs(x - o.x) <= tolerance && std::fabs(y - o.y) <= tolerance && std::fabs(z - o.z) <= tolerance &&
           std::fabs(w - o.w) <= tolerance;
}
MFloatPoint& MFloatPoint::cartesianize() {
    if (w != 0.0f && w != 1.0f) {
        x /= w;
        y /= w;
        z /= w;
        w = 1.0f;
    }
    return *this;
}
MFloatPoint& MFloatPoint::homogenize() {
    x *= w;
    y *= w;
    z *= w;
    return *this;
}
float MFloatPoint::distanceTo(const MFloatPoint& o) const { return (*this - o).length(); }
MStatus MFloatPoint::setCast(const MPoint& p) {
    *this = MFloatPoint(p);
    return MStatus::kSuccess;
}
std::ostream& operator<<(std::ostream& os, const MFloatPoint& p) {
    return os << "[" << p.x << ", " << p.y << ", " << p.z << ", " << p.w << "]";
}

// ---------------- MMatrix ----------------

const MMatrix MMatrix::identity;

// The default constructor gives the identity. This also makes the static identity and every local
// `MMatrix r;` below start as identity.
MMatrix::MMatrix() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            matrix[r][c] = r == c ? 1.0 : 0.0;
}
// Copies all 16 doubles in row-major order.
MMatrix::MMatrix(const double m[4][4]) { std::memcpy(matrix, m, sizeof matrix); }
MMatrix::MMatrix(const float m[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            matrix[r][c] = m[r][c];
}
// Row i of this times column j of o. With row vectors, v * (A * B) applies A first and then B.
MMatrix MMatrix::operator*(const MMatrix& o) const {
    MMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += matrix[i][k] * o.matrix[k][j];
            r.matrix[i][j] = s;
        }
    return r;
}
MMatrix& MMatrix::operator*=(const MMatrix& o) { return *this = *this * o; }
// Scales all 16 entries, including the last row and column.
MMatrix MMatrix::operator*(double s) const {
    MMatrix r(*this);
    for (auto& row : r.matrix)
        for (double& v : row)
            v *= s;
    return r;
}
MMatrix MMatrix::operator+(const MMatrix& o) const {
    MMatrix r(*this);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.matrix[i][j] += o.matrix[i][j];
    return r;
}
MMatrix MMatrix::operator-(const MMatrix& o) const {
    MMatrix r(*this);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.matrix[i][j] -= o.matrix[i][j];
    return r;
}
// Compares raw bytes, so 0.0 and -0.0 count as different.
bool MMatrix::operator==(const MMatrix& o) const { return std::memcmp(matrix, o.matrix, sizeof matrix) == 0; }
bool MMatrix::isEquivalent(const MMatrix& o, double tolerance) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(matrix[i][j] - o.matrix[i][j]) > tolerance)
                return false;
    return true;
}
// The threshold is tiny, so only determinants that are zero or underflow that small count as
// singular.
bool MMatrix::isSingular() const { return std::fabs(det4x4()) < 1e-300; }
MMatrix MMatrix::transpose() const {
    MMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.matrix[i][j] = matrix[j][i];
    return r;
}
MMatrix MMatrix::inverse() const {
    // Gauss-Jordan with partial pivoting. A singular matrix gives its adjoint-free identity fallback.
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = matrix[i][j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    // For each column, the row with the largest magnitude among rows c..3 becomes the pivot, which
    // limits rounding growth.
    for (int c = 0; c < 4; ++c) {
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c]))
                p = r;
        if (std::fabs(a[p][c]) < 1e-300)
            return MMatrix();
        // Whole 8-wide rows are swapped so the right half follows the same row operations.
        if (p != c)
            for (int j = 0; j < 8; ++j)
                std::swap(a[p][j], a[c][j]);
        // The pivot is saved first because the loop below overwrites a[c][c] at j = c, and later
        // entries must still be divided by the original value.
        double d = a[c][c];
        for (int j = 0; j < 8; ++j)
            a[c][j] /= d;
        // Clears column c from every other row, above and below the pivot, so no back-substitution
        // is needed.
        for (int r = 0; r < 4; ++r) {
            if (r == c)
                continue;
            double f = a[r][c];
            if (f == 0.0)
                continue;
            for (int j = 0; j < 8; ++j)
                a[r][j] -= f * a[c][j];
        }
    }
    // Once the left half is I, the right half holds the inverse.
    MMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.matrix[i][j] = a[i][j + 4];
    return r;
}
namespace {
// Cofactor expansion of a 3x3 along its first row.
double det3(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}
} // namespace
// Determinant of the upper-left 3x3 only, without translation. A negative value means the linear
// part flips handedness.
double MMatrix::det3x3() const {
    const auto& m = matrix;
    return det3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]);
}
// Laplace expansion along row 0 with signs +, -, +, -. cols lists the three columns left after
// dropping c. Example: c = 1 gives cols {0,2,3} and a minus sign.
double MMatrix::det4x4() const {
    const auto& m = matrix;
    double d = 0.0;
    for (int c = 0; c < 4; ++c) {
        int cols[3], k = 0;
        for (int j = 0; j < 4; ++j)
            if (j != c)
                cols[k++] = j;
        double minor = det3(m[1][cols[0]], m[1][cols[1]], m[1][cols[2]], m[2][cols[0]], m[2][cols[1]], m[2][cols[2]],
                            m[3][cols[0]], m[3][cols[1]], m[3][cols[2]]);
        d += (c % 2 ? -1.0 : 1.0) * m[0][c] * minor;
    }
    return d;
}
// The adjugate equals det * inverse, so it is derived from inverse() instead of from cofactors. A
// singular matrix returns identity.
MMatrix MMatrix::adjoint() const {
    double d = det4x4();
    if (std::fabs(d) < 1e-300)
        return MMatrix();
    return inverse() * d;
}
// Divides each row by its last entry unless that entry is 0 or 1, giving each row the same
// treatment MPoint::cartesianize gives a point.
MMatrix MMatrix::homogenize() const {
    MMatrix r(*this);
    for (int i = 0; i < 4; ++i) {
        double w = r.matrix[i][3];
        if (w != 0.0 && w != 1.0)
            for (int j = 0; j < 4; ++j)
                r.matrix[i][j] /= w;
    }
    return r;
}
MMatrix& MMatrix::setToIdentity() { return *this = MMatrix(); }
MMatrix& MMatrix::setToProduct(const MMatrix& left, const MMatrix& right) { return *this = left * right; }
MStatus MMatrix::get(double dest[4][4]) const {
    std::memcpy(dest, matrix, sizeof matrix);
    return MStatus::kSuccess;
}
MStatus MMatrix::get(float dest[4][4]) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            dest[i][j] = static_cast<float>(matrix[i][j]);
    return MStatus::kSuccess;
}
// Prints nested brackets, e.g. [[1, 0, 0, 0], [0, 1, 0, 0], ...].
std::ostream& operator<<(std::ostream& os, const MMatrix& m) {
    os << "[";
    for (int i = 0; i < 4; ++i) {
        os << (i ? ", [" : "[");
        for (int j = 0; j < 4; ++j)
            os << (j ? ", " : "") << m.matrix[i][j];
        os << "]";
    }
    return os << "]";
}

std::ostream& operator<<(std::ostream& os, const MColor& c) {
    return os << "[" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << "]";
}

// ---------------- rotations ----------------

namespace {
// Row-vector form: (0,1,0) * rotX(a) = (0, cos a, sin a), so a positive angle turns y toward z.
MMatrix rotX(double a) {
    MMatrix m;
    double c = std::cos(a), s = std::sin(a);
    m[1][1] = c;
    m[1][2] = s;
    m[2][1] = -s;
    m[2][2] = c;
    return m;
}
// Row-vector form: (0,0,1) * rotY(a) = (sin a, 0, cos a), so a positive angle turns z toward x.
MMatrix rotY(double a) {
    MMatrix m;
    double c = std::cos(a), s = std::sin(a);
    m[0][0] = c;
    m[0][2] = -s;
    m[2][0] = s;
    m[2][2] = c;
    return m;
}
// Row-vector form: (1,0,0) * rotZ(a) = (cos a, sin a, 0), so a positive angle turns x toward y.
MMatrix rotZ(double a) {
    MMatrix m;
    double c = std::cos(a), s = std::sin(a);
    m[0][0] = c;
    m[0][1] = s;
    m[1][0] = -s;
    m[1][1] = c;
    return m;
}
} // namespace

// With row vectors the leftmost factor applies first, so kXYZ rotates about x, then y, then z. Any
// order value outside the six cases falls back to XYZ.
MMatrix MEulerRotation::asMatrix() const {
    MMatrix X = rotX(x), Y = rotY(y), Z = rotZ(z);
    switch (order) {
    case kXYZ: return X * Y * Z;
    case kYZX: return Y * Z * X;
    case kZXY: return Z * X * Y;
    case kXZY: return X * Z * Y;
    case kYXZ: return Y * X * Z;
    case kZYX: return Z * Y * X;
    }
    return X * Y * Z;
}
// Converts through the matrix form, using the matrix-to-quaternion assignment.
MQuaternion MEulerRotation::asQuaternion() const {
    MQuaternion q;
    q = asMatrix();
    return q;
}
// Requires the same order and compares angles without wrapping, so 0 and 2*pi are not equivalent.
bool MEulerRotation::isEquivalent(const MEulerRotation& o, double tolerance) const {
    return order == o.order && std::fabs(x - o.x) <= tolerance && std::fabs(y - o.y) <= tolerance &&
           std::fabs(z - o.z) <= tolerance;
}
MEulerRotation& MEulerRotation::setValue(double xx, double yy, double zz, RotationOrder ord) {
    x = xx;
    y = yy;
    z = zz;
    order = ord;
    return *this;
}
MEulerRotation MEulerRotation::decompose(const MMatrix& m, RotationOrder) {
    // XYZ order with row vectors: M = Rx * Ry * Rz; m[0][2] = -sin(y).
    double sy = -m[0][2];
    // Rounding can leave -m[0][2] slightly beyond ±1, where asin returns NaN, so it is clamped
    // first.
    sy = std::max(-1.0, std::min(1.0, sy));
    double ry = std::asin(sy);
    double rx, rz;
    // Expanding Rx*Ry*Rz gives m[1][2] = sin x cos y, m[2][2] = cos x cos y, m[0][1] = cos y sin z
    // and m[0][0] = cos y cos z. These only work while cos y is not 0. At y = ±90 degrees x and z
    // turn about the same axis, so z is set to 0. x is then read from m[2][1] = -sin x and m[1][1]
    // = cos x.
    if (std::fabs(sy) < 1.0 - 1e-12) {
        rx = std::atan2(m[1][2], m[2][2]);
        rz = std::atan2(m[0][1], m[0][0]);
    } else {
        rx = std::atan2(-m[2][1], m[1][1]);
        rz = 0.0;
    }
    return MEulerRotation(rx, ry, rz, kXYZ);
}

// Components are (x, y, z, w), so w = 1 with no vector part means no rotation.
const MQuaternion MQuaternion::identity(0.0, 0.0, 0.0, 1.0);

// The axis is normalised, and the half-angle sets both the vector part and w. Example: angle pi
// about (0,0,2) gives (0, 0, 1, ~0).
MQuaternion::MQuaternion(double angle, const MVector& axis) {
    MVector a = axis.normal();
    double s = std::sin(angle / 2.0);
    x = a.x * s;
    y = a.y * s;
    z = a.z * s;
    w = std::cos(angle / 2.0);
}
// Shortest-arc rotation taking a onto b. A near-zero cross product means the vectors are parallel.
// The same direction gives identity. Opposite directions need some perpendicular axis. Crossing
// with x fails when na lies almost along x, so y is used when |na.x| >= 0.9.
MQuaternion::MQuaternion(const MVector& a, const MVector& b) {
    MVector na = a.normal(), nb = b.normal();
    MVector axis = na ^ nb;
    double angle = na.angle(nb);
    if (axis.length() < 1e-12) {
        if (na * nb > 0) {
            *this = identity;
            return;
        }
        axis = std::fabs(na.x) < 0.9 ? na ^ MVector::xAxis : na ^ MVector::yAxis;
    }
    *this = MQuaternion(angle, axis);
}
MQuaternion& MQuaternion::operator=(const MMatrix& m) {
    // Rotation part of a row-vector matrix (rows may carry scale: normalise them).
    double r[3][3];
    for (int i = 0; i < 3; ++i) {
        double l = std::sqrt(m[i][0] * m[i][0] + m[i][1] * m[i][1] + m[i][2] * m[i][2]);
        // A zero row is kept as zero instead of dividing by zero.
        if (l == 0.0)
            l = 1.0;
        for (int j = 0; j < 3; ++j)
            r[i][j] = m[i][j] / l;
    }
    // Column-vector rotation is the transpose: R_col[i][j] = r[j][i].
    double tr = r[0][0] + r[1][1] + r[2][2];
    // Four branches follow the largest of w, x, y and z, so s stays far from zero. A positive
    // trace means w is large. Example: identity gives trace 3, s = 4, w = 1 and x = y = z = 0. The
    // off-diagonal differences are taken in the transposed order, e.g. r[1][2] - r[2][1] for x.
    if (tr > 0) {
        double s = std::sqrt(tr + 1.0) * 2;
        w = 0.25 * s;
        x = (r[1][2] - r[2][1]) / s;
        y = (r[2][0] - r[0][2]) / s;
        z = (r[0][1] - r[1][0]) / s;
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        double s = std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]) * 2;
        w = (r[1][2] - r[2][1]) / s;
        x = 0.25 * s;
        y = (r[1][0] + r[0][1]) / s;
        z = (r[2][0] + r[0][2]) / s;
    } else if (r[1][1] > r[2][2]) {
        double s = std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]) * 2;
        w = (r[2][0] - r[0][2]) / s;
        x = (r[1][0] + r[0][1]) / s;
        y = 0.25 * s;
        z = (r[2][1] + r[1][2]) / s;
    } else {
        double s = std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]) * 2;
        w = (r[0][1] - r[1][0]) / s;
        x = (r[2][0] + r[0][2]) / s;
        y = (r[2][1] + r[1][2]) / s;
        z = 0.25 * s;
    }
    return *this;
}
// Normalising first lets any non-zero quaternion give a pure rotation. A zero quaternion becomes
// identity. These entries invert the matrix assignment above: m[0][1] - m[1][0] = 4wz.
MMatrix MQuaternion::asMatrix() const {
    MQuaternion q = normal();
    double xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    double xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    double wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    MMatrix m;
    // Row-vector form (transpose of the usual column form).
    m[0][0] = 1 - 2 * (yy + zz);
    m[0][1] = 2 * (xy + wz);
    m[0][2] = 2 * (xz - wy);
    m[1][0] = 2 * (xy - wz);
    m[1][1] = 1 - 2 * (xx + zz);
    m[1][2] = 2 * (yz + wx);
    m[2][0] = 2 * (xz + wy);
    m[2][1] = 2 * (yz - wx);
    m[2][2] = 1 - 2 * (xx + yy);
    return m;
}
// Goes through the matrix and decompose, so the result always uses XYZ order.
MEulerRotation MQuaternion::asEulerRotation() const { return MEulerRotation::decompose(asMatrix()); }
MQuaternion MQuaternion::operator*(const MQuaternion& o) const {
    // Row-vector convention: (a * b) applies a first, then b, like matrices.
    const MQuaternion& a = o;
    const MQuaternion& b = *this;
    // This is the Hamilton product o ⊗ this. Its xyz is aw*bv + bw*av + av × bv, and its w is
    // aw*bw - av·bv.
    return MQuaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                       a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
// q and -q describe the same rotation, so both signs are tried.
bool MQuaternion::isEquivalent(const MQuaternion& o, double tolerance) const {
    auto close = [&](const MQuaternion& p) {
        return std::fabs(x - p.x) <= tolerance && std::fabs(y - p.y) <= tolerance && std::fabs(z - p.z) <= tolerance &&
               std::fabs(w - p.w) <= tolerance;
    };
    return close(o) || close(-o);
}
MQuaternion MQuaternion::normal() const {
    double l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l == 0.0)
        return identity;
    return MQuaternion(x / l, y / l, z / l, w / l);
}
MQuaternion& MQuaternion::normalizeIt() { return *this = normal(); }
// Conjugate divided by the squared norm; for a unit quaternion this is just the conjugate. A zero
// quaternion returns identity.
MQuaternion MQuaternion::inverse() const {
    double n = x * x + y * y + z * z + w * w;
    if (n == 0.0)
        return identity;
    return MQuaternion(-x / n, -y / n, -z / n, w / n);
}
// theta lies in [0, 2*pi]. Near w = ±1 the vector part vanishes and any axis is valid, so z is
// reported. Example: (0,0,1,0) gives theta = pi and axis z. The result is always true.
bool MQuaternion::getAxisAngle(MVector& axis, double& theta) const {
    MQuaternion q = normal();
    theta = 2.0 * std::acos(std::max(-1.0, std::min(1.0, q.w)));
    double s = std::sqrt(std::max(0.0, 1.0 - q.w * q.w));
    axis = s < 1e-12 ? MVector(0, 0, 1) : MVector(q.x / s, q.y / s, q.z / s);
    return true;
}

// ---------------- MTransformationMatrix ----------------

const MTransformationMatrix MTransformationMatrix::identity;

// Splits a row-vector matrix into parts. Row 3 is the translation, and the lengths of rows 0-2 are
// the scales. A negative 3x3 determinant makes the x scale negative, so the divided rows keep
// determinant +1. Example: diag(-1,1,1) gives s_ = (-1,1,1) and identity rotation. A zero-scale
// row becomes an identity row. The divided rows reach r_ through the quaternion's matrix
// assignment.
MTransformationMatrix::MTransformationMatrix(const MMatrix& m) {
    t_ = MVector(m[3][0], m[3][1], m[3][2]);
    for (int i = 0; i < 3; ++i)
        s_[i] = std::sqrt(m[i][0] * m[i][0] + m[i][1] * m[i][1] + m[i][2] * m[i][2]);
    if (m.det3x3() < 0)
        s_[0] = -s_[0];
    MMatrix r = m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = s_[i] != 0.0 ? m[i][j] / s_[i] : (i == j ? 1.0 : 0.0);
    r_ = r;
}
// Rebuilds scale * rotation and then sets the translation row. With row vectors this scales first,
// rotates, then translates, matching the order the constructor splits.
MMatrix MTransformationMatrix::asMatrix() const {
    MMatrix s;
    s[0][0] = s_[0];
    s[1][1] = s_[1];
    s[2][2] = s_[2];
    MMatrix m = s * r_.asMatrix();
    m[3][0] = t_.x;
    m[3][1] = t_.y;
    m[3][2] = t_.z;
    return m;
}
MMatrix MTransformationMatrix::asMatrixInverse() const { return asMatrix().inverse(); }
// Fills rs with success when a pointer is given.
MVector MTransformationMatrix::getTranslation(MSpace::Space, MStatus* rs) const {
    if (rs)
        *rs = MStatus::kSuccess;
    return t_;
}
MStatus MTransformationMatrix::setTranslation(const MVector& v, MSpace::Space) {
    t_ = v;
    return MStatus::kSuccess;
}
MQuaternion MTransformationMatrix::rotation() const { return r_; }
MEulerRotation MTransformationMatrix::eulerRotation() const { return r_.asEulerRotation(); }
// The stored rotation is always normalised.
MStatus MTransformationMatrix::rotateTo(const MQuaternion& q) {
    r_ = q.normal();
    return MStatus::kSuccess;
}
MStatus MTransformationMatrix::rotateTo(const MEulerRotation& e) {
    r_ = e.asQuaternion();
    return MStatus::kSuccess;
}
MStatus MTransformationMatrix::getScale(double scale[3], MSpace::Space) const {
    for (int i = 0; i < 3; ++i)
        scale[i] = s_[i];
    return MStatus::kSuccess;
}
MStatus MTransformationMatrix::setScale(const double scale[3], MSpace::Space) {
    for (int i = 0; i < 3; ++i)
        s_[i] = scale[i];
    return MStatus::kSuccess;
}
// Compares the rebuilt matrices, so different scale/rotation splits with the same matrix are
// equivalent.
bool MTransformationMatrix::isEquivalent(const MTransformationMatrix& o, double tolerance) const {
    return asMatrix().isEquivalent(o.asMatrix(), tolerance);
}
