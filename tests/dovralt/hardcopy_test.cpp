// DOVRALT's hard copies: a plot page that cannot be written (a file size limit, with SIGXFSZ
// ignored so that the write fails with its reason) names the file and the reason, and the run
// ends as a failed run, with the experiment as it was before it.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/support.h"

namespace vorn {
namespace {

using test::has;

// A POSIX shell counts the file size limit in blocks of 512 bytes: one plot page of the scan
// below (about 34 kB) fits, two do not.
constexpr int LIMIT_BLOCKS = 100;

std::vector<std::string> scan(int n) {
  std::vector<std::string> r = {"Scan", "BANK 1 " + std::to_string(n) + " " + std::to_string(n) + " CONS 1000 5 0 0 FXY"};
  for (int i = 0; i < n; ++i) r.push_back(std::to_string(1000 + 5 * i) + " 100");
  return r;
}

TEST(DovraltHardcopy, APageThatCannotBeWrittenFailsTheRunAndRestores) {
  const struct {
    const char* option;
    std::string file;
    bool at_end;  // the limit cuts the second page in its end, else it leaves no room for it
  } cases[] = {{"B", "ABC.PS", false}, {"B", "ABC.PS", true}, {"A", "ABC.HGL", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + (c.at_end ? ", end of the page" : ", second page"));
    test::TempDir dir;
    test::write_keyed(dir.file("ABC.EXP"), {"      DESCR   Hard copies", "     VERSION    6", " EXPR  NHST     0",
                                            "ZZZZZZZZZZZZ  Last EXP file record"});
    test::write_keyed(dir.file("data.raw"), scan(3000));
    test::write_keyed(dir.file("inst.prm"), {"INS   BANK      1", "INS   HTYPE   PXCR",
                                             "INS  1 ICONS   1.54060   1.54440       0.0                 0.5    0       0.5",
                                             "INS  1I ITYP    0    0.0000  180.0000         1",
                                             "INS  1PRCF1     2    6    0.0100",
                                             "INS  1PRCF11   0.100000E+01   0.200000E+01   0.300000E+01   0.400000E+01",
                                             "INS  1PRCF12   0.500000E+01   0.600000E+01"});
    const std::string before = test::read_file(dir.file("ABC.EXP"));
    // H, bank and set, then P: no set ranges, the plot, the same plot again, then no more plots.
    const std::string plot = std::string("H\ndata.raw\ninst.prm\n1\n1\nP\nZ\n") + c.option + "\n\n";
    const std::string answers = plot + "0 0\nA\n\nX\n", one_page = plot + "\nX\n";
    const auto run = [&](int blocks, const std::string& script) {
      return test::run_size_limited(blocks, test::bin("dovralt"), {"abc"}, script, dir.path());
    };
    int blocks = LIMIT_BLOCKS;
    if (c.at_end) {
      // The sizes of one page and of two, without a limit; then back to the start.
      long long size[2] = {};
      for (int pages = 1; pages <= 2; ++pages) {
        ASSERT_EQ(run(0, pages == 1 ? one_page : answers).status, 0);
        size[pages - 1] = static_cast<long long>(test::read_file(dir.file(c.file)).size());
        test::write_file(dir.file("ABC.EXP"), before);
        for (const std::string& f : test::files_in(dir.path()))
          if (f.rfind("ABC.O", 0) == 0) std::remove(dir.file(f).c_str());
      }
      blocks = test::blocks_cutting_the_end(size[0], size[1]);
      ASSERT_GT(blocks, 0) << "no limit cuts the last buffer of " << size[1] << " bytes";
    }
    test::RunResult r = run(blocks, answers);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.out, " *** File " + c.file + ": File too large\n")) << r.out;
    EXPECT_EQ(test::read_file(dir.file("ABC.EXP")), before);
  }
}

}  // namespace
}  // namespace vorn
