// CALCPROF at its float interface, its refusals, and the shapes at their limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lib/base/units.h"
#include "programs/tanquil/profiles/profiles.h"
#include "programs/tanquil/profiles/shapes.h"

namespace vorn {
namespace {

TEST(Calcprof, UnknownKindOrTypeIsReportedAndRefused) {
  struct Bad {
    const char* htype;
    int ptype;
    const char* line;
  };
  const Bad bad[] = {
      {"PNC ", 5, " **** Unknown peak shape function  5 - Programmer error ****"},
      {"PXE ", 3, " **** Unknown peak shape function  3 - Programmer error ****"},
      {"PNT ", 6, " **** Unknown peak shape function  6 - Programmer error ****"},
      {"PXC ", 0, " **** Unknown peak shape function  0 - Programmer error ****"},
      {"PNE ", 1, " **** Unknown peak shape function  1 - Programmer error ****"},
      {"PX", 1, " **** Unknown peak shape function  1 - Programmer error ****"},
  };
  for (const Bad& b : bad) {
    float par[10] = {30, 1, 0.02f, 0.01f, 40, 8, 1, 1, 1, 1};
    float prof = -1, deriv[10];
    for (float& d : deriv) d = -1;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(CALCPROF(b.htype, 3000, b.ptype, par, 0.01f, prof, deriv));
    unit_flush_stdout();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(b.line) + "\n") << b.htype << b.ptype;
    EXPECT_EQ(prof, 0.0f);
    for (float d : deriv) EXPECT_EQ(d, 0.0f);
  }
}

TEST(Calcprof, FloatInterfaceCarriesTheDoubleResult) {
  struct Ok {
    const char* htype;
    int ptype;
    std::vector<float> par;
    float dx;
  };
  const Ok ok[] = {
      {"PNT ", 1, {10, 1, 0.3f, 0.05f, 20}, 0.004f},
      {"PNT ", 2, {10, 1, 0.3f, 0.04f, 0.4f, 20, 3}, -0.002f},
      {"PNT ", 4, {10, 1, 0.3f, 0.05f, 20, 3}, 0.01f},
      {"PNC ", 1, {30, 1, 5, 40}, -0.05f},
      {"PXC ", 2, {30, 1, 5, 40, 8}, 0.05f},
      {"PXC ", 5, {150, 1, 0.02f, 0.01f, 40, 8}, 0.02f},
      {"PXE ", 2, {50, 1, 0.01f, 0.05f}, 0.03f},
  };
  for (const Ok& c : ok) {
    float par[10] = {};
    double pard[10] = {};
    for (std::size_t i = 0; i < c.par.size(); ++i) pard[i] = par[i] = c.par[i];
    const float xp = 100 * (par[0] + c.dx);
    float prof, deriv[10];
    double profd, derivd[10];
    ASSERT_TRUE(CALCPROF(c.htype, xp, c.ptype, par, c.dx, prof, deriv));
    ASSERT_TRUE(calc_profile(c.htype, xp, c.ptype, pard, c.dx, profd, derivd));
    EXPECT_GT(prof, 0.0f);
    EXPECT_EQ(prof, static_cast<float>(profd));
    EXPECT_EQ(deriv[1], prof);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(deriv[k], static_cast<float>(derivd[k])) << c.htype << c.ptype << k;
    for (std::size_t i = 0; i < c.par.size(); ++i) EXPECT_EQ(par[i], c.par[i]);
  }
}

TEST(Calcprof, SmallGamOfTypesThreeToFiveIsRaisedAndKept) {
  for (int type = 3; type <= 5; ++type) {
    float low[10] = {10, 1, 0.3f, 0.05f, 20, 0.05f}, floor[10] = {10, 1, 0.3f, 0.05f, 20, 0.1f};
    float p1, p2, d1[10], d2[10];
    ASSERT_TRUE(CALCPROF("PNT ", 1000, type, low, 0.003f, p1, d1));
    ASSERT_TRUE(CALCPROF("PNT ", 1000, type, floor, 0.003f, p2, d2));
    EXPECT_EQ(low[5], 0.1f);
    EXPECT_EQ(p1, p2);
  }
}

// One value per kind and type through the dispatcher, so that every parameter sits in its slot and
// unit: made once by an independent evaluation in Python of the shape formulas (mpmath quadrature
// for the time-of-flight convolutions, scipy's quad for the asymmetric shapes). The asymmetric
// rows lie where a number of points counted from the parameters would change (Simpson's 3, 5, 7
// points; its h = 1, 2; Gauss-Legendre 4, 40 and 20 points) and hold the integrals to convergence.
TEST(Calcprof, ParametersMeanTheirNamesAndUnits) {
  struct Ref {
    const char* htype;
    int ptype;
    std::vector<double> par;
    double dx, prof;
  };
  const Ref ref[] = {
      {"PNC ", 1, {30, 1, -25, 100}, -0.15, 0.00534122259},
      {"PNC ", 1, {30, 1, -26, 100}, -0.15, 0.005237713676},
      {"PXC ", 1, {30, 1, -36, 100}, -0.3, 0.0001153977767},
      {"PNC ", 2, {30, 1, 18, 40, 8}, -0.12, 0.02704540181},
      {"PXC ", 2, {30, 1, 18.7, 40, 8}, -0.12, 0.02709289735},
      {"PXC ", 3, {40, 1, 0.03, 0.012, 6, 6}, -0.05, 0.04741206131},
      {"PNC ", 4, {25, 1, 0.02, 0.03, 30, 0}, -0.2, 0.002037572347},
      {"PXC ", 5, {150, 1, 0.02, 0.05, 20, 4}, 0.15, 0.01768476326},
      {"PXE ", 1, {50, 1, 0.0004}, 0.01, 17.60326616},
      {"PXE ", 2, {50, 1, 0.0004, 0.05}, 0.03, 5.964858022},
      {"PNT ", 1, {10, 1, 0.3, 0.05, 20}, 0.004, 0.03137605604},
      {"PNT ", 2, {10, 1, 0.3, 0.04, 0.4, 20, 3}, 0.006, 0.03177764548},
      {"PNT ", 4, {10, 1, 0.3, 0.05, 20, 3}, -0.005, 0.01447740106},
  };
  for (const Ref& r : ref) {
    double par[10] = {}, prof, d[10];
    std::copy(r.par.begin(), r.par.end(), par);
    ASSERT_TRUE(calc_profile(r.htype, 100 * (r.par[0] + r.dx), r.ptype, par, r.dx, prof, d));
    EXPECT_NEAR(prof, r.prof, 1e-6 * r.prof) << r.htype << r.ptype << " par " << r.par[2];
  }
}

bool finite_all(double prof, const double d[10]) {
  if (!std::isfinite(prof)) return false;
  for (int k = 0; k < 10; ++k)
    if (!std::isfinite(d[k])) return false;
  return true;
}

// Zero widths, zero or equal rates, huge asymmetry and the ends of the 2-theta range never
// give NaN or infinity.
TEST(Calcprof, DegenerateParametersStayFinite) {
  struct Deg {
    const char* htype;
    int ptype;
    std::vector<double> par;
    double xp;
  };
  const Deg deg[] = {
      {"PNT ", 1, {10, 1, 0, 0, 0}, 1000},
      {"PNT ", 1, {10, 1, 0.2, 0.2, -5}, 1000},
      {"PNT ", 2, {10, 1, 0.2, 0.2, 0.5, 0, 0}, 1000},
      {"PNT ", 2, {10, 1, 0.2, 0.19, 0.5, 20, 0}, 1000},
      {"PNT ", 2, {10, 1, 0.2, 0.21, 0.5, 0, 3}, 1000},
      {"PNT ", 2, {10, 1, 0, 0, 0, 20, 3}, 1000},
      {"PNT ", 3, {10, 1, 0, 0, 0, 0}, 1000},
      {"PNC ", 1, {30, 1, 0, 0}, 3000},
      {"PNC ", 2, {30, 1, 1e6, 0, 0}, 3000},
      {"PNC ", 3, {90, 1, 0.02, 0.01, 40, 8}, 9000},
      {"PXC ", 4, {0.5, 1, 0.3, 0.01, 40, 8}, 50},
      {"PXC ", 5, {179.5, 1, 0.01, 0.3, 0, 0}, 17950},
      {"PXC ", 3, {30, 1, 0.02, 0.02, -4, -1}, 3000},
      {"PXE ", 1, {50, 1, 0}, 5000},
      {"PXE ", 2, {50, 1, -1, -1}, 5000},
  };
  for (const Deg& c : deg) {
    for (double dx : {-0.5, -0.01, 0.0, 0.001, 0.2}) {
      double par[10] = {}, prof, d[10];
      std::copy(c.par.begin(), c.par.end(), par);
      ASSERT_TRUE(calc_profile(c.htype, c.xp, c.ptype, par, dx, prof, d));
      EXPECT_TRUE(finite_all(prof, d)) << c.htype << c.ptype << " par " << c.par[2] << " DX " << dx;
    }
  }
}

TEST(Shapes, LimitsOfTheAsymmetricShapes) {
  double g, gp, gs, a, ap, aa, as;
  // No asymmetry: the Gaussian itself.
  CALCGAUS(7.0, 40, g, gp, gs);
  CALCGASY(7.0, 0.0, 40, a, ap, aa, as);
  EXPECT_DOUBLE_EQ(a, g);
  EXPECT_DOUBLE_EQ(ap, gp);
  EXPECT_DOUBLE_EQ(as, gs);

  // No Lorentzian width: a Gaussian of FWHM 2.35482 sqrt(SIG); no width at all: 0.001.
  double p, px, ps, pg;
  CALCPV(7.0, 40, 0.0, p, px, ps, pg);
  EXPECT_NEAR(p, g, 1e-12);
  CALCPV(0.0, 0.0, 0.0, p, px, ps, pg);
  EXPECT_NEAR(p, 1.0 / (0.001 * SQRT2PI), 1e-9);

  // No axial divergence: the pseudo-Voigt, with a start derivative for S/L and H/L whose
  // sign follows the sign of the peak position.
  double v, vx, vs, vg, x, xpos, dsl, dhl, xs, xg;
  CALCPV(7.0, 40, 8, v, vx, vs, vg);
  CALCPVAX(7.0, 3000, 0, 0, 40, 8, x, xpos, dsl, dhl, xs, xg);
  EXPECT_EQ(x, v);
  EXPECT_EQ(xpos, -vx);
  EXPECT_EQ(dsl, 0.002);
  EXPECT_EQ(dhl, 0.002);
  CALCPVAX(7.0, 5.0, 0, 0, 40, 8, x, xpos, dsl, dhl, xs, xg);
  EXPECT_EQ(dsl, -0.002);
  EXPECT_EQ(dhl, -0.002);

  // At 90 degrees axial divergence does not shift the peak; just below, the range is narrow.
  CALCPVAX(7.0, 9000, 0.02, 0.01, 40, 8, x, xpos, dsl, dhl, xs, xg);
  EXPECT_NEAR(x, v, 1e-12);
  CALCPVAX(7.0, 8999, 0.02, 0.01, 40, 8, x, xpos, dsl, dhl, xs, xg);
  EXPECT_NEAR(x, v, 1e-4 * v);
}

TEST(Shapes, PseudoVoigtWidthRule) {
  struct W {
    double gg, gl, G, eta;
  };
  for (const W& w : {W{1, 1, 1.6346428492608498, 0.6825391922897744}, W{2, 0.5, 2.27301505020214, 0.27858158549979906},
                     W{3, 0, 3, 0}}) {
    const WidthMix m = mix_widths(w.gg, w.gl);
    EXPECT_NEAR(m.G, w.G, 1e-13);
    EXPECT_NEAR(m.eta, w.eta, 1e-13);
  }
}

TEST(Shapes, GaussLegendreRules) {
  double x[5], w[5];
  CALCGLEG(-1, 1, 2, x, w);
  EXPECT_NEAR(x[0], -0.5773502691896258, 1e-12);
  EXPECT_NEAR(x[1], 0.5773502691896258, 1e-12);
  EXPECT_NEAR(w[0], 1.0, 1e-12);
  EXPECT_NEAR(w[1], 1.0, 1e-12);
  // Five points are exact up to degree 9, on any interval; the middle node is the centre.
  CALCGLEG(0, 2, 5, x, w);
  double s0 = 0, s9 = 0;
  for (int i = 0; i < 5; ++i) {
    s0 += w[i];
    s9 += w[i] * std::pow(x[i], 9);
  }
  EXPECT_NEAR(s0, 2.0, 1e-12);
  EXPECT_NEAR(s9, 102.4, 1e-10);
  EXPECT_DOUBLE_EQ(x[2], 1.0);
  EXPECT_LT(x[0], x[1]);
}

// Within 1% of the rates where the closed forms divide by zero the moderator shapes are
// interpolated; the values join the closed forms at the edges and run smoothly through.
TEST(Shapes, ModeratorShapesAcrossEqualRates) {
  const double a = 0.2;
  for (double w : {0.95 * a, a, 1.05 * a}) {
    for (double dx : {-10.0, 0.0, 8.0}) {
      const double in = CALCMODG(dx, a, w * 1.0099999, 15, 0.6).val, out = CALCMODG(dx, a, w * 1.0100001, 15, 0.6).val;
      EXPECT_NEAR(in, out, 1e-6 * std::abs(out));
      const double lo = CALCMODL(dx, a, w * 0.99, 3, 0.6).val, mid = CALCMODL(dx, a, w, 3, 0.6).val,
                   hi = CALCMODL(dx, a, w * 1.01, 3, 0.6).val;
      EXPECT_NEAR(mid, 0.5 * (lo + hi), 1e-4 * std::abs(mid));
    }
  }
}

}  // namespace
}  // namespace vorn
