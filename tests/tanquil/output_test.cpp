// Every file TANQUIL writes is whole, or the run names the file that is not and the system's
// reason and ends as a failed run: a full disk (/dev/full under the name) and a file size limit
// (with SIGXFSZ ignored, so that the write fails with its reason).
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/support.h"
#include "tests/tanquil/fixtures.h"

namespace vorn {
namespace {

using test::has;

// A POSIX shell counts the file size limit in blocks of 512 bytes.
constexpr int LIMIT_BLOCKS = 100;

// A scan of 3000 points: one plot page (about 34 kB) fits under the limit, two pages, the text
// table (about 99 kB) and the list with the fitted profile do not.
struct Output {
  test::TempDir dir;
  Output() {
    test::write_keyed(dir.file("cw.raw"), test::raw_file("CW pattern", "cw.prm", {test::fxy_bank(1, 3000, 1000, 5, 100)}));
    test::write_keyed(dir.file("cw.prm"), test::CW_INST);
    EXPECT_EQ(symlink("/dev/full", dir.file("full.txt").c_str()), 0);
  }
  test::RunResult run(const std::string& screen, const std::string& commands, bool limited) {
    const std::string limit = limited ? "ulimit -f " + std::to_string(LIMIT_BLOCKS) + "; " : "";
    return test::run("/bin/sh", {"-c", "trap '' XFSZ; " + limit + "exec \"$0\"", test::bin("tanquil")},
                     screen + "cw.raw\nY\nY\n1\n" + commands + "X\nX\n", dir.path(), {{"VORN_PLOT_DEVICE", "/null"}});
  }
};

TEST(TanquilOutput, AFailedWriteNamesTheFileAndFailsTheRun) {
  const struct {
    const char* what;
    std::string screen, commands;
    bool limited;
    std::string file, reason;
  } cases[] = {
      {"text table, full disk", "Z\nB\n", "O\nfull.txt\n", false, "full.txt", "No space left on device"},
      {"peak list, full disk", "Z\nB\n", "R\nI\n20\nO\nN\nfull.txt\nO\n", false, "full.txt", "No space left on device"},
      {"text table, size limit", "Z\nB\n", "O\nbig.txt\n", true, "big.txt", "File too large"},
      {"peak list, size limit", "Z\nB\n", "R\nI\n20\nO\nY\nbig.lst\n", true, "big.lst", "File too large"},
      {"PostScript, size limit", "Z\nB\n", "P\n\nP\n\n", true, "TANQUIL.PS", "File too large"},
      {"HP-GL, size limit", "Z\nA\n", "P\n\nP\n\n", true, "TANQUIL.HGL", "File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Output t;
    test::RunResult r = t.run(c.screen, c.commands, c.limited);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.out, " *** File " + c.file + ": " + c.reason + "\n")) << r.out;
    EXPECT_FALSE(has(r.err, "terminated successfully")) << r.err;
  }
}

// Under the same limit a run whose files fit ends as a success, its PostScript file whole.
TEST(TanquilOutput, FilesThatFitTheLimitAreWhole) {
  Output t;
  test::RunResult r = t.run("Z\nB\n", "P\n\n", true);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(test::lines(test::read_file(t.dir.file("TANQUIL.PS"))).back(), "%%Trailer");
}

}  // namespace
}  // namespace vorn
