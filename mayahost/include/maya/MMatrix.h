/*
 * Declares a 4x4 double matrix with element access, products, sums, inversion, determinants, and
 * copies out to double or float arrays.
 */
#ifndef MAYAHOST_MMATRIX_H
#define MAYAHOST_MMATRIX_H
#include <iosfwd>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

// 4x4 double matrix acting on row vectors (p * m); the translation is in row 3.
class MMatrix {
public:
    MMatrix();
    MMatrix(const MMatrix&) = default;
    MMatrix(const double m[4][4]);
    MMatrix(const float m[4][4]);
    MMatrix& operator=(const MMatrix&) = default;

    // There is no bounds check, so row and col must each be 0 to 3.
    double operator()(unsigned int row, unsigned int col) const { return matrix[row][col]; }
    double& operator()(unsigned int row, unsigned int col) { return matrix[row][col]; }
    // Returns the row pointer, so m[r][c] and m(r, c) read the same storage.
    const double* operator[](unsigned int row) const { return matrix[row]; }
    double* operator[](unsigned int row) { return matrix[row]; }

    MMatrix operator*(const MMatrix& o) const;
    MMatrix& operator*=(const MMatrix& o);
    MMatrix operator*(double s) const;
    MMatrix operator+(const MMatrix& o) const;
    MMatrix operator-(const MMatrix& o) const;
    bool operator==(const MMatrix& o) const;
    bool operator!=(const MMatrix& o) const { return !(*this == o); }
    // Takes a tolerance, 1e-10 by default, whereas operator== takes none.
    bool isEquivalent(const MMatrix& o, double tolerance = 1.0e-10) const;
    bool isSingular() const;

    MMatrix transpose() const;
    MMatrix inverse() const;
    MMatrix adjoint() const;
    MMatrix homogenize() const;
    double det4x4() const;
    double det3x3() const;
    MMatrix& setToIdentity();
    MMatrix& setToProduct(const MMatrix& left, const MMatrix& right);
    MStatus get(double dest[4][4]) const;
    MStatus get(float dest[4][4]) const;

    static const MMatrix identity;

    friend std::ostream& operator<<(std::ostream& os, const MMatrix& m);

    // Public row-major storage, in which matrix[3] holds the translation for row-vector use.
    double matrix[4][4];
};

#endif
