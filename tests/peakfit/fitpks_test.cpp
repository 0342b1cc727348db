// The R command's dialogue on small banks and instrument files made here, and whole fits of
// noise-free patterns built from the instrument peak shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/base/units.h"
#include "lib/datafiles/binning.h"
#include "lib/expfile/expfile.h"
#include "programs/tanquil/fit/peakfit.h"
#include "programs/tanquil/fit/peakfit_internal.h"
#include "programs/tanquil/profiles/profiles.h"
#include "tests/support/terminal.h"
#include "tests/tanquil/fixtures.h"

namespace vorn {
namespace {

constexpr int INST = 21;

// A PRCF header "(2I5,F10.2)" and its coefficient records "(4E15.6)" for profile function k.
std::vector<std::string> prcf(int k, int ptype, const std::vector<float>& coef) {
  char line[80];
  std::snprintf(line, sizeof line, "INS  1PRCF%d %5d%5d%10.2f", k, ptype, static_cast<int>(coef.size()), 0.01);
  std::vector<std::string> r = {line};
  for (std::size_t i = 0; i < coef.size(); i += 4) {
    std::string rec = "INS  1PRCF" + std::to_string(k) + std::to_string(i / 4 + 1);
    for (std::size_t j = i; j < i + 4 && j < coef.size(); ++j) {
      std::snprintf(line, sizeof line, "%15.6E", static_cast<double>(coef[j]));
      rec += line;
    }
    r.push_back(rec);
  }
  return r;
}

class PeakFit : public test::Terminal {
 protected:
  void SetUp() override {
    Terminal::SetUp();
    peakfit_reset();
  }
  void TearDown() override {
    if (unit_is_open(INST)) CLOSEISAM(INST, "KEEP");
    Terminal::TearDown();
  }
  void instrument(const std::vector<std::vector<std::string>>& functions) {
    std::vector<std::string> lines = {"INS   BANK      1", "INS   HTYPE   " + htype};
    for (const auto& f : functions) lines.insert(lines.end(), f.begin(), f.end());
    test::write_keyed(dir.file("inst.prm"), lines);
    ASSERT_EQ(unit_open(INST, dir.file("inst.prm"), FileStatus::Old, Access::Direct, 82), IO_OK);
  }
  // n points from x0 in steps of dx (position unit), with a flat background.
  void bank(int n, float x0, float dx, float background) {
    x.assign(static_cast<std::size_t>(n), 0.0f);
    y.assign(x.size(), background);
    var.assign(x.size(), 0.0f);
    winc.assign(x.size(), 1.0f);
    for (int i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = x0 + dx * static_cast<float>(i);
    const float raw = htype[2] == 'T' ? 1000.0f : htype[2] == 'C' ? 100.0f : 1.0f;
    Array1<float> b(4, 0.0f);
    b[1] = x0 * raw;
    b[2] = dx * raw;
    int ierr = 0;
    SETBIN("CONS", b, n, ierr);
    ASSERT_EQ(ierr, 0);
  }
  void add_peak(int ptype, PeakPar par) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      float prof = 0.0f, d[MAXPKPAR];
      ASSERT_TRUE(CALCPROF(htype, 100.0f * x[i], ptype, &par[1], x[i] - par[1], prof, d));
      y[i] += par[2] * prof;
    }
  }
  // Weights from counting statistics.
  void counting_variances() {
    for (std::size_t i = 0; i < y.size(); ++i) var[i] = std::max(y[i], 1.0f);
  }
  void run(const std::string& script) {
    type(script);
    PlotTitle title = {std::string(66, ' '), std::string(66, ' ')};
    title[0].replace(0, 14, "Synthetic bank");
    FITPKS(INST, htype, 3, 1, difc, 0.0f, 0.0f, wave1, wave2, 0.5f, sinth, static_cast<int>(x.size()), x, y, winc,
           var, title);
  }

