// What a DOVRALT run writes: every record of the file it read, in one new file written once.
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "lib/base/text.h"
#include "tests/support/support.h"

namespace vorn {
namespace {

using test::has;
using test::rec;

const std::map<std::string, std::string> ENV = {{"VORN", VORN_TEST_SOURCE_DIR}};
const std::string STRACE = "/usr/bin/strace";

// An experiment with phase 1 in 'P 1', the given history records and records before them.
std::vector<std::string> experiment(int history, std::vector<std::string> more = {}) {
  std::vector<std::string> r = {rec("      DESCR ", "  Kept"),
                                rec("     VERSION", "    6"),
                                rec(" EXPR  NHST ", "    0"),
                                rec(" EXPR NPHAS ", "    1" + std::string(40, ' ')),
                                rec("CRS1    PNAM", "phase one"),
                                rec("CRS1   NATOM", "    0"),
                                rec("CRS1  SG SYM", "  P 1"),
                                rec("  GNLS CDAT1", "  MXCY  3")};
  for (int h = 1; h <= history; ++h) {
    const std::string n = std::to_string(h);
    r.push_back(rec("    HSTRY" + std::string(3 - n.size(), ' ') + n, " DOVRALT Linux  Mar  3 10:00:00 2025 P P"));
  }
  r.insert(r.end(), more.begin(), more.end());
  r.push_back(rec("ZZZZZZZZZZZZ", "  Last EXP file record"));
  return r;
}

// A record whose key sorts before the title (one added by hand or by another program) is kept
// by every run, with or without a command, in its place in key order.
TEST(DovraltWrite, ARecordBeforeTheTitleIsKept) {
  const std::string early = rec("      AAAA  ", "keep me");
  for (const std::string typed : {"X\n", "A\n1\n1\nFE 0.1 0.2 0.3 1 / I 0.02\n"}) {
    SCOPED_TRACE(typed.substr(0, 1));
    test::TempDir d;
    test::write_keyed(d.file("ABC.EXP"), experiment(1, {early}));
    const std::string before = test::read_file(d.file("ABC.EXP"));
    auto r = test::run(test::bin("dovralt"), {"ABC"}, typed, d.path(), ENV);
    EXPECT_EQ(r.status, 0) << r.out;
    const auto recs = test::read_keyed(d.file("ABC.EXP"));
    ASSERT_FALSE(recs.empty());
    EXPECT_EQ(recs[0], fit(early, 80));
    EXPECT_EQ(recs[1].substr(0, 12), "      DESCR ");
    EXPECT_EQ(test::read_file(d.file("ABC.O01")), before);
  }
}

// The system calls of a run on its file, as a tracer lists them with the files they name.
std::vector<std::string> traced_calls(const std::string& dir, const std::string& typed) {
  test::TempDir traced;
  test::run(STRACE, {"-o", traced.file("trace"), "-y", "-e", "trace=openat,pread64,fsync,renameat2", test::bin("dovralt"),
                     "ABC"},
            typed, dir, ENV);
  return test::lines(test::read_file(traced.file("trace")));
}

int count(const std::vector<std::string>& calls, const std::string& name, const std::string& text) {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
    return c.rfind(name + "(", 0) == 0 && c.find(text) != std::string::npos;
  }));
}

// A run writes its file once: one new file (made unnamed), synced once with its directory, one
// exchange of names; and it reads the file once, its history included, however long that is.
TEST(DovraltWrite, ARunWritesItsFileOnceAndReadsItOnce) {
  if (!test::exists(STRACE) || test::run(STRACE, {"-o", "/dev/null", "/bin/true"}, "").status != 0)
    GTEST_SKIP() << "needs " << STRACE << ", able to trace a program here";
  for (const std::string typed : {"X\n", "A\n1\n1\nFE 0.1 0.2 0.3 1 / I 0.02\n"}) {
    SCOPED_TRACE(typed.substr(0, 1));
    test::TempDir d;
    test::write_keyed(d.file("ABC.EXP"), experiment(120));
    const auto calls = traced_calls(d.path(), typed);
    EXPECT_EQ(count(calls, "openat", "O_TMPFILE"), 1);
    EXPECT_EQ(count(calls, "renameat2", "RENAME_EXCHANGE"), 1);
    EXPECT_EQ(count(calls, "fsync", ""), 2);  // the new file and its directory
    EXPECT_LE(count(calls, "pread64", d.path() + "/"), 2);  // of any file there, a rewrite's too
    EXPECT_EQ(test::keyed_value(test::read_keyed(d.file("ABC.EXP")), "    HSTRY121").substr(0, 8), " DOVRALT");
  }
}

// A run that an editor ends normally in the middle (QUIT at a file question) still writes what it
// holds: the file in key order as the run has it, the file as it was as the backup.
TEST(DovraltWrite, ARunEndedByQuitWritesWhatItHolds) {
  test::TempDir d;
  auto recs = experiment(1);
  std::reverse(recs.begin(), recs.end());
  test::write_keyed(d.file("ABC.EXP"), recs);
  const std::string before = test::read_file(d.file("ABC.EXP"));
  auto r = test::run(test::bin("atmins_driver"), {"ABC", "1", "I R"}, "QUIT\n", d.path(), ENV);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.err, "STOP Program stopped in OPNATM statement executed")) << r.err;
  std::sort(recs.begin(), recs.end());
  std::vector<std::string> sorted;
  for (const auto& l : recs) sorted.push_back(fit(l, 80));
  EXPECT_EQ(test::read_keyed(d.file("ABC.EXP")), sorted);
  EXPECT_EQ(test::read_file(d.file("ABC.O01")), before);
  EXPECT_EQ(test::files_in(d.path()), (std::vector<std::string>{"ABC.EXP", "ABC.O01"}));
}

}  // namespace
}  // namespace vorn
