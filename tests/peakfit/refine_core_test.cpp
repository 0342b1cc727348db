// The least-squares core on a plain Gaussian of (pos, int, variance), so that the normal
// equations, shifts, damping, esds, the Ka2 partner and the dropped-variable report are tested
// apart from the instrument peak shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <regex>
#include <string>

#include "programs/tanquil/fit/peakfit.h"
#include "programs/tanquil/profiles/profiles.h"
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
  void run_pv(Pattern& pat, int npeak, int nbkg) {
    refine_peaks(CALCPROF, "PNCR", 0.0f, 0.0f, 0.0f, 0.0f, pat.n, pat.x, pat.y, pat.w, pat.yc, nbkg, bkg, bkgesd, 'Y',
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
// by the counts. Each peak: pos, int, sig, gam (hundredths of a degree).
Pattern pv_pattern(int n, float x0, float step, std::initializer_list<std::array<float, 4>> peaks) {
  Pattern pat(n, x0, step);
  for (int i = 1; i <= n; ++i) {
    float y = 20.0f;
    for (const auto& pk : peaks) {
      float par[10] = {pk[0], pk[1], 0.0f, pk[2], pk[3], 0, 0, 0, 0, 0}, prof = 0.0f, d[10];
      CALCPROF("PNCR", 100.0f * pat.x[i], 2, par, pat.x[i] - pk[0], prof, d);
      y += pk[1] * prof;
    }
    pat.y[i] = y + std::sqrt(y) * static_cast<float>((i * 7919) % 11 - 5) / 5.0f;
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

// A long scan, summed in many blocks of points: the peaks found, and the same result twice.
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
  type("8\n8\n");
  f[0].run(pat, 2, 1, 'Y');
  const Array1<float> yc = pat.yc;
  f[1].run(pat, 2, 1, 'Y');
  ASSERT_EQ(f[0].ierr, 0);
  EXPECT_NEAR(f[0].par[1][1], 10.0f, 1e-4f);
  EXPECT_NEAR(f[0].par[2][2], 50.0f, 0.05f);
  for (int p = 1; p <= 2; ++p)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(f[0].par[p][k], f[1].par[p][k]);
  for (int i = 1; i <= pat.n; i += 997) EXPECT_EQ(yc[i], pat.yc[i]);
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

// Tails heavier than a Lorentzian (two of them at one position) drive sig below 0: it is held at
// its bound and halves each cycle, and the rest must end where the fit with sig = 0 ends.
TEST_F(RefineCore, WidthAtItsBoundLeavesTheOthersAtTheirMinimum) {
  const Pattern truth = pv_pattern(3001, 15.0f, 0.01f, {{30.0f, 6000.0f, 0.0f, 12.0f}, {30.0f, 4000.0f, 0.0f, 40.0f}});
  Pattern both = truth, fixed = truth;
  Fit a, b;
  a.pv(1, 30.01f, 9000.0f, 20.0f, 15.0f, "YYNYYNNNNN");
  b.pv(1, 30.01f, 9000.0f, 0.0f, 15.0f, "YYNNYNNNNN");  // sig 0 from the start
  a.bkg[1] = b.bkg[1] = 15.0f;
  type("60\n60\n");
  a.run_pv(both, 1, 1);
  b.run_pv(fixed, 1, 1);
  ASSERT_EQ(a.ierr, 0);
  ASSERT_EQ(b.ierr, 0);
  EXPECT_LT(a.par[1][4], 1e-6f);
  EXPECT_NEAR(a.chisq(both, 5), b.chisq(fixed, 4), 1e-3 * b.chisq(fixed, 4));
  for (int k : {1, 2, 5}) EXPECT_NEAR(a.par[1][k], b.par[1][k], 0.1f * b.esd[1][k]) << k;
  EXPECT_NE(screen().find(" Cycle   2 RP=") , std::string::npos);
}

TEST_F(RefineCore, HeldParameterIsNamedInTheCycleOutput) {
  Pattern pat = pv_pattern(601, 27.0f, 0.01f, {{30.0f, 6000.0f, 0.0f, 12.0f}, {30.0f, 4000.0f, 0.0f, 40.0f}});
  Fit f;
  f.pv(1, 30.0f, 10000.0f, 2.0f, 15.0f, "YYNYYNNNNN");
  f.bkg[1] = 20.0f;
  type("5\n");
  f.run_pv(pat, 1, 1);
  EXPECT_NE(screen().find("\n peak  1, sig held at its bound: halved, the other shifts solved for it\n"),
            std::string::npos);
}

// The intensity starts far too small, so that the first shifts throw the position far off.
TEST_F(RefineCore, FarOffStartEndsAtThePeakOrAsItWas) {
  Pattern pat = pv_pattern(801, 26.0f, 0.01f, {{28.44f, 5000.0f, 60.0f, 8.0f}});
  Fit f;
  f.pv(1, 28.46f, 1.0f, 60.0f, 8.0f, "YYNNNNNNNN");
  f.bkg[1] = 5.0f;
  const PeakTable start = f.par;
  type("10\n");
  f.run_pv(pat, 1, 1);
  const std::string s = screen();
  if (f.ierr == 0) {
    EXPECT_NEAR(f.par[1][1], 28.44f, 0.01f) << s;
    EXPECT_NEAR(f.par[1][2], 5000.0f, 50.0f) << s;
  } else {
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(f.par[1][k], start[1][k]) << k;
    EXPECT_EQ(f.bkg[1], 5.0f);
    EXPECT_NE(s.find(" No shifts improved the fit: peaks and background are left as they were\n"), std::string::npos) << s;
  }
  EXPECT_EQ(s.find("****"), std::string::npos) << s;
}

// The second peak stands on a dip, from a far too negative intensity: the bound sets it to 0
// in cycle 1, and cycle 2 finds its position without a derivative. The background refined in
// cycle 1, the peaks and all esds go back.
TEST_F(RefineCore, FailedRefinementLeavesEverythingAsItWas) {
  Pattern pat(300, 0.0f, 0.1f);
  pat.add(10.0f, 100.0f, 0.25f);
  pat.add(20.0f, -30.0f, 0.25f);
  for (int i = 1; i <= pat.n; ++i) pat.y[i] += 50.0f + (i % 2 ? 0.3f : -0.3f);
  Fit f;
  f.peak(1, 10.0f, 80.0f, 0.25f, "NYNNNNNNNN");
  f.peak(2, 20.0f, -200.0f, 0.25f, "YYNNNNNNNN");
  f.bkg[1] = 40.0f;
  f.bkg[2] = 0.1f;
  f.bkgesd[1] = 7.0f;
  f.bkgesd[2] = 8.0f;
  for (int p = 1; p <= 2; ++p)
    for (int k = 1; k <= 3; ++k) f.esd[p][k] = static_cast<float>(10 * p + k);
  const Fit before = f;
  type("5\n");
  f.run(pat, 2, 2, 'Y');
  const std::string s = screen();
  EXPECT_EQ(f.ierr, 1);
  EXPECT_NE(s.find(" Cycle   2"), std::string::npos) << s;
  EXPECT_NE(s.find(" Refinement terminated because of problems"), std::string::npos) << s;
  for (int j = 1; j <= 2; ++j) {
    EXPECT_EQ(f.bkg[j], before.bkg[j]);
    EXPECT_EQ(f.bkgesd[j], before.bkgesd[j]);
  }
  for (int p = 1; p <= 2; ++p)
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(f.par[p][k], before.par[p][k]);
      EXPECT_EQ(f.esd[p][k], before.esd[p][k]);
    }
}

// From an asymmetry of 0 its derivative is exactly a third of the position's: dropped in cycle 1.
TEST_F(RefineCore, DependentVariableIsDroppedInTheFirstCycle) {
  Pattern pat = pv_pattern(801, 26.0f, 0.01f, {{30.0f, 5000.0f, 60.0f, 8.0f}});
  Fit f;
  f.pv(1, 30.02f, 4000.0f, 60.0f, 8.0f, "YYYNNNNNNN");
  f.bkg[1] = 15.0f;
  const Fit before = f;
  type("5\n");
  f.run_pv(pat, 1, 1);
  const std::string s = screen();
  EXPECT_EQ(f.ierr, 1);
  EXPECT_EQ(s.find(" Cycle   2"), std::string::npos) << s;
  const std::regex dropped(R"(\n {9}Variable A\( [24]\) was deleted from the L\.S\.\n {11}\(peak  1, (pos|asy)\)\n)");
  EXPECT_TRUE(std::regex_search(s, dropped)) << s;
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(f.par[1][k], before.par[1][k]) << k;
  EXPECT_EQ(f.bkg[1], before.bkg[1]);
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
