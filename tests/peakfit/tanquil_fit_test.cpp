// The R command inside whole TANQUIL runs (graphics screen option Z, no display).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/tanquil/fixtures.h"

namespace vorn {
namespace {

using test::count;

TEST(TanquilFit, EveryScanFitsWithTheOneInstrumentSet) {
  test::TempDir dir;
  test::write_kinds(dir);
  // The one set of the instrument file gives the profile of both scans of the raw file.
  std::vector<std::string> inst = test::CW_INST;
  inst.push_back("INS  1PRCF1     1    6      0.01");
  inst.push_back("INS  1PRCF11   0.000000E+00   0.000000E+00   0.100000E+02   0.000000E+00");
  inst.push_back("INS  1PRCF12   0.000000E+00   0.000000E+00");
  test::write_keyed(dir.file("cw.prm"), inst);
  const test::RunResult r = test::run_tanquil(dir, "cw.raw", "1\nR\nI 10.2\nP\n\nX\nB\n2\nR\n\nL\nX\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(count(r.out, " Instrument profile coefficients:\n Peak profile type no. 1 Number of coefficients:  6"), 2u)
      << r.out;
  EXPECT_EQ(r.out.find("not installed"), std::string::npos);
  EXPECT_EQ(r.out.find("not available"), std::string::npos);
  // A fresh R lists an empty list; the second one keeps the range and the peak of the first.
  EXPECT_EQ(count(r.out, " Peak list is empty"), 1u);
  EXPECT_NE(r.out.find(" Scan range & peak fit coefficients from previous fit"), std::string::npos);
  EXPECT_NE(r.out.find(" Selected scan range is from   10.0000 to   10.4500"), std::string::npos);
  EXPECT_EQ(count(r.out, " Peak no.  1 d-spacing"), 2u);
  // The fit range was plotted into the hard copy (a blank answer asks for no further plot).
  EXPECT_TRUE(test::exists(dir.file("TANQUIL.PS")));
}

TEST(TanquilFit, PeakOfARawScanFitsToTheListFile) {
  test::TempDir dir;
  // 20 to 30 degrees in steps of 0.025: a Gaussian of variance 100 square hundredths of a
  // degree and area 5000 at 25 degrees on a background of 10 counts.
  std::vector<std::string> bank = {"BANK 1 401 401 CONS 2000 2.5 0 0 FXY"};
  for (int i = 0; i < 401; ++i) {
    const double x = 2000.0 + 2.5 * i;
    const double y = 10.0 + 5000.0 * std::exp(-(x - 2500.0) * (x - 2500.0) / 200.0) / std::sqrt(200.0 * std::numbers::pi);
    char line[40];
    std::snprintf(line, sizeof line, "%10.2f%10.3f", x, y);
    bank.push_back(line);
  }
  test::write_keyed(dir.file("cw.raw"), test::raw_file("Synthetic CW scan", "cw.prm", {bank}));
  test::write_keyed(dir.file("cw.prm"),
                    {"INS   BANK      1", "INS   HTYPE   PNCR", "INS  1 ICONS   1.54060       0.0       0.0",
                     "INS  1PRCF1     1    6      0.01",
                     "INS  1PRCF11   0.000000E+00   0.000000E+00   0.800000E+02   0.000000E+00",
                     "INS  1PRCF12   0.000000E+00   0.000000E+00"});
  // The start width comes from the set (W = 80); intensity first, then all but the asymmetry.
  const test::RunResult r =
      test::run_tanquil(dir, "cw.raw", "1\nR\nI 25.05\nR 5\nV 1\nY Y\nN Y\nR 20\nO\nN\nfit.lst\nX\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(count(r.out, " Parameters updated"), 2u) << r.out;
  const std::string list = test::read_file(dir.file("fit.lst"));
  EXPECT_NE(list.find(" Value       25.0000     5000.00     0.00000     100.000    \n"), std::string::npos) << list;
  EXPECT_NE(list.find(" Input for TANQUIL:\n I   25.000000\n Input for CRYSFIRE:\n    3.558960\n"), std::string::npos);
}

// A refused background order followed by "/" (on the line or on a line of its own) used to
// loop for ever; the runner's own time limit kills such a run, which then fails here.
TEST(TanquilFit, RefusedBackgroundOrderThenSlashGoesOn) {
  for (const char* answers : {"B 6 /\nN\n", "B\n0\n/\nN\n"}) {
    SCOPED_TRACE(answers);
    test::TempDir dir;
    test::write_kinds(dir);
    const test::RunResult r = test::run(test::bin("tanquil"), {}, std::string("Z\nB\ncw.raw\nY\nY\n1\nR\n") + answers + "X\nX\n",
                                        dir.path(), {{"VORN_PLOT_DEVICE", "/null"}}, 20);
    ASSERT_EQ(r.status, 0) << r.out.substr(0, 4000);
    // The old order stays; the refine question and the next prompt follow.
    EXPECT_NE(r.out.find("Do you want to refine background (<Y>/N)? > Enter peak fit command"), std::string::npos)
        << r.out;
    EXPECT_EQ(count(r.out, " No. background terms = 1 refine N"), 0u);
    EXPECT_EQ(count(r.out, " No. background terms = 1 refine Y"), 2u) << r.out;
  }
}

// A bank of one point has no range: M says so instead of asking for a maximum no answer meets.
TEST(TanquilFit, OnePointBankHasNoRangeToFit) {
  test::TempDir dir;
  test::write_keyed(dir.file("cw.raw"),
                    test::raw_file("one point", "cw.prm", {{"BANK 1 1 1 CONS 2000 2 0 0 FXY", "   2000.00    100.00"}}));
  test::write_keyed(dir.file("cw.prm"), test::CW_INST);
  const test::RunResult r = test::run_tanquil(dir, "cw.raw", "1\nR\nM 20\nX\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(" *** The bank has no range of positions to fit ***"), std::string::npos) << r.out;
}

// A scan of 0.02 degrees from 20 degrees: clock counts of the range ends pass 2^24.
TEST(TanquilFit, RangeHoldsTheTypedPoints) {
  test::TempDir dir;
  std::vector<std::string> bank = {"BANK 1 2000 2000 CONS 2000 2 0 0 FXY"};
  for (int i = 0; i < 2000; ++i) {
    char line[40];
    std::snprintf(line, sizeof line, "%10.2f%10.2f", 2000.0 + 2.0 * i, 100.0 + i % 7);
    bank.push_back(line);
  }
  test::write_keyed(dir.file("cw.raw"), test::raw_file("0.02 degree scan", "cw.prm", {bank}));
  std::vector<std::string> inst = test::CW_INST;
  inst.push_back("INS  1PRCF1     1    6      0.01");
  inst.push_back("INS  1PRCF11   0.000000E+00   0.000000E+00   0.100000E+02   0.000000E+00");
  inst.push_back("INS  1PRCF12   0.000000E+00   0.000000E+00");
  test::write_keyed(dir.file("cw.prm"), inst);
  // Out of range first (the bank's end at 59.98 as a minimum, which leaves no maximum; below;
  // then above the end), then the ranges; the first position of the bank is a minimum the
  // question accepts.
  const test::RunResult r = test::run_tanquil(
      dir, "cw.raw",
      "1\nR\nM 59.98\n10\n38.94 100.5\n40.1\nI 39\nO Y\na.lst\nM 38.90 38.94\nO Y\nb.lst\nM 20 59.98\nO Y\nc.lst\n"
      "X\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(" Value 59.980 too large\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" Value 10.000 too small\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" Value 100.500 too large\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(" Value 20.000 too small"), std::string::npos);
  struct {
    const char* file;
    const char* first;
    const char* last;
    std::size_t points;
  } cases[] = {{"a.lst", "    38.9400", "    40.1000", 59}, {"b.lst", "    38.9000", "    38.9400", 3},
               {"c.lst", "    20.0000", "    59.9800", 2000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string list = test::read_file(dir.file(c.file));
    const std::size_t table = list.find("    Pos        ICODE");
    ASSERT_NE(table, std::string::npos) << list;
    const std::vector<std::string> rows = test::lines(list.substr(list.find('\n', table) + 1));
    ASSERT_EQ(rows.size(), c.points);
    EXPECT_EQ(rows.front().substr(0, 11), c.first);
    EXPECT_EQ(rows.back().substr(0, 11), c.last);
  }
}

// A range chosen on one bank, then another bank read (F or B) before the next R: the range is
// limited to the new bank, or is the whole bank when it lies outside it or is of another kind of
// data, and the listing says the range whose points are fitted.
TEST(TanquilFit, ARangeKeptForAnotherBankIsThatBanks) {
  test::TempDir dir;
  test::write_kinds(dir);
  // Scan 2 from 10.20 to 10.65 degrees overlaps scan 1 (10.00 to 10.45).
  test::write_keyed(dir.file("cw2.raw"), test::raw_file("CW pattern", "cw.prm",
                                                        {test::fxy_bank(1, 10, 1000, 5, 100),
                                                         test::fxy_bank(2, 10, 1020, 5, 50)}));
  const struct {
    const char* next;  // what reads the other bank
    const char* peak;  // a position inside the range the listing gives
    const char* range;
    const char* first;
    const char* last;
    std::size_t points;
  } cases[] = {
      {"F\ntof.raw\nY\nY\n1\n", "1.004", "    1.0000 to    1.0090", "    1.00000", "    1.00900", 10},
      {"B\n2\n", "20.2", "   20.0000 to   20.4500", "    20.0000", "    20.4500", 10},
      {"F\ncw2.raw\nY\nY\n2\n", "10.25", "   10.2000 to   10.3000", "    10.2000", "    10.3000", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.next);
    std::remove(dir.file("fit.lst").c_str());
    const test::RunResult r = test::run_tanquil(
        dir, "cw.raw", "1\nR\nM 10.1 10.3\nX\n" + std::string(c.next) + "R\n\nI " + c.peak + "\nO Y\nfit.lst\nX\nX\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string listed = r.out.substr(r.out.rfind(" Scan range & peak fit coefficients from previous fit"));
    EXPECT_TRUE(test::has(listed, " Selected scan range is from" + std::string(c.range) + "\n")) << listed;
    EXPECT_FALSE(test::has(listed, " Peak is outside selected range")) << listed;
    const std::string list = test::read_file(dir.file("fit.lst"));
    const std::size_t table = list.find("    Pos        ICODE");
    ASSERT_NE(table, std::string::npos) << list;
    const std::vector<std::string> rows = test::lines(list.substr(list.find('\n', table) + 1));
    ASSERT_EQ(rows.size(), c.points) << list;
    EXPECT_EQ(rows.front().substr(0, 11), c.first);
    EXPECT_EQ(rows.back().substr(0, 11), c.last);
  }
}

}  // namespace
}  // namespace vorn
