// Answer lines too long to be answers: DOVRALT takes no part of one for an answer.
#include <gtest/gtest.h>

#include "tests/support/support.h"

namespace vorn {
namespace {

using test::has;
using test::rec;

const std::string REFUSED = " *** The terminal input: a line does not end within 65536 characters\n";

// The rest of a refused line at the command question was an empty command, which rewrote the
// file with a backup and a history record: now the question reads on, and when the input ends
// there the run fails and the file is left as it was.
TEST(DovraltAnswers, ARefusedCommandLineIsNoCommand) {
  test::TempDir d;
  test::write_keyed(d.file("ABC.EXP"), {rec("      DESCR ", "  Quartz"), rec("     VERSION", "    6"),
                                        rec(" EXPR  NHST ", "    0"), rec("ZZZZZZZZZZZZ", "  Last EXP file record")});
  const std::string before = test::read_file(d.file("ABC.EXP"));
  auto r = test::run(test::bin("dovralt"), {"abc"}, std::string(65536, 'Q') + "P\n", d.path());
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, " DOVRALT (P,H,A,D) >" + REFUSED + " DOVRALT (P,H,A,D) > *** The input has ended")) << r.out;
  EXPECT_FALSE(has(r.out, "is not a command")) << r.out;
  EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
  EXPECT_EQ(test::files_in(d.path()), std::vector<std::string>{"ABC.EXP"});
}

// The second half of a refused name was taken for the experiment's name.
TEST(DovraltAnswers, ARefusedNameLineNamesNoExperiment) {
  test::TempDir d;
  auto r = test::run(test::bin("dovralt"), {}, std::string(131072, 'S') + "\nabc\n", d.path());
  EXPECT_TRUE(has(r.out, REFUSED)) << r.out;
  EXPECT_TRUE(has(r.out, " Experiment - ABC - was not found")) << r.out;
  EXPECT_FALSE(has(r.out, "SS")) << r.out;
}

}  // namespace
}  // namespace vorn
