// The least-squares core on a plain Gaussian of (pos, int, variance), so that the normal
// equations, shifts, damping, esds, the Ka2 partner and the dropped-variable report are tested
// apart from the instrument peak shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "programs/tanquil/fit/peakfit.h"
#include "programs/tanquil/profiles/profiles.h"
#include "tests/support/support.h"
#include "tests/support/terminal.h"

namespace vorn {
namespace {

bool gauss(std::string_view, float, int, float* par, float dx, float& prof, float* d) {
  const float sig = par[2];
  prof = std::exp(-dx * dx / (2.0f * sig)) / (std::sqrt(sig) * 2.5066283f);
  d[0] = prof * dx / sig;
  d[1] = prof;
  d[2] = prof * (dx * dx / (2.0f * sig * sig) - 0.5f / sig);
  return true;
}

struct Pattern {
  int n = 0;
  Array1<float> x, y, w, yc;
  explicit Pattern(int npts, float x0, float step) : n(npts), x(npts), y(npts), w(npts, 1.0f), yc(npts) {
    for (int i = 1; i <= n; ++i) x[i] = x0 + step * static_cast<float>(i - 1);
  }
  // Adds a Gaussian peak (and its partner at pos2 with the ratio, when given).
  void add(float pos, float area, float sig, float pos2 = 0.0f, float ratio = 0.0f) {
    PeakPar p;
    p[3] = sig;
    float prof = 0.0f, d[MAXPKPAR];
    for (int i = 1; i <= n; ++i) {
      gauss("", 0.0f, 0, &p[1], x[i] - pos, prof, d);
      y[i] += area * prof;
      if (ratio > 0.0f) {
        gauss("", 0.0f, 0, &p[1], x[i] - pos2, prof, d);
        y[i] += ratio * area * prof;
      }
    }
  }
};

struct Fit {
  BkgTerms bkg, bkgesd;
  PeakTable par, esd;
  Fixed1<std::string, MAXPEAK> flag;
  int ierr = -1;
  Fit() {
    for (int p = 1; p <= MAXPEAK; ++p) flag[p] = std::string(10, 'N');
  }
  void peak(int p, float pos, float area, float sig, const char* flags) {
    par[p][1] = pos;
    par[p][2] = area;
    par[p][3] = sig;
    flag[p] = flags;
  }
  // A pseudo-Voigt peak of no asymmetry, for run_pv.
  void pv(int p, float pos, float area, float sig, float gam, const char* flags) {
    peak(p, pos, area, 0.0f, flags);
    par[p][4] = sig;
    par[p][5] = gam;
  }
  void run(Pattern& pat, int npeak, int nbkg, char bref, std::string_view htype = "PXE ", float wave1 = 0.0f,
           float wave2 = 0.0f, float kratio = 0.0f) {
    refine_peaks(gauss, htype, wave1, wave2, kratio, 0.0f, pat.n, pat.x, pat.y, pat.w, pat.yc, nbkg, bkg, bkgesd,
                 bref, npeak, 1, par, flag, esd, ierr);
  }
  // With the instrument shapes: a constant-wavelength pseudo-Voigt (pos, int, asy, sig, gam).
  void run_pv(Pattern& pat, int npeak, int nbkg, std::string_view htype = "PNCR") {
    refine_peaks(CALCPROF, htype, 0.0f, 0.0f, 0.0f, 0.0f, pat.n, pat.x, pat.y, pat.w, pat.yc, nbkg, bkg, bkgesd, 'Y',
                 npeak, 2, par, flag, esd, ierr);
  }
  // The weighted residual over the degrees of freedom, from the calculated pattern.
  double chisq(const Pattern& pat, int nv) const {
    double s = 0.0;
    for (int i = 1; i <= pat.n; ++i) s += pat.w[i] * (pat.y[i] - pat.yc[i]) * (pat.y[i] - pat.yc[i]);
    return s / (pat.n - nv);
  }
};

// A pseudo-Voigt pattern on a flat background with a fixed ripple of counting size, weighted
// by the counts. Each peak: pos, int, sig, gam (hundredths of a degree) and, when given, asy.
// With a seed, the ripple is counting noise instead: normal deviates of the counts' size from
// that seed.
Pattern pv_pattern(int n, float x0, float step, const std::vector<std::array<float, 5>>& peaks,
                   std::uint64_t seed = 0) {
  Pattern pat(n, x0, step);
  const bool noisy = seed != 0;
  auto uniform = [&seed] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (static_cast<double>(seed >> 11) + 0.5) / 9007199254740992.0;
  };
  for (int i = 1; i <= n; ++i) {
    float y = 20.0f;
    for (const auto& pk : peaks) {
      float par[10] = {pk[0], pk[1], pk[4], pk[2], pk[3], 0, 0, 0, 0, 0}, prof = 0.0f, d[10];
      CALCPROF("PNCR", 100.0f * pat.x[i], 2, par, pat.x[i] - pk[0], prof, d);
      y += pk[1] * prof;
    }
    const double u1 = uniform(), u2 = uniform();
    const float noise = noisy ? static_cast<float>(std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2))
                             : static_cast<float>((i * 7919) % 11 - 5) / 5.0f;
    pat.y[i] = y + std::sqrt(y) * noise;
    pat.w[i] = 1.0f / std::max(pat.y[i], 1.0f);
  }
  return pat;
}

using RefineCore = test::Terminal;

