// The start of a run: every signal that would end the run leaves the file as it was.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/support.h"

namespace vorn {
namespace {

using test::files_in;
using test::has;
using test::rec;

const std::string PROMPT = "DOVRALT (P,H,A,D)";
const std::string RESTORED = " *** ABC.EXP is restored as it was before this run ***\n";
const std::string PRLIMIT = "/usr/bin/prlimit";

std::vector<std::string> experiment() {
  return {rec("      DESCR ", "  Start"), rec("     VERSION", "    6"), rec(" EXPR  NHST ", "    0"),
          rec("ZZZZZZZZZZZZ", "  Last EXP file record")};
}

// ---- signals ----

// Every signal whose default action ends the program, sent while the run waits at a question.
TEST(RunStart, EverySignalThatWouldEndTheRunRestoresTheFile) {
  if (!test::exists(PRLIMIT)) GTEST_SKIP() << "needs prlimit";
  const int signals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF,
                         SIGSTKFLT, SIGIO, SIGPWR, SIGRTMIN, SIGRTMAX};
  for (int sig : signals) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    // As the run gets them from a shell: at their default action.
    signal(sig, SIG_DFL);
    test::TempDir d;
    test::write_keyed(d.file("ABC.EXP"), experiment());
    const std::string before = test::read_file(d.file("ABC.EXP"));
    // No core file for the signals whose default action makes one.
    test::Process p(PRLIMIT, {"--core=0", test::bin("dovralt"), "ABC"}, d.path());
    ASSERT_TRUE(p.wait_for(PROMPT)) << p.out();
    ASSERT_TRUE(test::exists(d.file("ABC.O01")));
    p.signal(sig);
    auto r = p.finish();
    EXPECT_EQ(r.status, 128 + sig) << r.out;
    EXPECT_TRUE(has(r.out, RESTORED)) << r.out;
    EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
    EXPECT_EQ(files_in(d.path()), std::vector<std::string>{"ABC.EXP"});
  }
}

// A write past the file size limit: with SIGXFSZ ignored it fails and is said to; at its
// default the signal ends the run as any other does.
TEST(RunStart, AFileSizeLimitWithSigxfszIgnoredOrNot) {
  if (!test::exists(PRLIMIT)) GTEST_SKIP() << "needs prlimit";
  signal(SIGXFSZ, SIG_DFL);
  for (bool ignored : {true, false}) {
    SCOPED_TRACE(ignored ? "ignored" : "at its default");
    test::TempDir d;
    test::write_keyed(d.file("ABC.EXP"), experiment());
    const std::string before = test::read_file(d.file("ABC.EXP"));
    // Room for the rewritten file and its history record, not for the control record.
    const std::string limit = "--fsize=" + std::to_string(before.size() + 100);
    const std::string trap = ignored ? "trap '' XFSZ; " : "";
    auto r = test::run("/bin/sh", {"-c", trap + "exec \"$0\" --core=0 " + limit + " \"$1\" ABC", PRLIMIT,
                                   test::bin("dovralt")},
                       "X\n", d.path());
    if (ignored) {
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_TRUE(has(r.out, " *** File ABC.EXP: File too large\n")) << r.out;
    } else {
      EXPECT_EQ(r.status, 128 + SIGXFSZ) << r.out;
    }
    EXPECT_TRUE(has(r.out, RESTORED)) << r.out;
    EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
    EXPECT_EQ(files_in(d.path()), std::vector<std::string>{"ABC.EXP"});
  }
}

}  // namespace
}  // namespace vorn
