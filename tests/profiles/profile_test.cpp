// Every kind and profile type through the dispatcher: unit area and analytic derivatives
// against central differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "programs/tanquil/profiles/shapes.h"

namespace vorn {
namespace {

struct Case {
  const char* name;
  const char* htype;
  int ptype;
  int npar;
  std::vector<double> par;  // PAR(1..npar); the position PAR(1) only places XP
  double width;             // rough peak width in position units
  double range;             // integration half-range in position units
  double unit;              // shape unit per position unit (us per ms, 0.01 deg per deg, 1)
  std::vector<double> dx;   // points, in peak widths from the peak
  // Relative step of the differences: small where the number of integration points changes
  // with the parameters (the profile steps there), larger for the time-of-flight moderator
  // shapes, whose closed forms carry rounding noise near 1e-9.
  double step = 1e-5;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::vector<double> EDGES = {-4.0, -1.5, -0.5, 0.0, 0.3, 1.2, 3.0, 6.0};

const std::vector<Case> CASES = {
    {"T1", "PNT ", 1, 5, {10, 1, 0.3, 0.05, 20}, 0.01, 20, 1000, EDGES, 1e-3},
    {"T2", "PNT ", 2, 7, {10, 1, 0.3, 0.04, 0.4, 20, 3}, 0.01, 20, 1000, EDGES, 1e-3},
    {"T2 bet=alp", "PNT ", 2, 7, {10, 1, 0.1, 0.1, 0.6, 15, 2}, 0.01, 20, 1000, EDGES, 1e-3},
    {"T2 bet=0.95alp", "PNT ", 2, 7, {10, 1, 0.2, 0.19, 0.6, 15, 2}, 0.01, 20, 1000, EDGES, 1e-3},
    {"T3", "PNT ", 3, 6, {10, 1, 0.3, 0.05, 20, 3}, 0.01, 20, 1000, EDGES, 1e-3},
    {"T4", "PNT ", 4, 6, {10, 1, 0.5, 0.03, 60, 8}, 0.01, 20, 1000, EDGES, 1e-3},
    {"T5", "PNT ", 5, 6, {10, 1, 0.2, 0.08, 5, 1.5}, 0.01, 20, 1000, EDGES, 1e-3},
    {"NC1", "PNC ", 1, 4, {30, 1, 5, 40}, 0.1, 60, 100, EDGES},
    {"NC1 seven points", "PNC ", 1, 4, {30, 1, -30, 40}, 0.1, 60, 100, EDGES},
    {"NC2", "PNC ", 2, 5, {30, 1, 5, 40, 8}, 0.1, 60, 100, EDGES},
    {"NC2 wide asy", "PNC ", 2, 5, {30, 1, -45, 40, 8}, 0.1, 60, 100, EDGES},
    {"XC2 asy five widths", "PXC ", 2, 5, {30, 1, 115, 40, 8}, 0.3, 60, 100, EDGES},
    {"NC3 A>B 30", "PNC ", 3, 6, {30, 1, 0.09, 0.02, 40, 8}, 0.1, 60, 100, EDGES},
    {"NC4 A<B 30", "PNC ", 4, 6, {30, 1, 0.02, 0.07, 40, 8}, 0.1, 60, 100, EDGES},
    {"XC1", "PXC ", 1, 4, {30, 1, 5, 40}, 0.1, 60, 100, EDGES},
    {"XC2", "PXC ", 2, 5, {30, 1, 5, 40, 8}, 0.1, 60, 100, EDGES},
    {"XC3 A>B 150", "PXC ", 3, 6, {150, 1, 0.09, 0.02, 40, 8}, 0.1, 60, 100, EDGES},
    {"XC4 A<B 150", "PXC ", 4, 6, {150, 1, 0.02, 0.07, 40, 8}, 0.1, 60, 100, EDGES},
    {"XC5 A>B 8", "PXC ", 5, 6, {8, 1, 0.032, 0.01, 20, 4}, 0.1, 60, 100, EDGES},
    {"XC5 A<B 120", "PXC ", 5, 6, {120, 1, 0.01, 0.05, 20, 4}, 0.1, 60, 100, EDGES},
    {"XE1", "PXE ", 1, 3, {50, 1, 0.01}, 0.1, 60, 1, EDGES},
    {"XE2", "PXE ", 2, 4, {50, 1, 0.01, 0.05}, 0.1, 60, 1, EDGES},
};

// Profile at a point 100 x XP with the peak at par[0]: DX follows the peak.
struct Eval {
  double prof;
  double deriv[10];
};
Eval eval(const Case& c, const std::vector<double>& par, double xp, double dx) {
  double p[10] = {};
  std::copy(par.begin(), par.end(), p);
  Eval e{};
  EXPECT_TRUE(calc_profile(c.htype, xp, c.ptype, p, dx, e.prof, e.deriv));
  return e;
}

// Trapezoid sum over a fine core around the peak and geometric steps out to the range.
double integrate(const std::function<double(double)>& f, double w, double range) {
  std::vector<double> x;
  const double core = 60 * w, h = w / 100;
  for (double t = -core; t <= core; t += h) x.push_back(t);
  for (double t = core * 1.01; t < range; t *= 1.01) {
    x.push_back(t);
    x.insert(x.begin(), -t);
  }
  double sum = 0, fprev = f(x[0]);
  for (std::size_t i = 1; i < x.size(); ++i) {
    const double fi = f(x[i]);
    sum += 0.5 * (fi + fprev) * (x[i] - x[i - 1]);
    fprev = fi;
  }
  return sum;
}

class EveryShape : public ::testing::TestWithParam<Case> {};

TEST_P(EveryShape, HasUnitArea) {
  const Case& c = GetParam();
  const double xp = 100 * c.par[0];
  const double area = integrate([&](double dx) { return eval(c, c.par, xp, dx).prof; }, c.width, c.range);
  EXPECT_NEAR(area * c.unit, 1.0, 1e-3);
}

TEST_P(EveryShape, DerivativesMatchCentralDifferences) {
  const Case& c = GetParam();
  // The point stays where it is while the peak or a parameter moves.
  for (int k = 1; k <= c.npar; ++k) {
    if (k == 2) continue;
    std::vector<double> ana, num;
    for (double t : c.dx) {
      const double dx = t * c.width;
      const double xp = 100 * (c.par[0] + dx);
      ana.push_back(eval(c, c.par, xp, dx).deriv[k - 1]);
      std::vector<double> up = c.par, dn = c.par;
      double h, fu, fd;
      if (k == 1) {
        h = c.step * c.width;
        fu = eval(c, up, xp, dx - h).prof;
        fd = eval(c, dn, xp, dx + h).prof;
      } else {
        h = c.step * std::abs(c.par[k - 1]);
        up[k - 1] += h;
        dn[k - 1] -= h;
        fu = eval(c, up, xp, dx).prof;
        fd = eval(c, dn, xp, dx).prof;
      }
      num.push_back((fu - fd) / (2 * h));
    }
    double top = 0;
    for (double a : ana) top = std::max(top, std::abs(a));
    for (std::size_t i = 0; i < ana.size(); ++i)
      EXPECT_NEAR(ana[i], num[i], 1e-4 * std::abs(num[i]) + 1e-6 * top)
          << "PAR(" << k << ") at DX = " << c.dx[i] << " widths";
  }
}

TEST_P(EveryShape, DerivativeTwoIsTheProfile) {
  const Case& c = GetParam();
  const Eval e = eval(c, c.par, 100 * c.par[0], 0.2 * c.width);
  EXPECT_GT(e.prof, 0);
  EXPECT_EQ(e.deriv[1], e.prof);
  for (int k = c.npar + 1; k <= 10; ++k) EXPECT_EQ(e.deriv[k - 1], 0.0) << k;
}

INSTANTIATE_TEST_SUITE_P(Profiles, EveryShape, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           std::string n = i.param.name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace vorn