TEST_F(RefineCore, TwoPeaksAndBackgroundConverge) {
  Pattern pat(400, 10.0f, 0.05f);
  pat.add(15.0f, 100.0f, 0.04f);
  pat.add(21.0f, 50.0f, 0.09f);
  // A background and a small alternating ripple, so that the fit has a residual for its esds.
  for (int i = 1; i <= pat.n; ++i) pat.y[i] += 20.0f + 0.5f * (pat.x[i] - pat.x[1]) + (i % 2 ? 0.05f : -0.05f);
  Fit f;
  const float start[2][3] = {{15.05f, 80.0f, 0.048f}, {20.95f, 60.0f, 0.072f}};
  for (int p = 1; p <= 2; ++p) f.peak(p, start[p - 1][0], start[p - 1][1], start[p - 1][2], "YYYNNNNNNN");
  f.bkg[1] = 10.0f;
  type("25\n");
  f.run(pat, 2, 2, 'Y');
  EXPECT_EQ(f.ierr, 0);
  const float want[2][3] = {{15.0f, 100.0f, 0.04f}, {21.0f, 50.0f, 0.09f}};
  for (int p = 1; p <= 2; ++p) {
    EXPECT_NEAR(f.par[p][1], want[p - 1][0], 1e-3f * std::sqrt(want[p - 1][2]));
    for (int k = 2; k <= 3; ++k) EXPECT_NEAR(f.par[p][k], want[p - 1][k - 1], 1e-3f * want[p - 1][k - 1]);
    EXPECT_GT(f.esd[p][1], 0.0f);
    EXPECT_EQ(f.esd[p][4], 0.0f);
  }
  EXPECT_NEAR(f.bkg[1], 20.0f, 1e-3f);
  EXPECT_NEAR(f.bkg[2], 0.5f, 1e-4f);
  EXPECT_GT(f.bkgesd[1], 0.0f);
  EXPECT_NEAR(pat.yc[200], pat.y[200], 0.06f);
  const std::string s = screen();
  const std::regex line(R"( Cycle  25 RP= .{10} RPW= .{10} CHISQ= .{10} DAMP= 0\.9000\n)");
  EXPECT_TRUE(std::regex_search(s, line)) << s;
  // The esds scale with the residual: a ripple of 0.05 in counts near 20 gives small ones.
  EXPECT_LT(f.esd[1][1], 1e-3f);
}

// The calculated pattern and the esds of one cycle worked out point by point: gauss peaks of
// (pos, int, sig) all refined, and a constant background refined.
struct Direct {
  std::vector<float> yc;
  std::vector<float> esd;  // background, then pos, int, sig of each peak
};
Direct direct(const Pattern& pat, const Fit& f, int npeak) {
  const int nv = 1 + 3 * npeak;
  const std::size_t n = static_cast<std::size_t>(nv);
  std::vector<double> a(n * n), der(n);
  double wd2 = 0.0;
  Direct out;
  for (int i = 1; i <= pat.n; ++i) {
    float y = 1.0f * f.bkg[1];
    der[0] = 1.0;
    for (int p = 1; p <= npeak; ++p) {
      PeakPar par = f.par[p];
      float prof = 0.0f, d[MAXPKPAR];
      gauss("", 0.0f, 0, &par[1], pat.x[i] - par[1], prof, d);
      y += prof * par[2];
      const std::size_t at = static_cast<std::size_t>(3 * p - 2);
      der[at] = d[0] * par[2];
      der[at + 1] = d[1];
      der[at + 2] = d[2] * par[2];
    }
    out.yc.push_back(y);
    const double w = pat.w[i], r = pat.y[i] - y;
    wd2 += w * r * r;
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t l = 0; l < n; ++l) a[j * n + l] += der[j] * w * der[l];
  }
  // Gauss-Jordan for the diagonal of the inverse.
  std::vector<double> inv(n * n);
  for (std::size_t j = 0; j < n; ++j) inv[j * n + j] = 1.0;
  for (std::size_t c = 0; c < n; ++c) {
    const double piv = a[c * n + c];
    for (std::size_t l = 0; l < n; ++l) a[c * n + l] /= piv, inv[c * n + l] /= piv;
    for (std::size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      const double m = a[r * n + c];
      for (std::size_t l = 0; l < n; ++l) a[r * n + l] -= m * a[c * n + l], inv[r * n + l] -= m * inv[c * n + l];
    }
  }
  const float sigfac = std::sqrt(static_cast<float>(wd2 / (pat.n - nv)));
  for (std::size_t j = 0; j < n; ++j) out.esd.push_back(sigfac * static_cast<float>(std::sqrt(inv[j * n + j])));
  return out;
}

// A long scan, summed in many blocks of points: the peaks found, and every point of every block
// summed once, as one cycle worked out point by point shows.
TEST_F(RefineCore, ManyPointsRefineInBlocks) {
  Pattern pat(30000, 0.0f, 0.001f);
  pat.add(10.0f, 100.0f, 0.0004f);
  pat.add(20.0f, 50.0f, 0.0009f);
  for (int i = 1; i <= pat.n; ++i) pat.y[i] += 20.0f + (i % 2 ? 0.05f : -0.05f);
  Fit f[2];
  for (Fit& g : f) {
    g.peak(1, 10.002f, 80.0f, 0.0005f, "YYYNNNNNNN");
    g.peak(2, 19.998f, 60.0f, 0.0008f, "YYYNNNNNNN");
    g.bkg[1] = 15.0f;
  }
  type("8\n1\n");
  f[0].run(pat, 2, 1, 'Y');
  ASSERT_EQ(f[0].ierr, 0);
  EXPECT_NEAR(f[0].par[1][1], 10.0f, 1e-4f);
  EXPECT_NEAR(f[0].par[2][2], 50.0f, 0.05f);

  const Direct before = direct(pat, f[1], 2);  // the esds of the first cycle
  f[1].run(pat, 2, 1, 'Y');
  ASSERT_EQ(f[1].ierr, 0);
  const Direct after = direct(pat, f[1], 2);  // the pattern it leaves
  int differ = 0;
  for (int i = 1; i <= pat.n; ++i) differ += pat.yc[i] != after.yc[static_cast<std::size_t>(i - 1)];
  EXPECT_EQ(differ, 0);
  EXPECT_NEAR(f[1].bkgesd[1], before.esd[0], 2e-6f * before.esd[0]);
  for (int p = 1; p <= 2; ++p)
    for (int k = 1; k <= 3; ++k) {
      const float want = before.esd[static_cast<std::size_t>(3 * p - 3 + k)];
      EXPECT_NEAR(f[1].esd[p][k], want, 2e-6f * want) << p << k;
    }
}

TEST_F(RefineCore, Ka2PartnerFollowsThePosition) {
  // 2-theta in degrees; the partner sits where the second wavelength puts the same d-spacing.
  const float w1 = 1.5406f, w2 = 1.5444f, ratio = 0.5f;
  float dd = 0.0f;
  const float d = CALCDSP("PXC", 1.0f, 0.0f, 0.0f, w1, 3000.0f, dd);
  const float pos2 = CALCPKPOS("PXC", 1.0f, 0.0f, 0.0f, w2, d) / 100.0f;
  Pattern pat(300, 29.0f, 0.01f);
  pat.add(30.0f, 10.0f, 0.0009f, pos2, ratio);
  Fit f;
  f.peak(1, 30.02f, 8.0f, 0.0009f, "YYNNNNNNNN");
  type("15\n");
  f.run(pat, 1, 1, 'N', "PXC ", w1, w2, ratio);
  EXPECT_EQ(f.ierr, 0);
  EXPECT_NEAR(f.par[1][1], 30.0f, 3e-5f);
  EXPECT_NEAR(f.par[1][2], 10.0f, 1e-2f);
}

