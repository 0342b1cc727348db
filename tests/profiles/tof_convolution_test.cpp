// The time-of-flight closed forms against convolutions done here by quadrature: back-to-back
// exponentials with a Gaussian (type 1) and a pseudo-Voigt (types 3-5), the moderator function
// with a Gaussian and a Lorentzian (type 2).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "programs/tanquil/profiles/shapes.h"

namespace vorn {
namespace {

using Fn = std::function<double(double)>;

// Composite Simpson rule with n (even) panels.
double simpson(const Fn& f, double lo, double hi, int n) {
  const double h = (hi - lo) / n;
  double s = f(lo) + f(hi);
  for (int i = 1; i < n; ++i) s += f(lo + i * h) * (i % 2 ? 4 : 2);
  return s * h / 3;
}

// (src * res)(dx) for a source that is zero before t = tlo and negligible after thi: the
// integral is split at 0 and at the resolution centre, finely near it.
double convolve(const Fn& src, const Fn& res, double dx, double tlo, double thi, double w) {
  std::vector<double> cut = {tlo, 0.0, thi};
  for (double c : {dx - 30 * w, dx - 3 * w, dx + 3 * w, dx + 30 * w})
    if (c > tlo && c < thi) cut.push_back(c);
  std::sort(cut.begin(), cut.end());
  double sum = 0;
  for (std::size_t i = 1; i < cut.size(); ++i)
    if (cut[i] > cut[i - 1]) sum += simpson([&](double t) { return src(t) * res(dx - t); }, cut[i - 1], cut[i], 4000);
  return sum;
}

Fn gaussian(double var) {
  return [var](double x) { return std::exp(-x * x / (2 * var)) / std::sqrt(2 * M_PI * var); };
}
Fn lorentzian(double fwhm) {
  return [fwhm](double x) { return fwhm / (2 * M_PI) / (x * x + fwhm * fwhm / 4); };
}
// Unit-area back-to-back exponentials: rise exp(a t) before 0, decay exp(-b t) after.
Fn back_to_back(double a, double b) {
  return [a, b](double t) { return a * b / (a + b) * (t < 0 ? std::exp(a * t) : std::exp(-b * t)); };
}

const std::vector<double> POINTS = {-30, -12, -4, 0, 4, 15, 40, 90};

TEST(TofConvolution, TypeOneIsExponentialsWithGaussian) {
  struct P {
    double a, b, sig;
  };
  for (const P& p : {P{0.3, 0.05, 20}, P{0.1, 0.1, 8}, P{0.8, 0.02, 50}}) {
    for (double dx : POINTS) {
      double prof, d[4];
      CALCTOFA(dx, p.a, p.b, p.sig, prof, d[0], d[1], d[2], d[3]);
      const double want = convolve(back_to_back(p.a, p.b), gaussian(p.sig), dx, -60 / p.a, 60 / p.b, std::sqrt(p.sig));
      EXPECT_NEAR(prof, want, 1e-5 * want + 1e-12) << "alp " << p.a << " bet " << p.b << " DX " << dx;
    }
  }
}

// The total width and mixing of types 3-5 are those of the pseudo-Voigt.
TEST(TofConvolution, TypesThreeToFiveAreExponentialsWithPseudoVoigt) {
  struct P {
    double a, b, sig, gam;
  };
  for (const P& p : {P{0.3, 0.05, 20, 3}, P{0.3, 0.05, 0.0, 6}, P{0.5, 0.03, 60, 8}}) {
    const WidthMix m = mix_widths(GFWHM * std::max(std::sqrt(p.sig), 0.01), p.gam);
    const Fn ga = gaussian((m.G / GFWHM) * (m.G / GFWHM)), lo = lorentzian(m.G);
    const Fn pv = [&](double x) { return m.eta * lo(x) + (1 - m.eta) * ga(x); };
    for (double dx : POINTS) {
      double gam = p.gam, prof, d[5];
      CALCTOFC(dx, p.a, p.b, p.sig, gam, prof, d[0], d[1], d[2], d[3], d[4]);
      // The Lorentzian tails reach far: integrate the source far out.
      const double want = convolve(back_to_back(p.a, p.b), pv, dx, -80 / p.a, 80 / p.b, m.G);
      EXPECT_NEAR(prof, want, 1e-5 * want) << "gam " << p.gam << " DX " << dx;
    }
  }
}

// The moderator function: a slowing-down part, the second difference of exp(-w t) over
// w = (1 -+ k) a, which approximates (a t)^2 exp(-a t), and a storage part with rate b weighted
// by the switch ratio R.
Fn moderator(double a, double b, double R) {
  const double k = 0.05, k1 = 1 + k, k0 = 1 - k;
  const double D = (k1 * a - b) * (a - b) * (k0 * a - b);
  return [=](double t) {
    if (t < 0) return 0.0;
    const double e0 = std::exp(-k0 * a * t), e = std::exp(-a * t), e1 = std::exp(-k1 * a * t);
    const double slow = e1 + e0 - 2 * e;
    const double store = 2 * k * k * a * a * b / D * std::exp(-b * t) + 2 * a / (a - b) * e -
                         k1 * a / (k1 * a - b) * e1 - k0 * a / (k0 * a - b) * e0;
    return a * (1 - k * k) / (2 * k * k) * (slow + R * store);
  };
}

TEST(TofConvolution, ModeratorWithGaussianAndLorentzian) {
  struct P {
    double a, b, R, v, F;
  };
  // The last set is broad enough that the a family meets the asymptotic scaled erfc right at
  // the peak, one rate after the other.
  for (const P& p : {P{0.3, 0.04, 0.5, 20, 4}, P{0.2, 0.15, 0.8, 10, 2}, P{0.3, 0.04, 0.5, 800, 30}}) {
    for (double dx : {-30.0, -8.0, -2.0, -0.5, 0.0, 0.5, 2.0, 6.0, 20.0, 60.0}) {
      const ModResult g = CALCMODG(dx, p.a, p.b, p.v, p.R), l = CALCMODL(dx, p.a, p.b, p.F, p.R);
      const double wg = convolve(moderator(p.a, p.b, p.R), gaussian(p.v), dx, 0, 80 / p.b, std::sqrt(p.v));
      const double wl = convolve(moderator(p.a, p.b, p.R), lorentzian(p.F), dx, 0, 80 / p.b, p.F);
      // The asymptotic scaled erfc, used from argument 6 on, is good to 0.5%.
      const double tol = p.v > 100 ? 2e-2 : 1e-5;
      EXPECT_NEAR(g.val, wg, tol * std::max(wg, 1e-3)) << "v " << p.v << " DX " << dx;
      EXPECT_NEAR(l.val, wl, 1e-5 * wl) << "F " << p.F << " DX " << dx;
    }
  }
}

}  // namespace
}  // namespace vorn
