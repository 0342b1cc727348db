// Numeric routines of the suite: degree trigonometry, 3-vectors and 3x3 matrices, the index
// sort of reals, and the least-squares normal-matrix solver. Owns no state between calls.
// Never stops the program; the only terminal output is the singular-matrix line and the dropped-column line.
//
// Shapes: a 3-vector is float[3]; a 3x3 matrix is float[9] stored column by column, element
// (i, j) (both from 1) at m[m3(i, j)]. Every routine builds its result in a temporary, so an
// output may be the same array as an input. Reals are float and arithmetic keeps the written order.
#pragma once

namespace vorn {

// Index of element (row i, column j), both 1-based, in a column-major float[9].
constexpr int m3(int i, int j) { return 3 * (j - 1) + (i - 1); }

// The single-precision degree factor; every degree routine uses this value, never a wider pi/180.
constexpr float DEGFAC = 0.017453292f;

float SINDEG(float x);
float COSDEG(float x);
float TANDEG(float x);
float ASNDEG(float x);  // argument clamped to [-1, 1]
float ACSDEG(float x);  // argument clamped to [-1, 1]
float ATNDEG(float x);
float AT2DEG(float y, float x);  // angle of the point (x, y), -180 to 180

// w = transpose(a) * v.
void MULMV3(const float a[9], const float v[3], float w[3]);
// c = transpose(a) * b.
void MULMM3(const float a[9], const float b[9], float c[9]);
// c = a * b.
void MULMTX3(const float a[9], const float b[9], float c[9]);
float DETMAT3(const float a[9]);
// b = inverse of a by cofactors; a determinant below 1.0E-30 in magnitude is raised to it,
// and an exact zero writes " Matrix is SINGULAR.  Determinant set to 1.0E-30" on unit 6.
void INVMTX3(const float a[9], float b[9]);
void INVMAT3(float a[9]);
// Direct (a) and inverse (b) cell matrices: row i of a is cell axis i in Cartesian coordinates,
// so MULMV3(a, fractional, w) gives Cartesian and MULMV3(b, Cartesian, w) fractional coordinates.
// ang holds angles in degrees, or cosines where the value is 1.0 or less.
void MKCELMAT(const float cell[3], const float ang[3], float a[9], float b[9]);
// s = terms 11, 22, 33, 12+21, 13+31, 23+32 of a; ihalf == 1 halves the last three.
void PAKSYM6(const float a[9], float s[6], int ihalf);
void CPYVEC3(const float src[3], float dst[3]);
float LENVEC3(const float v[3]);
float DOTVEC3(const float u[3], const float v[3]);

// indx[0..n-1] becomes a permutation of 1..n putting a[] in ascending order; a is unchanged.
// Not stable: equal values come out in the order the partition leaves them. n <= 0 touches nothing.
void SORTREAL(int n, const float* a, int* indx);

// Least-squares normal matrix, called SCALNM, SOLVNM(invert = 1), UNSCLNM for each cycle.
// a is the symmetric n x n matrix as its packed upper triangle by rows (nband = 0, n(n+1)/2 reals),
// or, for SCALNM and UNSCLNM only, as an upper band of width nband > 0 ((nband+1)*n reals,
// element (i, j) at 1-based position i + nband*j). b: right-hand side in, shifts out. s: scales.
void SCALNM(int n, int nband, float factor, float* a, float* b, float* s);
// Solves the scaled system with diagonal pivoting and, when invert != 0, replaces a by the inverse.
// ipiv[0] = number of trailing parameters dropped (0 when complete); ipiv[k-1], k = 2..n, the row
// exchanged with row k-1 at step k-1 (0 for none). dlog: sum of the logarithms of the pivots.
// w: work array of n reals. A failure line goes to the terminal unless iunit is 8, and to iunit when > 0.
void SOLVNM(int n, float* a, float* b, float& dlog, int* ipiv, int invert, float* w, int iunit);
void UNSCLNM(int n, int nband, float factor, const float* s, float* a, float* b);
// The same in double precision, for normal equations summed over many points, where single
// precision would hide an exact dependence between parameters.
void SCALNM(int n, int nband, double factor, double* a, double* b, double* s);
void SOLVNM(int n, double* a, double* b, double& dlog, int* ipiv, int invert, double* w, int iunit);
void UNSCLNM(int n, int nband, double factor, const double* s, double* a, double* b);

}  // namespace vorn