TEST_F(RefineCore, SingularSystemDropsAVariableAndKeepsNothing) {
  Pattern pat(100, 0.0f, 0.1f);
  pat.add(5.0f, 10.0f, 0.25f);
  Fit f;
  // The same peak twice: their intensities cannot be told apart.
  for (int p = 1; p <= 2; ++p) f.peak(p, 5.0f, 4.0f, 0.25f, "NYNNNNNNNN");
  type("3\n");
  f.run(pat, 2, 1, 'N');
  EXPECT_EQ(f.ierr, 1);
  EXPECT_EQ(f.par[1][2], 4.0f);
  EXPECT_EQ(f.par[2][2], 4.0f);
  const std::string s = screen();
  EXPECT_NE(s.find("    1 Columns of the     2 Column matrix are 0.0\n"
                   "         Variable A( 2) was deleted from the L.S.\n"
                   "           (peak  2, int)\n"
                   " Refinement terminated because of problems\n"),
            std::string::npos)
      << s;
  EXPECT_EQ(s.find(" Cycle   2"), std::string::npos);  // no further cycle
}

TEST_F(RefineCore, CyclesBelowOneRunOnceAndRefusalsNeedNoAnswer) {
  Pattern pat(50, 0.0f, 0.2f);
  pat.add(5.0f, 10.0f, 0.25f);
  Fit f;
  f.peak(1, 5.0f, 5.0f, 0.25f, "NYNNNNNNNN");
  type("-2\n");
  f.run(pat, 1, 1, 'N');
  EXPECT_EQ(f.ierr, 0);
  // Only the intensity: one damped step of a linear problem, from 5 towards 10.
  EXPECT_NEAR(f.par[1][2], 5.0f + 0.9f * 5.0f, 1e-3f);
  std::string s = take_screen();
  EXPECT_NE(s.find(" Cycle   1"), std::string::npos);
  EXPECT_EQ(s.find(" Cycle   2"), std::string::npos);

  Pattern zero(50, 0.0f, 0.2f);  // nothing observed: the indices stay finite
  type("1\n");
  f.run(zero, 1, 1, 'N');
  s = take_screen();
  EXPECT_NE(s.find(" Cycle   1 RP=   0.00     RPW=   0.00     CHISQ="), std::string::npos) << s;
  EXPECT_EQ(s.find("NaN"), std::string::npos) << s;

  f.flag[1] = std::string(10, 'N');
  f.run(pat, 1, 1, 'N');  // nothing flagged
  EXPECT_EQ(f.ierr, 1);
  Pattern tiny(2, 0.0f, 1.0f);
  f.flag[1] = "YYYNNNNNNN";
  f.run(tiny, 1, 1, 'N');  // two points for three variables
  EXPECT_EQ(f.ierr, 1);
  s = screen();
  EXPECT_NE(s.find(" No parameters are flagged for refinement"), std::string::npos);
  EXPECT_NE(s.find(" Only     2 points in range for   3 variables - no refinement"), std::string::npos);
  EXPECT_EQ(s.find("Enter number of refinement cycles"), std::string::npos);
}

