// Time-of-flight shapes: back-to-back exponentials convolved with a Gaussian or a pseudo-Voigt,
// and the moderator function with a switch ratio convolved with a pseudo-Voigt.
#include <algorithm>
#include <cmath>
#include <complex>

#include "programs/tanquil/profiles/shapes.h"

namespace vorn {

namespace {

using cplx = std::complex<double>;

// Rates below this are raised to it, so that no normalisation divides by zero.
constexpr double MIN_RATE = 1e-6;
double rate(double r) { return std::max(r, MIN_RATE); }
// Gaussian standard deviation of a variance, at least 0.01 microseconds.
double tof_sigma(double sig) { return sig > 1e-4 ? std::sqrt(sig) : 0.01; }

// d/dz of exp(z) E1(z), from its value f.
cplx dexpi(cplx f, cplx z) { return f - 1.0 / z; }

// Moderator constants: k, 1 - k, 1 + k.
constexpr double MK = 0.05, MK2 = MK * MK, MK0 = 1.0 - MK, MK1 = 1.0 + MK;

// The moderator function is a sum of four decaying exponentials c(i) exp(-w(i) t), t >= 0, times
// a (1 - k^2) / (2 k^2); w = b, a, (1 + k) a, (1 - k) a. Their coefficients and derivatives:
struct ModTerms {
  double w[4], dw_da[4], dw_db[4];
  double c[4], dc_da[4], dc_db[4], dc_dr[4];
};
ModTerms mod_terms(double a, double b, double R) {
  ModTerms m{};
  const double k[4] = {0.0, 1.0, MK1, MK0};
  for (int i = 0; i < 4; ++i) {
    m.w[i] = i == 0 ? b : k[i] * a;
    m.dw_da[i] = k[i];
    m.dw_db[i] = i == 0 ? 1.0 : 0.0;
  }
  const double d1 = MK1 * a - b, d = a - b, d0 = MK0 * a - b;
  const double D = d1 * d * d0;
  // The storage part, weighted by R, decays at rate b.
  m.c[0] = 2.0 * MK2 * a * a * b * R / D;
  const double dlnD_da = MK1 / d1 + 1.0 / d + MK0 / d0;
  const double dlnD_db = -1.0 / d1 - 1.0 / d - 1.0 / d0;
  m.dc_da[0] = 4.0 * MK2 * a * b * R / D - m.c[0] * dlnD_da;
  m.dc_db[0] = 2.0 * MK2 * a * a * R / D - m.c[0] * dlnD_db;
  m.dc_dr[0] = 2.0 * MK2 * a * a * b / D;
  // The slowing-down part weights exp(-a t) by -2 and exp(-(1 -+ k) a t) by 1: a second
  // difference that approximates (a t)^2 exp(-a t); the storage part adds to each.
  m.c[1] = 2.0 * (a * R / d - 1.0);
  m.dc_da[1] = -2.0 * R * b / (d * d);
  m.dc_db[1] = 2.0 * a * R / (d * d);
  m.dc_dr[1] = 2.0 * a / d;
  for (int i = 2; i < 4; ++i) {
    const double K = k[i], dk = K * a - b;
    m.c[i] = -(K * a * R / dk - 1.0);
    m.dc_da[i] = R * K * b / (dk * dk);
    m.dc_db[i] = -K * a * R / (dk * dk);
    m.dc_dr[i] = -K * a / dk;
  }
  return m;
}

// One exponential term convolved with the resolution function: value and derivatives with
// respect to DX, to its rate and to the width.
struct Term {
  double val, ddx, drate, dwid;
};

// scale x a x sum of c(i) term(i), with the derivatives through the coefficients and the rates.
ModResult combine(const ModTerms& m, const Term t[4], double scale, double a) {
  ModResult r;
  double sum = 0;
  for (int i = 0; i < 4; ++i) {
    sum += m.c[i] * t[i].val;
    r.ddx += m.c[i] * t[i].ddx;
    r.dalp += m.dc_da[i] * t[i].val + m.c[i] * t[i].drate * m.dw_da[i];
    r.dbet += m.dc_db[i] * t[i].val + m.c[i] * t[i].drate * m.dw_db[i];
    r.dwid += m.c[i] * t[i].dwid;
    r.drat += m.dc_dr[i] * t[i].val;
  }
  const double P = scale * a;
  r.val = P * sum;
  r.ddx *= P;
  r.dalp = P * r.dalp + scale * sum;
  r.dbet *= P;
  r.dwid *= P;
  r.drat *= P;
  return r;
}

// Whether b lies within 10% of a rate of the a family, where the closed forms cancel between them.
bool b_near_family(double a, double b) {
  for (double K : {MK0, 1.0, MK1})
    if (std::abs(b - K * a) < 0.1 * K * a) return true;
  return false;
}

ModResult modg_closed(double DX, double a, double b, double v, double R) {
  const ModTerms m = mod_terms(a, b, R);
  const double H = 1.0 / std::sqrt(2.0 * v);
  const double B = -(H * DX) * (H * DX);
  double y[4];
  for (int i = 0; i < 4; ++i) y[i] = H * (m.w[i] * v - DX);
  // The three rates of the a family are differenced against each other, so they must come from
  // one form of the scaled erfc: the asymptotic one as soon as any of them would use it (which
  // the scaled erfc itself does from 6 on). A rate b close to them cancels against them as well
  // and joins their form.
  int mode_b = y[0] >= 6.375 ? 1 : 0;
  int mode_a = std::max({y[1], y[2], y[3]}) >= 6.0 ? 1 : 0;
  if (b_near_family(a, b)) mode_a = mode_b = std::max({y[0], y[1], y[2], y[3]}) >= 6.0 ? 1 : 0;
  Term t[4];
  for (int i = 0; i < 4; ++i) {
    double E, dE;
    CALCEXER(B, y[i], i == 0 ? mode_b : mode_a, E, dE);
    t[i] = {E, E * (-2.0 * H * H * DX) - H * dE, dE * H * v,
            E * DX * DX / (2.0 * v * v) + dE * (-y[i] / (2.0 * v) + H * m.w[i])};
  }
  return combine(m, t, (1.0 - MK2) / (4.0 * MK2), a);
}

ModResult modl_closed(double DX, double a, double b, double F, double R) {
  const ModTerms m = mod_terms(a, b, R);
  const double f = F / 2.0;
  const cplx w0(-DX, f);
  Term t[4];
  for (int i = 0; i < 4; ++i) {
    const cplx z = m.w[i] * w0;
    const cplx e = CALCEXPI(z.real(), z.imag());
    const cplx de = dexpi(e, z);
    t[i] = {e.imag(), (-m.w[i] * de).imag(), (w0 * de).imag(), (cplx(0, 0.5 * m.w[i]) * de).imag()};
  }
  return combine(m, t, -(1.0 - MK2) / (2.0 * PI * MK2), a);
}

// The closed forms divide by b - w for the rates w = a, (1 - k) a, (1 + k) a, and near them lose
// digits to cancellation, in proportion to 1 / (relative distance of b from w). Within 1% of such a rate
// the result is interpolated along b, by the cubic through the closed forms at 1% and 2% on
// either side; the limit itself is finite and smooth, and the cubic meets the closed form at
// the edges of the interval.
template <class Closed>
ModResult mod_guarded(Closed closed, double DX, double a, double b, double wid, double R) {
  constexpr double EPS = 1e-2;
  for (double K : {MK0, 1.0, MK1}) {
    const double w = K * a;
    const double t = (b / w - 1.0) / EPS;
    if (std::abs(t) < 1.0) {
      static constexpr double node[4] = {-2.0, -1.0, 1.0, 2.0};
      ModResult r;
      for (int i = 0; i < 4; ++i) {
        double l = 1.0;
        for (int j = 0; j < 4; ++j)
          if (j != i) l *= (t - node[j]) / (node[i] - node[j]);
        const ModResult ri = closed(DX, a, w * (1.0 + EPS * node[i]), wid, R);
        r.val += l * ri.val;
        r.ddx += l * ri.ddx;
        r.dalp += l * ri.dalp;
        r.dbet += l * ri.dbet;
        r.dwid += l * ri.dwid;
        r.drat += l * ri.drat;
      }
      return r;
    }
  }
  return closed(DX, a, b, wid, R);
}

}  // namespace

ModResult CALCMODG(double DX, double ALP, double BET, double V, double RAT) {
  const double s = tof_sigma(V);
  return mod_guarded(modg_closed, DX, rate(ALP), rate(BET), s * s, RAT);
}

ModResult CALCMODL(double DX, double ALP, double BET, double F, double RAT) {
  return mod_guarded(modl_closed, DX, rate(ALP), rate(BET), std::max(F, 2e-6), RAT);
}

void CALCTOFA(double DX, double ALP, double BET, double SIG, double& PROF, double& DPOS, double& DALP,
              double& DBET, double& DSIG) {
  const double a = rate(ALP), b = rate(BET);
  const double sd = tof_sigma(SIG);
  const double sig = sd * sd;
  const double N = a * b / (2.0 * (a + b));
  const double s = std::sqrt(2.0 * sig);
  const double u = -DX * DX / (2.0 * sig);
  const double y = (a * sig + DX) / s, z = (b * sig - DX) / s;
  double E1, dE1, E2, dE2;
  CALCEXER(u, y, 0, E1, dE1);
  CALCEXER(u, z, 0, E2, dE2);
  PROF = N * (E1 + E2);
  DPOS = -N * (a * E1 - b * E2);
  // dN/da = b^2 / (2 (a + b)^2), written so that no rate divides.
  const double dN_da = b * b / (2.0 * (a + b) * (a + b)), dN_db = a * a / (2.0 * (a + b) * (a + b));
  DALP = dN_da * (E1 + E2) + N * (s / 2.0) * dE1;
  DBET = dN_db * (E1 + E2) + N * (s / 2.0) * dE2;
  DSIG = -PROF * u / sig + N * (dE1 * (a * sig - DX) + dE2 * (b * sig + DX)) / (2.0 * sig * s);
}

void CALCTOFC(double DX, double ALP, double BET, double SIG, double& GAM, double& PROF, double& DPOS,
              double& DALP, double& DBET, double& DSIG, double& DGAM) {
  const double a = rate(ALP), b = rate(BET);
  const double sigma = tof_sigma(SIG);
  if (GAM < 0.1) GAM = 0.1;
  const WidthMix m = mix_widths(GFWHM * sigma, GAM);
  const double G = m.G, eta = m.eta;
  // Gaussian part: the type-1 shape at the variance of the total width.
  const double v = (G / GFWHM) * (G / GFWHM);
  double Ga, Ga_pos, Ga_a, Ga_b, Ga_v;
  CALCTOFA(DX, a, b, v, Ga, Ga_pos, Ga_a, Ga_b, Ga_v);
  const double Ga_G = Ga_v * 2.0 * G / (GFWHM * GFWHM);
  // Lorentzian part: rise exp(a t), t < 0, and decay exp(-b t), t > 0, each against the Lorentzian.
  const double N = a * b / (2.0 * (a + b));
  const double dN_da = b * b / (2.0 * (a + b) * (a + b)), dN_db = a * a / (2.0 * (a + b) * (a + b));
  const cplx z1(a * DX, a * G / 2.0), z2(-b * DX, b * G / 2.0);
  const cplx f1 = CALCEXPI(z1.real(), z1.imag()), f2 = CALCEXPI(z2.real(), z2.imag());
  const cplx d1 = dexpi(f1, z1), d2 = dexpi(f2, z2);
  const double c = -2.0 / PI;
  const double lam = c * (f1.imag() + f2.imag());
  const double Lo = N * lam;
  const double Lo_x = N * c * ((a * d1).imag() + (-b * d2).imag());
  const double Lo_G = N * c * ((cplx(0, a / 2.0) * d1).imag() + (cplx(0, b / 2.0) * d2).imag());
  const double Lo_a = dN_da * lam + N * c * ((z1 / a) * d1).imag();
  const double Lo_b = dN_db * lam + N * c * ((z2 / b) * d2).imag();
  PROF = eta * Lo + (1.0 - eta) * Ga;
  DPOS = -eta * Lo_x + (1.0 - eta) * Ga_pos;
  DALP = eta * Lo_a + (1.0 - eta) * Ga_a;
  DBET = eta * Lo_b + (1.0 - eta) * Ga_b;
  m.chain(eta * Lo_G + (1.0 - eta) * Ga_G, Lo - Ga, sigma, DSIG, DGAM);
}

void CALCTOFB(double ALP, double BET, double RAT, double SIG, double GAM, double DX, double& PROF, double& DPOS,
              double& DALP, double& DBET, double& DRAT, double& DSIG, double& DGAM) {
  const double sigma = tof_sigma(SIG);
  const WidthMix m = mix_widths(GFWHM * sigma, GAM);
  const double G = m.G, eta = m.eta;
  const double v = (G / GFWHM) * (G / GFWHM);
  const ModResult ga = CALCMODG(DX, ALP, BET, v, RAT);
  const ModResult lo = CALCMODL(DX, ALP, BET, G, RAT);
  PROF = (1.0 - eta) * ga.val + eta * lo.val;
  DPOS = -((1.0 - eta) * ga.ddx + eta * lo.ddx);
  DALP = (1.0 - eta) * ga.dalp + eta * lo.dalp;
  DBET = (1.0 - eta) * ga.dbet + eta * lo.dbet;
  DRAT = (1.0 - eta) * ga.drat + eta * lo.drat;
  const double dP_dG = (1.0 - eta) * ga.dwid * 2.0 * G / (GFWHM * GFWHM) + eta * lo.dwid;
  m.chain(dP_dG, lo.val - ga.val, sigma, DSIG, DGAM);
}

}  // namespace vorn
