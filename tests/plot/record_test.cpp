/*
 * Checks what the plot recording holds for each hardcopy option: a table of drawing calls, each
 * run after opening a plot and setting the window, lists the exact lines the calls add. The
 * further tests check the lines written when a recording is opened, that the last pen is
 * remembered across recordings in a run, and how SETMARK clamps its arguments. In the cases, data
 * point (0,0) becomes 235 433 in PostScript and 740, 1353 in HP-GL.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>

#include "tests/plot/plot_fixture.h"

namespace vorn {
namespace {

// HP-GL label text is ended by this character, as the LB lines below show.
const std::string ETX = "\x03";

class RecordRun : public test::PlotRunTest {};

// One table row: a description that also names the test, the hardcopy option letter, the drawing
// calls to make, and the recorded lines they must add.
struct RecCase {
  const char* what;
  char option;                      // hardcopy option, screen option Z
  std::function<void()> draw;       // after PLTOPN and the title routine's window
  std::vector<std::string> lines;   // what the drawing adds to the recording
};

// Lets gtest show a failing case by its description instead of dumping the whole struct.
void PrintTo(const RecCase& c, std::ostream* os) { *os << c.what; }

// Test names from the case texts: letters and digits only.
std::string case_name(const ::testing::TestParamInfo<RecCase>& info) {
  std::string name;
  bool up = true;
  // Keeps letters and digits and upper-cases the first one after any other character, so "dot
  // marker; a bad type is a dot" becomes "DotMarkerABadTypeIsADot".
  for (const char* p = info.param.what; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name += up ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
      up = false;
    } else {
      up = true;
    }
  }
  return name;
}

class Recording : public test::PlotRunTest, public ::testing::WithParamInterface<RecCase> {};

TEST_P(Recording, DeviceUnitsAndTexts) {
  const RecCase& c = GetParam();
  setgraf(std::string("Z\n") + c.option + "\n");
  PLTOPN();
  SETWIND(-1, 13, -1.7f, 8.3f);
  // Only the lines the drawing adds are compared, so the opening lines written by PLTOPN and
  // SETWIND are left out.
  const std::size_t before = recording().size();
  c.draw();
  EXPECT_EQ(recording_from(before + 1), c.lines) << c.what;
}

// Longer than the 128 characters a PostScript text keeps; HP-GL writes the label in full.
const std::string LONG(200, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, Recording,
    ::testing::Values(
        RecCase{"PostScript move, draw and stroke", 'B',
                [] {
                  PLTMOVE(0, 0);
                  PLTDRAW(12.5f, 7.5f);
                  PLTSTRK();
                },
                {"n   235  433 m", " 3181 2345 l", "st"}},
        RecCase{"HP-GL move and draw; no stroke", 'A',
                [] {
                  PLTMOVE(0, 0);
                  PLTDRAW(12.5f, 7.5f);
                  PLTSTRK();
                },
                {" PU  740, 1353;", " PD 9993, 7324;"}},
        RecCase{"pen changes: only what differs, colour for D only", 'B',
                [] {
                  SETPEN(1, 0, 1);
                  // Repeating the same pen records nothing; colour lines appear only with option
                  // D, as the next case shows.
                  SETPEN(1, 0, 1);
                  SETPEN(2, 0, 9);
                  SETPEN(5, 1, 3);
                },
                {"3 slw", "[8 8] 0 sd", "6 slw", "[32 8 8 8] 16 sd"}},
        RecCase{"colour PostScript pen", 'D',
                [] {
                  SETPEN(1, 0, 9);
                  SETPEN(3, 0, 5);
                  SETPEN(4, 0, 7);
                },
                {" 1.0 0.0 0.0 srgb", "3 slw", " 0.8 0.4 0.0 srgb", "[32 8] 16 sd", " 0.0 0.8 0.8 srgb",
                 "[16 8] 8 sd"}},
        RecCase{"HP-GL pen", 'A',
                [] {
                  SETPEN(2, 0, 2);
                  SETPEN(3, 1, 2);
                  SETPEN(4, 1, 2);
                  SETPEN(6, 1, 2);
                },
                {"WU1;PW0.25,1", "LT1,0.5,1", "WU1;PW0.50,1", "LA1,1;LT2,2,1", "LA1,1;LT3,4,1", "LT"}},
        RecCase{"PostScript text at angle 0 and 90", 'B',
                [] {
                  PLTTEXT(0, 0, 0.203f, 0, "abc");
                  PLTTEXT(0, 0, 0.203f, 90, "abc");
                },
                {"n   235  433 m", "Cf  80 sf", "(abc) s", "n   235  433 m", "Cf  80 sf", "gct", "  90 r",
                 "(abc) s", "gr"}},
        RecCase{"PostScript text escapes backslash and parentheses", 'B',
                [] { PLTTEXT(0, 0, 0.203f, -0.6f, "a(b)\\c)"); },
                {"n   235  433 m", "Cf  80 sf", "gct", "  -1 r", "(a\\(b\\)\\\\c\\)) s", "gr"}},
        RecCase{"PostScript text cut to 128 characters", 'B', [] { PLTTEXT(0, 0, 0.203f, 0, LONG); },
                {"n   235  433 m", "Cf  80 sf", "(" + LONG.substr(0, 128) + ") s"}},
        RecCase{"HP-GL text: direction, size, label with ETX, whole", 'A',
                [] {
                  PLTTEXT(0, 0, 0.203f, 0, LONG);
                  PLTTEXT(0, 0, 0.15f, 90, "ab");
                },
                {" PU  740, 1353;", "DI 1.00000 0.00000", "SI 0.24650 0.36482", "LB" + LONG + ETX,
                 " PU  740, 1353;", "DI 0.00000 1.00000", "SI 0.18214 0.26957", "LBab" + ETX}},
        RecCase{"dot marker; a bad type is a dot", 'B',
                [] {
                  // Type 7 and a negative size fall back to a dot of size 0.01, the same values
                  // MarkerSettings reads back.
                  SETMARK(7, -1);
                  PLTMARK(0, 0);
                },
                {"n   235  433 m", " 1 1 rlineto", "st", "n   235  433 m"}},
        RecCase{"HP-GL dot marker", 'A',
                [] {
                  SETMARK(0, 0.01f);
                  PLTMARK(0, 0);
                },
                {" PU  740, 1353;", "PD;PU;", " PU  740, 1353;"}},
        RecCase{"plus marker, the pen back on the centre", 'B',
                [] {
                  SETMARK(2, 1.4f);
                  PLTMARK(6, 4);
                },
                {"n  1649 1274 m", " 1649 1631 l", "st", "n  1484 1452 m", " 1814 1452 l", "st",
                 "n  1649 1452 m"}},
        RecCase{"square marker", 'B',
                [] {
                  SETMARK(4, 1.4f);
                  PLTMARK(6, 4);
                },
                {"n  1484 1274 m", " 1814 1274 l", " 1814 1631 l", " 1484 1631 l", " 1484 1274 l", "st",
                 "n  1649 1452 m"}},
        RecCase{"paused drawing is not recorded", 'B',
                [] {
                  // Nothing between the pause and the resume is recorded, so the draw is recorded
                  // without a move before it.
                  HCPAUSE();
                  PLTMOVE(0, 0);
                  SETPEN(3, 0, 3);
                  HCRESUME();
                  PLTDRAW(0, 0);
                },
                {"  235  433 l"}},
        RecCase{"line through the data window, a point left of it on the edge", 'B',
                [] {
                  SETXFRM(0, 12.5f, 0, 7.5f);
                  // Sets the data window's limits directly after SETXFRM; x = 5, left of the
                  // window, is drawn on the left edge (235), and y = 2, above it, on the top edge
                  // (2345, the device y of 7.5 in the first case).
                  PLTCOM.WXMIN = 10;
                  PLTCOM.WXMAX = 20;
                  PLTCOM.WYMIN = 0;
                  PLTCOM.WYMAX = 1;
                  Array1<float> x(3), y(3);
                  x[1] = 5, x[2] = 15, x[3] = 20;
                  y[1] = 0, y[2] = 2, y[3] = 0.5f;
                  PLTLINE(x, y, 3, 0);
                },
                {"n   235  433 m", " 1708 2345 l", " 3181 1389 l", "st"}},
        RecCase{"every second point; a count past the arrays is cut", 'B',
                [] {
                  SETXFRM(0, 12.5f, 0, 7.5f);
                  PLTCOM.WXMIN = 0, PLTCOM.WXMAX = 12.5f, PLTCOM.WYMIN = 0, PLTCOM.WYMAX = 7.5f;
                  Array1<float> x(5, 0.0f), y(5, 0.0f);
                  for (int i = 1; i <= 5; ++i) x[i] = static_cast<float>(i);
                  // The count 99 is larger than the five-point arrays and is cut to their size.
                  PLTLINE(x, y, 99, 2);
                },
                {"n   471  433 m", "  706  433 l", " 1178  433 l"}}),
    case_name);

TEST_F(RecordRun, OpeningARecording) {
  struct {
    const char* script;
    std::vector<std::string> lines;
  } cases[] = {
      {"Z\nA\n", {" IP;SP1;VS;PA;WU0", "WU1;PW0.50,1", "LT"}},
      {"Z\nB\n", {"6 slw", "[] 0 sd"}},
      {"Z\nE\n", {" 0.0 0.0 0.0 srgb", "6 slw", "[] 0 sd"}},
  };
  // Each option opens with its own initial lines, and option E writes a colour line before the
  // width and dash.
  for (const auto& c : cases) {
    plot_reset_run();
    setgraf(c.script);
    PLTOPN();
    EXPECT_EQ(recording(), c.lines) << c.script;
  }
}

// The pen last recorded is remembered for the run, not per recording.
TEST_F(RecordRun, PenMemoryOutlivesTheRecording) {
  setgraf("Z\nB\n");
  PLTOPN();
  PLTCLS();
  PLTOPN();
  // The second PLTOPN writes none of the opening pen lines seen with option B above, because the
  // pen is unchanged since the first.
  EXPECT_EQ(recording(), std::vector<std::string>{});
}

TEST_F(RecordRun, MarkerSettings) {
  SETMARK(7, -1);
  EXPECT_EQ(PLTMRK.MARKTYP, 0);
  EXPECT_EQ(PLTMRK.MARKSIZ, 0.01f);
  // A size of 0 is kept as it is; only a negative size becomes 0.01.
  SETMARK(3, 0);
  EXPECT_EQ(PLTMRK.MARKTYP, 3);
  EXPECT_EQ(PLTMRK.MARKSIZ, 0.0f);
}

}  // namespace
}  // namespace vorn
