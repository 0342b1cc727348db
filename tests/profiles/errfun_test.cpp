#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "programs/tanquil/profiles/shapes.h"
#include "tests/profiles/errfun_table.h"

namespace vorn {
namespace {

using test::ERFC_REF;
using test::EXER_REF;
using test::EXPI_REF;

double rel(double got, double want) { return std::abs(got - want) / std::abs(want); }

TEST(Erfc, MatchesReferenceTable) {
  for (const auto& r : ERFC_REF) EXPECT_LT(rel(CALCERFC(r.x), r.erfc), 1e-14) << "x = " << r.x;
}

TEST(Erfc, FixedPointsSymmetryAndCutOff) {
  EXPECT_EQ(CALCERFC(0.0), 1.0);
  EXPECT_DOUBLE_EQ(CALCERFC(-0.3), 2.0 - CALCERFC(0.3));
  EXPECT_EQ(CALCERFC(6.375), 0.0);
  EXPECT_EQ(CALCERFC(7.0), 0.0);
  EXPECT_EQ(CALCERFC(-7.0), 2.0);
}

TEST(ExpErfc, ErfcFormMatchesReferenceTable) {
  for (const auto& r : EXER_REF) {
    double v, dv;
    CALCEXER(r.b, r.a, 0, v, dv);
    EXPECT_LT(rel(v, r.v), 1e-13) << "B = " << r.b << " A = " << r.a;
    EXPECT_LT(rel(dv, r.dv), 1e-11) << "B = " << r.b << " A = " << r.a;
  }
}

// The asymptotic form exp(B) 2/sqrt(pi) / (A + sqrt(A^2 + 4/pi)) is within 0.5% of the true value
// from A = 6 on, and is what A >= 6 or MODE 1 get.
TEST(ExpErfc, FormsByRegion) {
  auto asym = [](double b, double a) {
    return std::exp(b) * (2.0 / std::sqrt(M_PI)) / (a + std::sqrt(a * a + 4.0 / M_PI));
  };
  double v, dv;
  CALCEXER(-1.0, 6.0, 0, v, dv);
  EXPECT_DOUBLE_EQ(v, asym(-1.0, 6.0));
  EXPECT_NEAR(dv, -v / std::sqrt(36.0 + 4.0 / M_PI), 1e-15);
  const double exact6 = std::exp(-1.0 + 36.0) * std::erfc(6.0);
  EXPECT_GT(rel(v, exact6), 1e-3);
  EXPECT_LT(rel(v, exact6), 6e-3);

  CALCEXER(-1.0, 5.99, 0, v, dv);
  EXPECT_LT(rel(v, std::exp(-1.0 + 5.99 * 5.99) * std::erfc(5.99)), 1e-13);
  CALCEXER(-1.0, 2.0, 1, v, dv);
  EXPECT_DOUBLE_EQ(v, asym(-1.0, 2.0));

  CALCEXER(-1.0, -6.375, 0, v, dv);
  const double s = 6.375 * 6.375 - 1.0;
  EXPECT_DOUBLE_EQ(v, 2.0 * std::exp(s));
  EXPECT_DOUBLE_EQ(dv, 2.0 * -6.375 * v);

  // Exponentials at or below -75 vanish instead of underflowing into noise.
  CALCEXER(-80.0, 1.0, 0, v, dv);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(dv, 0.0);
}

// The series serves |z| < 4 and a band along the negative real axis, the continued fraction the
// rest; 3+0i and -10+1i are series points, 5+0i a continued-fraction point. Both reach about
// 1e-13; the continued fraction just beyond x = -32 misses a term near exp(x), 1e-12 there.
TEST(ExpIntegral, MatchesReferenceTable) {
  for (const auto& r : EXPI_REF) {
    const std::complex<double> got = CALCEXPI(r.x, r.y), want(r.re, r.im);
    EXPECT_LT(std::abs(got - want) / std::abs(want), 1e-12) << "z = " << r.x << " + " << r.y << "i";
  }
}

}  // namespace
}  // namespace vorn
