#include <gtest/gtest.h>

#include "lib/base/text.h"
#include "tests/plot/plot_fixture.h"

namespace vorn {
namespace {

// Colour PostScript marks each curve by its colour line.
const std::string OBSERVED = " 1.0 0.0 0.0 srgb";  // colour 2
const std::string CALCULATED = " 0.0 1.0 0.0 srgb";  // colour 4
const std::string DIFFERENCE = " 0.8 0.0 0.8 srgb";  // colour 6
const std::string BLACK = " 0.0 0.0 0.0 srgb";       // colour 1
const PlotTitle TITLE = {"Pattern (test)", "second line"};

Array1<float> ramp(int n, float first, float step) {
  Array1<float> a(n);
  for (int i = 1; i <= n; ++i) a[i] = first + step * static_cast<float>(i - 1);
  return a;
}

class PatternRun : public test::PlotRunTest {
 protected:
  // One plot with screen option Z and colour PostScript; the dialogue after it ends the call.
  std::vector<std::string> plot(const Array1<float>& x, const Array1<float>& y, float xmin, float xmax, int iflag,
                                int ncalc = 0, const Array1<float>& yc = {}, int mask = 0,
                                const Array1<int>& flags = {}) {
    setgraf("Z\nD\n");
    type("\n");
    PLTPATT(x.size(), x, y, xmin, xmax, ncalc, ncalc ? x : Array1<float>(), yc, iflag, TITLE, "x", "y", mask, flags);
    return test::lines(test::read_file("VTEST.PS"));
  }
  // Device x of the observed curve's points.
  static std::vector<int> observed_x(const std::vector<std::string>& ps) {
    std::vector<int> xs;
    for (const std::string& l : test::segment_after(ps, OBSERVED))
      if (l.size() >= 12 && l.back() != 't') xs.push_back(std::stoi(l.substr(l.size() - 12, 5)));
    return xs;
  }
};

TEST_F(PatternRun, IndexRangeOfTheObservedPoints) {
  // Ascending: points 2..7 (2 and 3 on the left edge); descending: points 4..7.
  const std::vector<int> up = observed_x(plot(ramp(10, 1, 1), ramp(10, 1, 1), 3.5f, 7.5f, 1));
  ASSERT_EQ(up.size(), 6u);
  EXPECT_EQ(up[0], 235);
  EXPECT_EQ(up[1], 235);
  plot_reset_run();
  const std::vector<int> down = observed_x(plot(ramp(10, 10, -1), ramp(10, 1, 1), 3.5f, 7.5f, 1));
  ASSERT_EQ(down.size(), 4u);
  EXPECT_GT(down[0], down[3]);
  EXPECT_GT(down[3], 235);
}

TEST_F(PatternRun, EqualLimitsPlotTheWholeRange) {
  EXPECT_EQ(observed_x(plot(ramp(10, 1, 1), ramp(10, 1, 1), 4, 4, 1)).size(), 10u);
}

TEST_F(PatternRun, ThinnedToTheCurveBuffer) {
  const int n = test::polyline_points(test::segment_after(plot(ramp(5000, 1, 1), ramp(5000, 0, 0.5f), 1, 5000, 1), OBSERVED));
  EXPECT_LE(n, 2400);
  EXPECT_GT(n, 2300);
}

TEST_F(PatternRun, MarkersCalculatedAndDifferenceCurves) {
  const Array1<float> x = ramp(20, 1, 1), yo = ramp(20, 10, 1), yc = ramp(20, 9, 1);
  const std::vector<std::string> ps = plot(x, yo, 1, 20, 4, -20, yc);
  // Observed as plus markers: two strokes each; calculated and difference as lines.
  EXPECT_EQ(test::polyline_points(test::segment_after(ps, OBSERVED)), 20 * 5);
  EXPECT_EQ(test::polyline_points(test::segment_after(ps, CALCULATED)), 20);
  EXPECT_EQ(test::polyline_points(test::segment_after(ps, DIFFERENCE)), 20);
  // The base line of the difference curve, line style 5, two points.
  const std::vector<std::string> base = test::segment_after(ps, BLACK, DIFFERENCE);
  ASSERT_FALSE(base.empty());
  EXPECT_EQ(base[0], "[32 8 8 8] 16 sd");
  EXPECT_EQ(test::polyline_points(base), 2);
}

TEST_F(PatternRun, TickRowOfOnePhase) {
  const int n = 6000;  // smallest spacing of bars 5999 / 2399, about 2.5
  Array1<int> flags(n, 0);
  for (int k = 1; k <= 30; ++k) flags[k * 200] = 4;  // phase 1
  flags[202] = 4;                                    // 2 from the last bar: left out
  flags[403] = 4;                                    // 3 from it: drawn
  const std::vector<std::string> ps = plot(ramp(n, 1, 1), ramp(n, 1, 0), 1, static_cast<float>(n), 1, 0, {}, 4, flags);
  const std::vector<std::string> row = test::segment_after(ps, BLACK, OBSERVED);
  EXPECT_EQ(test::polyline_points(row), 31 * 3);  // each bar: move, draw, and the move back to its centre
}

TEST_F(PatternRun, CursorReadoutEndsOnDevicesWithoutCursor) {
  // Option Z: the help line is drawn with the recording paused, so it is not in the file.
  const std::vector<std::string> ps = plot(ramp(10, 1, 1), ramp(10, 1, 1), 1, 10, 9);
  for (const std::string& l : ps) EXPECT_EQ(l.find("Mouse (keyboard)"), std::string::npos);
  // The null device: the screen path with its hardcopy question.
  plot_reset_run();
  setgraf("A\nY\nB\n");
  type("n\n\n");
  const Array1<float> x = ramp(10, 1, 1);
  PLTPATT(10, x, x, 1, 10, 0, {}, {}, 9, TITLE, "x", "y", 0, {});
  EXPECT_NE(take_screen().find("Do you want hardcopy of this plot (Y,<N>) >"), std::string::npos);
}

TEST_F(PatternRun, RangeDialogueFirstAndAgain) {
  setgraf("Z\nB\n");
  // No range at the first question: nothing is plotted.
  type("\n");
  const Array1<float> x = ramp(10, 1, 1);
  PLTPATT(10, x, x, 1, 10, 0, {}, {}, 2, TITLE, "x", "y", 0, {});
  EXPECT_FALSE(test::exists("VTEST.PS"));
  // Two plots: the second with the same y scaling as the first.
  type("2 5 A\n3 4 S\n\n");
  PLTPATT(10, x, x, 1, 10, 0, {}, {}, 2, TITLE, "x", "y", 0, {});
  const std::vector<std::string> ps = test::lines(test::read_file("VTEST.PS"));
  EXPECT_EQ(std::count(ps.begin(), ps.end(), "showpage"), 2);
  const std::vector<std::string> texts = test::shown_texts(ps);
  // The y labels of both pages are the same.
  std::vector<std::string> y1, y2;
  bool second = false;
  for (const std::string& t : texts) {
    if (t == "second line" && !y1.empty()) second = true;
    if (t[0] == '^' && t != "^y") (second ? y2 : y1).push_back(t);
  }
  EXPECT_FALSE(y1.empty());
  EXPECT_EQ(y1, y2);
}

TEST_F(PatternRun, PlthstAxisByHistogramType) {
  struct {
    const char* htyp;
    float first;  // raw x of the first of five points, steps of the same
    const char* xlab;
    const char* ylab;
  } cases[] = {
      {"PNCR", 1000, "2-Theta, deg", "Intensity"},
      {"PNT ", 10000, "TOF, msec", "Counts/Microsec."},
      {"PXE ", 10, "Energy, keV", "Intensity"},
  };
  for (const auto& c : cases) {
    plot_reset_run();
    setgraf("Z\nB\n");
    type("N\n\n");
    const Array1<float> x = ramp(5, c.first, c.first), y = ramp(5, 1, 1);
    PLTHST(c.htyp, x, y, 5, TITLE);
    const std::vector<std::string> texts = test::shown_texts(test::lines(test::read_file("VTEST.PS")));
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.xlab), texts.end()) << c.htyp;
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::string("^") + c.ylab), texts.end()) << c.htyp;
    // Scaled to 10..50 in every case.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "10.0"), texts.end()) << c.htyp;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "50.0"), texts.end()) << c.htyp;
  }
}

TEST_F(PatternRun, PlthstCountsAreCheckedAgainstTheArrays) {
  setgraf("Z\nB\n");
  type("N\n\n");
  const Array1<float> x = ramp(PLTHST_MAXPTS + 1, 1, 1);
  PLTHST("PNE ", x, x, PLTHST_MAXPTS + 5, TITLE);
  EXPECT_NE(take_screen().find(" *** The histogram has   90001 points; only the first 90000 are plotted"),
            std::string::npos);
  EXPECT_TRUE(test::exists("VTEST.PS"));
}

TEST_F(PatternRun, TitleWithParenthesesReadsInGhostscript) {
  plot(ramp(50, 1, 1), ramp(50, 1, 2), 1, 50, 1, -50, ramp(50, 1, 1.9f));
  if (test::run("/bin/sh", {"-c", "command -v gs"}, "").status != 0) GTEST_SKIP() << "gs is not installed";
  test::RunResult r = test::run("/bin/sh", {"-c", "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage VTEST.PS 2>&1"}, "");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("Error"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vorn
