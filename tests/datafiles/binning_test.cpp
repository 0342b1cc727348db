// Channel positions and widths of every binning type, and the way back from a position.
// Expected values of the trigonometric types come from the formulas in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "lib/datafiles/binning.h"

namespace vorn {
namespace {

const double kPi = 3.14159265358979;

Array1<float> coef(float b1, float b2, float b3 = 0, float b4 = 0) {
  Array1<float> c(4);
  c[1] = b1;
  c[2] = b2;
  c[3] = b3;
  c[4] = b4;
  return c;
}

int setbin(const char* type, Array1<float> c, int nchan) {
  int ierr = -1;
  SETBIN(type, c, nchan, ierr);
  return ierr;
}

struct Place {
  float pos, step;
  int iout;
};
Place chanpos(int i, float pos = -7.0f, float step = -7.0f) {
  int iout = -1;
  CHANPOS(i, pos, step, iout);
  return {pos, step, iout};
}

struct Found {
  int ichan;
  float step, pos0;  // pos0 -7 when FNDCHAN leaves it alone
  int iout;
  bool operator==(const Found&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Found& f) {
  return o << "{ichan " << f.ichan << ", step " << f.step << ", pos0 " << f.pos0 << ", iout " << f.iout << "}";
}
Found fndchan(double pos) {
  Found f{-1, -7.0f, -7.0f, -1};
  FNDCHAN(pos, f.ichan, f.step, f.pos0, f.iout);
  return f;
}

TEST(Binning, ConstantStepTable) {
  ASSERT_EQ(setbin("CONS", coef(1000, 5), 2000), 0);
  struct {
    int chan;
    float pos, step;
    int iout;
  } cases[] = {
      {1, 1000.0f, 5.0f, 0},       // first channel
      {2000, 10995.0f, 5.0f, 0},   // last channel of the bank
      {0, 0.0f, -7.0f, 1},         // before the table: position 0, width untouched
      {2002, 0.0f, -7.0f, 1},      // past the closing triplet
  };
  for (const auto& c : cases) {
    Place p = chanpos(c.chan);
    EXPECT_EQ(p.pos, c.pos) << "channel " << c.chan;
    EXPECT_EQ(p.step, c.step) << "channel " << c.chan;
    EXPECT_EQ(p.iout, c.iout) << "channel " << c.chan;
  }
  EXPECT_EQ(fndchan(1012.5f), (Found{3, 5.0f, 1010.0f, 0}));
  EXPECT_EQ(fndchan(20000.0f), (Found{100000, 0.0f, -7.0f, 1}));  // beyond the last count
  EXPECT_EQ(fndchan(999.0f), (Found{0, 0.0f, -7.0f, 1}));
}

TEST(Binning, ConstantStepKeepsTenThousandths) {
  ASSERT_EQ(setbin("CONS", coef(0.12345f, 1), 10), 0);
  EXPECT_EQ(RAWBIN.TMAP[1][1], 1234);
  EXPECT_FLOAT_EQ(chanpos(1).pos, 0.1234f);
}

TEST(Binning, LongScanFindsTheChannelInDoublePrecision) {
  // 0.02 degree steps from 20 degrees: clock counts beyond 2^24, where a float loses the unit
  ASSERT_EQ(setbin("CONS", coef(2000, 2), 3000), 0);
  EXPECT_EQ(fndchan(3894.0).ichan, 948);
  EXPECT_EQ(fndchan(3893.99985).ichan, 947);  // count 38939999 lies before channel 948
  EXPECT_EQ(fndchan(chanpos(3000).pos).ichan, 3000);
  EXPECT_EQ(fndchan(std::nan("")), (Found{0, 0.0f, -7.0f, 1}));
}

TEST(Binning, ConstantStepTooLargeForIntegerCountsIsRefused) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(setbin("CONS", coef(1.0e6f, 5), 100), 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("CONS"), std::string::npos);
}

TEST(Binning, TimeMapRangesAndItsEnd) {
  // the map RDTMAP builds for (1,10000,10) (3,10020,20) with final count 10060, clock 0.1 us
  ASSERT_EQ(setbin("SLOG", coef(1, 1), 1), 0);  // clears the table
  RAWBIN.BINTYP = "TIME";
  RAWBIN.CLKW = 100.0f;
  int map[3][3] = {{1, 10000, 10}, {3, 10020, 20}, {6, 10060, 0}};
  for (int k = 1; k <= 3; ++k)
    for (int j = 0; j < 3; ++j) RAWBIN.TMAP[k][j] = map[k - 1][j];
  RAWBIN.NTMAP = 3;
  Place p = chanpos(5);
  EXPECT_EQ(p.pos, 1006.0f);
  EXPECT_EQ(p.step, 2.0f);
  // the first channel past the map is not placed (its closing range has no width)
  p = chanpos(6);
  EXPECT_EQ(p.pos, 0.0f);
  EXPECT_EQ(p.iout, 1);
  // a count equal to a range's start belongs to the range before
  EXPECT_EQ(fndchan(1002.0f), (Found{3, 1.0f, 1002.0f, 0}));
  EXPECT_EQ(fndchan(1003.0f), (Found{3, 2.0f, 1002.0f, 0}));
}

TEST(Binning, ConstantQ) {
  ASSERT_EQ(setbin("CONQ", coef(8.0f, 0.5f, 1.5f), 10), 0);
  double s = 8.0 * 1.5 / (4 * kPi);
  Place p = chanpos(1);
  EXPECT_NEAR(p.pos, 200 * std::asin(s) * 180 / kPi, 0.05);
  EXPECT_NEAR(p.step, 36000 * 0.5 * 1.5 / (4 * kPi * kPi * std::sqrt(1 - s * s)), 0.05);
  EXPECT_EQ(p.iout, 0);
  // Q B3 / (4 pi) beyond 1: no angle
  p = chanpos(2);
  EXPECT_EQ(p.pos, 17000.0f);
  EXPECT_EQ(p.step, 1.0f);
  EXPECT_EQ(p.iout, 1);
  Found f = fndchan(chanpos(1).pos + 1.0f);
  EXPECT_EQ(f.ichan, 1);
}

TEST(Binning, ConstantDSpacingAsDefined) {
  ASSERT_EQ(setbin("COND", coef(3.0f, 0.001f, 1.5406f), 3000), 0);
  double s = 1.5406 / 6.0;
  Place p = chanpos(1);
  EXPECT_NEAR(p.pos, 200 * std::asin(s) * 180 / kPi, 0.01);
  // the width of a channel is the spacing of its neighbours' positions
  for (int chan : {1, 500, 1000}) {
    double d1 = 3.0 - (chan - 2) * 0.001, d2 = 3.0 - chan * 0.001;
    double spacing = 100 * (2 * std::asin(1.5406 / (2 * d2)) - 2 * std::asin(1.5406 / (2 * d1))) * 180 / kPi / 2;
    EXPECT_NEAR(chanpos(chan).step, spacing, 1e-3 * spacing) << chan;
  }
  for (int chan : {2300, 3001}) {  // d below lambda/2, and d = 0
    p = chanpos(chan);
    EXPECT_EQ(p.pos, 17000.0f) << chan;
    EXPECT_EQ(p.iout, 1) << chan;
  }
  EXPECT_EQ(fndchan(chanpos(11).pos + 0.001f).ichan, 11);
  EXPECT_EQ(fndchan(0.0f).iout, 1);  // 2-theta 0 has no d-spacing
}

TEST(Binning, LogarithmicSteps) {
  ASSERT_EQ(setbin("SLOG", coef(1000, 2000, 0.001f), 1000), 0);
  double t = 1000 * std::exp(0.001), w = 0.001 * t;
  Place p = chanpos(1);
  EXPECT_NEAR(p.pos, t - w / 2, 1e-3);
  EXPECT_NEAR(p.step, w, 1e-5);
  EXPECT_EQ(p.iout, 0);
  EXPECT_EQ(chanpos(700).iout, 1);  // beyond the last time B2
  Found f = fndchan(static_cast<float>(1000 * std::exp(0.1)));
  EXPECT_EQ(f.ichan, 100);
  EXPECT_NEAR(f.step, 1000 * std::exp(0.1) * 0.001, 1e-4);
  EXPECT_EQ(fndchan(0.0f).iout, 1);
}

TEST(Binning, EnergyPolynomial) {
  ASSERT_EQ(setbin("EDS ", coef(10, 0.5f), 100), 0);
  Found f = fndchan(10 + 10 * 0.5f);
  EXPECT_EQ(f.ichan, 10);
  EXPECT_EQ(f.iout, 0);
  ASSERT_EQ(setbin("EDS", coef(10, 0.5f, 1e-4f, 1e-7f), 100), 0);
  // the width is the distance to the next channel
  Place a = chanpos(300), b = chanpos(301);
  EXPECT_NEAR(a.step, b.pos - a.pos, 1e-4);
  EXPECT_NEAR(a.pos, 10 + 150 + 9 + 2.7, 1e-3);
  EXPECT_LE(std::abs(fndchan(a.pos).ichan - 300), 1);
}

TEST(Binning, PositionSensitiveDetector) {
  ASSERT_EQ(setbin("LPSD", coef(5000, 100, 2), 400), 0);
  Place p = chanpos(100);
  EXPECT_FLOAT_EQ(p.pos, 5000.0f);
  EXPECT_FLOAT_EQ(p.step, 2.0f);
  Place a = chanpos(200), b = chanpos(201);
  EXPECT_NEAR(a.step, b.pos - a.pos, 2e-3);
  EXPECT_EQ(fndchan(5000.0f).ichan, 100);
  EXPECT_EQ(fndchan(a.pos + 0.01f).ichan, 200);
}

TEST(Binning, RalfChannelsFromPositions) {
  ASSERT_EQ(setbin("RALF", coef(32000, 32, 64000, 0.001f), 2000), 0);
  Place p = chanpos(5);
  EXPECT_EQ(p.iout, 1);
  EXPECT_EQ(p.pos, -7.0f);  // not placed: the data carry their positions
  EXPECT_EQ(fndchan(1010.2f), (Found{11, 1.0f, 1010.0f, 0}));
  // logarithmic part: round(ln 1.5 / 0.001) + 1000 - 1
  EXPECT_EQ(fndchan(3000.0f), (Found{1404, 1.0f, 3000.0f, 0}));
  EXPECT_EQ(fndchan(900.0f), (Found{0, 1.0f, -7.0f, 1}));
}

TEST(Binning, Model6ClockTableAsDefined) {
  ASSERT_EQ(setbin("LOG6", coef(1000, 102.4f), 100), 0);
  ASSERT_EQ(RAWBIN.NTMAP, 2);
  int want[2][3] = {{10, 10000, 10}, {101, 10910, 10}};
  for (int k = 1; k <= 2; ++k)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(RAWBIN.TMAP[k][j], want[k - 1][j]) << k << "," << j;
  Place p = chanpos(10);
  EXPECT_EQ(p.pos, 1000.0f);
  EXPECT_EQ(p.step, 1.0f);
  EXPECT_EQ(chanpos(5).iout, 1);
}

TEST(Binning, Model6ClockRefusals) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(setbin("LOG6", coef(1000, 150), 100), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "  ***  Unrecognized lograthimic factor for Model 6 clock:  1.50E+02  ***\n");
  // with steps above the channel number every pass opens a range: the table fills up
  testing::internal::CaptureStdout();
  EXPECT_EQ(setbin("LOG6", coef(200000, 102.4f), 5000), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(RAWBIN.NTMAP, MAXTMAP);
}

TEST(Binning, UnknownTypeIsOnlyReported) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(setbin("XXXX", coef(1, 1), 10), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " *** Unrecognized binning scheme: XXXX  ***\n");
  EXPECT_EQ(chanpos(1).iout, 1);
  EXPECT_EQ(fndchan(1.0f).iout, 1);
}

// Coefficients from a file that would divide by zero give "not placed" instead.
TEST(Binning, ZeroStepsAreNotDivided) {
  struct {
    const char* type;
    Array1<float> c;
    float pos;
  } cases[] = {
      {"CONS", coef(1000, 0), 1000.0f},  // step truncates to 0
      {"EDS ", coef(10, 0), 20.0f},
      {"RALF", coef(32000, 0, 64000, 0.001f), 1010.0f},
      {"RALF", coef(32000, 32, 64000, 0), 3000.0f},
      {"CONQ", coef(1, 0, 1.5f), 3000.0f},
      {"LPSD", coef(5000, 100, 0), 5000.0f},
  };
  for (auto& c : cases) {
    ASSERT_EQ(setbin(c.type, c.c, 100), 0) << c.type;
    Found f = fndchan(c.pos);
    EXPECT_EQ(f.iout, 1) << c.type;
  }
}

}  // namespace
}  // namespace vorn
