// The data limits of a histogram just inserted by command H: the first used channel that D and
// the excluded regions leave in " CHANS", the energy shown with a d-spacing, and answers whose
// time of flight is no number.
#include <gtest/gtest.h>

#include "tests/support/support.h"

namespace vorn {
namespace {

using test::has;

struct Limits {
  test::TempDir dir;
  test::RunResult r;
  // A bank of N points of CONS binning from FIRST in steps of STEP (raw-file units).
  Limits(const std::string& first, const std::string& step, int n, const std::vector<std::string>& instrument) {
    test::write_keyed(dir.file("ABC.EXP"), {"      DESCR   Limits", "     VERSION    6", " EXPR  NHST     0",
                                            "ZZZZZZZZZZZZ  Last EXP file record"});
    std::vector<std::string> raw = {"Limits", "BANK 1 " + std::to_string(n) + " " + std::to_string(n) + " CONS " +
                                                  first + " " + step + " 0 0 FXY"};
    for (int i = 0; i < n; ++i) raw.push_back(std::to_string(i) + " 1.0");
    test::write_keyed(dir.file("data.raw"), raw);
    test::write_keyed(dir.file("inst.prm"), instrument);
  }
  // Command H for bank 1, then EDITS in the histogram editor.
  void edit(const std::string& set, const std::string& edits) {
    r = test::run(test::bin("dovralt"), {"abc"}, "H\ndata.raw\ninst.prm\n1\n" + set + edits + "X\n", dir.path());
  }
  std::string chans() const { return test::keyed_value(test::read_keyed(dir.file("ABC.EXP")), "HST  1 CHANS"); }
};

// DIFC 7000: a d-spacing of 0.3203 A is 2.2421 ms, in channel 49 of a bank from 2 ms in 5 us steps.
const std::vector<std::string> TOF = {"INS   BANK      1", "INS   HTYPE   PNTR", "INS  1 ICONS   7000.00      0.00      0.00",
                                      "INS  1BNKPAR     1.500   150.000", "INS  1I ITYP    0    1.0000   20.0000"};

TEST(DataLimits, TimeOfFlightFirstChannelFollowsTheMinimumDSpacingBelowTheFirstPoint) {
  Limits run("2000", "5", 100, TOF);
  run.edit("", "D\n0.3203\n/\nD\n0.25\n/\n");
  ASSERT_EQ(run.r.status, 0) << run.r.out << run.r.err;
  EXPECT_TRUE(has(run.r.out, "TOF-minimum of  0.320 A &   2.242 msec \n")) << run.r.out;
  const std::size_t first = run.r.out.find(" The first    49 channels are not used\n");
  ASSERT_NE(first, std::string::npos) << run.r.out;
  // 1.75 ms lies before the bank's first point: every channel is used.
  EXPECT_TRUE(has(run.r.out, "TOF-minimum of  0.250 A &   1.750 msec \n")) << run.r.out;
  EXPECT_NE(run.r.out.find(" The first     0 channels are not used\n", first), std::string::npos) << run.r.out;
  EXPECT_EQ(run.chans().substr(0, 10), "         0");
}

TEST(DataLimits, TimeOfFlightBeyondTheLastPointUsesNoChannel) {
  Limits run("2000", "5", 100, TOF);
  run.edit("", "D\n1\n/\n");  // 7 ms, past the bank's end at 2.495 ms
  ASSERT_EQ(run.r.status, 0) << run.r.out << run.r.err;
  EXPECT_TRUE(has(run.r.out, " The first   100 channels are not used\n")) << run.r.out;
}

// 1e38 makes the time of flight 0 x infinity: refused, and the question asked again.
TEST(DataLimits, AMinimumDSpacingWithoutATimeOfFlightIsRefused) {
  Limits run("2000", "5", 100, TOF);
  run.edit("", "D\n1e38\n0.3203\n/\n");
  ASSERT_EQ(run.r.status, 0) << run.r.out << run.r.err;
  EXPECT_FALSE(has(run.r.out, "NaN")) << run.r.out;
  EXPECT_TRUE(has(run.r.out, " Value too large for its field - try again\n")) << run.r.out;
  EXPECT_TRUE(has(run.r.out, " The first    49 channels are not used\n")) << run.r.out;
  const auto recs = test::read_keyed(run.dir.file("ABC.EXP"));
  EXPECT_EQ(test::keyed_value(recs, "HST  1 NREF "), "    0    0.3203    N");
  EXPECT_EQ(test::keyed_value(recs, "HST  1EXC  1"), "     0.000     2.242");
}

// 20 points from 10 degrees in steps of 0.05 degree.
const std::vector<std::string> CW = {
    "INS   BANK      1", "INS   HTYPE   PXCR", "INS  1 ICONS   1.54060   1.54440       0.0                 0.5    0       0.5",
    "INS  1I ITYP    0    0.0000  180.0000         1"};

TEST(DataLimits, ConstantWavelengthRegionOneBeyondTheLastPointCountsEveryChannel) {
  struct Case {
    const char* top;
    const char* shown;
  };
  for (const Case& c : {Case{"10.5", " The first    11 channels are not used\n"},
                        Case{"50", " The first    20 channels are not used\n"}}) {
    SCOPED_TRACE(c.top);
    Limits run("1000", "5", 20, CW);
    run.edit("1\n", "E\nC 1 0 " + std::string(c.top) + "\nX\nL\n");
    ASSERT_EQ(run.r.status, 0) << run.r.out << run.r.err;
    EXPECT_TRUE(has(run.r.out, c.shown)) << run.r.out;
    EXPECT_FALSE(has(run.r.out, "*****")) << run.r.out;
  }
}

// At 10 degrees 2-theta, 0.711 A is 100 keV: the second D starts from the stored limit.
TEST(DataLimits, EnergyDispersiveEstimateShowsTheEnergyOfItsDSpacing) {
  Limits run("5", "1", 20, {"INS   BANK      1", "INS   HTYPE   PXER", "INS  1 ICONS      10.0", "INS  1I ITYP    0    5.0000  120.0000"});
  run.edit("", "D\n0.711\n/\nD\n/\n");
  ASSERT_EQ(run.r.status, 0) << run.r.out << run.r.err;
  const std::string line = " ~    0 reflections for d-minimum & energy maximum  of  0.711 A & 100.036 keV  \n";
  std::size_t first = run.r.out.find(line);
  ASSERT_NE(first, std::string::npos) << run.r.out;
  EXPECT_NE(run.r.out.find(line, first + 1), std::string::npos) << run.r.out;  // shown by both D commands
  EXPECT_FALSE(has(run.r.out, "0.711 A & 125.000 keV")) << run.r.out;
}

}  // namespace
}  // namespace vorn