// A width whose best value lies below 0 ends exactly at 0, held there: the others end where the
// fit with it fixed at 0 ends, with that fit's esds, and the cycle output says so. Sig: tails
// heavier than a Lorentzian (two of them at one position). Asy: a peak with counting noise whose
// asymmetry leans the other way (a negative asy), which the bound keeps out of reach.
TEST_F(RefineCore, WidthDrivenToItsBoundEndsThereHeld) {
  const struct {
    const char* name;
    int k;  // the width's place
    Pattern truth;
    std::array<float, 5> start;
    const char* flags;  // the width's flag is the only 'Y' dropped by the fixed fit
  } cases[] = {
      {"sig", 4, pv_pattern(3001, 15.0f, 0.01f, {{30.0f, 6000.0f, 0.0f, 12.0f}, {30.0f, 4000.0f, 0.0f, 40.0f}}),
       {30.01f, 9000.0f, 0.0f, 20.0f, 15.0f}, "YYNYYNNNNN"},
      {"asy", 3, pv_pattern(801, 26.0f, 0.01f, {{30.0f, 5000.0f, 60.0f, 8.0f, -30.0f}}, 7),
       {30.02f, 4000.0f, 1.0f, 50.0f, 9.0f}, "YYYYYNNNNN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pattern both = c.truth, fixed = c.truth;
    Fit a, b;
    a.pv(1, c.start[0], c.start[1], c.start[3], c.start[4], c.flags);
    a.par[1][3] = c.start[2];
    b = a;
    b.par[1][c.k] = 0.0f;
    b.flag[1][static_cast<std::size_t>(c.k - 1)] = 'N';
    a.bkg[1] = b.bkg[1] = 15.0f;
    type("40\n40\n");
    a.run_pv(both, 1, 1);
    const std::string s = take_screen();
    b.run_pv(fixed, 1, 1);
    ASSERT_EQ(a.ierr, 0) << s;
    ASSERT_EQ(b.ierr, 0) << s;
    EXPECT_EQ(a.par[1][c.k], 0.0f);
    EXPECT_EQ(a.esd[1][c.k], 0.0f);
    for (int k = 1; k <= 5; ++k) {
      if (k == c.k || a.flag[1][static_cast<std::size_t>(k - 1)] != 'Y') continue;
      EXPECT_NEAR(a.par[1][k], b.par[1][k], 0.01f * b.esd[1][k]) << k;
      EXPECT_NEAR(a.esd[1][k], b.esd[1][k], 0.01f * b.esd[1][k]) << k;
    }
    EXPECT_NEAR(a.bkg[1], b.bkg[1], 0.01f * b.bkgesd[1]);
    const std::string last = s.substr(s.rfind(" Cycle  40 RP="));
    EXPECT_NE(last.find(std::string("\n peak  1, ") + c.name + " held at its bound\n"), std::string::npos) << last;
  }
}

// A width at its bound leaves it when the fit moves it into the allowed side, and not else: an
// asymmetry that leans the other way (whose derivative at 0 is a shift of the position) stays
// held and drops no variable.
TEST_F(RefineCore, WidthAtItsBoundLeavesItOnlyForTheAllowedSide) {
  const struct {
    const char* name;
    std::array<float, 5> start;
    const char* flags;
    int k;
    float want;
    float asy;  // of the data
  } cases[] = {{"sig from 0", {30.02f, 4000.0f, 0.0f, 0.0f, 9.0f}, "YYNYYNNNNN", 4, 60.0f, 0.0f},
               {"asy at 0", {30.02f, 4000.0f, 0.0f, 50.0f, 9.0f}, "YYYYYNNNNN", 3, 0.0f, -30.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pattern pat = pv_pattern(801, 26.0f, 0.01f, {{30.0f, 5000.0f, 60.0f, 8.0f, c.asy}}, 7);
    Fit f;
    f.pv(1, c.start[0], c.start[1], c.start[3], c.start[4], c.flags);
    f.bkg[1] = 15.0f;
    type("20\n");
    f.run_pv(pat, 1, 1);
    const std::string s = take_screen();
    ASSERT_EQ(f.ierr, 0) << s;
    EXPECT_EQ(s.find("was deleted"), std::string::npos) << s;
    if (c.want == 0.0f) {
      EXPECT_EQ(f.par[1][c.k], 0.0f);
      EXPECT_EQ(f.esd[1][c.k], 0.0f);
    } else {
      EXPECT_GT(f.esd[1][c.k], 0.0f);
      EXPECT_NEAR(f.par[1][c.k], c.want, 3.0f * f.esd[1][c.k]);
    }
    if (c.asy != 0.0f) continue;  // a leaning peak fitted symmetric: as WidthDrivenToItsBoundEndsThereHeld
    EXPECT_NEAR(f.par[1][1], 30.0f, 3.0f * f.esd[1][1]);
    EXPECT_NEAR(f.par[1][2], 5000.0f, 3.0f * f.esd[1][2]);
  }
}

// The intensity starts far too small, so that the first shifts throw the position out of a
// range of one degree: the cycle takes a shorter damped step instead, and the fit goes on to
// the peak. A new peak's intensity of 1 is the hard case.
TEST_F(RefineCore, FarOffStartReachesThePeak) {
  const struct {
    float intensity, offset;
  } starts[] = {{100.0f, 0.02f}, {50.0f, 0.05f}, {100.0f, -0.03f}, {1000.0f, 0.45f},
                {1.0f, 0.02f},   {1.0f, -0.2f},  {1.0f, 0.3f}};
  for (const auto& c : starts) {
    SCOPED_TRACE(testing::Message() << c.intensity << " " << c.offset);
    Pattern pat = pv_pattern(101, 28.0f, 0.01f, {{28.44f, 5000.0f, 60.0f, 8.0f}});
    Fit f;
    f.pv(1, 28.44f + c.offset, c.intensity, 60.0f, 8.0f, "YYNNNNNNNN");
    f.bkg[1] = 5.0f;
    type("12\n");
    f.run_pv(pat, 1, 1);
    const std::string s = take_screen();
    ASSERT_EQ(f.ierr, 0) << s;
    // An intensity under a tenth of the peak's is also fitted alone first, which throws the
    // peak nowhere.
    if (10.0f * c.intensity > 5000.0f)
      EXPECT_NE(s.find("\n Shifts took peak  1 out of the fitted range\n"), std::string::npos) << s;
    EXPECT_EQ(s.find("improved the fit"), std::string::npos) << s;
    EXPECT_NEAR(f.par[1][1], 28.44f, 3.0f * f.esd[1][1]) << s;
    EXPECT_NEAR(f.par[1][2], 5000.0f, 3.0f * f.esd[1][2]) << s;
    EXPECT_LT(f.esd[1][1], 0.002f);
  }
}

// The second peak stands on a dip, from a far too negative intensity: the bound sets it to 0
// in cycle 1, and cycle 2 finds its position without a derivative. What cycle 1 made is kept,
// exactly as a refinement of one cycle leaves it; a failure in cycle 1 leaves everything.
TEST_F(RefineCore, FailureAfterTheFirstCycleKeepsTheLastCycle) {
  Pattern pat(300, 0.0f, 0.1f);
  pat.add(10.0f, 100.0f, 0.25f);
  pat.add(20.0f, -30.0f, 0.25f);
  for (int i = 1; i <= pat.n; ++i) pat.y[i] += 50.0f + (i % 2 ? 0.3f : -0.3f);
  Fit start;
  start.peak(1, 10.0f, 80.0f, 0.25f, "NYNNNNNNNN");
  start.peak(2, 20.0f, -200.0f, 0.25f, "YYNNNNNNNN");
  start.bkg[1] = 40.0f;
  start.bkg[2] = 0.1f;
  start.bkgesd[1] = 7.0f;
  start.bkgesd[2] = 8.0f;
  for (int p = 1; p <= 2; ++p)
    for (int k = 1; k <= 3; ++k) start.esd[p][k] = static_cast<float>(10 * p + k);
  Fit once = start, five = start;
  Pattern pat1 = pat;
  type("1\n5\n");
  once.run(pat1, 2, 2, 'Y');
  ASSERT_EQ(once.ierr, 0);
  take_screen();
  five.run(pat, 2, 2, 'Y');
  const std::string s = take_screen();
  EXPECT_EQ(five.ierr, 2);  // kept, but no plain success
  EXPECT_NE(s.find(" Refinement terminated because of problems\n"
                   " Refinement stopped in cycle   2: the results of cycle   1 are kept\n"),
            std::string::npos)
      << s;
  EXPECT_EQ(s.find(" Cycle   3"), std::string::npos) << s;
  for (int j = 1; j <= 2; ++j) {
    EXPECT_EQ(five.bkg[j], once.bkg[j]);
    EXPECT_EQ(five.bkgesd[j], once.bkgesd[j]);
  }
  EXPECT_NE(five.bkg[1], start.bkg[1]);
  for (int p = 1; p <= 2; ++p)
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(five.par[p][k], once.par[p][k]) << p << k;
      EXPECT_EQ(five.esd[p][k], once.esd[p][k]) << p << k;
    }
  int differ = 0;
  for (int i = 1; i <= pat.n; ++i) differ += pat.yc[i] != pat1.yc[i];
  EXPECT_EQ(differ, 0);

  // Failing in cycle 1 (the same peak twice, whose intensities cannot be told apart).
  Fit twice = start;
  for (int p = 1; p <= 2; ++p) twice.peak(p, 10.0f, 80.0f, 0.25f, "NYNNNNNNNN");
  const Fit before = twice;
  type("5\n");
  twice.run(pat, 2, 2, 'Y');
  EXPECT_EQ(twice.ierr, 1);
  EXPECT_EQ(screen().find("Refinement stopped in cycle"), std::string::npos);
  for (int j = 1; j <= 2; ++j) {
    EXPECT_EQ(twice.bkg[j], before.bkg[j]);
    EXPECT_EQ(twice.bkgesd[j], before.bkgesd[j]);
  }
  for (int p = 1; p <= 2; ++p)
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(twice.par[p][k], before.par[p][k]);
      EXPECT_EQ(twice.esd[p][k], before.esd[p][k]);
    }
}

