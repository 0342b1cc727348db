/*
 * Checks the axis routine and the range dialogue: PLTAXES writes tick labels and exponent texts
 * into the plot recording and sets the data window with margins, and ASKPRNG reads the next plot's
 * x range, y-scaling letter and y range from the scripted terminal. The helpers build expected
 * label lists in the form shown_texts reports them.
 */
#include <gtest/gtest.h>

#include "lib/base/text.h"
#include "tests/plot/plot_fixture.h"

namespace vorn {
namespace {

class AxesRun : public test::PlotRunTest {};

struct AxisCase {
  float xlo, xhi, ylo, yhi;
  std::vector<std::string> texts;  // x exponent, x labels, y exponent, y labels ("^": turned 90)
};

// Builds the expected texts: the exponent text first when it is not empty, then n values v0,
// v0+dv, ... printed with one decimal in a field of the given width.
std::vector<std::string> labels(const char* first, int n, float v0, float dv, int width) {
  std::vector<std::string> r;
  if (*first) r.push_back(first);
  for (int i = 0; i < n; ++i) {
    char b[32];
    std::snprintf(b, sizeof b, "%*.1f", width, static_cast<double>(v0 + dv * static_cast<float>(i)));
    r.push_back(b);
  }
  return r;
}

// Marks each text as rotated, matching the "^" prefix that shown_texts puts on rotated texts.
std::vector<std::string> turned(std::vector<std::string> v) {
  for (std::string& s : v) s = "^" + s;
  return v;
}

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(AxesRun, TicksLabelsAndExponents) {
  const AxisCase cases[] = {
      // 0..1000: step 100, labels 0.0..1.0 and the exponent 3; y 0..50000: exponent 4, labels 0.0..5.0
      {0, 1000, 0, 50000, join(labels("X10E  3", 11, 0, 0.1f, 4), turned(labels("X10E  4", 6, 0, 1, 4)))},
      // 10..60: labels 10.0..60.0, no exponent; y 0..1: steps of 0.2
      {10, 60, 0, 1, join(labels("", 6, 10, 10, 4), turned(labels("", 6, 0, 0.2f, 4)))},
      // a range below zero: the last tick from the negative rule, five-wide labels
      {-50, -10, -1, 1, join(labels("", 5, -50, 10, 5), turned(labels("", 5, -1, 0.5f, 4)))},
  };
  // The run is reset for each case so that the recording and the pen state start fresh, and the
  // recording's length is taken before PLTAXES so that only its own lines are compared;
  // recording_from counts from 1, hence before + 1.
  for (const AxisCase& c : cases) {
    plot_reset_run();
    setgraf("Z\nB\n");
    PLTOPN();
    SETWIND(-1, 13, -1.7f, 8.3f);
    const std::size_t before = recording().size();
    PLTAXES(c.xlo, c.xhi, c.ylo, c.yhi);
    EXPECT_EQ(test::shown_texts(recording_from(before + 1)), c.texts) << c.xlo << ".." << c.xhi;
  }
}

// A margin of 4% of the width is added on each side of x and 6% of the height on y: 1000 gives 40
// and 50000 gives 3000.
TEST_F(AxesRun, MarginsAndTheWidenedEmptyRange) {
  PLTAXES(0, 1000, 0, 50000);
  EXPECT_EQ(PLTCOM.WXMIN, -40.0f);
  EXPECT_EQ(PLTCOM.WXMAX, 1040.0f);
  EXPECT_EQ(PLTCOM.WYMIN, -3000.0f);
  EXPECT_EQ(PLTCOM.WYMAX, 53000.0f);
  // An empty range is first widened by 1 on each side, giving x 4..6 and y -1..1, and then gets
  // the same margins: 4% of 2 is 0.08 and 6% of 2 is 0.12.
  PLTAXES(5, 5, 0, 0);
  EXPECT_FLOAT_EQ(PLTCOM.WXMIN, 4 - 0.08f);
  EXPECT_FLOAT_EQ(PLTCOM.WXMAX, 6 + 0.08f);
  EXPECT_FLOAT_EQ(PLTCOM.WYMIN, -1 - 0.12f);
}

// One dialogue case: the answer script, the expected x range, the scaling letter and the y range
// after the call, and a line the dialogue must show.
struct RangeCase {
  const char* what;
  const char* script;
  float xlo, xhi;            // out
  const char* scale;
  float rylo, ryhi;
  const char* message;       // a line the dialogue writes ("" none)
};

TEST_F(AxesRun, RangeDialogue) {
  const RangeCase cases[] = {
      {"empty line: no more plots", "\n", 2, 2, " ", 0, 0, ""},
      {"0 0: the full range", "0 0\nA\n", 1, 100, "A", 0, 0, ""},
      {"one line answers all", "0 0 S\n", 1, 100, "S", 0, 0, ""},
      {"x-max not larger", "10 5\n3 7 R 1 2\n", 3, 7, "R", 1, 2, " TMIN must be smaller than TMAX. Try again"},
      {"unreadable x-min", "abc\n3 7\nS\n", 3, 7, "S", 0, 0, " *** Uninterpretable string abc          - ERROR - ***"},
      {"slash keeps the range", "/ Q\nS\n", 2, 20, "S", 0, 0, " A = automatic, R = revise, S = same Y-axis scaling"},
      {"y range refused", "2 8 R 5 1\n0 9\n", 2, 8, "R", 0, 9, " YMIN must be less than YMAX, try again"},
      {"R keeps the last y range as default", "2 8 R / /\n", 2, 8, "R", 5, 50, ""},
  };
  // INPCOM is cleared so that no leftover input from the previous case reaches the next; the
  // call's data range is 1..100, the incoming x range 2..20 and the last y range 5..50, which the
  // "/ /" case gets back as its y defaults.
  for (const RangeCase& c : cases) {
    INPCOM = InpCom{};
    type(c.script);
    std::string scale = "?";
    float xlo = 2, xhi = 20, rylo = 0, ryhi = 0;
    ASKPRNG(1, 100, scale, xlo, xhi, 5, 50, rylo, ryhi);
    const std::string shown = take_screen();
    EXPECT_EQ(xlo, c.xlo) << c.what;
    EXPECT_EQ(xhi, c.xhi) << c.what;
    EXPECT_EQ(scale, c.scale) << c.what;
    EXPECT_EQ(rylo, c.rylo) << c.what;
    EXPECT_EQ(ryhi, c.ryhi) << c.what;
    // A message is looked for only when the case names one, and it must end a line.
    if (*c.message) {
      EXPECT_NE(shown.find(std::string(c.message) + "\n"), std::string::npos) << c.what << "\n" << shown;
    }
  }
}

TEST_F(AxesRun, RangeQuestionText) {
  type("\n");
  std::string scale;
  float xlo = 2, xhi = 20, rylo = 0, ryhi = 0;
  ASKPRNG(1, 100, scale, xlo, xhi, 5, 50, rylo, ryhi);
  // The prompt ends without a newline, so the answer is typed on the same line.
  EXPECT_EQ(take_screen(), " Give X-min and X-max for next plot\n  (default plot=\"0 0\" & <CR> for no plot) >");
}

}  // namespace
}  // namespace vorn
