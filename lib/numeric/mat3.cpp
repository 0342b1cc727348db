// 3-vectors and column-major 3x3 matrices. Each product is summed in single precision in
// index order and built in a temporary, because callers pass the same array as input and output.
#include <algorithm>
#include <cmath>

#include "lib/base/units.h"
#include "lib/numeric/numeric.h"

namespace vorn {

namespace {
// Cyclic successors of an index 1..3: (k mod 3) + 1 and ((k + 1) mod 3) + 1.
int next1(int k) { return k % 3 + 1; }
int next2(int k) { return (k + 1) % 3 + 1; }

void copy9(const float* src, float* dst) { std::copy(src, src + 9, dst); }

// c = a * b, or transpose(a) * b; each element summed k = 1, 2, 3 from 0.
void product(const float* a, const float* b, float* c, bool transpose_a) {
  float t[9];
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i) {
      float sum = 0.0f;
      for (int k = 1; k <= 3; ++k) sum += (transpose_a ? a[m3(k, i)] : a[m3(i, k)]) * b[m3(k, j)];
      t[m3(i, j)] = sum;
    }
  copy9(t, c);
}
}  // namespace

void MULMV3(const float a[9], const float v[3], float w[3]) {
  float t[3];
  for (int i = 1; i <= 3; ++i) {
    float sum = 0.0f;
    for (int j = 1; j <= 3; ++j) sum += a[m3(j, i)] * v[j - 1];
    t[i - 1] = sum;
  }
  CPYVEC3(t, w);
}

void MULMM3(const float a[9], const float b[9], float c[9]) { product(a, b, c, true); }

void MULMTX3(const float a[9], const float b[9], float c[9]) { product(a, b, c, false); }

float DETMAT3(const float a[9]) {
  float det = 0.0f;
  for (int k = 1; k <= 3; ++k) {
    int k1 = next1(k), k2 = next2(k);
    det += a[m3(1, k)] * (a[m3(2, k1)] * a[m3(3, k2)] - a[m3(3, k1)] * a[m3(2, k2)]);
  }
  return det;
}

void INVMTX3(const float a[9], float b[9]) {
  float d = DETMAT3(a);
  if (d == 0.0f) unit_write(6, "(' Matrix is SINGULAR.  Determinant set to 1.0E-30')");
  // Callers go on with a huge or zero inverse rather than stop.
  if (std::fabs(d) < 1.0e-30f) d = d >= 0.0f ? 1.0e-30f : -1.0e-30f;
  float t[9];
  for (int i = 1; i <= 3; ++i) {
    int i1 = next1(i), i2 = next2(i);
    for (int j = 1; j <= 3; ++j) {
      int j1 = next1(j), j2 = next2(j);
      t[m3(j, i)] = (a[m3(i1, j1)] * a[m3(i2, j2)] - a[m3(i1, j2)] * a[m3(i2, j1)]) / d;
    }
  }
  copy9(t, b);
}

void INVMAT3(float a[9]) {
  float t[9];
  INVMTX3(a, t);
  copy9(t, a);
}

void MKCELMAT(const float cell[3], const float ang[3], float a[9], float b[9]) {
  float c[3], s[3];
  for (int k = 0; k < 3; ++k) {
    c[k] = ang[k] > 1.0f ? COSDEG(ang[k]) : ang[k];
    s[k] = std::sqrt(std::max(0.0f, 1.0f - c[k] * c[k]));
  }
  // A beta or gamma of 0 or 180 degrees leaves b or c along a: the matrix is singular
  // whatever alpha* is, so take alpha* = 90 rather than divide by zero and let the
  // inverse report it.
  float sin23 = s[1] * s[2];
  float cos_as = sin23 != 0.0f ? (c[1] * c[2] - c[0]) / sin23 : 0.0f;
  float sin_as = std::sqrt(std::max(0.0f, 1.0f - cos_as * cos_as));
  float m[9] = {};
  m[m3(1, 1)] = 1.0f;
  m[m3(2, 1)] = c[2];
  m[m3(2, 2)] = s[2] * sin_as;
  m[m3(2, 3)] = -s[2] * cos_as;
  m[m3(3, 1)] = c[1];
  m[m3(3, 3)] = s[1];
  float diag[9] = {};
  for (int k = 1; k <= 3; ++k) diag[m3(k, k)] = cell[k - 1];
  float direct[9];
  MULMTX3(diag, m, direct);
  INVMTX3(direct, b);
  copy9(direct, a);
}

void PAKSYM6(const float a[9], float s[6], int ihalf) {
  float t[6] = {a[m3(1, 1)], a[m3(2, 2)], a[m3(3, 3)], a[m3(1, 2)] + a[m3(2, 1)],
                a[m3(1, 3)] + a[m3(3, 1)], a[m3(2, 3)] + a[m3(3, 2)]};
  if (ihalf == 1)
    for (int k = 3; k < 6; ++k) t[k] *= 0.5f;
  std::copy(t, t + 6, s);
}

void CPYVEC3(const float src[3], float dst[3]) {
  float t[3] = {src[0], src[1], src[2]};
  std::copy(t, t + 3, dst);
}

float LENVEC3(const float v[3]) {
  double x = v[0], y = v[1], z = v[2];
  return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

float DOTVEC3(const float u[3], const float v[3]) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

}  // namespace vorn
