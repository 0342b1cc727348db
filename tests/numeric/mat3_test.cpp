/*
 * Checks the 3x3 matrix and 3-vector routines against hand-worked values, including in-place calls
 * where an output array is also an input. Matrices are nine floats indexed through m3(i, j) with i
 * and j from 1 to 3, and from_rows lets each case be written row by row. terminal_of runs a call
 * and returns what it printed, so tests can require silence or the exact singular-matrix line.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "lib/base/units.h"
#include "lib/numeric/numeric.h"

namespace vorn {
namespace {

using M9 = std::array<float, 9>;
using V3 = std::array<float, 3>;

// Column-major from rows as written on paper.
M9 from_rows(const std::array<V3, 3>& r) {
  // Value-initialised, so every element is set before the loop writes into it.
  M9 m{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m[m3(i, j)] = r[i - 1][j - 1];
  return m;
}

M9 diag(float a, float b, float c) { return from_rows({{{a, 0, 0}, {0, b, 0}, {0, 0, c}}}); }

// Calls unit_flush_stdout before reading the capture, so the returned text covers what f printed.
std::string terminal_of(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  unit_flush_stdout();
  return testing::internal::GetCapturedStdout();
}

// det(A) = 1*(50-48) - 2*(40-42) + 3*(32-35) = -3; det(B) = 2*12 + 1*1 = 25.
const M9 kA = from_rows({{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}});
const M9 kB = from_rows({{{2, 0, 1}, {1, 3, 0}, {0, 1, 4}}});

TEST(Mat3, ProductsAndTheirTransposes) {
  // Plain product A B, worked by hand.
  const M9 ab = from_rows({{{4, 9, 13}, {13, 21, 28}, {22, 34, 47}}});
  // Transpose(A) B.
  const M9 atb = from_rows({{{6, 19, 29}, {9, 23, 34}, {12, 28, 43}}});
  M9 c{};
  MULMTX3(kA.data(), kB.data(), c.data());
  EXPECT_EQ(c, ab);
  // MULMM3 uses the transpose of its first argument: its row 1 is (1,4,7), and (1,4,7)·(2,1,0) =
  // 6.
  MULMM3(kA.data(), kB.data(), c.data());
  EXPECT_EQ(c, atb);

  // Outputs may be the inputs.
  M9 a = kA, b = kB;
  // Writing the product over A must still give A B.
  MULMTX3(a.data(), b.data(), a.data());
  EXPECT_EQ(a, ab);
  a = kA;
  MULMTX3(a.data(), b.data(), b.data());
  EXPECT_EQ(b, ab);
  a = kA, b = kB;
  MULMM3(a.data(), b.data(), b.data());
  EXPECT_EQ(b, atb);

  // Column k of A dotted with v: (1,4,7)·(1,-1,2) = 11, (2,5,8)·v = 13, (3,6,10)·v = 17.
  V3 v{1, -1, 2};
  MULMV3(kA.data(), v.data(), v.data());
  EXPECT_EQ(v, (V3{11, 13, 17}));  // transpose(A) v
}

TEST(Mat3, Determinant) {
  EXPECT_EQ(DETMAT3(kA.data()), -3.0f);
  EXPECT_EQ(DETMAT3(kB.data()), 25.0f);
  EXPECT_EQ(DETMAT3(diag(2, 3, 4).data()), 24.0f);
}

TEST(Mat3, InverseTimesMatrixIsIdentity) {
  for (const M9& m : {kA, kB, from_rows({{{0.3f, -1.2f, 0.7f}, {2.5f, 0.1f, -0.4f}, {-0.9f, 1.6f, 3.3f}}})}) {
    M9 inv{};
    // A regular matrix must invert without printing anything.
    std::string out = terminal_of([&] { INVMTX3(m.data(), inv.data()); });
    EXPECT_EQ(out, "");
    M9 prod{};
    MULMTX3(m.data(), inv.data(), prod.data());
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(prod[m3(i, j)], i == j ? 1.0f : 0.0f, 2e-6f) << i << "," << j;
    // INVMAT3 overwrites its argument and must agree exactly with the two-array INVMTX3.
    M9 in_place = m;
    INVMAT3(in_place.data());
    EXPECT_EQ(in_place, inv);
  }
  // Hand-worked inverse of A: adjugate over -3.
  M9 inv{};
  INVMTX3(kA.data(), inv.data());
  const float want[3][3] = {{-2.0f / 3, -4.0f / 3, 1}, {-2.0f / 3, 11.0f / 3, -2}, {1, -2, 1}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(inv[m3(i, j)], want[i - 1][j - 1], 1e-6f);
}

TEST(Mat3, SingularAndTinyDeterminants) {
  // A determinant of 1e-20 is used as it is. At 1e-31 it is replaced by 1e-30 with its sign kept
  // and nothing printed, so cofactor 1e-31 over 1e-30 gives 0.1. Only an exactly zero determinant
  // prints this line, and the cofactors are then divided by 1e-30, giving 2 / 1e-30 = 2e30.
  const std::string singular = " Matrix is SINGULAR.  Determinant set to 1.0E-30\n";
  struct Case {
    const char* what;
    M9 in, want;
    std::string out;
  } cases[] = {
      {"zero", M9{}, M9{}, singular},
      {"1e-20", diag(1e-20f, 1, 1), diag(1e20f, 1, 1), ""},
      {"1e-31", diag(1e-31f, 1, 1), diag(1e30f, 0.1f, 0.1f), ""},
      {"-1e-31", diag(-1e-31f, 1, 1), diag(-1e30f, 0.1f, 0.1f), ""},
      // Two equal rows: determinant exactly 0, the cofactors are not all 0.
      {"rank 2", from_rows({{{1, 2, 3}, {1, 2, 3}, {0, 0, 1}}}),
       from_rows({{{2e30f, -2e30f, 0}, {-1e30f, 1e30f, 0}, {0, 0, 0}}}), singular},
  };
  for (const Case& c : cases) {
    M9 a = c.in;
    std::string out = terminal_of([&] { INVMAT3(a.data()); });
    EXPECT_EQ(out, c.out) << c.what;
    for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(a[k], c.want[k]) << c.what << " element " << k;
  }
}

// Cartesian axis vectors are the rows of the direct matrix.
V3 axis(const M9& a, int i) { return {a[m3(i, 1)], a[m3(i, 2)], a[m3(i, 3)]}; }

TEST(Mat3, CellMatrices) {
  struct Case {
    const char* what;
    V3 cell, ang, angles_deg;
  } cases[] = {
      {"orthorhombic", {2, 3, 4}, {90, 90, 90}, {90, 90, 90}},
      {"cosines", {2, 3, 4}, {0.5f, 0, 0}, {60, 90, 90}},
      {"monoclinic", {5.1f, 7.3f, 9.8f}, {90, 104.5f, 90}, {90, 104.5f, 90}},
      {"triclinic", {4.2f, 5.5f, 6.1f}, {78.3f, 96.2f, 112.7f}, {78.3f, 96.2f, 112.7f}},
  };
  for (const Case& c : cases) {
    M9 a{}, b{};
    // Angles of 0.5 and 0 are read as cosines: 0.5 gives 60 degrees and 0 gives 90.
    std::string out = terminal_of([&] { MKCELMAT(c.cell.data(), c.ang.data(), a.data(), b.data()); });
    EXPECT_EQ(out, "") << c.what;
    V3 ax[3] = {axis(a, 1), axis(a, 2), axis(a, 3)};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(LENVEC3(ax[i].data()), c.cell[i], 1e-5f * c.cell[i]) << c.what;
    // a along x, c in the x-z plane.
    EXPECT_EQ(ax[0][1], 0.0f);
    EXPECT_EQ(ax[0][2], 0.0f);
    EXPECT_EQ(ax[2][1], 0.0f);
    // Each row names the two axes that enclose alpha, beta or gamma in turn.
    const int pair[3][2] = {{1, 2}, {0, 2}, {0, 1}};  // alpha: b,c; beta: a,c; gamma: a,b
    for (int k = 0; k < 3; ++k) {
      const V3& u = ax[pair[k][0]];
      const V3& v = ax[pair[k][1]];
      float cosang = DOTVEC3(u.data(), v.data()) / (LENVEC3(u.data()) * LENVEC3(v.data()));
      EXPECT_NEAR(ACSDEG(cosang), c.angles_deg[k], 2e-3f) << c.what << " angle " << k;
    }
    // Fractional to Cartesian and back.
    V3 x{0.25f, -0.4f, 0.8f};
    // The first call maps fractional coordinates to Cartesian and the second maps them back, so
    // the round trip must return x.
    MULMV3(a.data(), x.data(), x.data());
    MULMV3(b.data(), x.data(), x.data());
    EXPECT_NEAR(x[0], 0.25f, 1e-6f) << c.what;
    EXPECT_NEAR(x[1], -0.4f, 1e-6f) << c.what;
    EXPECT_NEAR(x[2], 0.8f, 1e-6f) << c.what;
  }
  M9 a{}, b{};
  const V3 cell{2, 3, 4}, right{90, 90, 90};
  MKCELMAT(cell.data(), right.data(), a.data(), b.data());
  // With right angles the direct matrix is diag(a, b, c) and the other holds the reciprocals.
  const M9 da = diag(2, 3, 4), db = diag(0.5f, 0.3333333f, 0.25f);
  for (int k = 0; k < 9; ++k) {
    EXPECT_NEAR(a[k], da[k], 1e-6f) << k;
    EXPECT_NEAR(b[k], db[k], 1e-6f) << k;
  }
}

TEST(Mat3, FlatCellGivesFiniteMatricesAndTheSingularLine) {
  // gamma = 180: b lies along -a.
  const V3 cell{2, 3, 4}, ang{90, 90, 180};
  M9 a{}, b{};
  std::string out = terminal_of([&] { MKCELMAT(cell.data(), ang.data(), a.data(), b.data()); });
  for (int k = 0; k < 9; ++k) {
    EXPECT_TRUE(std::isfinite(a[k])) << k;
    EXPECT_TRUE(std::isfinite(b[k])) << k;
  }
  EXPECT_EQ(out, " Matrix is SINGULAR.  Determinant set to 1.0E-30\n");
}

TEST(Mat3, PackSymmetric) {
  const M9 a = from_rows({{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}});
  struct Case {
    int ihalf;
    std::array<float, 6> want;
  } cases[] = {{1, {1, 5, 9, 3, 5, 7}}, {2, {1, 5, 9, 6, 10, 14}}, {0, {1, 5, 9, 6, 10, 14}}};
  // The pairs (1,2), (1,3) and (2,3) sum to 6, 10 and 14. ihalf 1 stores half of each sum (3, 5,
  // 7), while ihalf 2 and 0 store the full sums.
  for (const Case& c : cases) {
    std::array<float, 6> s{};
    PAKSYM6(a.data(), s.data(), c.ihalf);
    EXPECT_EQ(s, c.want) << "ihalf " << c.ihalf;
  }
}

TEST(Mat3, Vectors) {
  const V3 u{3, 4, 12};
  V3 v{};
  CPYVEC3(u.data(), v.data());
  EXPECT_EQ(v, u);
  EXPECT_EQ(LENVEC3(u.data()), 13.0f);
  // The squares would overflow a float sum.
  const V3 big{1e20f, 1e20f, 1e20f};
  EXPECT_FLOAT_EQ(LENVEC3(big.data()), 1.7320508e20f);
  const V3 w{-1, 0.5f, 2};
  // 3*(-1) + 4*0.5 + 12*2 = 23.
  EXPECT_EQ(DOTVEC3(u.data(), w.data()), 23.0f);
}

}  // namespace
}  // namespace vorn
