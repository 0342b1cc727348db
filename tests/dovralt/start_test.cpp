// The start of a run: the name given is the file edited, a new experiment is whole before it has
// its name, a file that is not an experiment is refused at once, and every signal that would end
// the run leaves the file as it was.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "lib/base/units.h"
#include "tests/support/support.h"

namespace vorn {
namespace {

using test::files_in;
using test::has;
using test::rec;

const std::string PROMPT = "DOVRALT (P,H,A,D)";
const std::string RESTORED = " *** ABC.EXP is restored as it was before this run ***\n";
const std::string PRLIMIT = "/usr/bin/prlimit", SETPRIV = "/usr/bin/setpriv", STRACE = "/usr/bin/strace";

std::vector<std::string> experiment() {
  return {rec("      DESCR ", "  Start"), rec("     VERSION", "    6"), rec(" EXPR  NHST ", "    0"),
          rec("ZZZZZZZZZZZZ", "  Last EXP file record")};
}

std::vector<std::string> keys_of(const std::string& path) {
  std::vector<std::string> keys;
  for (const auto& r : test::read_keyed(path)) keys.push_back(r.substr(0, 12));
  return keys;
}

// Every file below dir, by its path from there.
std::vector<std::string> paths_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (!e.is_directory()) names.push_back(e.path().lexically_relative(dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

// ---- the name given ----

TEST(RunStart, TheNameGivenIsTheFileEdited) {
  struct Case {
    const char* what;
    std::string arg, typed;         // arg "" with typed: the name is typed at the prompt
    std::vector<std::string> made;  // experiments in the directory; the first is the one edited
    std::string backup;
  } cases[] = {
      {"a name with .EXP inside", "my.export", "", {"MY.EXPORT.EXP", "MY.EX.EXP"}, "MY.EXPORT.O01"},
      {"a directory with .exp", "run.exp/silicon", "", {"run.exp/SILICON.EXP"}, "run.exp/SILICON.O01"},
      {"a trailing .exp", "sub/abc.exp", "", {"sub/ABC.EXP"}, "sub/ABC.O01"},
      {"a full path", "@/nacl/abc", "", {"nacl/ABC.EXP"}, "nacl/ABC.O01"},
      {"a typed name with a directory", "", "sub/abc", {"sub/ABC.EXP"}, "sub/ABC.O01"},
      {"a typed name keeps .exp", "", "abc.exp", {"ABC.EXP.EXP", "ABC.EXP"}, "ABC.EXP.O01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir d;
    std::map<std::string, std::string> before;
    for (const std::string& f : c.made) {
      std::filesystem::create_directories(std::filesystem::path(d.file(f)).parent_path());
      test::write_keyed(d.file(f), experiment());
      before[f] = test::read_file(d.file(f));
    }
    // The directories of a full path have lower-case letters: "@" stands for the scratch directory.
    std::vector<std::string> args;
    if (!c.arg.empty()) args.push_back(c.arg[0] == '@' ? d.path() + c.arg.substr(1) : c.arg);
    const std::string typed = c.typed.empty() ? "X\n" : c.typed + "\nX\n";
    auto r = test::run(test::bin("dovralt"), args, typed, d.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(test::read_file(d.file(c.backup)), before[c.made[0]]);
    for (std::size_t i = 1; i < c.made.size(); ++i) EXPECT_EQ(test::read_file(d.file(c.made[i])), before[c.made[i]]);
    std::vector<std::string> left = c.made;
    left.push_back(c.backup);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(paths_in(d.path()), left);
  }
}

// A typed name keeps its .EXP: when that file is missing and the one without the second .EXP is
// there, a line says which file was looked for and which answer finds the other.
TEST(RunStart, ATypedNameWithExpSaysWhichFileWasLookedFor) {
  const std::string line = " NACL.EXP.EXP was looked for; NACL.EXP is found by the answer NACL\n";
  for (bool there : {true, false}) {
    SCOPED_TRACE(there ? "NACL.EXP there" : "no NACL.EXP");
    test::TempDir d;
    if (there) test::write_keyed(d.file("NACL.EXP"), experiment());
    auto r = test::run(test::bin("dovralt"), {}, "nacl.exp\nN\n", d.path());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, " Experiment - NACL.EXP - was not found in directory\n " + d.path() + "\n" +
                               (there ? line : std::string(" Do you wish"))))
        << r.out;
    EXPECT_EQ(files_in(d.path()), there ? std::vector<std::string>{"NACL.EXP"} : std::vector<std::string>{});
  }
}

// ---- a new experiment ----

TEST(RunStart, ANewExperimentKilledAtItsTitleLeavesNothingUnderTheName) {
  test::TempDir d;
  {
    test::Process p(test::bin("dovralt"), {"ABC"}, d.path());
    p.send("Y\n");
    ASSERT_TRUE(p.wait_for("Enter a title for this experiment")) << p.out();
    p.signal(SIGKILL);
    p.finish();
  }
  EXPECT_FALSE(test::exists(d.file("ABC.EXP")));
  // The next run is not held up: it offers to create the experiment again.
  auto r = test::run(test::bin("dovralt"), {"ABC"}, "Y\nA title\nX\n", d.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(has(r.out, " Experiment - ABC - was not found in directory")) << r.out;
  EXPECT_EQ(test::keyed_value(test::read_keyed(d.file("ABC.EXP")), "      DESCR "), "  A title");
  EXPECT_EQ(files_in(d.path()), (std::vector<std::string>{"ABC.EXP", "ABC.O01"}));
}

// A file put under the name while the title is asked is not the run's: it stays as it is.
TEST(RunStart, AFileThatAppearsWhileTheTitleIsAskedIsLeftAsItIs) {
  test::TempDir d;
  test::Process p(test::bin("dovralt"), {"ABC"}, d.path());
  p.send("Y\n");
  ASSERT_TRUE(p.wait_for("Enter a title for this experiment")) << p.out();
  test::write_keyed(d.file("ABC.EXP"), experiment());
  const std::string theirs = test::read_file(d.file("ABC.EXP"));
  p.send("A title\nX\n");
  auto r = p.finish();
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, " *** ERROR - ABC.EXP has appeared since the question was asked; it is left as it is ***\n"))
      << r.out;
  EXPECT_EQ(test::read_file(d.file("ABC.EXP")), theirs);
  EXPECT_EQ(files_in(d.path()), std::vector<std::string>{"ABC.EXP"});
}

// A file system without unnamed files (FAT): the new file is made under its name, whole at once.
TEST(RunStart, ANewExperimentWithoutUnnamedFiles) {
  if (!test::exists(STRACE)) GTEST_SKIP() << "needs strace";
  const std::string typed = "Y\nA title\nX\n";
  test::TempDir traced;
  int calls = 0, when = 0;
  {
    test::TempDir d;
    test::run(STRACE, {"-o", traced.file("trace"), "-e", "trace=openat", test::bin("dovralt"), "ABC"}, typed, d.path());
    for (const auto& line : test::lines(test::read_file(traced.file("trace")))) {
      if (line.rfind("openat(", 0) != 0) continue;
      ++calls;
      if (when == 0 && line.find("O_TMPFILE") != std::string::npos) when = calls;
    }
  }
  if (calls == 0) GTEST_SKIP() << "strace cannot trace a program here";
  if (when == 0) GTEST_SKIP() << "the file system of the scratch directory makes no unnamed files";
  test::TempDir d;
  auto r = test::run(STRACE,
                     {"-o", "/dev/null", "-e", "trace=openat", "-e",
                      "inject=openat:error=EOPNOTSUPP:when=" + std::to_string(when), test::bin("dovralt"), "ABC"},
                     typed, d.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(keys_of(d.file("ABC.EXP")),
            (std::vector<std::string>{"      DESCR ", "     VERSION", "    HSTRY  1", "  GNLS CDAT1", "ZZZZZZZZZZZZ"}));
  EXPECT_EQ(files_in(d.path()), (std::vector<std::string>{"ABC.EXP", "ABC.O01"}));
}

// ---- what is not an experiment file ----

TEST(RunStart, WhatIsNotAnExperimentFileIsRefusedAtOnce) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    std::string line;
  } cases[] = {
      {"an empty file", [](const std::string& p) { test::write_file(p, ""); },
       " *** ERROR - File ABC.EXP is empty; it is left as it is ***\n"},
      // One that this user may read but not write (for root: read and write).
      {"a pipe", [](const std::string& p) { mkfifo(p.c_str(), 0444); },
       " *** ERROR - File ABC.EXP is a pipe (FIFO), not a regular file; it is left as it is ***\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir d;
    c.make(d.file("ABC.EXP"));
    auto r = test::run(test::bin("dovralt"), {"ABC"}, "Y\nA title\nX\n", d.path(), {}, 10);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, c.line)) << r.out;
    EXPECT_FALSE(has(r.out, "old EXP file")) << r.out;
    EXPECT_EQ(files_in(d.path()), std::vector<std::string>{"ABC.EXP"});
  }
}

// A pipe that may be written opens at once, but holds no records to read or write.
TEST(UnitOpen, ADirectAccessOpenRefusesAPipe) {
  test::TempDir d;
  ASSERT_EQ(mkfifo(d.file("P.EXP").c_str(), 0644), 0);
  int unit = 11;
  FNDUNIT(unit);
  EXPECT_EQ(unit_open(unit, d.file("P.EXP"), FileStatus::Old, Access::Direct, 82), IO_ERR);
  EXPECT_FALSE(unit_is_open(unit));
  std::string name;
  int err = 0;
  ASSERT_TRUE(unit_last_failure(unit, name, err));
  EXPECT_EQ(err, ESPIPE);
}

// Root may write any pipe; without that power it is held to the mode bits as every user is.
TEST(RunStart, APipeThatRootMayOnlyReadIsRefusedAtOnce) {
  if (geteuid() != 0) GTEST_SKIP() << "for root: an ordinary user's case is in WhatIsNotAnExperimentFileIsRefusedAtOnce";
  if (!test::exists(SETPRIV)) GTEST_SKIP() << "needs setpriv to run without the power to override modes";
  const std::string no_override = "--bounding-set=-dac_override,-dac_read_search";
  if (test::run(SETPRIV, {no_override, "/bin/sh", "-c", "test -x \"$0\"", test::bin("dovralt")}, "").status != 0)
    GTEST_SKIP() << "setpriv cannot drop that power here, or the program lies in a directory that root may not "
                    "enter without it";
  test::TempDir d;
  ASSERT_EQ(mkfifo(d.file("ABC.EXP").c_str(), 0444), 0);
  auto r = test::run(SETPRIV, {no_override, test::bin("dovralt"), "ABC"}, "X\n", d.path(), {}, 10);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, " *** ERROR - File ABC.EXP is a pipe (FIFO), not a regular file; it is left as it is ***\n"))
      << r.out;
  EXPECT_EQ(files_in(d.path()), std::vector<std::string>{"ABC.EXP"});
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

