/*
 * Checks the peak-position helpers, the start values of peak shapes and the terminal peak editors.
 * CALCPKPOS and CALCDSP must invert each other, and the derivative CALCDSP returns must match a
 * central difference. INIPKXC, INIPKNT and INIPKXE must set PAR(3) onwards from the profile
 * coefficients while leaving PAR(2) alone. The EDTPK* editors run under test::Terminal: type()
 * queues the input lines before each call, and screen() returns what was printed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lib/numeric/numeric.h"
#include "programs/tanquil/fit/peakfit.h"
#include "tests/support/terminal.h"

namespace vorn {
namespace {

// PNT case: 7000·2 - 2·2² + 5 = 13997. PXC case: θ = 15°, so 2θ is 3000 hundredths, plus the zero
// of 10 gives 3010.
TEST(PeakPosition, DSpacingAndPositionAreInverse) {
  struct Case {
    const char* htype;
    float difc, difa, zero, wave, d;
    float pos;  // expected position of d
  } cases[] = {
      {"PNT ", 7000.0f, -2.0f, 5.0f, 0.0f, 2.0f, 13997.0f},
      // 2-theta in hundredths of a degree: 1.5406 / (2 sin 15) = 2.97620
      {"PXC ", 1.0f, 0.0f, 10.0f, 1.5406f, 2.9761975f, 3010.0f},
      {"PXE ", 1.0f, 0.0f, 0.5f, 10.0f, 2.0f, 12.398f / (4.0f * std::sin(5.0f * 3.14159265f / 180.0f)) + 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.htype);
    const float pos = CALCPKPOS(c.htype, c.difc, c.difa, c.zero, c.wave, c.d);
    EXPECT_NEAR(pos, c.pos, 2e-5f * c.pos);
    float dder = 0.0f;
    EXPECT_NEAR(CALCDSP(c.htype, c.difc, c.difa, c.zero, c.wave, pos, dder), c.d, 2e-5f * c.d);
    // The derivative against a central difference (constant wavelength: per radian of theta).
    const float h = (pos - c.zero) * 1e-3f;
    float unused = 0.0f;
    const float dplus = CALCDSP(c.htype, c.difc, c.difa, c.zero, c.wave, pos + h, unused);
    const float dminus = CALCDSP(c.htype, c.difc, c.difa, c.zero, c.wave, pos - h, unused);
    float slope = (dplus - dminus) / (2.0f * h);
    // Only kinds whose third character is 'C' take the factor 200/DEGFAC, which puts the slope in
    // the unit of dder.
    if (c.htype[2] == 'C') slope = slope * 200.0f / DEGFAC;
    EXPECT_NEAR(dder, slope, 1e-3f * std::fabs(slope));
  }
}

TEST(PeakPosition, PositionsWithoutDSpacingGiveZero) {
  float dder = 7.0f;
  // The position equals the zero of 5, which leaves no d-spacing.
  EXPECT_EQ(CALCDSP("PNT ", 7000.0f, 0.0f, 5.0f, 0.0f, 5.0f, dder), 0.0f);  // at the zero
  EXPECT_EQ(CALCDSP("PXC ", 1.0f, 0.0f, 0.0f, 1.54f, 0.0f, dder), 0.0f);
  EXPECT_EQ(CALCDSP("PXE ", 1.0f, 0.0f, 0.0f, 10.0f, 0.0f, dder), 0.0f);
  EXPECT_EQ(CALCPKPOS("PXC ", 1.0f, 0.0f, 0.0f, 1.54f, 0.0f), 0.0f);
  dder = 7.0f;
  EXPECT_EQ(CALCDSP("PNX ", 1.0f, 0.0f, 0.0f, 1.0f, 100.0f, dder), 0.0f);
  EXPECT_EQ(dder, 7.0f);  // an unknown kind leaves the derivative alone
  EXPECT_EQ(CALCPKPOS("PNX ", 1.0f, 0.0f, 0.0f, 1.0f, 2.0f), 0.0f);
}

TEST(PeakStartValues, ShapesFollowTheInstrumentCoefficients) {
  ProfileCoefs C;
  // C[i] = 0.1·i, so each coefficient can be traced in the wants; for example C[4] = 0.4 appears
  // as 0.4·k.
  for (int i = 1; i <= MAXPRCF; ++i) C[i] = 0.1f * static_cast<float>(i);
  const double pi = 3.14159265358979;
  auto tand = [&](double a) { return std::tan(a * pi / 180.0); };
  auto cosd = [&](double a) { return std::cos(a * pi / 180.0); };
  // t and c are taken at 20°, half of the 40 passed to INIPKXC.
  const double t = tand(20.0), c = cosd(20.0), k = 1.0 / tand(40.0);
  const double d = 2.0, L = 2.0 * 2.0 * 0.5;
  struct Case {
    char kind;
    int ptype, npar;
    double want[5];  // PAR(3) onwards
  } cases[] = {
      {'C', 1, 4, {0.4 * k, 0.1 * t * t + 0.2 * t + 0.3}},
      {'C', 2, 5, {0.7 * k, 0.9 / (c * c) + 0.1 * t * t + 0.2 * t + 0.3, 0.4 / c + 0.5 * t}},
      {'C', 4, 6, {1.0, 1.1, 0.4 / (c * c) + 0.1 * t * t + 0.2 * t + 0.3, 0.5 / c}},
      {'C', 5, 6, {0.7, 0.8, 0.4 / (c * c) + 0.1 * t * t + 0.2 * t + 0.3, 0.5 / c + 0.6 * t}},
      {'T', 1, 5, {0.1 + 0.2 / d, 0.3 + 0.4 / 16.0, 0.5 + 0.6 * 4.0 + 0.7 * 16.0}},
      {'T', 2, 7, {1.0 / (0.1 + 0.2 * L), 1.0 / 0.3, std::exp(-81.799 / (L * L * 0.4)), 0.5 + 0.6 * 4 + 0.7 * 16,
                   0.8 + 0.9 * 2 + 1.0 * 4}},
      {'T', 4, 6, {0.1, 0.2 + 0.3 / 16.0, 0.4 * 4.0 + 0.5 * 16.0, 0.6 * 4.0}},
      {'E', 2, 4, {0.1 * 900 + 0.2 * 30 + 0.3, 0.6 + 0.7 * 30}},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(std::string(1, cs.kind) + std::to_string(cs.ptype));
    PeakPar par;
    // PAR(2) is set to 7 only to check that no routine touches it.
    par[1] = cs.kind == 'E' ? 30.0f : 40.0f;
    par[2] = 7.0f;
    int npar = 0;
    switch (cs.kind) {
      case 'C': INIPKXC(cs.ptype, C, npar, par, 0.0f, 40.0f); break;
      case 'T': INIPKNT(cs.ptype, C, npar, par, 2.0f, 0.5f); break;
      default: INIPKXE(cs.ptype, C, npar, par); break;
    }
    EXPECT_EQ(npar, cs.npar);
    EXPECT_EQ(par[2], 7.0f);
    // The tolerance is relative, plus an absolute 1e-5 for wants near 0.
    for (int i = 3; i <= cs.npar; ++i) EXPECT_NEAR(par[i], cs.want[i - 3], 1e-5 * (1.0 + std::fabs(cs.want[i - 3])));
  }
}

TEST(PeakStartValues, EdgeCoefficientsStayFinite) {
  ProfileCoefs C;
  C[1] = 1.0f;
  C[3] = 2.0f;
  PeakPar par;
  int npar = 0;
  INIPKNT(2, C, npar, par, 1.5f, 0.7f);  // C4 = 0: the switch ratio is exp(-infinity)
  EXPECT_EQ(par[5], 0.0f);
  INIPKNT(1, C, npar, par, 0.0f, 0.7f);  // a peak at d = 0
  EXPECT_TRUE(std::isfinite(par[3]) && std::isfinite(par[4]));
  par[3] = 9.0f;
  // npar is preset to 4 so that "nothing changes" can be checked.
  npar = 4;
  INIPKXC(7, C, npar, par, 0.0f, 30.0f);  // no rule: nothing changes
  EXPECT_EQ(npar, 4);
  EXPECT_EQ(par[3], 9.0f);
}

using PeakEditor = test::Terminal;

TEST_F(PeakEditor, ChangeTakesEachGroupFromOneLine) {
  // Mode 'C' reads each group from one line: pos and int from the first, asy and sig from the
  // second.
  type("10.5 1000\n0.1 25\n");
  PeakPar par;
  std::string flag(10, 'N');
  int npar = 0, ptype = 1;
  EDTPKXC('C', npar, ptype, par, flag);
  EXPECT_EQ(npar, 4);
  EXPECT_FLOAT_EQ(par[1], 10.5f);
  EXPECT_FLOAT_EQ(par[2], 1000.0f);
  EXPECT_FLOAT_EQ(par[3], 0.1f);
  EXPECT_FLOAT_EQ(par[4], 25.0f);
  // Flags 2 and 3 are 'Y', so the listing shows Y beside int and asy.
  flag = "NYYNNNNNNN";
  EDTPKXC('L', npar, ptype, par, flag);
  const std::string s = screen();
  EXPECT_NE(s.find("Enter new values for asy and sig"), std::string::npos);
  EXPECT_NE(s.find("> #1(pos) =   1.0500E+01 N #2(int) =   1.0000E+03 Y\n #3(asy) =   1.0000E-01 Y #4(sig) =   2.5000E+01 N\n"),
            std::string::npos)
      << s;
}

TEST_F(PeakEditor, FlagsSlashKeepsTheRestOfItsGroup) {
  // Time of flight type 2: groups (pos int) (alp bet rat) (sig gam).
  type("Y\n/\nN Y N\n/\n");
  PeakPar par;
  // The answers go in order: Y sets pos; '/' keeps int at Y; "N Y N" sets alp, bet and rat; '/'
  // keeps sig and gam at Y.
  std::string flag = "NYYYYYYNNN";
  int npar = 0, ptype = 2;
  EDTPKNT('V', npar, ptype, par, flag);
  EXPECT_EQ(npar, 7);
  // '/' for int keeps it; alp, bet and rat come from one line; '/' for sig keeps sig and gam.
  EXPECT_EQ(flag, "YYNYNYYNNN");
  const std::string s = screen();
  EXPECT_NE(s.find("Enter refinement flags for alp, bet and rat (Y/<N>)"), std::string::npos);
  EXPECT_NE(s.find("Enter refinement flags for sig and gam (Y/<N>)"), std::string::npos);
}

TEST_F(PeakEditor, ListingLabelsAndTypesNotInstalled) {
  PeakPar par;
  par[1] = 12.345f;
  par[2] = 1.0f;
  std::string flag(10, 'N');
  int npar = 0, ptype = 3;
  // Type 3 lists six parameters; the unset ones print as 0.
  EDTPKNT('L', npar, ptype, par, flag);
  ptype = 9;
  EDTPKNT('L', npar, ptype, par, flag);
  EDTPKXE('C', npar, ptype, par, flag);
  EXPECT_EQ(ptype, 0);  // mode C drops a type it cannot edit
  ptype = 1;
  EDTPKXE('Q', npar, ptype, par, flag);
  // In call order, the screen holds the type-3 listing, two not-installed messages, and then the
  // illegal-option line for 'Q'.
  EXPECT_EQ(screen(),
            " #1 (pos) =  1.23450E+01 N #2 (int) =   1.0000E+00 N #3 (alp) =   0.0000E+00 N\n"
            " #4 (bet) =   0.0000E+00 N #5 (sig) =   0.0000E+00 N #6 (gam) =   0.0000E+00 N\n"
            " Profile option not installed\n"
            " Profile function not installed\n"
            " ****** Illegal option - Programming ERROR ******\n");
}

}  // namespace
}  // namespace vorn
