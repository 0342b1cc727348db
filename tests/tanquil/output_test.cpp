// Every file TANQUIL writes is whole, or the run names the file that is not and the system's
// reason and ends as a failed run: a full disk (every write to full.txt failing so, injected by
// strace) and a file size limit (with SIGXFSZ ignored, so that the write fails with its reason).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "tests/support/support.h"
#include "tests/tanquil/fixtures.h"

namespace vorn {
namespace {

using test::has;

// A POSIX shell counts the file size limit in blocks of 512 bytes.
constexpr int LIMIT_BLOCKS = 100;
const std::string STRACE = "/usr/bin/strace";

// A scan of 3000 points: one plot page (about 34 kB) fits under the limit, two pages, the text
// table (about 99 kB) and the list with the fitted profile do not.
struct Output {
  test::TempDir dir;
  Output() {
    test::write_keyed(dir.file("cw.raw"), test::raw_file("CW pattern", "cw.prm", {test::fxy_bank(1, 3000, 1000, 5, 100)}));
    test::write_keyed(dir.file("cw.prm"), test::CW_INST);
    test::write_file(dir.file("full.txt"), "");
  }
  test::RunResult run(const std::string& screen, const std::string& commands, int blocks) {
    return test::run_size_limited(blocks, test::bin("tanquil"), {}, screen + "cw.raw\nY\nY\n1\n" + commands + "X\nX\n",
                                  dir.path(), {{"VORN_PLOT_DEVICE", "/null"}});
  }
  // The same with every write to full.txt failing as on a full disk.
  test::RunResult run_full(const std::string& screen, const std::string& commands) {
    return test::run(STRACE,
                     {"-o", "/dev/null", "-P", dir.file("full.txt"), "-e", "trace=write", "-e",
                      "inject=write:error=ENOSPC", test::bin("tanquil")},
                     screen + "cw.raw\nY\nY\n1\n" + commands + "X\nX\n", dir.path(), {{"VORN_PLOT_DEVICE", "/null"}});
  }
};

TEST(TanquilOutput, AFailedWriteNamesTheFileAndFailsTheRun) {
  const struct {
    const char* what;
    std::string screen, commands;
    int blocks;  // -1: the limit cuts the file's last page in its end
    std::string file, reason;
  } cases[] = {
      {"text table, full disk", "Z\nB\n", "O\nfull.txt\n", 0, "full.txt", "No space left on device"},
      {"peak list, full disk", "Z\nB\n", "R\nI\n20\nO\nN\nfull.txt\nO\n", 0, "full.txt", "No space left on device"},
      {"text table, size limit", "Z\nB\n", "O\nbig.txt\n", LIMIT_BLOCKS, "big.txt", "File too large"},
      {"peak list, size limit", "Z\nB\n", "R\nI\n20\nO\nY\nbig.lst\n", LIMIT_BLOCKS, "big.lst", "File too large"},
      {"PostScript, second page", "Z\nB\n", "P\n\nP\n\n", LIMIT_BLOCKS, "TANQUIL.PS", "File too large"},
      {"PostScript, end of the second page", "Z\nB\n", "P\n\nP\n\n", -1, "TANQUIL.PS", "File too large"},
      {"HP-GL, end of the second page", "Z\nA\n", "P\n\nP\n\n", -1, "TANQUIL.HGL", "File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Output t;
    int blocks = c.blocks;
    if (blocks < 0) {
      // The sizes of one page and of two, without a limit (the trailer after them left out).
      long long size[2] = {};
      for (int pages = 1; pages <= 2; ++pages) {
        ASSERT_EQ(t.run(c.screen, pages == 1 ? "P\n\n" : c.commands, 0).status, 0);
        const std::string f = test::read_file(t.dir.file(c.file));
        size[pages - 1] = static_cast<long long>(f.size() - (f.size() > 10 && f.compare(f.size() - 10, 10, "%%Trailer\n") == 0 ? 10 : 0));
      }
      blocks = test::blocks_cutting_the_end(size[0], size[1]);
      ASSERT_GT(blocks, 0) << "no limit cuts the last buffer of " << size[1] << " bytes";
    }
    const bool full = c.file == "full.txt";
    if (full && !test::exists(STRACE)) {
      std::printf("needs strace: %s not run\n", c.what);
      continue;
    }
    test::RunResult r = full ? t.run_full(c.screen, c.commands) : t.run(c.screen, c.commands, blocks);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.out, " *** File " + c.file + ": " + c.reason + "\n")) << r.out;
    EXPECT_FALSE(has(r.err, "terminated successfully")) << r.err;
  }
}

// Under the same limit a run whose files fit ends as a success, its PostScript file whole.
TEST(TanquilOutput, FilesThatFitTheLimitAreWhole) {
  Output t;
  test::RunResult r = t.run("Z\nB\n", "P\n\n", LIMIT_BLOCKS);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(test::lines(test::read_file(t.dir.file("TANQUIL.PS"))).back(), "%%Trailer");
}

}  // namespace
}  // namespace vorn
