// Incident spectrum, weights, conversion, compression and the text table of a bank.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "programs/tanquil/pattern.h"
#include "tests/support/terminal.h"

namespace vorn {
namespace {

SpectrumCoefs coefs(std::vector<float> a) {
  SpectrumCoefs c;
  for (int k = 1; k <= static_cast<int>(a.size()); ++k) c[k] = a[static_cast<std::size_t>(k - 1)];
  return c;
}

TEST(IncidentSpectrum, EachType) {
  struct Case {
    int type;
    float t;
    std::vector<float> a;
    double want;
  };
  const Case cases[] = {
      {0, 5.0f, {7}, 1.0},
      // 1 + 2 exp(-1) + 3 exp(-0.1 * 2^3)
      {1, 2.0f, {1, 2, 0.5f, 0, 0, 3, 0.1f}, 1.0 + 2.0 * std::exp(-1.0) + 3.0 * std::exp(-0.8)},
      // A2 = 0 and A4 = 0: only the j = 3 term stands, whatever A5 holds
      {1, 2.0f, {1, 0, 5, 0, 9, 3, 0.1f}, 1.0 + 3.0 * std::exp(-0.8)},
      // the guarded exponential: 20 from an argument of 3 up, 0 below -35
      {1, 1.0f, {0, 1, -4}, 20.0},
      {1, 1.0f, {0.5f, 1, 40}, 0.5},
      // 1 + 2 exp(-1/4) / 2^5
      {2, 2.0f, {1, 2, 1}, 1.0 + 2.0 * std::exp(-0.25) / 32.0},
      // x = 2/4 - 1 = -0.5: 1 P0 + 2 P1 + 3 P2 with P2 = 2x^2 - 1
      {3, 4.0f, {1, 2, 3}, 1.0 - 1.0 - 1.5},
      // A4 and A5 weigh P1 and P2
      {4, 4.0f, {1, 0, 0, 2, 3}, 1.0 - 1.0 - 1.5},
      // x = T / 10
      {5, 5.0f, {1, 2, 3}, 1.0 + 1.0 - 1.5},
      // cosines of angles in degrees: 1 + 2 cos 60 + 1 cos 120
      {6, 60.0f, {1, 2, 1}, 1.0 + 1.0 - 0.5},
      {9, 60.0f, {4, 2, 1}, 4.0},
      // a zero position is outside the types in 1/T
      {2, 0.0f, {1, 2, 1}, 0.0},
      {3, 0.0f, {1, 2, 3}, 0.0},
      {4, 0.0f, {1, 0, 0, 2, 3}, 0.0},
  };
  for (const Case& c : cases) {
    const float got = CALCINCS(c.type, c.t, coefs(c.a));
    EXPECT_TRUE(std::isfinite(got)) << "type " << c.type;
    EXPECT_NEAR(got, c.want, 1e-6 * std::max(1.0, std::fabs(c.want))) << "type " << c.type << " T " << c.t;
  }
}

TEST(IncidentWeights, LimitsAreInclusiveAndBadSpectraGiveZero) {
  const std::vector<float> x = {0.5f, 1.0f, 10.0f, 20.0f, 20.5f};
  std::vector<float> w(x.size(), -1.0f);
  CALCINCW(0, coefs({}), 1.0f, 20.0f, 5, x, w);
  EXPECT_EQ(w, (std::vector<float>{0, 1, 1, 1, 0}));
  // no spectrum record: both limits 0
  CALCINCW(0, coefs({}), 0.0f, 0.0f, 5, x, w);
  EXPECT_EQ(w, std::vector<float>(5, 0.0f));
  // I0 = 4 gives 1/4; a negative I0 gives 0
  CALCINCW(9, coefs({4}), 0.0f, 30.0f, 5, x, w);
  EXPECT_EQ(w, std::vector<float>(5, 0.25f));
  CALCINCW(9, coefs({-4}), 0.0f, 30.0f, 5, x, w);
  EXPECT_EQ(w, std::vector<float>(5, 0.0f));
}

TEST(Conversion, PositionsByKindAndGuards) {
  struct Case {
    const char* htype;
    float difc, difa, zero, wave, x;
    double want;
  };
  const Case cases[] = {
      {"PNTR", 7.0f, 0.0f, 0.1f, 0, 2.0f, 1.9 / 7.0},
      {"PNTR", 7.0f, 1.0f, 0.0f, 0, 2.0f, 4.0 / (7.0 + std::sqrt(57.0))},
      {"PXCR", 0, 0, 0.1f, 1.5406f, 30.1f, 1.5406 / (2.0 * std::sin(15.0 * M_PI / 180.0))},
      {"PXER", 0, 0, 0, 10.0f, 50.0f, 12.398 / (100.0 * std::sin(5.0 * M_PI / 180.0))},
      // no d-spacing for a zero DIFC, a zero angle or a zero energy
      {"PNTR", 0.0f, 0.0f, 0.0f, 0, 2.0f, 0.0},
      {"PNCR", 0, 0, 0.1f, 1.5f, 0.1f, 0.0},
      {"PXER", 0, 0, 0, 10.0f, 0.0f, 0.0},
      {"PXER", 0, 0, 0, 0.0f, 50.0f, 0.0},
  };
  for (const Case& c : cases) {
    std::vector<float> x = {c.x}, y = {3}, w = {1}, xo(1), yo(1);
    float lo = 0, hi = 0;
    CNVPAT(c.htype, 1, 1, c.difc, c.difa, c.zero, c.wave, 1, x, y, w, xo, yo, lo, hi);
    EXPECT_NEAR(xo[0], c.want, 1e-6 * std::max(1.0, c.want)) << c.htype << " x " << c.x;
    CNVPAT(c.htype, 0, 1, c.difc, c.difa, c.zero, c.wave, 1, x, y, w, xo, yo, lo, hi);
    EXPECT_EQ(xo[0], c.x) << "without d-spacing the position stands";
  }
}

TEST(Conversion, IntensitiesAndRange) {
  const std::vector<float> x = {20, 30, 40}, y = {10, 20, 30}, w = {0.5f, 0, 2};
  std::vector<float> xo(3), yo(3);
  float lo = 0, hi = 0;
  CNVPAT("PXCR", 1, 1, 0, 0, 0, 1.5406f, 3, x, y, w, xo, yo, lo, hi);
  EXPECT_EQ(yo, (std::vector<float>{10, 0, 30})) << "weight 0 marks the point unusable";
  // d falls with the angle: the range runs from the last point's d to the first's
  EXPECT_EQ(lo, xo[2]);
  EXPECT_EQ(hi, xo[0]);
  CNVPAT("PXCR", 0, 0, 0, 0, 0, 1.5406f, 3, x, y, w, xo, yo, lo, hi);
  EXPECT_EQ(yo, (std::vector<float>{5, 0, 60}));
  EXPECT_EQ(lo, 20);
  EXPECT_EQ(hi, 40);
  CNVPAT("PNTR", 1, 1, 7, 0, 0, 0, 3, x, y, w, xo, yo, lo, hi);
  EXPECT_LT(lo, hi) << "time-of-flight d rises with the time";
}

class Compression : public test::Terminal {};

TEST_F(Compression, GroupsTakenFromTheStart) {
  struct Case {
    const char* htype;
    std::vector<float> x, y;
    int ratio;
    std::vector<float> xc, yc;
    int g;
  };
  const std::vector<float> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const Case cases[] = {
      // angles: each group at its points' mean position; ratio 3 on 10 points: 1-3, 4-6, 7-9 and
      // the last point alone
      {"PXCR", ten, ten, 3, {2, 5, 8, 10}, {2, 5, 8, 10}, 3},
      // ratio 1: every point where it was measured, the last one too
      {"PXCR", {1, 2, 4, 8}, {5, 6, 7, 8}, 1, {1, 2, 4, 8}, {5, 6, 7, 8}, 1},
      {"PXCR", {0, 1, 3, 4}, {10, 20, 30, 40}, 3, {0.5f, 3.5f}, {15, 35}, 2},
      {"PXER", {20, 21, 22}, {6, 8, 1}, 2, {20.5f, 22}, {7, 1}, 2},
      // one point, or a ratio as large as the bank: one point
      {"PXCR", {1}, {1}, 1, {1}, {1}, 1},
      {"PXCR", ten, ten, 99, {5.5f}, {5.5f}, 10},
      // time of flight: the centre of the group's span, weighed by the step: (10*1 + 20*2) / 3;
      // the last point has no step and is dropped
      {"PNTR", {0, 1, 3, 4}, {10, 20, 30, 40}, 3, {1.5f}, {50.0f / 3.0f}, 2},
      // steps of no width: the plain mean
      {"PNTR", {1, 1, 1}, {2, 4, 6}, 1, {1, 1}, {2, 4}, 1},
      // one point, or a ratio as large as the bank: nothing
      {"PNTR", {1}, {1}, 1, {}, {}, 1},
      {"PNTR", ten, ten, 99, {}, {}, 10},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.x.size());
    int m = (n - 1) / c.ratio + 1;
    std::vector<float> xc(static_cast<std::size_t>(m), -1), yc(static_cast<std::size_t>(m), -1);
    CMPRPAT(c.htype, n, c.y, c.x, m, yc, xc);
    const std::string shown = take_screen();
    ASSERT_EQ(m, static_cast<int>(c.xc.size())) << c.htype << " ratio " << c.ratio;
    xc.resize(c.xc.size());
    yc.resize(c.yc.size());
    EXPECT_EQ(xc, c.xc);
    for (std::size_t j = 0; j < yc.size(); ++j) EXPECT_FLOAT_EQ(yc[j], c.yc[j]);
    char want[80];
    std::snprintf(want, sizeof want, " Data compressed to %5d channels by grouping %2d together\n", m, c.g);
    EXPECT_EQ(shown, want);
  }
}

class TextTable : public test::Terminal {};

TEST_F(TextTable, TimeOfFlightColumnsAndSkippedPoints) {
  // milliseconds; the second point has no incident spectrum
  const std::vector<float> x = {1.0f, 1.5f, 2.5f, 3.0f}, y = {100, 200, 300, 400}, w = {0.5f, 0, 0.25f, 1};
  type("\n" + dir.file("t.txt") + "\n");
  WRPATTXT("PNTR", "bank", 4, x, y, w);
  const std::string shown = take_screen();
  EXPECT_EQ(shown,
            " Enter file name for text output of current bank data > A file name is needed\n"
            " Enter file name for text output of current bank data >");
  const std::vector<std::string> got = test::lines(test::read_file(dir.file("t.txt")));
  const std::vector<std::string> want = {
      // each title right-justified in 16 columns
      "       TOF,ms       YO,counts       YI,counts        CHWDT,ns   ",
      // step 500 us: 100 * 500 counts, 500 / 0.5 spectrum counts, 500000 ns
      "  0.10000000E+01  0.50000000E+05  0.10000000E+04      500000",
      "  0.25000000E+01  0.15000000E+06  0.20000000E+04      500000",
  };
  EXPECT_EQ(got, want);
  // The next table offers that name: "," keeps it, also after a blank answer; the file is
  // overwritten.
  type("\n,\n");
  WRPATTXT("PNTR", "bank", 2, x, y, w);
  take_screen();
  EXPECT_EQ(test::lines(test::read_file(dir.file("t.txt"))), std::vector<std::string>(want.begin(), want.end() - 1));
}

TEST_F(TextTable, TimeOfFlightStopsAtTheEndOfAShortTimeMap) {
  // Five channels placed by the map, two past it at position 0 as the reader leaves them.
  const std::vector<float> x = {1.000f, 1.001f, 1.002f, 1.004f, 1.006f, 0, 0}, y = {10, 20, 15, 20, 25, 60, 70},
                           w(7, 1.0f);
  type(dir.file("map.txt") + "\n");
  WRPATTXT("PNTR", "bank", 7, x, y, w);
  EXPECT_EQ(take_screen(),
            " Enter file name for text output of current bank data >"
            " The last     2 points lie beyond the time map and are not written\n");
  const std::vector<std::string> got = test::lines(test::read_file(dir.file("map.txt")));
  ASSERT_EQ(got.size(), 5u);  // the header and the four channels with a width
  // The last line is the fourth channel's, of 2 microseconds; no count is negative.
  EXPECT_EQ(got[4].substr(48), "        2000") << got[4];
  for (const std::string& l : got) EXPECT_EQ(l.find('-'), std::string::npos) << l;
}

TEST_F(TextTable, AngleAndEnergyColumns) {
  const std::vector<float> x = {10.0f, 10.5f}, y = {7, 8}, w = {0, 0};
  type(dir.file("cw.txt") + "\n" + dir.file("ed.txt") + "\n");
  WRPATTXT("PXCR", "scan", 2, x, y, w);
  WRPATTXT("PXER", "bank", 2, x, y, w);
  take_screen();
  EXPECT_EQ(test::read_file(dir.file("cw.txt")),
            "  2-THETA,deg       YO,counts   \n"
            "  0.10000000E+02  0.70000000E+01\n"
            "  0.10500000E+02  0.80000000E+01\n");
  EXPECT_EQ(test::lines(test::read_file(dir.file("ed.txt")))[0], "   ENERGY,keV       YO,counts   ");
}

}  // namespace
}  // namespace vorn