// The refinement prepares each peak's shape once per pass: the values and derivatives must be
// CALCPROF's to the last bit, for every kind and type, with and without asymmetry.
TEST(PreparedShape, GivesExactlyWhatCalcprofGives) {
  struct {
    const char* htype;
    int ptype;
    float par[10];
  } cases[] = {{"PXCR", 2, {30.0f, 5000.0f, 0.0f, 64.0f, 8.0f}}, {"PNCR", 2, {30.0f, 5000.0f, -3.0f, 64.0f, 8.0f}},
               {"PXCR", 1, {30.0f, 5000.0f, 2.0f, 64.0f}},       {"PXCR", 3, {30.0f, 5000.0f, 0.02f, 0.01f, 64.0f, 8.0f}},
               {"PXER", 2, {30.0f, 5000.0f, 0.01f, 0.15f}},      {"PNTR", 3, {5.0f, 100.0f, 0.1f, 0.03f, 200.0f, 0.05f}},
               {"PNTR", 1, {5.0f, 100.0f, 0.1f, 0.03f, 200.0f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.htype) + " " + std::to_string(c.ptype));
    float prepared[10], direct[10];
    std::copy(c.par, c.par + 10, prepared);
    std::copy(c.par, c.par + 10, direct);
    PeakShape shape;
    ASSERT_TRUE(shape.prepare(c.htype, c.ptype, prepared));
    // Both from parameters at the floors the shape raises them to (a gam of 0.05 to 0.1).
    float p0 = 0.0f, d0[10];
    CALCPROF(c.htype, 100.0f * c.par[0], c.ptype, direct, 0.0f, p0, d0);
    for (float dx : {-0.3f, -0.01f, 0.0f, 0.004f, 0.2f}) {
      const float x = c.par[0] + dx;
      float p1 = 0.0f, p2 = 0.0f, d1[10], d2[10];
      shape.at(100.0f * x, x - prepared[0], p1, d1);
      ASSERT_TRUE(CALCPROF(c.htype, 100.0f * x, c.ptype, direct, x - direct[0], p2, d2));
      EXPECT_EQ(p1, p2) << dx;
      for (int k = 0; k < 10; ++k) EXPECT_EQ(d1[k], d2[k]) << dx << " " << k;
    }
    // A run of points at once: longer than the shapes' own runs, and out to where the Gaussian
    // part is cut.
    constexpr int N = 150;
    float xp[N], dxs[N], pr[N], dr[N][10];
    for (int i = 0; i < N; ++i) {
      const float x = c.par[0] - 3.0f + 0.04f * static_cast<float>(i);
      xp[i] = 100.0f * x;
      dxs[i] = x - prepared[0];
    }
    shape.at_points(N, xp, dxs, pr, dr);
    for (int i = 0; i < N; ++i) {
      float p2 = 0.0f, d2[10];
      CALCPROF(c.htype, xp[i], c.ptype, direct, dxs[i], p2, d2);
      EXPECT_EQ(pr[i], p2) << i;
      for (int k = 0; k < 10; ++k) EXPECT_EQ(dr[i][k], d2[k]) << i << " " << k;
    }
    for (int k = 0; k < 10; ++k) EXPECT_EQ(prepared[k], direct[k]) << k;  // the same floors
  }
}

// What an independent bounded least-squares fit (lsq_check.py beside this file, scipy's
// least_squares over its own writing of the pseudo-Voigt) makes of an end point: the weighted
// sums of squares there and at its own end, and the refined variables in the refinement's order.
struct Independent {
  std::string why_not;  // why it could not run; "" when it ran
  double start = 0.0, end = 0.0;
  std::vector<std::string> names;
  std::vector<double> from, to;
};
Independent independent_fit(const Pattern& pat, const Fit& f, int npeak, int nbkg) {
  Independent r;
  const std::string python = "/usr/bin/python3";
  if (!test::exists(python) || test::run(python, {"-c", "import numpy, scipy.optimize"}, "").status != 0) {
    r.why_not = "no scipy for /usr/bin/python3 (Debian's python3-scipy)";
    return r;
  }
  test::TempDir dir;
  std::string text = "points " + std::to_string(pat.n) + "\n";
  char line[200];
  for (int i = 1; i <= pat.n; ++i) {
    std::snprintf(line, sizeof line, "%.9g %.9g %.9g\n", pat.x[i], pat.y[i], pat.w[i]);
    text += line;
  }
  text += "background " + std::to_string(nbkg) + " Y\n";
  for (int j = 1; j <= nbkg; ++j) {
    std::snprintf(line, sizeof line, "%.9g\n", f.bkg[j]);
    text += line;
  }
  text += "peaks " + std::to_string(npeak) + "\n";
  for (int p = 1; p <= npeak; ++p) {
    std::snprintf(line, sizeof line, "%.9g %.9g %.9g %.9g %.9g %.5s\n", f.par[p][1], f.par[p][2], f.par[p][3],
                  f.par[p][4], f.par[p][5], f.flag[p].c_str());
    text += line;
  }
  test::write_file(dir.file("fit.txt"), text);
  const test::RunResult run =
      test::run(python, {std::string(VORN_TEST_SOURCE_DIR) + "/tests/peakfit/lsq_check.py", dir.file("fit.txt")}, "");
  EXPECT_EQ(run.status, 0) << run.err;
  for (const std::string& l : test::lines(run.out)) {
    std::istringstream in(l);
    std::string what, name;
    in >> what;
    if (what == "start") in >> r.start;
    if (what == "end") in >> r.end;
    if (what != "var") continue;
    double a = 0.0, b = 0.0;
    in >> name >> a >> b;
    r.names.push_back(name);
    r.from.push_back(a);
    r.to.push_back(b);
  }
  return r;
}

