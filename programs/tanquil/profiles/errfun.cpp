// erfc, the scaled erfc exp(B) exp(A^2) erfc(A) and exp(z) E1(z).
#include <cmath>
#include <complex>

#include "programs/tanquil/profiles/shapes.h"

namespace vorn {

namespace {

// Rational Chebyshev approximations of erf and erfc (Math. Comp. 23, 631-637 (1969)),
// the double-precision coefficient sets.
constexpr double ERF_A[5] = {3.16112374387056560e00, 1.13864154151050156e02, 3.77485237685302021e02,
                             3.20937758913846947e03, 1.85777706184603153e-1};
constexpr double ERF_B[4] = {2.36012909523441209e01, 2.44024637934444173e02, 1.28261652607737228e03,
                             2.84423683343917062e03};
constexpr double ERFC_C[9] = {5.64188496988670089e-1, 8.88314979438837594e00, 6.61191906371416295e01,
                              2.98635138197400131e02, 8.81952221241769090e02, 1.71204761263407058e03,
                              2.05107837782607147e03, 1.23033935479799725e03, 2.15311535474403846e-8};
constexpr double ERFC_D[8] = {1.57449261107098347e01, 1.17693950891312499e02, 5.37181101862009858e02,
                              1.62138957456669019e03, 3.29079923573345963e03, 4.36261909014324716e03,
                              3.43936767414372164e03, 1.23033935480374942e03};
constexpr double ERFC_P[6] = {3.05326634961232344e-1, 3.60344899949804439e-1, 1.25781726111229246e-1,
                              1.60837851487422766e-2, 6.58749161529837803e-4, 1.63153871373020978e-2};
constexpr double ERFC_Q[5] = {2.56852019228982242e00, 1.87295284992346725e00, 5.27905102951428412e-1,
                              6.05183413124413191e-2, 2.33520497626869185e-3};
constexpr double ONE_OVER_SQRTPI = 0.56418958354775628695;

// erfc of a >= 0.
double erfc_pos(double a) {
  if (a < 0.477) {
    double erf = 0;
    if (a < 1e-10) {
      erf = a * ERF_A[3] / ERF_B[3];
    } else {
      const double a2 = a * a;
      double num = ERF_A[4] * a2, den = a2;
      for (int i = 0; i < 3; ++i) {
        num = (num + ERF_A[i]) * a2;
        den = (den + ERF_B[i]) * a2;
      }
      erf = a * (num + ERF_A[3]) / (den + ERF_B[3]);
    }
    return 1.0 - erf;
  }
  if (a < 4.0) {
    double num = ERFC_C[8] * a, den = a;
    for (int i = 0; i < 7; ++i) {
      num = (num + ERFC_C[i]) * a;
      den = (den + ERFC_D[i]) * a;
    }
    return std::exp(-a * a) * (num + ERFC_C[7]) / (den + ERFC_D[7]);
  }
  if (a < 6.375) {
    const double r = 1.0 / (a * a);
    double num = ERFC_P[5] * r, den = r;
    for (int i = 0; i < 4; ++i) {
      num = (num + ERFC_P[i]) * r;
      den = (den + ERFC_Q[i]) * r;
    }
    const double rat = r * (num + ERFC_P[4]) / (den + ERFC_Q[4]);
    return std::exp(-a * a) / a * (ONE_OVER_SQRTPI - rat);
  }
  return 0.0;
}

// exp(t), with arguments at or below -75 giving 0.
double exp_cut(double t) { return t <= -75.0 ? 0.0 : std::exp(t); }

// Constants of mathematics are kept to double precision.
constexpr double TWO_OVER_SQRTPI = 1.12837916709551257390;
constexpr double FOUR_OVER_PI = 1.27323954473516268615;
constexpr double EULER = 0.57721566490153286061;

}  // namespace

double CALCERFC(double X) {
  if (X < 0) return 2.0 - erfc_pos(-X);
  return erfc_pos(X);
}

void CALCEXER(double B, double A, int MODE, double& V, double& DV) {
  if (A >= 6.0 || MODE == 1) {
    const double root = std::sqrt(A * A + FOUR_OVER_PI);
    V = exp_cut(B) * TWO_OVER_SQRTPI / (A + root);
    DV = -V / root;
  } else if (A <= -6.375) {
    V = 2.0 * exp_cut(A * A + B);
    DV = 2.0 * A * V;
  } else {
    V = exp_cut(A * A + B) * CALCERFC(A);
    DV = 2.0 * A * V - TWO_OVER_SQRTPI * exp_cut(B);
  }
}

// The series and the continued fraction each serve where they reach double precision: the
// series for |z| < 4 and, left of the imaginary axis down to x = -32, wherever |z| + x < 10
// (there the continued fraction converges slowly); the continued fraction elsewhere. Since
// the moderator shapes difference values at nearby z, the two must agree where they meet.
std::complex<double> CALCEXPI(double X, double Y) {
  const std::complex<double> z(X, Y);
  double rho = std::abs(z);
  if (rho < 4.0 || (X < 0 && X > -32.0 && rho + X < 10.0)) {
    // E1(0) is infinite; the callers never ask for it, and a tiny modulus keeps it finite.
    if (rho < 1e-300) rho = 1e-300;
    const int n = 4 * static_cast<int>(std::lround(rho)) + 20;
    auto c = [](int m) { return static_cast<double>(m - 1) / (static_cast<double>(m) * m); };
    std::complex<double> p = c(n + 1) * z;
    for (int m = n; m >= 2; --m) p = c(m) * z * (1.0 - p);
    const std::complex<double> s = z * (1.0 - p);
    const std::complex<double> lnz(std::log(rho), std::atan2(Y, X));
    const std::complex<double> e1 = -EULER - lnz + s;
    const double ex = exp_cut(X);
    return std::complex<double>(ex * std::cos(Y), ex * std::sin(Y)) * e1;
  }
  const double rhop = X < 0 ? std::sqrt(Y * Y + (X + 29.0) * (X + 29.0) / 9.0) : rho;
  const int m = 2 * (static_cast<int>(std::lround(128.0 / rhop)) + 4);
  std::complex<double> t = static_cast<double>(m);
  for (int u = m - 1; u >= 1; --u) t = static_cast<double>(u) / (1.0 + static_cast<double>(u) / (z + t));
  return 1.0 / (z + t);
}

}  // namespace vorn