// Signals 32 and 33, below SIGRTMIN, belong to the C library, which lets no program handle them:
// they end a run outright, as SIGKILL does, and leave the file whole as it is at that moment (as
// it was: a run writes its changes at its end), beside its backup and the lock file; the next run
// is not held up by them.
TEST(RunStart, TheCLibrarysSignalsEndARunOutright) {
  for (int sig : {32, 33}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    test::TempDir d;
    test::write_keyed(d.file("ABC.EXP"), experiment());
    const std::string before = test::read_file(d.file("ABC.EXP"));
    test::Process p(test::bin("dovralt"), {"ABC"}, d.path());
    ASSERT_TRUE(p.wait_for(PROMPT)) << p.out();
    p.signal(sig);
    auto r = p.finish();
    EXPECT_EQ(r.status, 128 + sig) << r.out;
    EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
    EXPECT_EQ(test::read_file(d.file("ABC.O01")), before);
    EXPECT_EQ(files_in(d.path()), (std::vector<std::string>{"ABC.EXP", "ABC.LCK", "ABC.O01"}));
    EXPECT_EQ(test::run(test::bin("dovralt"), {"ABC"}, "X\n", d.path()).status, 0);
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
    // Room for the file and its history record, not for the control record as well.
    const std::string limit = "--fsize=" + std::to_string(before.size() + 100);
    const std::string trap = ignored ? "trap '' XFSZ; " : "";
    auto r = test::run("/bin/sh", {"-c", trap + "exec \"$0\" --core=0 " + limit + " \"$1\" ABC", PRLIMIT,
                                   test::bin("dovralt")},
                       "X\n", d.path());
    if (ignored) {
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_TRUE(std::regex_search(r.out, std::regex(R"( \*\*\* File ABC\.EXP(\.new-\d+)?: File too large\n)"))) << r.out;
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