// The end point is a least-squares minimum: the independent fit, of the same model (its sum at
// the end point is TANQUIL's own), lowers the weighted sum of squares by at most 0.1 % and
// moves no refined parameter by more than half its esd.
void expect_minimum(const Pattern& pat, const Fit& f, int npeak, int nbkg) {
  const Independent ind = independent_fit(pat, f, npeak, nbkg);
  if (!ind.why_not.empty()) GTEST_SKIP() << ind.why_not;
  double wd2 = 0.0;
  for (int i = 1; i <= pat.n; ++i) wd2 += pat.w[i] * (pat.y[i] - pat.yc[i]) * (pat.y[i] - pat.yc[i]);
  EXPECT_NEAR(ind.start, wd2, 1e-4 * wd2);
  EXPECT_GE(ind.end, 0.999 * ind.start) << "the minimum's sum is lower by " << 1.0 - ind.end / ind.start;
  std::vector<float> esd;
  for (int j = 1; j <= nbkg; ++j) esd.push_back(f.bkgesd[j]);
  for (int p = 1; p <= npeak; ++p)
    for (int k = 1; k <= 5; ++k)
      if (f.flag[p][static_cast<std::size_t>(k - 1)] == 'Y') esd.push_back(f.esd[p][k]);
  ASSERT_EQ(ind.to.size(), esd.size());
  // A width held at its bound (esd 0) stays within the shapes' floor of it.
  for (std::size_t v = 0; v < esd.size(); ++v)
    EXPECT_LE(std::fabs(ind.to[v] - ind.from[v]), esd[v] > 0.0f ? 0.5 * esd[v] : 1e-6)
        << ind.names[v] << " " << ind.from[v] << " -> " << ind.to[v] << ", esd " << esd[v];
}

class RefineToMinimum : public RefineCore {
 protected:
  // A range fitted as a user fits it: background and intensities for 3 cycles, then with the
  // flags given (positions, intensities and widths) 20 cycles and 20 again. The screen of the
  // last two.
  std::string fit_as_a_user(Pattern& pat, Fit& f, int npeak, const char* flags, std::string_view htype) {
    for (int p = 1; p <= npeak; ++p) f.flag[p] = "NYNNNNNNNN";
    type("3\n20\n20\n");
    f.run_pv(pat, npeak, 1, htype);
    EXPECT_EQ(f.ierr, 0);
    take_screen();
    for (int p = 1; p <= npeak; ++p) f.flag[p] = flags;
    f.run_pv(pat, npeak, 1, htype);
    EXPECT_EQ(f.ierr, 0);
    f.run_pv(pat, npeak, 1, htype);
    return take_screen();
  }
};

// An asymmetric neutron peak (asy 41 hundredths of a degree, FWHM 0.37 degrees) started a
// quarter of its FWHM off with the small asy of an instrument file: the first shifts, nearly
// singular along asy and the position, throw the peak out of the range or drive asy to 0; the
// cycle's shorter steps must bring both to a minimum.
TEST_F(RefineToMinimum, AsymmetricPeakStartedAQuarterWidthOff) {
  for (const float offset : {0.0925f, -0.0925f}) {
    SCOPED_TRACE(offset);
    Pattern pat = pv_pattern(301, 28.5f, 0.01f, {{30.0f, 20000.0f, 200.0f, 6.0f, 41.0f}}, 11);
    Fit f;
    f.pv(1, 30.0f + offset, 1.0f, 200.0f, 6.0f, "");
    f.par[1][3] = 3.0f;
    f.bkg[1] = 15.0f;
    const std::string s = fit_as_a_user(pat, f, 1, "YYYYYNNNNN", "PNCR");
    EXPECT_EQ(s.find("improved the fit"), std::string::npos) << s;
    EXPECT_LT(f.esd[1][1], 0.01f);  // the position refined, not left where the start put it
    expect_minimum(pat, f, 1, 1);
  }
}

// An X-ray peak whose sig (minimum near 5.5 square hundredths of a degree, esd 1.2) the first
// shift takes from 15.9 past 0: it halves, and the fit brings it back to its minimum instead
// of holding it at 0.
TEST_F(RefineToMinimum, WidthOvershootingPastZeroComesBack) {
  Pattern pat = pv_pattern(201, 29.0f, 0.01f, {{30.0f, 3000.0f, 3.0f, 5.0f}}, 13);
  Fit f;
  f.pv(1, 29.97f, 1.0f, 15.9f, 3.0f, "");
  f.bkg[1] = 15.0f;
  const std::string s = fit_as_a_user(pat, f, 1, "YYNYYNNNNN", "PXCR");
  EXPECT_EQ(s.find("held at its bound"), std::string::npos) << s;
  EXPECT_EQ(s.find("improved the fit"), std::string::npos) << s;
  EXPECT_GT(f.par[1][4], 0.0f);
  EXPECT_GT(f.esd[1][4], 0.0f);
  expect_minimum(pat, f, 1, 1);
}

// Two X-ray peaks 0.75 degrees apart, every width of both free, from starts off in position
// and widths.
TEST_F(RefineToMinimum, ClosePairWithEveryWidthFree) {
  const struct {
    float sig, gam, sig0, gam0;
  } pairs[] = {{100.0f, 8.0f, 120.0f, 6.4f}, {400.0f, 10.0f, 480.0f, 8.0f}};
  for (const auto& c : pairs) {
    SCOPED_TRACE(c.sig);
    Pattern pat = pv_pattern(251, 29.2f, 0.01f,
                             {{30.0f, 10000.0f, c.sig, c.gam, 10.0f}, {30.75f, 6000.0f, c.sig, c.gam, 10.0f}}, 17);
    Fit f;
    for (int p = 1; p <= 2; ++p) {
      f.pv(p, 29.28f + 0.75f * static_cast<float>(p), 1.0f, c.sig0, c.gam0, "");
      f.par[p][3] = 3.0f;
    }
    f.bkg[1] = 15.0f;
    const std::string s = fit_as_a_user(pat, f, 2, "YYYYYNNNNN", "PXCR");
    EXPECT_EQ(s.find("improved the fit"), std::string::npos) << s;
    expect_minimum(pat, f, 2, 1);
  }
}