  std::string htype = "PNCR";
  float difc = 0.0f, wave1 = 1.5f, wave2 = 0.0f, sinth = 0.0f;
  std::vector<float> x, y, var, winc;
};

// The numbers after the label on each line of the list file that starts with it.
std::vector<std::vector<double>> numbers_after(const std::string& text, const std::string& label) {
  std::vector<std::vector<double>> rows;
  for (const std::string& l : test::lines(text)) {
    if (l.rfind(label, 0) != 0) continue;
    std::istringstream in(l.substr(label.size()));
    std::vector<double> v;
    for (double d; in >> d;) v.push_back(d);
    rows.push_back(v);
  }
  return rows;
}

// The parameters of one peak, from the first.
PeakPar peak(std::initializer_list<float> v) {
  PeakPar p;
  int k = 1;
  for (float x : v) p[k++] = x;
  return p;
}

using test::count;

TEST_F(PeakFit, FreshListIsEmptyAndPeakCommandsAreRefused) {
  instrument({prcf(1, 1, {0, 0, 100, 0, 0, 0})});
  bank(101, 20.0f, 0.125f, 10.0f);
  run("C\nR\nX\n");
  const std::string s = screen();
  EXPECT_NE(s.find(" Instrument profile coefficients:\n Peak profile type no. 1 Number of coefficients:  6"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find(" Selected scan range is from   20.0000 to   32.5000\n Peak list is empty\n"
                   " Enter peak fit command (<?>,B,I,K,L,M,P,T,X) >"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find(" *** Illegal option - C - try again ***\n Peak fit commands:\n  <?> - Type this help listing\n"
                   "  B   - Select order of polynomial for background and refinement flags\n"
                   "  I   - Insert peak to be fitted\n"),
            std::string::npos);
  // A refused R still lists: the list shows up once at entry and once after it.
  EXPECT_EQ(count(s, " Peak list is empty"), 2u);
  EXPECT_EQ(s.find("C p - Change"), std::string::npos);
}

TEST_F(PeakFit, InsertAcceptsTheRangeEndsOnly) {
  instrument({prcf(1, 1, {0, 0, 100, 0, 0, 0})});
  bank(101, 20.0f, 0.125f, 10.0f);
  run("I 32.5\nI 32.6\nI 20\n?\nK\nK\nX\n");
  const std::string s = screen();
  EXPECT_EQ(count(s, " D-spacing for this peak is:"), 2u);
  EXPECT_EQ(count(s, " Peak is outside selected range"), 1u);
  // The long prompt and help once a peak exists.
  EXPECT_NE(s.find(" Enter peak fit command (<?>,B,C,D,E,G,I,K,L,M,O,P,R,T,V,X) >"), std::string::npos);
  EXPECT_NE(s.find("  B   - Select order of polynomial for background and refinement flags\n"
                   "  C p - Change parameters for peak\n  D p - Delete peak from list\n  E   - Erase peak list\n"
                   "  G   - Global setting of peak fit variable flags\n  I   - Insert peak to be fitted\n"),
            std::string::npos);
  EXPECT_NE(s.find("  M   - Select range for peak fit\n  O   - Output fitted peak list\n  P   - Plot histogram\n"
                   "  R   - Refine peak profiles\n  T   - Select new profile function type\n"
                   "  V p - Set refinement flags for peak fit\n  X   - Exit from peak fitting\n"),
            std::string::npos);
  EXPECT_NE(s.find(" Cursor turned off\n"), std::string::npos);
  EXPECT_NE(s.find(" Cursor turned on\n"), std::string::npos);
}

// C takes a position only within the range, as I does; the other values typed stay.
TEST_F(PeakFit, ChangeKeepsThePeakInTheRange) {
  instrument({prcf(1, 1, {0, 0, 100, 0, 0, 0})});
  bank(101, 20.0f, 0.125f, 10.0f);
  run("I 25\nC 1\n0.0001 500\n0.1 25\nL\nC 1\n32.6 600\n0.1 25\nC 1\n32.5 700\n0.1 25\nL\nX\n");
  const std::string s = screen();
  EXPECT_EQ(count(s, " Peak is outside selected range\n"), 2u) << s;
  EXPECT_NE(s.find(" #1(pos) =   2.5000E+01 N #2(int) =   5.0000E+02 Y\n #3(asy) =   1.0000E-01 N"), std::string::npos)
      << s;
  EXPECT_NE(s.find(" #1(pos) =   3.2500E+01 N #2(int) =   7.0000E+02 Y\n"), std::string::npos) << s;
}

// A width that the refinement holds at its bound is shown so in the listing.
TEST_F(PeakFit, ListingSaysAWidthIsHeldAtItsBound) {
  instrument({prcf(1, 2, {0, 0, 64, 0, 8, 0, 0, 0, 0})});
  bank(301, 22.0f, 0.02f, 10.0f);
  add_peak(2, peak({25.0f, 4000.0f, 0.0f, 64.0f, 8.0f}));
  counting_variances();
  run("I 25.01\nR 3\nV 1\nY Y\nY Y Y\nR 10\nX\n");
  const std::string s = screen();
  EXPECT_EQ(count(s, " Parameters updated"), 2u) << s;
  EXPECT_EQ(s.find("was deleted"), std::string::npos) << s;
  const std::size_t last = s.rfind(" Selected peak list:");
  ASSERT_NE(last, std::string::npos);
  EXPECT_NE(s.find(" #3(asy) =   0.0000E+00 Y", last), std::string::npos) << s.substr(last);
  EXPECT_NE(s.find("\n asy held at its bound\n", last), std::string::npos) << s.substr(last);
  EXPECT_EQ(count(s.substr(last), "held at its bound"), 1u);
}

TEST_F(PeakFit, ListingPausesEverySixthPeakAndEraseEmptiesIt) {
  instrument({prcf(1, 1, {0, 0, 100, 0, 0, 0})});
  bank(101, 20.0f, 0.125f, 10.0f);
  std::string script;
  for (int p = 0; p < 12; ++p) script += "I " + std::to_string(21 + p) + "\n";
  run(script + "L\n\n\nE\n\n\n\nE\nY\nX\n");
  const std::string s = screen();
  const std::size_t list = s.rfind(" Selected peak list:");
  ASSERT_NE(list, std::string::npos);
  // Before peaks 6 and 12 only.
  EXPECT_NE(s.find(" Enter <CR> to continue > Peak no.  6 d-spacing", list), std::string::npos) << s.substr(list);
  EXPECT_NE(s.find(" Enter <CR> to continue > Peak no. 12 d-spacing", list), std::string::npos);
  EXPECT_EQ(count(s.substr(list), "Enter <CR> to continue"), 2u);
  EXPECT_EQ(count(s, "Enter <CR> to continue"), 4u);
  // A blank answer keeps the list (which is listed again, with its pauses); Y erases it.
  EXPECT_EQ(count(s, "Are you sure you want to erase peak list (Y/<N>)?"), 2u);
  EXPECT_NE(s.find(" Peak list is empty", list), std::string::npos);
}

TEST_F(PeakFit, AThirtyFirstPeakIsRefused) {
  instrument({prcf(1, 1, {0, 0, 100, 0, 0, 0})});
  bank(101, 20.0f, 0.125f, 10.0f);
  std::string script;
  for (int p = 0; p < 30; ++p) script += "I\n" + std::to_string(20.25f + 0.25f * static_cast<float>(p)) + "\n";
  // The position typed after a refused I is dropped, not read as a command.
  run(script + "I 27.75\nI 28.1\nX\n");
  const std::string s = screen();
  EXPECT_EQ(count(s, " D-spacing for this peak is:"), 30u);
  EXPECT_EQ(count(s, " No more than 30 peaks can be fitted simultaneously"), 2u);
  EXPECT_EQ(s.find("Illegal option"), std::string::npos) << s.substr(s.size() - 600);
}

TEST_F(PeakFit, TimeOfFlightGamIsListedAtItsFloor) {
  htype = "PNTR";
  difc = 7.0f;
  // Type 3: gam = C7 + C8 d + C9 d^2 = 0.05, below the 0.1 its shape uses.
  instrument({prcf(1, 3, {0.1f, 0.03f, 0, 200, 0, 0, 0.05f, 0, 0})});
  bank(201, 4.8f, 0.002f, 10.0f);
  run("I 5\nL\nC 1\n5 100 0.1\n0.03 200 0.02\nL\nX\n");
  const std::string s = screen();
  EXPECT_EQ(s.find("#6 (gam) =   5.0000E-02"), std::string::npos) << s;
  EXPECT_EQ(s.find("#6 (gam) =   2.0000E-02"), std::string::npos);
  EXPECT_EQ(count(s, "#6 (gam) =   1.0000E-01"), 2u) << s;
}

TEST_F(PeakFit, DeletingTheLastAndTheOnlyPeak) {
  instrument({prcf(1, 1, {0, 0, 100, 0, 0, 0})});
  bank(101, 20.0f, 0.125f, 10.0f);
  run("I 21\nI 22\nI 23\nD 3\nD 1\nD 2\nX\n");
  std::string s = take_screen();
  // After the deletions the list holds the old peak 2 as peak 1.
  const std::size_t last = s.rfind(" Selected peak list:");
  ASSERT_NE(last, std::string::npos);
  EXPECT_NE(s.find(" Peak no.  1 d-spacing", last), std::string::npos);
  EXPECT_EQ(s.find(" Peak no.  2 d-spacing", last), std::string::npos);
  EXPECT_NE(s.find(" #1(pos) =   2.2000E+01 N", last), std::string::npos) << s.substr(last);
  EXPECT_NE(s.find(" Requested peak no. out of range"), std::string::npos);
  run("\nD 1\nD 1\nX\n");
  s = screen();
  EXPECT_NE(s.find(" Peak list is empty"), std::string::npos);
  EXPECT_NE(s.find(" *** Illegal option - D - try again ***"), std::string::npos);
}

TEST_F(PeakFit, SecondEntryKeepsRangeAndPeaksWithIntensityFlagsOnly) {
  instrument({prcf(1, 1, {0, 0, 100, 0, 0, 0})});
  bank(101, 20.0f, 0.125f, 10.0f);
  run("M 21 30\nI 25\nV 1\nY Y\nY Y\nB 2 N\nX\n");
  std::string s = take_screen();
  EXPECT_NE(s.find(" Selected scan range is from   21.0000 to   30.0000"), std::string::npos);
  // Another bank with fewer points: the kept range is cut to it.
  bank(41, 20.0f, 0.125f, 5.0f);
  run("\nX\n");
  s = screen();
  EXPECT_NE(s.find(" Scan range & peak fit coefficients from previous fit\n Enter <CR> to continue >"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find(" No. background terms = 2 refine N"), std::string::npos);
  EXPECT_NE(s.find(" Selected scan range is from   21.0000 to   25.0000"), std::string::npos) << s;
  EXPECT_NE(s.find(" #1(pos) =   2.5000E+01 N #2(int) =   1.0000E+00 Y\n #3(asy) =   0.0000E+00 N"),
            std::string::npos)
      << s;
}

TEST_F(PeakFit, ProfileTypeChangeSearchesTheSet) {
  // The first function's header claims more coefficients than a set can hold.
  instrument({{"INS  1PRCF1     2   99      0.01"}, prcf(2, 1, {0, 0, 100, 0, 0, 0})});
  bank(101, 20.0f, 0.125f, 10.0f);
  run("I 25\nT\n5\nT\n3\nL\nX\n");
  const std::string s = screen();
  EXPECT_NE(s.find(" Peak profile type no. 2 Number of coefficients: 18"), std::string::npos);
  // 5 is taken as 1, which the set holds as its second function.
  EXPECT_NE(s.find(" New instrument profile coefficients:\n Peak profile type no. 1"), std::string::npos) << s;
  EXPECT_NE(s.find(" Selected profile function not in instrument parameter file"), std::string::npos);
  // The type still changes and the peak gets start values of type 3: six parameters.
  EXPECT_NE(s.find(" Peak profile type no. 3 Number of coefficients:  6"), std::string::npos) << s;
}

TEST_F(PeakFit, GlobalFlagsOfALongerTypeDoNotRefineMissingParameters) {
  instrument({prcf(1, 2, {0, 0, 100, 0, 0, 0, 0, 0, 0}), prcf(2, 1, {0, 0, 100, 0, 0, 0})});
  bank(301, 20.0f, 0.02f, 10.0f);
  add_peak(1, peak({23.0f, 4000.0f, 0.0f, 100.0f}));
  counting_variances();
  // Every flag of type 2 (gam the fifth), then type 1 of four parameters with asy left fixed.
  run("I 23\nG\nY Y\nY Y Y\nT\n1\nG\nY Y\nN Y\nR 3\n\nX\n");
  const std::string s = screen();
  EXPECT_NE(s.find(" #3(asy) =   0.0000E+00 N #4(sig) =   1.0000E+02 Y\n"), std::string::npos) << s;
  EXPECT_EQ(s.find("Column matrix are 0.0"), std::string::npos) << s;
  EXPECT_NE(s.find(" Parameters updated"), std::string::npos) << s;
}

TEST_F(PeakFit, CoefficientsPastTheHeaderCountAreNotRead) {
  // The header counts 6 coefficients; the second record also holds a seventh, the asymmetry
  // start value of type 2.
  std::vector<std::string> f = prcf(1, 2, {0, 0, 100, 0, 0, 0, 5, 0});
  f[0] = "INS  1PRCF1     2    6      0.01";
  instrument({f});
  bank(101, 20.0f, 0.125f, 10.0f);
  run("I 25\nL\nX\n");
  const std::string s = screen();
  EXPECT_NE(s.find(" #3(asy) =   0.0000E+00 N #4(sig) =   1.0000E+02 N"), std::string::npos) << s;
}

TEST_F(PeakFit, ListFileIsNewAppendedOrOverwritten) {
  instrument({prcf(1, 1, {0, 0, 100, 0, 0, 0})});
  bank(101, 20.0f, 0.125f, 10.0f);
  test::write_file(dir.file("old.lst"), "earlier results\n");
  const std::string out = dir.file("new.lst"), old = dir.file("old.lst");
  run("I 25\nO\nN\n" + out + "\nO Y\n" + old + "\n\nX\n");
  const std::string fresh = test::read_file(out);
  EXPECT_EQ(fresh.rfind(" Peak fit results for Synthetic bank", 0), 0u) << fresh;
  EXPECT_NE(fresh.find(" Bank no.  3 Profile fxn type  1\n No. background terms = 1\n"), std::string::npos);
  EXPECT_NE(fresh.find(" Input for TANQUIL:\n I   25.000000\n Input for CRYSFIRE:\n"), std::string::npos);
  EXPECT_EQ(fresh.find("    Pos        ICODE"), std::string::npos);
  // A blank answer on an existing file appends, here with the fitted points.
  const std::string appended = test::read_file(old);
  EXPECT_EQ(appended.rfind("earlier results\n Peak fit results for Synthetic bank", 0), 0u) << appended;
  EXPECT_NE(appended.find("    Pos        ICODE       Y(obs)       Y(calc)       Weight\n"), std::string::npos);
  EXPECT_EQ(count(appended, "\n"), count(fresh, "\n") + 1 + 1 + 101);
  // N asks for another name; O overwrites.
  run("\nO\nN\n" + out + "\nN\n" + old + "\nO\nX\n");
  EXPECT_EQ(test::read_file(old), fresh);
  EXPECT_EQ(test::read_file(out), fresh);
}

TEST_F(PeakFit, PeakMarkersOnlyOnPointsOfTheRange) {
  htype = "PXCR";
  wave2 = 1.51f;
  instrument({prcf(1, 1, {0, 0, 100, 0, 0, 0})});
  bank(101, 20.0f, 0.125f, 10.0f);
  // A peak on the last point: its Ka2 partner lies beyond the bank and marks nothing.
  run("I 32.5\nI 25\nL\nO Y\n" + dir.file("marks.lst") + "\nX\n");
  const std::string list = test::read_file(dir.file("marks.lst"));
  EXPECT_NE(list.find("\n    32.5000        4"), std::string::npos) << list;
  EXPECT_NE(list.find("\n    25.0000        4"), std::string::npos);
  EXPECT_EQ(count(list, "        5    "), 1u);  // the partner of the peak at 25
}

TEST_F(PeakFit, DSpacingEsdFollowsThePositionEsd) {
  instrument({prcf(1, 1, {0, 0, 100, 0, 0, 0})});
  bank(301, 20.0f, 0.02f, 10.0f);
  add_peak(1, peak({23.0f, 4000.0f, 0.0f, 100.0f}));
  for (std::size_t i = 0; i < y.size(); ++i) y[i] += i % 2 ? 3.0f : -3.0f;  // something to leave unfitted
  counting_variances();
  run("I 23.01\nR 5\nV 1\nY Y\nN Y\nR 10\nO\nN\n" + dir.file("esd.lst") + "\nX\n");
  const std::string list = test::read_file(dir.file("esd.lst"));
  // The background's esd line comes first, then the peak's.
  const auto esd = numbers_after(list, " Esd  ");
  ASSERT_EQ(esd.size(), 2u) << list;
  const std::size_t at = list.find(" Peak no.  1 D-spacing:");
  ASSERT_NE(at, std::string::npos) << list;
  const std::string line = list.substr(at, list.find('\n', at) - at);
  const double d = std::stod(line.substr(line.find("D-spacing:") + 10));
  const double desd = std::stod(line.substr(line.find("Esd:") + 4));
  // d = lambda / (2 sin theta): esd(d) = d cot(theta) esd(theta), theta in radians.
  const double theta = 23.0 / 2.0 * 3.14159265358979 / 180.0;
  const double want = d / std::tan(theta) * esd[1][0] * 3.14159265358979 / 360.0;
  ASSERT_GT(esd[1][0], 0.0);
  EXPECT_NEAR(desd, want, 2e-3 * want + 1e-6) << list;
}

// Noise-free patterns of two peaks on a flat background, each peak started 0.05 degrees (time of
// flight: 0.5 %) off in position and 20 % off in intensity and widths, fitted through the
// dialogue and read back from the list file.
struct Synthetic {
  const char* name;
  const char* htype;
  int ptype;
  float x0, dx;
  int n;
  PeakPar truth[2];
  // Flag answers of G, one line per question group, for each refinement in turn.
  std::vector<const char*> refine;
};

// CTest shows the parameter beside the test's name: the case's name, not its bytes.
void PrintTo(const Synthetic& c, std::ostream* os) { *os << c.name; }

// The list file's Y(calc) is the curve of its printed parameters: the weighted sum of squares
// of its observed and calculated columns is the one that an independent writing of the
// pseudo-Voigt (lsq_check.py) gives at the printed background and peaks.
void expect_listed_curve(const std::string& list, const std::vector<std::vector<double>>& values) {
  const std::string python = "/usr/bin/python3";
  if (!test::exists(python) || test::run(python, {"-c", "import numpy, scipy.optimize"}, "").status != 0) {
    std::cout << "not checked: no scipy for /usr/bin/python3 (Debian's python3-scipy)\n";
    return;
  }
  const std::vector<std::string> lines = test::lines(list);
  std::size_t at = 0;
  while (at < lines.size() && lines[at].find("Y(calc)") == std::string::npos) ++at;
  std::string points;
  double wd2 = 0.0, wy2 = 0.0;
  int n = 0;
  for (std::size_t i = at + 1; i < lines.size(); ++i) {
    std::istringstream in(lines[i]);
    double x = 0, code = 0, yo = 0, yc = 0, w = 0;
    if (!(in >> x >> code >> yo >> yc >> w)) continue;
    wd2 += w * (yo - yc) * (yo - yc);
    wy2 += w * yo * yo;
    points += lines[i].substr(0, 15) + " " + std::to_string(yo) + " " + std::to_string(w) + "\n";
    ++n;
  }
  ASSERT_GT(n, 0) << list;
  const auto bkg = numbers_after(list, " Coeff. ");
  ASSERT_EQ(bkg.size(), 1u) << list;
  std::string text =
      "points " + std::to_string(n) + "\n" + points + "background " + std::to_string(bkg[0].size()) + " Y\n";
  for (double b : bkg[0]) text += std::to_string(b) + "\n";
  text += "peaks " + std::to_string(values.size()) + "\n";
  for (const auto& v : values) {
    ASSERT_EQ(v.size(), 5u);
    for (double d : v) text += std::to_string(d) + " ";
    text += "NYNNN\n";
  }
  test::TempDir tmp;
  test::write_file(tmp.file("fit.txt"), text);
  const test::RunResult run =
      test::run(python, {std::string(VORN_TEST_SOURCE_DIR) + "/tests/peakfit/lsq_check.py", tmp.file("fit.txt")}, "");
  ASSERT_EQ(run.status, 0) << run.err;
  double start = -1.0;
  for (const std::string& l : test::lines(run.out))
    if (l.rfind("start ", 0) == 0) start = std::stod(l.substr(6));
  // Within the rounding of the printed numbers; a fit to noiseless data has next to no residual.
  EXPECT_NEAR(start, wd2, std::max(1e-3 * wd2, 1e-7 * wy2)) << list;
}

class SyntheticFit : public PeakFit, public ::testing::WithParamInterface<Synthetic> {};

TEST_P(SyntheticFit, ConvergesFromOffStartValues) {
  const Synthetic& c = GetParam();
  htype = c.htype;
  difc = 7.0f;
  sinth = 0.5f;
  const bool tof = htype[2] == 'T';
  const PeakLayout* lay = peak_layout(htype[2], c.ptype);
  ASSERT_NE(lay, nullptr);
  instrument({prcf(1, c.ptype, std::vector<float>(20, 0.0f))});
  bank(c.n, c.x0, c.dx, 10.0f);
  for (const PeakPar& t : c.truth) add_peak(c.ptype, t);
  counting_variances();

  std::string script;
  for (int p = 1; p <= 2; ++p) {
    PeakPar start = c.truth[p - 1];
    start[1] = tof ? start[1] * 1.005f : start[1] + 0.05f;
    start[2] *= 0.8f;
    for (int k = 3; k <= lay->npar; ++k) start[k] *= (k % 2 ? 1.2f : 0.8f);
    script += "I " + std::to_string(start[1]) + "\nC " + std::to_string(p) + "\n";
    for (int g = 0; g < lay->ngroup; ++g) {
      for (int j = 0; j < lay->group[g].count; ++j) script += std::to_string(start[lay->group[g].first + j]) + " ";
      script += "\n";
    }
  }
  for (const char* flags : c.refine) script += std::string("G\n") + flags + "R 20\n";
  // The constant-wavelength pseudo-Voigt appends the profile, whose curve is checked below.
  const bool pv = !tof && c.ptype == 2;
  script += std::string("O\n") + (pv ? "Y" : "N") + "\n" + dir.file("fit.lst") + "\nX\n";
  run(script);
  const std::string s = screen();
  EXPECT_NE(s.find(" Parameters updated"), std::string::npos) << s;

  const std::string list = test::read_file(dir.file("fit.lst"));
  const auto values = numbers_after(list, " Value");
  ASSERT_EQ(values.size(), 2u) << list;
  for (int p = 1; p <= 2; ++p) {
    SCOPED_TRACE(p);
    const PeakPar& t = c.truth[p - 1];
    const std::vector<double>& v = values[static_cast<std::size_t>(p - 1)];
    ASSERT_EQ(v.size(), static_cast<std::size_t>(lay->npar));
    // Width of the peak in the position unit: the Gaussian FWHM of its sig.
    const int isig = tof ? 5 : 4;
    const double fwhm = 2.35482 * std::sqrt(t[isig]) / (tof ? 1000.0 : 100.0);
    EXPECT_NEAR(v[0], t[1], 1e-3 * fwhm);
    for (int k = 2; k <= lay->npar; ++k)
      if (t[k] != 0.0f) {
        EXPECT_NEAR(v[static_cast<std::size_t>(k - 1)], t[k], 1e-3 * t[k]) << k;
      }
  }
  EXPECT_EQ(numbers_after(list, " I ").size(), 2u);
  EXPECT_NEAR(numbers_after(list, " I ")[1][0], c.truth[1][1], 1e-3);
  if (pv) expect_listed_curve(list, values);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SyntheticFit,
    ::testing::Values(
        // Constant wavelength: sig in square hundredths of a degree, gam in hundredths.
        Synthetic{"Gaussian", "PNCR", 1, 20.0f, 0.02f, 751,
                  {peak({25.0f, 5000.0f, 0.0f, 100.0f}), peak({30.0f, 3000.0f, 0.0f, 144.0f})}, {"Y Y\nN Y\n"}},
        Synthetic{"PseudoVoigt", "PXCR", 2, 20.0f, 0.02f, 751,
                  {peak({25.0f, 5000.0f, 0.0f, 64.0f, 8.0f}), peak({30.0f, 3000.0f, 0.0f, 81.0f, 12.0f})},
                  {"Y Y\nN Y Y\n"}},
        // Time of flight: positions in ms; alp and bet per microsecond, sig in square microseconds.
        // As a user would, the exponential rates join the fit once the rest is close.
        Synthetic{"TimeOfFlight", "PNTR", 1, 4.8f, 0.002f, 501,
                  {peak({5.0f, 2000.0f, 0.1f, 0.03f, 200.0f}), peak({5.6f, 1000.0f, 0.1f, 0.03f, 250.0f})},
                  {"Y Y N\nN Y\n", "Y Y Y\nY Y\n"}}),
    [](const ::testing::TestParamInfo<Synthetic>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vorn
