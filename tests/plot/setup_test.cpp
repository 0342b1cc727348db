#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "tests/plot/plot_fixture.h"

namespace vorn {
namespace {

class SetupRun : public test::PlotRunTest {};

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(SetupRun, ScreenAndHardcopyChoices) {
  struct {
    const char* script;
    const char* device;
    int ontop;
    const char* hcopt;
    const char* outname;
    int screen_help, hardcopy_help, save_questions;
  } cases[] = {
      {"c\nN\n", "/GW", 0, " ", "VTEST", 0, 0, 1},
      {"AB\n?\nb\ny\nd\n", "/CGW", 1, "D", "VTEST.PS", 2, 0, 1},
      {"Z\nX\na\n", "Z", 1, "A", "VTEST.HGL", 0, 1, 0},
      {"D Y E\n", "/CGW", 0, "E", "VTEST", 0, 0, 0},  // one line answers all three
      {"a yes B\n", "/GW", 1, "B", "VTEST.PS", 0, 0, 0},
  };
  for (const auto& c : cases) {
    plot_reset_run();
    setgraf(c.script);
    std::string shown = take_screen();
    EXPECT_EQ(PLTCOM.DEVICE, fit(c.device, 8)) << c.script;
    EXPECT_EQ(PLTCOM.ONTOP, c.ontop) << c.script;
    EXPECT_EQ(PLTCOM.HCOPT, c.hcopt) << c.script;
    EXPECT_EQ(trim_right(PLTCOM.OUTNAME), c.outname) << c.script;
    EXPECT_EQ(count_of(shown, " Graphics screen option:"), c.screen_help) << c.script;
    EXPECT_EQ(count_of(shown, " High resolution hardcopy device:"), c.hardcopy_help) << c.script;
    EXPECT_EQ(count_of(shown, "Do you want to save graphics output (Y,<N>)?"), c.save_questions) << c.script;
  }
}

TEST_F(SetupRun, HelpTextsAndTheOnceOnlyRule) {
  setgraf("Q\nZ\nF\nA\nB\n", "Form Factor");
  EXPECT_EQ(take_screen(),
            " Enter graphic screen option (<?>,A,B,C,D,Z) >"
            " Graphics screen option:\n"
            "  A    black on white graphics always on top\n"
            "  B    white on black graphics always on top\n"
            "  C    black on white graphics not on top\n"
            "  D    white on black graphics not on top\n"
            "  Z    No screen graphics; only hardcopy\n"
            " Enter graphic screen option (<?>,A,B,C,D,Z) >"
            " Enter hardcopy option (<?>,A,B,C,D,E) >"
            " High resolution hardcopy device:\n"
            "  A    HP Laserjet printer\n"
            "  B    PostScript printer\n"
            "  C    EPS PostScript file\n"
            "  D    Color PostScript printer\n"
            "  E    Color EPS PostScript file\n"
            " Enter hardcopy option (<?>,A,B,C,D,E) >");
  EXPECT_EQ(trim_right(PLTCOM.OUTNAME), "Form Factor.HGL");
  SETGRAF("Other");  // asks nothing: "B" is still unread
  EXPECT_EQ(trim_right(PLTCOM.OUTNAME), "Form Factor.HGL");
  EXPECT_EQ(PLTCOM.HCOPT, "A");
  EXPECT_EQ(take_screen(), "");
}

TEST_F(SetupRun, NoSaveMeansNoRecording) {
  setgraf("A\nN\n");
  PLTOPN();
  EXPECT_EQ(PLTCOM.RECORDING, 0);
  EXPECT_FALSE(test::exists("PLOTFL.TMP"));
  PLTCLS();
  EXPECT_EQ(PLTCOM.PGID, 0);
}

// Eight windows, then the oldest reused in turn; on the null device the screen path runs whole.
TEST_F(SetupRun, NinePlotsOnTheNullDevice) {
  setgraf("A\nN\n");
  std::set<int> ids;
  for (int plot = 1; plot <= 17; ++plot) {
    PLTOPN();
    if (plot <= 8) ids.insert(PLTCOM.PGID);
    PLTCLS();
  }
  std::vector<std::string> said;
  for (const std::string& l : test::lines(take_screen())) {
    const std::size_t at = l.find(" Plot number");  // the first follows the last prompt
    if (at != std::string::npos) said.push_back(l.substr(at));
  }
  ASSERT_EQ(said.size(), 17u);
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(said[static_cast<std::size_t>(n - 1)], " Plot number " + std::to_string(n) + " is current");
  EXPECT_EQ(said[8], " Plot number 1 will be replaced");
  EXPECT_EQ(said[9], " Plot number 2 will be replaced");
  EXPECT_EQ(said[15], " Plot number 8 will be replaced");
  EXPECT_EQ(said[16], " Plot number 1 will be replaced");
  EXPECT_EQ(ids.size(), 8u);
  EXPECT_EQ(ids.count(0), 0u);
}

TEST_F(SetupRun, AWindowThatCannotOpenStopsTheRun) {
  setgraf("B\nN\n");
  setenv("VORN_PLOT_DEVICE", "/nosuch", 1);
  EXPECT_EXIT(PLTOPN(), ::testing::ExitedWithCode(1), "STOP Error: cannot set graphics mode statement executed");
}

// Without an X display a window option is refused at once, naming DISPLAY, and Z can follow.
TEST_F(SetupRun, WindowOptionWithoutADisplayIsAskedAgain) {
  const char* had = std::getenv("DISPLAY");
  const std::string kept = had ? had : "";
  unsetenv("VORN_PLOT_DEVICE");  // the X window device itself
  for (const char* display : {"", ":917"}) {
    if (*display) {
      setenv("DISPLAY", display, 1);
    } else {
      unsetenv("DISPLAY");
    }
    plot_reset_run();
    setgraf("A N\nZ\nB\n");
    const std::string shown = take_screen();
    EXPECT_EQ(PLTCOM.DEVICE, fit("Z", 8)) << display;
    EXPECT_EQ(PLTCOM.HCOPT, "B") << display;
    EXPECT_EQ(count_of(shown, "Enter graphic screen option (<?>,A,B,C,D,Z)"), 2) << display;
    EXPECT_EQ(count_of(shown, "DISPLAY"), 1) << shown;
    EXPECT_EQ(count_of(shown, " Graphics screen option:"), 0) << display;
    EXPECT_EQ(count_of(shown, "Do you want to save graphics output"), 0) << display;
  }
  if (had) {
    setenv("DISPLAY", kept.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

// A device without a cursor answers "X" at once, so no readout loop can spin.
TEST_F(SetupRun, CursorWithoutACursor) {
  float x = 5, y = 5;
  std::string key;
  setgraf("Z\nB\n");
  RDCURS(x, y, key);
  EXPECT_EQ(key, "X");
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);

  plot_reset_run();
  setgraf("B\nN\n");
  PLTOPN();
  for (int i = 0; i < 3; ++i) {
    RDCURS(x, y, key);
    EXPECT_EQ(key, "X");
  }
}

TEST_F(SetupRun, TransformsAndCursorData) {
  SETWIND(-1, 13, -1.7f, 8.3f);
  EXPECT_EQ(PLTCOM.XRANGE, 14.0f);
  SETXFRM(0, 12.5f, 0, 7.5f);
  PLTCOM.WXMIN = 100, PLTCOM.WXMAX = 200, PLTCOM.WYMIN = -1, PLTCOM.WYMAX = 1;
  float xd = 0, yd = 0;
  CURSDAT(6.25f, 7.5f, xd, yd);
  EXPECT_FLOAT_EQ(xd, 150.0f);
  EXPECT_FLOAT_EQ(yd, 1.0f);
}

// The recording is made afresh in a file of its own with no name: what a user has under the
// name it once had (a link, a read-only file) is neither followed nor removed.
TEST_F(SetupRun, RecordingFileIsCreatedAfresh) {
  test::write_file("target", "keep\n");
  std::filesystem::create_symlink("target", "PLOTFL.TMP");
  setgraf("Z\nB\n");
  PLTOPN();
  EXPECT_EQ(test::read_file("target"), "keep\n");
  EXPECT_TRUE(std::filesystem::is_symlink("PLOTFL.TMP"));
  EXPECT_EQ(recording(), (std::vector<std::string>{"6 slw", "[] 0 sd"}));
  PLTCLS();
  EXPECT_TRUE(std::filesystem::is_symlink("PLOTFL.TMP"));
  EXPECT_EQ(test::read_file("target"), "keep\n");
}

// A run that stops in the middle of a plot closes its windows and leaves no recording behind.
TEST_F(SetupRun, StopDuringAPlot) {
  setgraf("B\nY\nB\n");
  EXPECT_EXIT(
      {
        PLTOPN();
        PLTMOVE(0, 0);
        stop("");
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(test::exists("PLOTFL.TMP"));
}

}  // namespace
}  // namespace vorn
