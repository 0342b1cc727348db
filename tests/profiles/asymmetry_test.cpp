// The shapes averaged over shifts against that average integrated here to convergence, and their
// curves scanned across the asymmetry: no step anywhere, and slopes that are those of the values.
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

// Value and derivative with respect to ASY of a shape at DX.
struct Point {
  double prof, dasy;
};
using Shape = std::function<Point(double dx, double asy)>;
// The plain profile the shape averages.
using Plain = std::function<double(double dx)>;

// The integral over u in [0, 1] of f(DX + u^2 ASY): 400 pieces of equal shift, each a 12-point
// Gauss-Legendre rule in u, so that every piece spans at most a four-hundredth of ASY.
double converged_average(const Plain& f, double dx, double asy) {
  static const std::vector<std::pair<double, double>> base = [] {
    double x[12], w[12];
    CALCGLEG(0.0, 1.0, 12, x, w);
    std::vector<std::pair<double, double>> r;
    for (int i = 0; i < 12; ++i) r.emplace_back(x[i], w[i]);
    return r;
  }();
  constexpr int M = 400;
  double sum = 0;
  for (int k = 0; k < M; ++k) {
    const double a = std::sqrt(static_cast<double>(k) / M), b = std::sqrt(static_cast<double>(k + 1) / M);
    for (const auto& [x, w] : base) {
      const double u = a + (b - a) * x;
      sum += (b - a) * w * f(dx + u * u * asy);
    }
  }
  return sum;
}

struct Case {
  const char* name;
  Shape shape;
  Plain plain;
  double width;  // the width ASY is scanned in: F of the pseudo-Voigt, sqrt(SIG) of the Gaussian
  double sign;   // of ASY
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

Case gauss(const char* name, double sig, double sign) {
  return {name,
          [sig](double dx, double asy) {
            double p, dpos, dasy, dsig;
            CALCGASY(dx, asy, sig, p, dpos, dasy, dsig);
            return Point{p, dasy};
          },
          [sig](double dx) {
            double p, dpos, dsig;
            CALCGAUS(dx, sig, p, dpos, dsig);
            return p;
          },
          std::sqrt(sig), sign};
}

Case voigt(const char* name, double sig, double gam, double sign) {
  return {name,
          [sig, gam](double dx, double asy) {
            double p, dpos, dasy, dsig, dgam;
            CALCPVAS(dx, asy, sig, gam, p, dpos, dasy, dsig, dgam);
            return Point{p, dasy};
          },
          [sig, gam](double dx) {
            double p, ddx, dsig, dgam;
            CALCPV(dx, sig, gam, p, ddx, dsig, dgam);
            return p;
          },
          GFWHM * std::sqrt(std::max(sig, 1e-6)) + gam, sign};
}

// DX across the averaged peak: fractions of the shift range plus widths on either side.
std::vector<double> points(double asy, double width) {
  std::vector<double> dx;
  for (double a : {0.0, 0.5, 1.0})
    for (double b : {-1.5, -0.5, 0.0, 0.5, 1.5}) dx.push_back(-a * asy + b * width);
  return dx;
}

class AveragedShape : public ::testing::TestWithParam<Case> {};

// ASY from 0 to 5 widths in steps of a two-hundredth of a width, which crosses every place where
// the number of points of the rule changes (Simpson's 3, 5 and 7 points at 2.5 and 3.5 sqrt(SIG),
// its h at each 0.4 F, and those of any rule chosen by the asymmetry).
TEST_P(AveragedShape, FollowsTheConvergedAverageWithoutSteps) {
  const Case& c = GetParam();
  constexpr int STEPS = 1000;
  const double h = 5.0 * c.width / STEPS;
  for (int i = 0; i < STEPS; ++i) {
    const double asy = c.sign * h * i, next = c.sign * h * (i + 1);
    const std::vector<double> dx = points(std::abs(asy), c.width);
    std::vector<Point> now, after;
    double top = 0;
    for (double x : dx) {
      now.push_back(c.shape(c.sign * x, asy));
      after.push_back(c.shape(c.sign * x, next));
      top = std::max(top, now.back().prof);
    }
    if (i % 20 == 0) {
      std::vector<double> ref;
      double reftop = 0;
      for (double x : dx) {
        ref.push_back(converged_average(c.plain, c.sign * x, asy));
        reftop = std::max(reftop, ref.back());
      }
      for (std::size_t k = 0; k < dx.size(); ++k)
        ASSERT_NEAR(now[k].prof, ref[k], 1e-5 * reftop) << "ASY/width " << asy / c.width << " DX " << dx[k];
    }
    // To the next ASY the value changes by the integral of its derivative (trapezoid rule; its own
    // error is near 1E-7 of the maximum at this step): a step in the curve, or a derivative that
    // is not the value's, shows here.
    for (std::size_t k = 0; k < dx.size(); ++k) {
      const double rise = after[k].prof - now[k].prof;
      const double slope = (next - asy) * 0.5 * (now[k].dasy + after[k].dasy);
      ASSERT_NEAR(rise, slope, 1e-6 * top) << "ASY/width " << asy / c.width << " DX " << dx[k];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, AveragedShape,
                         ::testing::Values(gauss("Gaussian", 40, 1), gauss("GaussianNegative", 2.5, -1),
                                           voigt("PseudoVoigt", 40, 8, 1), voigt("MostlyLorentzian", 4, 15, -1),
                                           voigt("Lorentzian", 0, 10, 1), voigt("PseudoVoigtWithoutLorentzian", 40, 0, 1)),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vorn
