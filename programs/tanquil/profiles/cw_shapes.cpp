// Gaussian, Lorentzian and pseudo-Voigt shapes, the two asymmetry corrections and the
// Gauss-Legendre rules the asymmetric shapes integrate with.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "programs/tanquil/profiles/shapes.h"

namespace vorn {

namespace {

// Standard deviation from a variance; widths at or below 0.001 are taken as 0.001, so a zero or
// negative variance never divides by zero.
double std_dev(double sig) { return sig > 1e-6 ? std::sqrt(sig) : 0.001; }

constexpr double RAD = PI / 180.0;
// Hundredths of a degree per radian.
constexpr double HDEG_PER_RAD = 18000.0 / PI;

}  // namespace

WidthMix mix_widths(double Gg, double Gl) {
  static constexpr double c[6] = {1.0, 2.69269, 2.42843, 4.47163, 0.07842, 1.0};
  if (Gl < 0) Gl = 0;
  double gp[6], lp[6];  // powers 0..5
  gp[0] = lp[0] = 1.0;
  for (int i = 1; i <= 5; ++i) {
    gp[i] = gp[i - 1] * Gg;
    lp[i] = lp[i - 1] * Gl;
  }
  double g5 = 0, dg = 0, dl = 0;
  for (int i = 0; i <= 5; ++i) {
    g5 += c[i] * gp[5 - i] * lp[i];
    if (i < 5) dg += c[i] * (5 - i) * gp[4 - i] * lp[i];
    if (i > 0) dl += c[i] * i * gp[5 - i] * lp[i - 1];
  }
  WidthMix m;
  m.G = std::exp(0.2 * std::log(g5));
  m.dG_dGg = m.G / (5.0 * g5) * dg;
  m.dG_dGl = m.G / (5.0 * g5) * dl;
  const double r = Gl / m.G;
  m.eta = 1.36603 * r - 0.47719 * r * r + 0.11116 * r * r * r;
  const double deta_dr = 1.36603 - 2.0 * 0.47719 * r + 3.0 * 0.11116 * r * r;
  m.deta_dGg = deta_dr * (-Gl / (m.G * m.G) * m.dG_dGg);
  m.deta_dGl = deta_dr * (1.0 / m.G - Gl / (m.G * m.G) * m.dG_dGl);
  return m;
}

namespace {

// The asymmetric shapes average the profile over shifts t ASY, t = u^2 with u uniform on [0, 1]:
// the integral over u of P(DX + u^2 ASY). A Gauss-Legendre rule in u of n points resolves that
// integral to 2E-7 of the peak's maximum up to q = abs(ASY) / width, measured against the
// converged integral at every DX over Gaussian, Lorentzian and mixed peaks; each limit below
// is that q divided by 1.1, so a change of n never shows in the curve. Past the last limit the
// count stays at its largest.
struct ShiftLimit {
  int n;
  double q;
};
// q = abs(ASY) / F with F = 2.35482 sqrt(SIG) + GAM.
constexpr ShiftLimit PV_SHIFT_LIMITS[] = {
    {2, 0.0023}, {3, 0.0332}, {4, 0.096}, {5, 0.176}, {6, 0.267},  {7, 0.358},   {8, 0.447},   {9, 0.538},
    {10, 0.623}, {11, 0.707}, {12, 0.788}, {13, 0.878}, {14, 0.952}, {15, 1.05},  {16, 1.11},   {18, 1.28},
    {20, 1.44},  {22, 1.61},  {24, 1.79},  {28, 2.07},  {32, 2.38},  {36, 2.70},  {40, 3.02},   {48, 3.64},
    {56, 4.27},  {64, 4.91},  {72, 5.55},  {80, 6.21},  {96, 7.47},  {112, 8.75}, {128, 10.0},  {160, 12.6},
    {192, 15.2}, {224, 17.9}, {256, 20.5}, {320, 25.9}, {384, 31.2}, {448, 36.7}, {512, 42.1}};
// q = abs(ASY) / sqrt(SIG), for the Gaussian.
constexpr ShiftLimit GAUSS_SHIFT_LIMITS[] = {
    {2, 0.0077}, {3, 0.119}, {4, 0.399}, {5, 0.799}, {6, 1.29},  {7, 1.80},   {8, 2.34},   {9, 2.91},
    {10, 3.46},  {11, 4.02}, {12, 4.60}, {13, 5.16}, {14, 5.73}, {15, 6.30},  {16, 6.87},  {18, 8.00},
    {20, 9.11},  {22, 10.2}, {24, 11.3}, {28, 13.5}, {32, 15.7}, {36, 17.9},  {40, 20.0},  {48, 24.3},
    {56, 28.7},  {64, 32.9}, {72, 37.2}, {80, 41.5}, {96, 50.0}, {112, 58.7}, {128, 67.1}, {160, 84.3},
    {192, 101},  {224, 118}, {256, 136}, {320, 170}, {384, 206}, {448, 240}, {512, 276}};

// Points u, shifts t = u^2 and weights of the n-point rule in u on [0, 1].
struct ShiftRule {
  std::vector<double> u, t, w;
};

template <std::size_t N>
const ShiftRule& shift_rule(double q, const ShiftLimit (&limits)[N]) {
  // Made on first use; the rules of both tables share their sizes.
  static std::vector<ShiftRule> rules(513);
  const ShiftLimit* k = std::lower_bound(limits, limits + N, q, [](const ShiftLimit& l, double v) { return l.q < v; });
  const int n = (k == limits + N ? limits[N - 1] : *k).n;
  if (static_cast<std::size_t>(n) >= rules.size()) rules.resize(static_cast<std::size_t>(n) + 1);
  ShiftRule& r = rules[static_cast<std::size_t>(n)];
  if (r.t.empty()) {
    r.u.resize(static_cast<std::size_t>(n));
    r.w.resize(static_cast<std::size_t>(n));
    CALCGLEG(0.0, 1.0, n, r.u.data(), r.w.data());
    for (double u : r.u) r.t.push_back(u * u);
  }
  return r;
}

}  // namespace

void CALCGAUS(double DX, double SIG, double& PROF, double& DPOS, double& DSIG) {
  const double s = std_dev(SIG);
  const double sig = s * s;
  const double u = -DX * DX / (2.0 * sig);
  PROF = u >= -50.0 ? std::exp(u) / (s * SQRT2PI) : 0.0;
  DPOS = PROF * DX / sig;
  DSIG = -PROF * (2.0 * u + 1.0) / (2.0 * sig);
}

void CALCLORZ(double DX, double FWHM, double& PROF, double& DDX, double& DFWHM) {
  const double F = FWHM;
  if (std::abs(F) > 5e-6) {
    const double Q = F * F + 4.0 * DX * DX;
    PROF = 2.0 * F / (PI * Q);
    DDX = -8.0 * DX * PROF / Q;
    DFWHM = (8.0 * DX * DX - 2.0 * F * F) / (PI * Q * Q);
  } else {
    PROF = 0;
    DDX = 0;
    DFWHM = std::abs(DX) < 1e-5 ? 0.0 : 2.0 / (PI * DX * DX);
  }
}

PvWidths pv_widths(double SIG, double GAM) {
  const double s = std_dev(SIG);
  return {s, mix_widths(GFWHM * s, GAM)};
}

namespace {

// The pseudo-Voigt of given widths at DX.
void pv_at(double DX, const PvWidths& w, double& PROF, double& DDX, double& DSIG, double& DGAM) {
  const WidthMix& m = w.m;
  const double G = m.G, eta = m.eta;
  double L, dL_dx, dL_dG;
  CALCLORZ(DX, G, L, dL_dx, dL_dG);
  const double v = (G / GFWHM) * (G / GFWHM);
  double u = -DX * DX / (2.0 * v);
  const bool cut = u < -20.0;
  if (cut) u = -20.0;
  const double Ga = std::exp(u) * GFWHM / (G * SQRT2PI);
  const double dGa_dx = cut ? 0.0 : -Ga * DX / v;
  const double dGa_dG = -Ga / G + (cut ? 0.0 : Ga * (-2.0 * u / G));
  PROF = eta * L + (1.0 - eta) * Ga;
  DDX = eta * dL_dx + (1.0 - eta) * dGa_dx;
  m.chain(eta * dL_dG + (1.0 - eta) * dGa_dG, L - Ga, w.s, DSIG, DGAM);
}

}  // namespace

void CALCPV(double DX, double SIG, double GAM, double& PROF, double& DDX, double& DSIG, double& DGAM) {
  pv_at(DX, pv_widths(SIG, GAM), PROF, DDX, DSIG, DGAM);
}

void CALCGASY(double DX, double ASY, double SIG, double& PROF, double& DPOS, double& DASY, double& DSIG) {
  const double s = std_dev(SIG);
  const double sig = s * s;
  const double norm = 1.0 / (s * SQRT2PI);
  if (ASY == 0) {
    // Every shift is 0: the Gaussian itself, and the mean of t (1/3) for the asymmetry.
    CALCGAUS(DX, SIG, PROF, DPOS, DSIG);
    DASY = -PROF * DX / sig / 3.0;
    return;
  }
  const ShiftRule& rule = shift_rule(std::abs(ASY / s), GAUSS_SHIFT_LIMITS);
  double sp = 0, sd = 0, sa = 0, su = 0;
  for (std::size_t j = 0; j < rule.t.size(); ++j) {
    const double w = rule.w[j], t = rule.t[j];
    const double D = DX + t * ASY;
    const double u = -D * D / (2.0 * sig);
    const double e = u >= -50.0 ? std::exp(u) : 0.0;
    sp += w * e;
    sd += w * e * D;
    sa += w * e * D * t;
    su += w * e * u;
  }
  PROF = norm * sp;
  DPOS = norm * sd / sig;
  DASY = -norm * sa / sig;
  DSIG = -PROF / (2.0 * sig) - norm * su / sig;
}

void CALCPVAS(double DX, double ASY, double SIG, double GAM, double& PROF, double& DPOS, double& DASY,
              double& DSIG, double& DGAM) {
  CALCPVAS_MIXED(DX, ASY, pv_widths(SIG, GAM), GAM, PROF, DPOS, DASY, DSIG, DGAM);
}

void CALCPVAS_MIXED(double DX, double ASY, const PvWidths& pw, double GAM, double& PROF, double& DPOS, double& DASY,
                    double& DSIG, double& DGAM) {
  const double F = GFWHM * pw.s + std::max(GAM, 0.0);
  double sp = 0, sd = 0, sa = 0, ss = 0, sg = 0;
  double P = 0, Pd = 0, Ps = 0, Pg = 0;
  if (ASY == 0 && F > 0) {
    // Without asymmetry the three nodes (t = 0, 1/4, 1, weights 1, 4, 1) all lie at DX: one
    // evaluation, and the sums of the rule below in the same order.
    pv_at(DX + 0.0 * ASY, pw, P, Pd, Ps, Pg);
    for (const auto& [w, t] : {std::pair{1.0, 0.0}, std::pair{4.0, 0.25}, std::pair{1.0, 1.0}}) {
      sp += w * P;
      sd += w * Pd;
      sa += w * Pd * t;
      ss += w * Ps;
      sg += w * Pg;
    }
    const double r = 1.0 / 6.0;
    PROF = sp * r;
    DPOS = -sd * r;
    DASY = sa * r;
    DSIG = ss * r;
    DGAM = sg * r;
    return;
  }
  const ShiftRule& rule = shift_rule(std::abs(ASY / F), PV_SHIFT_LIMITS);
  for (std::size_t j = 0; j < rule.t.size(); ++j) {
    const double w = rule.w[j], t = rule.t[j];
    pv_at(DX + t * ASY, pw, P, Pd, Ps, Pg);
    sp += w * P;
    sd += w * Pd;
    sa += w * Pd * t;
    ss += w * Ps;
    sg += w * Pg;
  }
  PROF = sp;
  DPOS = -sd;
  DASY = sa;
  DSIG = ss;
  DGAM = sg;
}

// Each point's operations are its own, so running them across points in wider registers gives
// the same numbers.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
bool pv_symmetric_points(int N, const double* DX, const PvWidths& pw, double GAM, double* PROF, double (*DER)[4]) {
  const double F = GFWHM * pw.s + std::max(GAM, 0.0);
  const WidthMix& m = pw.m;
  const double G = m.G, eta = m.eta;
  if (!(F > 0) || !(std::abs(G) > 5e-6)) return false;
  // pv_at, CALCLORZ and the three nodes of CALCPVAS_MIXED, written out for whole rows of points:
  // what depends on the widths only is formed once, each operation as it is written there.
  const double GG = G * G, twoG = 2.0 * G, twoGG = 2.0 * G * G, v = (G / GFWHM) * (G / GFWHM), twov = 2.0 * v,
               GS = G * SQRT2PI, ceta = 1.0 - eta, twos = 2.0 * pw.s;
  constexpr int CH = 64;
  // Per point: the Gaussian's exponent before and after it is cut at -20, its exp, then the
  // Gaussian's derivatives as if uncut, chosen after (so that no operation waits on the cut).
  double uraw[CH], u[CH], e[CH], ga[CH], gx[CH], gg[CH];
  for (int first = 0; first < N; first += CH) {
    const int n = std::min(CH, N - first);
    const double* dx = DX + first;
    for (int i = 0; i < n; ++i) {
      const double x = dx[i] + 0.0 * 0.0;
      uraw[i] = -x * x / twov;
      u[i] = std::max(uraw[i], -20.0);
    }
    for (int i = 0; i < n; ++i) e[i] = std::exp(u[i]);
    for (int i = 0; i < n; ++i) {
      const double x = dx[i] + 0.0 * 0.0;
      const double Ga = e[i] * GFWHM / GS;
      ga[i] = Ga;
      gx[i] = -Ga * x / v;
      gg[i] = Ga * (-2.0 * u[i] / G);
    }
    for (int i = 0; i < n; ++i) {
      const double x = dx[i] + 0.0 * 0.0;
      const bool cut = uraw[i] < -20.0;
      const double Q = GG + 4.0 * x * x;
      const double L = twoG / (PI * Q);
      const double dL_dx = -8.0 * x * L / Q;
      const double dL_dG = (8.0 * x * x - twoGG) / (PI * Q * Q);
      const double Ga = ga[i];
      const double dGa_dx = cut ? 0.0 : gx[i];
      const double dGa_dG = -Ga / G + (cut ? 0.0 : gg[i]);
      const double P = eta * L + ceta * Ga;
      const double Pd = eta * dL_dx + ceta * dGa_dx;
      const double dP_dG = eta * dL_dG + ceta * dGa_dG, dP_deta = L - Ga;
      const double Ps = (dP_dG * m.dG_dGg + dP_deta * m.deta_dGg) * GFWHM / twos;
      const double Pg = dP_dG * m.dG_dGl + dP_deta * m.deta_dGl;
      double sp = 0, sd = 0, sa = 0, ss = 0, sg = 0;
      sp += 1.0 * P;
      sd += 1.0 * Pd;
      sa += 1.0 * Pd * 0.0;
      ss += 1.0 * Ps;
      sg += 1.0 * Pg;
      sp += 4.0 * P;
      sd += 4.0 * Pd;
      sa += 4.0 * Pd * 0.25;
      ss += 4.0 * Ps;
      sg += 4.0 * Pg;
      sp += 1.0 * P;
      sd += 1.0 * Pd;
      sa += 1.0 * Pd * 1.0;
      ss += 1.0 * Ps;
      sg += 1.0 * Pg;
      const double r = 1.0 / 6.0;
      PROF[first + i] = sp * r;
      DER[first + i][0] = -sd * r;
      DER[first + i][1] = sa * r;
      DER[first + i][2] = ss * r;
      DER[first + i][3] = sg * r;
    }
  }
  return true;
}

void CALCGLEG(double X1, double X2, int N, double* XNODE, double* WNODE) {
  const double xm = 0.5 * (X2 + X1), xl = 0.5 * (X2 - X1);
  // Legendre polynomial of degree N and its derivative at z.
  auto legendre = [N](double z, double& p, double& dp) {
    double p1 = 1.0, p2 = 0.0;
    for (int j = 1; j <= N; ++j) {
      const double p3 = p2;
      p2 = p1;
      p1 = ((2.0 * j - 1.0) * z * p2 - (j - 1.0) * p3) / j;
    }
    p = p1;
    dp = N * (z * p1 - p2) / (z * z - 1.0);
  };
  for (int i = 1; i <= (N + 1) / 2; ++i) {
    double z = std::cos(PI * (i - 0.25) / (N + 0.5));
    double p, dp;
    if (std::abs(z) > 3e-7) {
      for (int it = 0; it < 100; ++it) {
        legendre(z, p, dp);
        const double z1 = z;
        z = z1 - p / dp;
        if (std::abs(z - z1) <= 3e-7) break;
      }
    }
    legendre(z, p, dp);
    XNODE[i - 1] = xm - xl * z;
    XNODE[N - i] = xm + xl * z;
    WNODE[i - 1] = 2.0 * xl / ((1.0 - z * z) * dp * dp);
    WNODE[N - i] = WNODE[i - 1];
  }
}

void CALCPVAX(double DX, double XP, double SL, double HL, double SIG, double GAM, double& PROF, double& DPOS,
              double& DSL, double& DHL, double& DSIG, double& DGAM) {
  const double A = SL, B = HL;
  const double T = XP / 100.0;
  const double CT = std::cos(T * RAD), ST = std::sin(T * RAD);
  double phimin = T, dphimin = 0, phi1 = T;
  if (A != 0 || B != 0) {
    // Arguments past 1 (near 0 and 180 degrees) are clamped rather than left to acos.
    auto acs = [](double c) { return std::acos(std::clamp(c, -1.0, 1.0)) / RAD; };
    phi1 = (A == 0 || B == 0) ? acs(CT) : acs(CT * std::sqrt(1.0 + (A - B) * (A - B)));
    const double apb2 = 1.0 + (A + B) * (A + B);
    const double x = CT * std::sqrt(apb2);
    double Q = 0;
    if (std::abs(x) <= 1.0) {
      phimin = acs(x);
      Q = apb2 * (1.0 - CT * CT * apb2);
    } else {
      phimin = x > 0 ? 0.0 : 180.0;
    }
    if (Q > 0 && std::abs(x) <= 1.0) dphimin = -(A + B) * CT / std::sqrt(Q);
  }
  // The plain pseudo-Voigt: without asymmetry, and where there is no range to average over
  // (exactly at 90 degrees).
  auto plain = [&](double dasym) {
    double P, Pd;
    CALCPV(DX, SIG, GAM, P, Pd, DSIG, DGAM);
    PROF = P;
    DPOS = -Pd;
    DSL = DHL = dasym;
  };
  if (A == 0 && B == 0) {
    // A small start derivative lets S/L and H/L move off zero.
    plain((XP - DX < 0) ? -0.002 : 0.002);
    return;
  }
  if (std::abs(T - phimin) < 1e-9) {
    plain(0.0);
    return;
  }
  // In z (PHI = PHIMIN + (T - PHIMIN) z) the weight W has a kink at the inflection angle and
  // grows as 1/sqrt(1 - z) towards T. With z = 1 - v^2 it is smooth in v on each side of the
  // inflection, and the profile's shift 100 (T - PHI) is v^2 times 100 (T - PHIMIN): each side is
  // an average over shifts as in CALCPVAS, with W for weight, and takes its rule the same way.
  // The derivatives for S/L and H/L are those of the integral over z, whose ends stay at 0 and 1
  // (W is continuous at the inflection, so its moving does not count).
  const double shift = 100.0 * (T - phimin);
  const double F = GFWHM * std_dev(SIG) + std::max(GAM, 0.0);
  const double z1 = std::clamp((phi1 - phimin) / (T - phimin), 0.0, 1.0);
  const double v1 = std::sqrt(1.0 - z1);
  const PvWidths pw = pv_widths(SIG, GAM);
  const double absct = std::abs(CT);
  double sw = 0, sp = 0, sa = 0, sap = 0, sb = 0, sbp = 0, s1 = 0, s1r = 0, ss = 0, sg = 0;
  // v in [0, v1] lies beyond the inflection angle, v in [v1, 1] before it.
  for (const bool beyond : {true, false}) {
    const double lo = beyond ? 0.0 : v1, hi = beyond ? v1 : 1.0;
    if (!(hi > lo)) continue;
    const ShiftRule& rule = shift_rule(std::abs(shift) * hi * (hi - lo) / F, PV_SHIFT_LIMITS);
    for (std::size_t i = 0; i < rule.u.size(); ++i) {
      const double v = lo + (hi - lo) * rule.u[i];
      const double z = 1.0 - v * v;
      // dz = 2 v dv; the constant factors cancel in the ratios below.
      const double g = rule.w[i] * (hi - lo) * 2.0 * v;
      const double phi = phimin + (T - phimin) * z;
      double P, Pd, Ps, Pg;
      pv_at(DX + shift * v * v, pw, P, Pd, Ps, Pg);
      const double R = (1.0 - z) * dphimin;
      const double sP = std::sin(phi * RAD), cP = std::cos(phi * RAD), tP = sP / cP;
      // sin^2 T - sin^2 PHI = sin(T - PHI) sin(T + PHI), from T - PHI as such: near T the
      // difference of squares loses its digits. (The two terms of sin(T + PHI) have one sign.)
      const double E = std::sin((T - phimin) * v * v * RAD) * (ST * cP + CT * sP);
      double H = 0, dH = 0;
      if (E > 0) {
        H = absct / std::sqrt(E);
        dH = sP * absct * cP * R / (E * std::sqrt(E));
      }
      double W, dWA, dWB;
      if (beyond) {
        const bool a_smaller = A < B;
        const double M = a_smaller ? A : B;
        W = 2.0 * M * H / cP;
        const double X1 = dH + H * tP * R;
        const double dlarger = 2.0 * M * X1 / cP;
        const double dsmaller = dlarger + 2.0 * H / cP;
        dWA = a_smaller ? dsmaller : dlarger;
        dWB = a_smaller ? dlarger : dsmaller;
      } else {
        W = ((A + B) * H - 1.0) / cP;
        dWA = dWB = (H - tP * R + (A + B) * H * tP * R + (A + B) * dH) / cP;
      }
      sw += g * W;
      sp += g * W * P;
      sa += g * dWA;
      sap += g * P * dWA;
      sb += g * dWB;
      sbp += g * P * dWB;
      s1 += g * W * Pd;
      s1r += g * W * Pd * R;
      ss += g * W * Ps;
      sg += g * W * Pg;
    }
  }
  if (sw == 0 || !std::isfinite(sp / sw)) {
    plain(0.0);
    return;
  }
  PROF = sp / sw;
  DSL = (sw * (sap - HDEG_PER_RAD * s1r) - sp * sa) / (sw * sw);
  DHL = (sw * (sbp - HDEG_PER_RAD * s1r) - sp * sb) / (sw * sw);
  DSIG = ss / sw;
  DGAM = sg / sw;
  DPOS = -s1 / sw;
}

}  // namespace vorn