// A width started exactly at 0 and flagged, whose data want it well off 0: it is tried off its
// bound by the residual and leaves it, where no derivative at the bound says so. An asy of 0
// moves the profile as the position does; a sig of 0 under a small gam fixed leaves the shape's
// floor of the Gaussian, whose derivative says nothing of a width of 30.
TEST_F(RefineToMinimum, WidthStartedAtZeroLeavesItWhenTheDataWantIt) {
  const struct {
    const char* name;
    const char* htype;
    std::array<float, 5> truth;  // pos, int, sig, gam, asy
    float pos;                   // the start's position
    const char* flags;
    int k;  // the width's place
  } cases[] = {
      {"asy, every width free", "PNCR", {30.0f, 20000.0f, 200.0f, 6.0f, 41.0f}, 30.0f, "YYYYYNNNNN", 3},
      {"asy, started above", "PNCR", {30.0f, 20000.0f, 200.0f, 6.0f, 35.0f}, 30.1f, "YYYYYNNNNN", 3},
      {"asy, sig and gam fixed", "PNCR", {30.0f, 20000.0f, 200.0f, 6.0f, 41.0f}, 30.0f, "YYYNNNNNNN", 3},
      {"sig, gam 0.1 fixed", "PXCR", {30.0f, 3000.0f, 30.0f, 0.1f, 0.0f}, 30.0f, "YYNYNNNNNN", 4},
      {"sig, gam 0 fixed", "PXCR", {30.0f, 3000.0f, 30.0f, 0.0f, 0.0f}, 30.0f, "NYNYNNNNNN", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pattern pat = pv_pattern(301, 28.5f, 0.01f, {c.truth}, 11);
    Fit f;
    f.pv(1, c.pos, 1.0f, c.k == 4 ? 0.0f : c.truth[2], c.truth[3], "");
    f.bkg[1] = 15.0f;
    const std::string s = fit_as_a_user(pat, f, 1, c.flags, c.htype);
    const std::string last = s.substr(s.rfind(" Cycle  20 RP="));
    EXPECT_EQ(last.find("held at its bound"), std::string::npos) << last;
    EXPECT_GT(f.esd[1][c.k], 0.0f);
    EXPECT_GT(f.par[1][c.k], 5.0f * f.esd[1][c.k]);
    expect_minimum(pat, f, 1, 1);
  }
}

// A weak broad asymmetric peak, and a strong one whose asymmetry the first cycles drive onto 0,
// started a quarter of a width high: asy must leave its bound where the data want it off it
// (a trial at 0 alone, by the derivative there, says nothing of that).
TEST_F(RefineToMinimum, AsymmetryTheDataWantLeavesItsBound) {
  const struct {
    const char* name;
    std::array<float, 5> truth;  // pos, int, sig, gam, asy
    float offset, asy0;          // the start's position above the peak and its asy
  } cases[] = {
      {"weak and broad", {30.0f, 1500.0f, 400.0f, 20.0f, 30.0f}, 0.17f, 3.0f},
      {"held by the first cycles", {30.0f, 20000.0f, 100.0f, 6.0f, 30.0f}, 0.07f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pattern pat = pv_pattern(301, 28.5f, 0.01f, {c.truth}, 23);
    Fit f;
    f.pv(1, c.truth[0] + c.offset, 1.0f, c.truth[2], c.truth[3], "");
    f.par[1][3] = c.asy0;
    f.bkg[1] = 15.0f;
    const std::string s = fit_as_a_user(pat, f, 1, "YYYYYNNNNN", "PNCR");
    const std::string last = s.substr(std::min(s.rfind(" Cycle"), s.size()));
    EXPECT_EQ(last.find("asy held at its bound"), std::string::npos) << s;
    EXPECT_GT(f.esd[1][3], 0.0f);
    EXPECT_GT(f.par[1][3], f.esd[1][3]);
    expect_minimum(pat, f, 1, 1);
  }
}

// Everything free at once from the intensity of 1 that I gives: single peaks, a pair and a
// triplet end at a minimum and say so, naming what the data leave undetermined; none collapses
// onto a sig of 0.
TEST_F(RefineToMinimum, EverythingFreeFromIntensityOne) {
  const struct {
    const char* name;
    const char* htype;
    std::vector<std::array<float, 5>> truth;  // pos, int, sig, gam, asy
    float offset;                             // of the starts' positions
  } cases[] = {
      {"X-ray single", "PXCR", {{30.0f, 3000.0f, 30.0f, 5.0f, 10.0f}}, 0.03f},
      {"neutron asymmetric single", "PNCR", {{30.0f, 20000.0f, 200.0f, 6.0f, 41.0f}}, -0.05f},
      {"broad low-count single", "PNCR", {{30.0f, 600.0f, 500.0f, 10.0f, 40.0f}}, 0.1f},
      {"pair", "PXCR", {{29.8f, 8000.0f, 60.0f, 6.0f, 15.0f}, {30.2f, 5000.0f, 60.0f, 6.0f, 15.0f}}, 0.04f},
      {"triplet", "PXCR",
       {{29.6f, 6000.0f, 50.0f, 5.0f, 15.0f}, {30.0f, 9000.0f, 50.0f, 5.0f, 15.0f}, {30.4f, 4000.0f, 50.0f, 5.0f, 15.0f}},
       -0.03f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pattern pat = pv_pattern(301, 28.5f, 0.01f, c.truth, 29);
    const int npeak = static_cast<int>(c.truth.size());
    Fit f;
    for (int p = 1; p <= npeak; ++p) {
      const auto& pk = c.truth[static_cast<std::size_t>(p - 1)];
      f.pv(p, pk[0] + c.offset, 1.0f, 1.2f * pk[2], 0.8f * pk[3], "YYYYYNNNNN");
      f.par[p][3] = 3.0f;
    }
    f.bkg[1] = 15.0f;
    type("40\n");
    f.run_pv(pat, npeak, 1, c.htype);
    const std::string s = take_screen();
    // Converged, or kept with what the data leave undetermined named (a small asy).
    if (f.ierr == 2)
      EXPECT_NE(s.find(" is not determined: its esd is wider than the fitted range\n"), std::string::npos) << s;
    else
      EXPECT_NE(s.find(" Refinement converged in cycle"), std::string::npos) << s;
    EXPECT_NE(f.ierr, 1) << s;
    for (int p = 1; p <= npeak; ++p) EXPECT_GT(f.par[p][4], 0.0f) << p;
    expect_minimum(pat, f, npeak, 1);
  }
}

// Widths held at their bound count as fixed: with few points, CHISQ and every esd are those of
// the fit with those widths fixed at 0, not divided by the points less every flagged variable.
// The data lean the other way (a negative asy) on a Gaussian of no Lorentzian part.
TEST_F(RefineCore, HeldWidthsCountAsFixed) {
  Pattern pat = pv_pattern(20, 29.5f, 0.05f, {{30.0f, 8000.0f, 300.0f, 0.0f, -40.0f}}, 31);
  Fit a;
  a.pv(1, 30.02f, 7000.0f, 250.0f, 0.0f, "YYYYYNNNNN");
  a.bkg[1] = 15.0f;
  type("30\n1\n");
  a.run_pv(pat, 1, 1);
  const std::string held = take_screen();
  ASSERT_EQ(a.ierr, 0) << held;
  // The same end point with the held widths not flagged.
  Fit b = a;
  int nheld = 0;
  for (int k = 3; k <= 5; ++k)
    if (a.par[1][k] == 0.0f) {
      b.flag[1][static_cast<std::size_t>(k - 1)] = 'N';
      ++nheld;
      EXPECT_EQ(a.esd[1][k], 0.0f) << k;
    }
  ASSERT_GE(nheld, 1) << held;
  Pattern same = pat;
  b.run_pv(same, 1, 1);
  const std::string fixed = take_screen();
  ASSERT_EQ(b.ierr, 0) << fixed;
  for (int k = 1; k <= 5; ++k) {
    if (b.flag[1][static_cast<std::size_t>(k - 1)] != 'Y') continue;
    EXPECT_NEAR(a.esd[1][k], b.esd[1][k], 1e-3f * b.esd[1][k]) << k;
  }
  EXPECT_NEAR(a.bkgesd[1], b.bkgesd[1], 1e-3f * b.bkgesd[1]);
  // The last cycle's CHISQ is the fixed fit's.
  auto chisq_of = [](const std::string& t, const char* cycle) {
    const std::size_t at = t.rfind(cycle);
    return at == std::string::npos ? std::string() : t.substr(t.find("CHISQ=", at), 16);
  };
  EXPECT_EQ(chisq_of(held, " Cycle  30"), chisq_of(fixed, " Cycle   1")) << held << fixed;
}

// A converged ill-conditioned pair (two close peaks, every width free): further cycles, and a
// second refinement, say it converged and keep the parameters; they do not say that the
// shifts raised CHISQ or that nothing improved.
TEST_F(RefineToMinimum, ConvergedIllConditionedPairSaysSo) {
  const struct {
    float apart, intensity;
  } pairs[] = {{0.06f, 6000.0f}, {0.1f, 60000.0f}};
  for (const auto& c : pairs) {
    SCOPED_TRACE(testing::Message() << c.apart << " " << c.intensity);
    const float lo = 30.0f - c.apart / 2.0f, hi = 30.0f + c.apart / 2.0f;
    Pattern pat = pv_pattern(201, 29.0f, 0.01f,
                             {{lo, c.intensity, 40.0f, 4.0f, 0.0f}, {hi, 0.8f * c.intensity, 40.0f, 4.0f, 0.0f}}, 37);
    Fit f;
    f.pv(1, lo - 0.01f, 0.9f * c.intensity, 45.0f, 3.0f, "YYNYYNNNNN");
    f.pv(2, hi + 0.01f, 0.9f * c.intensity, 45.0f, 3.0f, "YYNYYNNNNN");
    f.bkg[1] = 15.0f;
    type("30\n5\n");
    f.run_pv(pat, 2, 1, "PXCR");
    ASSERT_EQ(f.ierr, 0);
    const std::string first = take_screen();
    const Fit before = f;
    f.run_pv(pat, 2, 1, "PXCR");
    const std::string again = take_screen();
    // The first run's start is far enough off for its first shifts to overshoot.
    for (const std::string& s : {first.substr(std::min(first.find(" Cycle  10"), first.size())), again}) {
      EXPECT_EQ(s.find("Shifts raised CHISQ"), std::string::npos) << s;
      EXPECT_EQ(s.find("improved the fit"), std::string::npos) << s;
    }
    EXPECT_NE(first.find(" Refinement converged in cycle"), std::string::npos) << first;
    EXPECT_NE(again.find(" Refinement converged in cycle   1"), std::string::npos) << again;
    EXPECT_EQ(f.ierr, 0);
    for (int p = 1; p <= 2; ++p)
      for (int k : {1, 2, 4, 5}) EXPECT_NEAR(f.par[p][k], before.par[p][k], 0.05f * before.esd[p][k]) << p << k;
    expect_minimum(pat, f, 2, 1);
  }
}

TEST(RefineShift, DampingAndShiftRules) {
  struct {
    float chisq, damp;
  } damps[] = {{1.0f, 0.9f}, {256.0f, 0.5f}, {1.0e6f, 0.1f}, {0.0f, 0.9f}, {NAN, 0.1f}, {-1.0f, 0.1f}};
  for (auto c : damps) EXPECT_FLOAT_EQ(peak_damping(c.chisq), c.damp) << c.chisq;
  struct {
    float value, shift, after;
  } shifts[] = {{3.0f, -5.0f, 1.5f}, {3.0f, -1.0f, 2.0f}, {-1.0f, 0.2f, 0.0f}, {-1.0f, 3.0f, 2.0f}, {0.0f, -1.0f, 0.0f}};
  for (auto c : shifts) EXPECT_FLOAT_EQ(shifted_peak_value(c.value, c.shift), c.after) << c.value << " " << c.shift;
}

}  // namespace
}  // namespace vorn
