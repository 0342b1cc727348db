#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "lib/base/text.h"
#include "tests/plot/plot_fixture.h"

namespace vorn {
namespace {

class HardcopyRun : public test::PlotRunTest {
 protected:
  // A small plot: one line across the frame and one text.
  void small_plot(const std::string& text) {
    PLTOPN();
    SETWIND(-1, 13, -1.7f, 8.3f);
    PLTMOVE(0, 0);
    PLTDRAW(12.5f, 7.5f);
    PLTSTRK();
    PLTTEXT(1, 1, 0.203f, 0, text);
    PLTCLS();
  }
  // The file against tests/plot/golden/<name>; VORN_UPDATE_GOLDEN=1 rewrites the golden file.
  void expect_golden(const std::string& file, const std::string& name) {
    const std::string golden = std::string(VORN_PLOT_GOLDEN) + "/" + name;
    ASSERT_TRUE(test::exists(file)) << file;
    if (std::getenv("VORN_UPDATE_GOLDEN")) test::write_file(golden, test::read_file(file));
    EXPECT_EQ(test::read_file(file), test::read_file(golden)) << name;
  }
};

// Whether ghostscript reads a PostScript or EPS file without an error.
testing::AssertionResult gs_reads(const std::string& path) {
  test::RunResult r = test::run("/bin/sh", {"-c", "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage \"$0\" 2>&1", path}, "");
  if (r.status == 0 && r.out.find("Error") == std::string::npos) return testing::AssertionSuccess();
  return testing::AssertionFailure() << path << ": status " << r.status << "\n" << r.out;
}

int count_of_lines(const std::string& file, const std::string& prefix) {
  int n = 0;
  for (const std::string& l : test::lines(test::read_file(file)))
    if (l.rfind(prefix, 0) == 0) ++n;
  return n;
}

bool have_gs() { return test::run("/bin/sh", {"-c", "command -v gs"}, "").status == 0; }

TEST_F(HardcopyRun, HpglPagesAccumulate) {
  setgraf("Z\nA\n");
  small_plot("one");
  small_plot("two");
  expect_golden("VTEST.HGL", "two_pages.HGL");
  EXPECT_FALSE(test::exists("PLOTFL.TMP"));
}

// Screen on the null device so that each plot is asked for: Y, N, Y.
TEST_F(HardcopyRun, PostScriptPagesOfTheAcceptedPlots) {
  setgraf("A\nY\nB\n");
  type("y\nn\nYes\n");
  small_plot("first");
  small_plot("declined");
  small_plot("(second)");
  expect_golden("VTEST.PS", "y_n_y.PS");
  EXPECT_EQ(count_of_lines("VTEST.PS", "%%Page:"), 2);
  EXPECT_EQ(test::read_file("VTEST.PS").find("declined"), std::string::npos);
  if (!have_gs()) GTEST_SKIP() << "gs is not installed";
  EXPECT_TRUE(gs_reads("VTEST.PS"));
}

TEST_F(HardcopyRun, EpsNamesAreAskedUntilUsable) {
  setgraf("Z\nC\n");
  // A dot, a blank name and a name starting with a blank are refused without a word.
  type("Title (1) \\ with ( parentheses\na.b\n\n abc\nabc\n");
  PLTOPN();
  PLTTITL({"Line (one", "Line two)"}, "X (label)", "Y \\label");
  PLTCLS();
  const std::string shown = take_screen();
  EXPECT_EQ(test::lines(shown).size(), 1u);
  expect_golden("abc.EPS", "titled.EPS");
  EXPECT_EQ(PLTCOM.OUTUNIT, 0);

  // The file exists now: "n" asks for a name again, "y" replaces the file.
  type("Second\nabc\nn\nabc\ny\n");
  small_plot("again");
  EXPECT_NE(take_screen().find(" File exists, overwrite? (Y,<N>) > Enter file name"), std::string::npos);
  const std::string second = test::read_file("abc.EPS");
  EXPECT_EQ(second.rfind("%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: VORN\n%%Title: Second", 0), 0u);
  EXPECT_EQ(second.substr(second.size() - 19), "showpage\n%%Trailer\n");
  if (!have_gs()) GTEST_SKIP() << "gs is not installed";
  EXPECT_TRUE(gs_reads("abc.EPS"));
}

// A page that does not reach the printer file (a full disk under it from the second page on)
// stops the run with the file's name and the system's reason, as a failed run.
TEST_F(HardcopyRun, APageThatCannotBeWrittenStopsTheRun) {
  ASSERT_EQ(symlink("/dev/full", "FULL"), 0);
  for (const char* option : {"A", "B"}) {
    SCOPED_TRACE(option);
    plot_reset_run();
    setgraf(std::string("Z\n") + option + "\n");
    small_plot("one");
    const int unit = PLTCOM.OUTUNIT;
    ASSERT_NE(unit, 0);
    unit_close(unit);
    ASSERT_EQ(unit_open(unit, "FULL", FileStatus::Unknown, Access::Sequential), IO_OK);
    EXPECT_EXIT(
        {
          dup2(2, 1);
          small_plot("two");
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), "\\*\\*\\* File FULL: No space left on device\n");
  }
}

}  // namespace
}  // namespace vorn
