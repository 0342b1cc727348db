// The selection questions as a user meets them: the driver asks them from a piped script.
#include <gtest/gtest.h>

#include "tests/support/support.h"

namespace vorn {
namespace {

// Each case runs the driver as a child process, so the exit status and both output streams can be
// checked apart.
std::string driver() { return test::bin("histogram_driver"); }

// One scenario: WHAT names it in the trace, ARGS are driver commands run in order, INPUT is piped
// as standard input, SCREEN is the exact expected standard output and RESULTS the expected
// standard error, where the driver writes each result.
struct AskCase {
  const char* what;
  std::vector<std::string> args;
  std::string input, screen, results;
};

// Every case gets its own temporary directory and must end with status 0; typed answers are not
// echoed, so a message follows its prompt on the same screen line.
void check(const std::vector<AskCase>& cases) {
  for (const AskCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::RunResult r = test::run(driver(), c.args, c.input, dir.path(), {}, 20);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.screen);
    EXPECT_EQ(r.err, c.results);
  }
}

const std::string ASK = "  Enter histogram number >";
const std::string RANGE = " Histogram number out of range\n";
const std::string NEW = " New histogram selected\n";

TEST(Askhst, AsksUntilTheNumberIsInRange) {
  check({
      {"out of range, then a fresh line", {"types:PXC ,PXC ,PXC ", "askhst"}, "4\n2\n",
       ASK + RANGE + ASK + NEW, "IHST 2\n"},
      {"zero and negative", {"types:PXC ,PXC ,PXC ", "askhst"}, "0\n-1\n3\n", ASK + RANGE + ASK + RANGE + ASK + NEW,
       "IHST 3\n"},
      // The default is the last answer of the run: 0 at first, which is out of range.
      {"default", {"types:PXC ,PXC ,PXC ", "askhst", "askhst"}, ",\n3\n,\n",
       ASK + RANGE + ASK + NEW + ASK + NEW, "IHST 3\nIHST 3\n"},
      {"typed ahead", {"types:PXC ,PXC ,PXC ", "askhst", "askhst"}, "2 1\n", ASK + NEW + NEW, "IHST 2\nIHST 1\n"},
      // With nothing to choose nothing is asked.
      {"no histograms", {"nhst:0", "askhst", "askphst"}, "",
       " No histograms available\n No histograms available\n", "IHST 0\nIHST 0\n"},
  });
}

// With one histogram and a single out-of-range answer, the second prompt meets end of input: the
// run stops with status 1 and no IHST is written.
TEST(Askhst, EndOfInputStopsTheRun) {
  test::TempDir dir;
  test::RunResult r = test::run(driver(), {"types:PXC ", "askhst"}, "5\n", dir.path(), {}, 20);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind(ASK + RANGE + ASK, 0), 0u) << r.out;
  EXPECT_EQ(r.err.find("IHST"), std::string::npos);
}

// Histogram 1 (SXC) is first selected and then refused as not powder; with no P type in the list
// nothing is asked and IHST is 0.
TEST(Askphst, RefusesSingleCrystalHistograms) {
  check({
      {"single crystal refused", {"types:SXC ,PNT*", "askphst"}, "1\n2\n",
       ASK + NEW + " Not a powder histogram - try again\n" + ASK + NEW, "IHST 2\n"},
      {"powder at once", {"types:SXC ,PNTR", "askphst"}, "2\n", ASK + NEW, "IHST 2\n"},
      {"no powder histogram", {"types:SXC ,SNC ", "askphst"}, "", " No powder histograms available\n", "IHST 0\n"},
  });
}

// Out-of-range answers bring the prompt back with no message; a comma keeps the IDAMP passed in,
// here 3.
TEST(Askdamp, AsksUntilZeroToNine) {
  const std::string ask = " Enter new Fsolv damping factor (0 to 9) >";
  check({
      {"12 and -1 refused silently", {"askdamp:Fsolv:3"}, "12\n-1\n0\n", ask + ask + ask, "IDAMP 0\n"},
      {"default kept", {"askdamp:Fsolv:3"}, ",\n", ask, "IDAMP 3\n"},
      {"nine", {"askdamp:Fsolv:3"}, "9\n", ask, "IDAMP 9\n"},
  });
}

// Answers are clipped to the valid range and put in order: of 4 histograms, 7 and 2 become 2 and
// 4; phases 0 and 12 become 1 and 9.
TEST(AskRanges, ClippedAndOrdered) {
  const std::string first = " Enter starting & ending histogram numbers >";
  const std::string phases = " Enter beginning & ending phase numbers >";
  check({
      {"histograms 7 and 2 of 4", {"nhst:4", "askhsrng:1:1"}, "7 2\n", first, "2 4\n"},
      {"ending asked on its own line", {"nhst:4", "askhsrng:1:1"}, "3\n0\n",
       first + " Enter ending histogram number >", "1 3\n"},
      {"defaults", {"nhst:4", "askhsrng:2:3"}, ",,\n", first, "2 3\n"},
      {"phases 0 and 12", {"askphrng:5:5"}, "0 12\n", phases, "1 9\n"},
      {"both ranges from one line", {"nhst:4", "askhprng:1:1:1:1"}, "3 1 5 2\n", first, "1 3 2 5\n"},
  });
}

}  // namespace
}  // namespace vorn
