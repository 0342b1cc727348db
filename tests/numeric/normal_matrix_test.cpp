/*
 * Checks the float routines SCALNM, SOLVNM and UNSCLNM against Gaussian elimination in double on
 * the full matrix. The routines work in place on a symmetric matrix packed as its upper triangle,
 * row by row. Helpers convert between the full and packed forms and run either the full sequence
 * (scale, solve, unscale) or the solve alone, capturing anything printed to the terminal. Solved
 * holds the arrays after the calls: the matrix replaced by its inverse, the right-hand side
 * replaced by the shifts, the scales, the pivot record and DLOG. The tests compare these with the
 * reference and check how zero or dependent columns drop their parameter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "lib/base/units.h"
#include "lib/numeric/numeric.h"
#include "tests/support/support.h"

namespace vorn {
namespace {

using Full = std::vector<std::vector<double>>;
using Vec = std::vector<double>;

// Keeps the upper triangle row by row, n(n+1)/2 values; for example {{4,1},{1,3}} packs to
// {4,1,3}.
std::vector<float> pack(const Full& m) {
  std::vector<float> p;
  for (std::size_t i = 0; i < m.size(); ++i)
    for (std::size_t j = i; j < m.size(); ++j) p.push_back(static_cast<float>(m[i][j]));
  return p;
}

// Mirrors each packed value into both halves, so the result is symmetric whatever was packed; p
// must hold at least n(n+1)/2 entries.
Full unpack(const std::vector<float>& p, std::size_t n) {
  Full m(n, Vec(n));
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i; j < n; ++j) m[i][j] = m[j][i] = p[k++];
  return m;
}

std::vector<float> to_float(const Vec& v) { return {v.begin(), v.end()}; }

// Independent reference: Gaussian elimination with row pivoting in double.
// Returns the solution and accumulates log|det| in logdet.
Vec gauss_solve(Full a, Vec b, double* logdet = nullptr) {
  const std::size_t n = a.size();
  double ld = 0;
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t p = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    std::swap(a[c], a[p]);
    std::swap(b[c], b[p]);
    // A row swap only flips the determinant's sign, so summing log|pivot| over the columns gives
    // log|det|.
    ld += std::log(std::fabs(a[c][c]));
    for (std::size_t r = c + 1; r < n; ++r) {
      double f = a[r][c] / a[c][c];
      for (std::size_t k = c; k < n; ++k) a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  Vec x(n);
  // Counts k down from n-1 to 0; the unsigned test k-- > 0 ends after 0 without wrapping round.
  for (std::size_t k = n; k-- > 0;) {
    double s = b[k];
    for (std::size_t m = k + 1; m < n; ++m) s -= a[k][m] * x[m];
    x[k] = s / a[k][k];
  }
  if (logdet) *logdet = ld;
  return x;
}

// Column j of the inverse is the solution for the j-th unit vector; each call eliminates on a
// fresh copy of a.
Full gauss_inverse(const Full& a) {
  const std::size_t n = a.size();
  Full inv(n, Vec(n));
  for (std::size_t j = 0; j < n; ++j) {
    Vec e(n, 0.0);
    e[j] = 1.0;
    Vec col = gauss_solve(a, e);
    for (std::size_t i = 0; i < n; ++i) inv[i][j] = col[i];
  }
  return inv;
}

// The units are flushed before the capture is read so their buffered output is counted; an empty
// result means nothing was printed.
std::string terminal_of(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  unit_flush_stdout();
  return testing::internal::GetCapturedStdout();
}

struct Solved {
  std::vector<float> a, b, s;
  std::vector<int> ipiv;
  float dlog = -1;
  std::string out;
};

// One refinement cycle as the callers run it: scale, solve with inverse, unscale.
Solved cycle(const Full& m, const Vec& rhs) {
  const int n = static_cast<int>(m.size());
  // ipiv starts at -9 and dlog at -1, so any entry the routines leave unwritten shows up in the
  // comparisons.
  Solved r{pack(m), to_float(rhs), std::vector<float>(m.size()), std::vector<int>(m.size(), -9), -1, ""};
  std::vector<float> w(m.size());
  r.out = terminal_of([&] {
    // The three calls share r.s, filled here and read by UNSCLNM, so they must run in this order;
    // the 0 goes with the packed full matrix, while BandFormScaling passes 1 with band storage.
    SCALNM(n, 0, 1.0f, r.a.data(), r.b.data(), r.s.data());
    SOLVNM(n, r.a.data(), r.b.data(), r.dlog, r.ipiv.data(), 1, w.data(), 0);
    UNSCLNM(n, 0, 1.0f, r.s.data(), r.a.data(), r.b.data());
  });
  return r;
}

// Only the linear algebra, on the matrix as given (no scaling).
Solved solve_only(const Full& m, const Vec& rhs, int iunit = 0) {
  // s stays empty because only SOLVNM runs; iunit chooses where a failure line goes, 0 meaning the
  // terminal alone.
  Solved r{pack(m), to_float(rhs), {}, std::vector<int>(m.size(), -9), -1, ""};
  std::vector<float> w(m.size());
  r.out = terminal_of([&] {
    SOLVNM(static_cast<int>(m.size()), r.a.data(), r.b.data(), r.dlog, r.ipiv.data(), 1, w.data(), iunit);
  });
  return r;
}

// The tolerance is absolute, rel times the largest |want|, so small entries are judged at the
// scale of the largest rather than their own.
void expect_close(const Vec& got, const Vec& want, double rel, const std::string& what) {
  ASSERT_EQ(got.size(), want.size());
  double scale = 0;
  for (double x : want) scale = std::max(scale, std::fabs(x));
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], rel * scale) << what << " [" << i << "]";
}

// Each row gets its own scale from its largest entry.
void expect_close(const Full& got, const Full& want, double rel, const std::string& what) {
  for (std::size_t i = 0; i < want.size(); ++i) expect_close(got[i], want[i], rel, what + " row " + std::to_string(i));
}

Vec as_double(const std::vector<float>& v) { return {v.begin(), v.end()}; }

// A symmetric positive definite matrix J'J + I with parameters of very different sizes.
Full random_normal_matrix(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  Full j(n + 3, Vec(n));
  for (auto& row : j)
    for (std::size_t c = 0; c < n; ++c) row[c] = u(gen) * std::pow(10.0, static_cast<double>(c % 3));
  Full m(n, Vec(n));
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t c = 0; c < n; ++c) {
      for (const auto& row : j) m[r][c] += row[r] * row[c];
      // Rounding to float gives the double reference the same matrix the float routines receive
      // after pack.
      m[r][c] = static_cast<float>(m[r][c] + (r == c ? 1.0 : 0.0));
    }
  return m;
}

TEST(NormalMatrix, CycleMatchesAnIndependentSolve) {
  struct Case {
    const char* what;
    Full m;
    Vec b;
  } cases[] = {
      {"2x2", {{4, 1}, {1, 3}}, {1, 2}},
      {"3x3 scaled", {{100, 2, -3}, {2, 0.5, 0.1}, {-3, 0.1, 25}}, {7, -1, 4}},
      {"4x4", random_normal_matrix(4, 1), {1, -2, 3, 0.5}},
      {"6x6", random_normal_matrix(6, 2), {0.1, 2, -3, 4, -5, 6}},
  };
  for (const Case& c : cases) {
    Solved r = cycle(c.m, c.b);
    EXPECT_EQ(r.out, "") << c.what;
    // A first pivot entry of 0 goes with no failure line; in the tests below that print one, this
    // entry equals the printed count of zero columns.
    EXPECT_EQ(r.ipiv[0], 0) << c.what;
    Vec fb(c.b.size());
    // The right-hand side rounded to float, as the routines see it, so the reference solves the
    // same problem.
    for (std::size_t i = 0; i < c.b.size(); ++i) fb[i] = static_cast<float>(c.b[i]);
    expect_close(as_double(r.b), gauss_solve(c.m, fb), 1e-5, std::string(c.what) + " shifts");
    Full inv = unpack(r.a, c.m.size());
    expect_close(inv, gauss_inverse(c.m), 1e-5, std::string(c.what) + " inverse");
    // Inverse times the matrix is the identity.
    const std::size_t n = c.m.size();
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) {
        double sum = 0;
        for (std::size_t k = 0; k < n; ++k) sum += inv[i][k] * c.m[k][j];
        EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-4) << c.what << " identity " << i << "," << j;
      }
    // DLOG is the log of the determinant of the scaled matrix.
    double ld = 0;
    gauss_solve(c.m, fb, &ld);
    // Scaling by s_i = 1/sqrt(m_ii) divides the determinant by the product of the diagonal, hence
    // one log m_ii off per row; for the 2x2 case, det 11 and diagonals 4 and 3 give log(11/12).
    for (std::size_t i = 0; i < n; ++i) ld -= std::log(c.m[i][i]);
    EXPECT_NEAR(r.dlog, ld, 1e-4) << c.what;
  }
}

TEST(NormalMatrix, OneParameter) {
  std::vector<float> a{4}, b{2}, s{-1}, w(1);
  std::vector<int> ipiv{-9};
  float dlog = -1;
  SCALNM(1, 0, 1.0f, a.data(), b.data(), s.data());
  // s = 1/sqrt(4) = 0.5, the diagonal becomes 4*0.5*0.5 = 1 and b becomes 2*0.5 = 1.
  EXPECT_EQ(s[0], 0.5f);
  EXPECT_EQ(a[0], 1.0f);
  EXPECT_EQ(b[0], 1.0f);
  SOLVNM(1, a.data(), b.data(), dlog, ipiv.data(), 1, w.data(), 0);
  EXPECT_EQ(b[0], 1.0f);
  EXPECT_EQ(a[0], 1.0f);
  EXPECT_EQ(dlog, 0.0f);
  EXPECT_EQ(ipiv[0], 0);
  // Unscaling multiplies the shift by s and the inverse by s*s, giving 0.5 and 0.25, the solution
  // and inverse of 4x = 2.
  UNSCLNM(1, 0, 1.0f, s.data(), a.data(), b.data());
  EXPECT_EQ(b[0], 0.5f);
  EXPECT_EQ(a[0], 0.25f);
}

TEST(NormalMatrix, PivotsOnUnscaledInput) {
  struct Case {
    const char* what;
    Full m;
    Vec b;
    std::vector<int> ipiv;
  } cases[] = {
      {"second row larger", {{1, 2}, {2, 10}}, {3, 4}, {0, 2}},
      {"equal diagonals keep order", {{5, 1}, {1, 5}}, {1, 2}, {0, 0}},
      {"third row first", {{2, 1, 0.5}, {1, 3, 1}, {0.5, 1, 9}}, {1, 2, 3}, {0, 3, 0}},
      {"two exchanges", {{4, 0.2, 0.1}, {0.2, 1, 0.3}, {0.1, 0.3, 9}}, {1, 1, 1}, {0, 3, 3}},
  };
  for (const Case& c : cases) {
    // Without scaling, the exchanges are chosen on the raw matrix, and the results match the
    // reference to 1e-6.
    Solved r = solve_only(c.m, c.b);
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.ipiv, c.ipiv) << c.what;
    expect_close(as_double(r.b), gauss_solve(c.m, c.b), 1e-6, std::string(c.what) + " shifts");
    expect_close(unpack(r.a, c.m.size()), gauss_inverse(c.m), 1e-6, std::string(c.what) + " inverse");
  }
}

TEST(NormalMatrix, ZeroDiagonalDropsItsParameter) {
  Solved r = cycle({{4, 1}, {1, 0}}, {6, 5});
  // A zero diagonal gets scale 0 rather than 1/sqrt(0).
  EXPECT_EQ(r.s[1], 0.0f);
  EXPECT_EQ(r.out, "\n    1 Columns of the     2 Column matrix are 0.0\n");
  EXPECT_EQ(r.ipiv, (std::vector<int>{1, 0}));
  // The kept parameter solves 4x = 6 alone, giving 1.5; the dropped one gets shift 0 and a zero
  // row and column in the inverse.
  EXPECT_EQ(r.b, (std::vector<float>{1.5f, 0.0f}));
  EXPECT_EQ(r.a, (std::vector<float>{0.25f, 0.0f, 0.0f}));
}

TEST(NormalMatrix, AllDiagonalsZero) {
  Solved r = solve_only({{0, 1, 2}, {1, 0, 3}, {2, 3, 0}}, {1, 2, 3});
  EXPECT_EQ(r.out, "\n    3 Columns of the     3 Column matrix are 0.0\n");
  EXPECT_EQ(r.ipiv, (std::vector<int>{3, 0, 0}));
  // With every column dropped, DLOG is 0 and every shift and inverse entry is 0.
  EXPECT_EQ(r.dlog, 0.0f);
  for (float x : r.b) EXPECT_EQ(x, 0.0f);
  for (float x : r.a) EXPECT_EQ(x, 0.0f);
}

TEST(NormalMatrix, DependentParameterDroppedInCallerOrder) {
  // Parameters 1 and 2 move the model the same way; 2 is the one the pivoting leaves last.
  Solved r = cycle({{4, 2, 0}, {2, 1, 0}, {0, 0, 9}}, {2, 1, 3});
  EXPECT_EQ(r.out, "\n    1 Columns of the     3 Column matrix are 0.0\n");
  EXPECT_EQ(r.ipiv, (std::vector<int>{1, 0, 3}));
  // The callers find the dropped parameters by replaying the exchanges on a list.
  std::vector<int> list{1, 2, 3};
  // A nonzero entry j (one-based) of ipiv names the position exchanged with j-1; with ipiv
  // {1,0,3}, j=3 swaps positions 2 and 3, so list becomes {1,3,2} and parameter 2 ends last.
  for (int j = 2; j <= 3; ++j)
    if (r.ipiv[j - 1] != 0) std::swap(list[j - 2], list[r.ipiv[j - 1] - 1]);
  EXPECT_EQ(list.back(), 2);
  // Parameter 1 solves 4x = 2 and parameter 3 solves 9x = 3; the dropped parameter 2 gets 0.
  expect_close(as_double(r.b), {0.5, 0, 1.0 / 3}, 1e-7, "shifts");
  expect_close(unpack(r.a, 3), {{0.25, 0, 0}, {0, 0, 0}, {0, 0, 1.0 / 9}}, 1e-7, "inverse");
}

TEST(NormalMatrix, FailureLineGoesToTheRightUnits) {
  const std::string line = "\n    1 Columns of the     2 Column matrix are 0.0\n";
  struct Case {
    int iunit;
    bool terminal, file;
  } cases[] = {{0, true, false}, {8, false, true}, {9, true, true}};
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string path = dir.file("list.txt");
    if (c.iunit > 0) {
      // The unit is opened before the solve and closed after it, so the file is complete when
      // read_file reads it.
      ASSERT_EQ(unit_open(c.iunit, path, FileStatus::New, Access::Sequential), IO_OK);
    }
    // The zero second diagonal makes one of the two columns zero, printing the same line as
    // ZeroDiagonalDropsItsParameter.
    Solved r = solve_only({{1, 0}, {0, 0}}, {1, 1}, c.iunit);
    if (c.iunit > 0) unit_close(c.iunit);
    EXPECT_EQ(r.out, c.terminal ? line : "") << "iunit " << c.iunit;
    if (c.iunit > 0) {
      EXPECT_EQ(test::read_file(path), c.file ? line : "") << "iunit " << c.iunit;
    }
  }
}

TEST(NormalMatrix, BandFormScaling) {
  // Tridiagonal [[4,2,0],[2,9,3],[0,3,16]] with band width 1; position 1 is outside the matrix.
  std::vector<float> band{99, 4, 2, 9, 3, 16};
  std::vector<float> b{2, 3, 4}, s(3);
  SCALNM(3, 1, 1.0f, band.data(), b.data(), s.data());
  // The scales are 1/sqrt of the diagonals 4, 9 and 16.
  EXPECT_EQ(s, (std::vector<float>{0.5f, 1.0f / 3.0f, 0.25f}));
  const std::vector<float> scaled{99, 1, 2 * 0.5f * (1.0f / 3.0f), 1, 3 * (1.0f / 3.0f) * 0.25f, 1};
  for (std::size_t k = 0; k < band.size(); ++k) EXPECT_FLOAT_EQ(band[k], scaled[k]) << k;
  EXPECT_EQ(b, (std::vector<float>{1, 1, 1}));

  // The factor scales the diagonal before the root and once more on the way back.
  std::vector<float> band2{99, 4, 2, 9, 3, 16}, b2{2, 3, 4}, s2(3);
  SCALNM(3, 1, 4.0f, band2.data(), b2.data(), s2.data());
  // With factor 4 the scales are 1/sqrt(4*d): 1/4, 1/6 and 1/8; the diagonal, 4*d*s*s, is still 1.
  EXPECT_EQ(s2, (std::vector<float>{0.25f, 1.0f / 6.0f, 0.125f}));
  EXPECT_FLOAT_EQ(band2[1], 1.0f);
  EXPECT_FLOAT_EQ(band2[2], 2.0f / 24.0f);
  UNSCLNM(3, 1, 4.0f, s2.data(), band2.data(), b2.data());
  // Unscaling multiplies each element by s_i*s_j and each diagonal once more by the factor: the
  // first diagonal gives 1*4/16 = 0.25, while the off-diagonal 2/24 becomes 2/24/24.
  const std::vector<float> back{99, 0.25f, 2.0f / 24.0f / 24.0f, 4.0f / 36.0f, 0.0625f / 48.0f, 4.0f / 64.0f};
  for (std::size_t k = 0; k < band2.size(); ++k) EXPECT_FLOAT_EQ(band2[k], back[k]) << k;
  EXPECT_EQ(b2, (std::vector<float>{0.125f, 1.0f / 12.0f, 0.0625f}));
}

TEST(NormalMatrix, FactorLeavingNoPositiveDiagonalDropsTheParameter) {
  // A zero factor would make the scale 1/sqrt(0); the parameter is dropped instead.
  std::vector<float> a{4, 1, 9}, b{2, 3}, s{-1, -1};
  SCALNM(2, 0, 0.0f, a.data(), b.data(), s.data());
  EXPECT_EQ(s, (std::vector<float>{0, 0}));
  for (float x : a) EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(b, (std::vector<float>{0, 0}));
}

}  // namespace
}  // namespace vorn
