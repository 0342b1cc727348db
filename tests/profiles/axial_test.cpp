// The axial-divergence shape against its integral evaluated here to convergence, scanned across
// S/L, H/L and the angle (low angles, where PHIMIN is 0, and either side of 90 degrees).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "programs/tanquil/profiles/shapes.h"

namespace vorn {
namespace {

constexpr double RAD = PI / 180.0;

// The weight of the angle PHI at the point's angle T (degrees): the sample and detector
// half-heights over the radius A and B, H = abs(cos T) / sqrt(sin^2 T - sin^2 PHI), and past the
// inflection angle 2 min(A, B) H / cos PHI, before it ((A + B) H - 1) / cos PHI.
double weight(double T, double phi, double A, double B, bool beyond) {
  const double E = std::sin((T - phi) * RAD) * std::sin((T + phi) * RAD);
  const double H = E > 0 ? std::abs(std::cos(T * RAD)) / std::sqrt(E) : 0.0;
  const double c = std::cos(phi * RAD);
  return beyond ? 2.0 * std::min(A, B) * H / c : ((A + B) * H - 1.0) / c;
}

// The integral over PHI from PHIMIN to T of weight x pseudo-Voigt at DX + 100 (T - PHI), over
// that of the weight: with PHI = T - (T - PHIMIN) v^2 on either side of the inflection angle,
// 60 equal pieces of v, each a 12-point Gauss-Legendre rule.
double converged_axial(double DX, double T, double A, double B, double SIG, double GAM) {
  const double ct = std::cos(T * RAD);
  auto acs = [](double c) { return std::acos(std::clamp(c, -1.0, 1.0)) / RAD; };
  const double x = ct * std::sqrt(1.0 + (A + B) * (A + B));
  const double phimin = std::abs(x) <= 1.0 ? acs(x) : (x > 0 ? 0.0 : 180.0);
  if (std::abs(T - phimin) < 1e-9) {
    // No range to integrate over: the pseudo-Voigt itself.
    double P, ddx, dsig, dgam;
    CALCPV(DX, SIG, GAM, P, ddx, dsig, dgam);
    return P;
  }
  const double phi1 = (A == 0 || B == 0) ? T : acs(ct * std::sqrt(1.0 + (A - B) * (A - B)));
  const double v1 = std::sqrt(1.0 - std::clamp((phi1 - phimin) / (T - phimin), 0.0, 1.0));
  double gx[12], gw[12];
  CALCGLEG(0.0, 1.0, 12, gx, gw);
  double sw = 0, sp = 0;
  for (const bool beyond : {true, false}) {
    const double lo = beyond ? 0.0 : v1, hi = beyond ? v1 : 1.0;
    constexpr int M = 60;
    for (int k = 0; k < M; ++k) {
      const double a = lo + (hi - lo) * k / M, b = lo + (hi - lo) * (k + 1) / M;
      for (int i = 0; i < 12; ++i) {
        const double v = a + (b - a) * gx[i];
        const double phi = T - (T - phimin) * v * v;
        const double g = (b - a) * gw[i] * v * weight(T, phi, A, B, beyond);
        double P, ddx, dsig, dgam;
        CALCPV(DX + 100.0 * (T - phimin) * v * v, SIG, GAM, P, ddx, dsig, dgam);
        sw += g;
        sp += g * P;
      }
    }
  }
  return sp / sw;
}

struct Axial {
  double prof, dsl, dhl;
};
Axial axial(double DX, double T, double A, double B, double SIG, double GAM) {
  Axial r{};
  double dpos, dsig, dgam;
  CALCPVAX(DX, 100.0 * T, A, B, SIG, GAM, r.prof, dpos, r.dsl, r.dhl, dsig, dgam);
  return r;
}

// DX across the peak and its tail towards the axial shift.
std::vector<double> points(double T, double A, double B, double F) {
  const double x = std::cos(T * RAD) * std::sqrt(1.0 + (A + B) * (A + B));
  const double phimin = std::abs(x) <= 1.0 ? std::acos(x) / RAD : (x > 0 ? 0.0 : 180.0);
  const double shift = 100.0 * (T - phimin);
  std::vector<double> dx;
  for (double a : {0.0, 0.1, 0.5, 1.0})
    for (double b : {-1.5, -0.5, 0.0, 0.5, 1.5}) dx.push_back(-a * shift + b * F);
  return dx;
}

struct Scan {
  const char* name;
  double T, A, B, sig, gam;
  int vary;  // 1: S/L from 0 to A, 2: H/L from 0 to B, 3: the angle from 0 to T
  int steps;
};

void PrintTo(const Scan& s, std::ostream* os) { *os << s.name; }

class AxialShape : public ::testing::TestWithParam<Scan> {};

// Points within 5E-7 of the peak's maximum of the converged integral, so that no two neighbouring
// parameter values differ by a step of 1E-6; along S/L and H/L the value also changes between
// neighbours by the integral of its derivative (trapezoid rule): no step between them either.
TEST_P(AxialShape, FollowsTheConvergedIntegralWithoutSteps) {
  const Scan& s = GetParam();
  const double F = GFWHM * std::sqrt(s.sig) + s.gam;
  for (int i = 1; i < s.steps; ++i) {
    const double f = static_cast<double>(i) / s.steps, g = static_cast<double>(i + 1) / s.steps;
    double T = s.T, A = s.A, B = s.B, A2 = A, B2 = B;
    if (s.vary == 1) A = f * s.A, A2 = g * s.A;
    if (s.vary == 2) B = f * s.B, B2 = g * s.B;
    if (s.vary == 3) T = f * s.T;
    const std::vector<double> dx = points(T, A, B, F);
    // Along S/L and H/L every fifth value against the integral, the others by their slopes.
    const bool against_integral = s.vary == 3 || i % 5 == 1;
    std::vector<Axial> now;
    std::vector<double> ref;
    double top = 0;
    for (double x : dx) {
      now.push_back(axial(x, T, A, B, s.sig, s.gam));
      top = std::max(top, now.back().prof);
      if (against_integral) ref.push_back(converged_axial(x, T, A, B, s.sig, s.gam));
    }
    for (std::size_t k = 0; k < dx.size(); ++k) {
      if (against_integral) {
        ASSERT_NEAR(now[k].prof, ref[k], 5e-7 * top) << "T " << T << " S/L " << A << " H/L " << B << " DX " << dx[k];
      }
      if (s.vary == 3) continue;
      const Axial next = axial(dx[k], T, A2, B2, s.sig, s.gam);
      const double slope =
          s.vary == 1 ? 0.5 * (A2 - A) * (now[k].dsl + next.dsl) : 0.5 * (B2 - B) * (now[k].dhl + next.dhl);
      ASSERT_NEAR(next.prof - now[k].prof, slope, 1e-6 * top)
          << "T " << T << " S/L " << A << " H/L " << B << " DX " << dx[k];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, AxialShape,
                         ::testing::Values(Scan{"SLat30", 30, 0.1, 0.02, 40, 8, 1, 300},
                                           Scan{"HLat150", 150, 0.05, 0.08, 20, 4, 2, 300},
                                           Scan{"HLatLowAngle", 3, 0.3, 0.1, 40, 8, 2, 300},
                                           Scan{"AngleTo178", 178, 0.03, 0.01, 20, 4, 3, 89},
                                           Scan{"SLJustBelow90", 89.99, 0.1, 0.05, 40, 8, 1, 100},
                                           Scan{"HLJustAbove90", 90.02, 0.1, 0.05, 40, 8, 2, 100}),
                         [](const ::testing::TestParamInfo<Scan>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vorn
