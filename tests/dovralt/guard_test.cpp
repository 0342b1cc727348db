// A run on an experiment is one at a time and all or nothing: two runs at once, a run that fails
// or is interrupted, a full disk, kills at random moments, file modes and links, odd answers.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/support.h"

namespace vorn {
namespace {

using test::rec;

const std::string IN_USE = " *** Experiment ABC is in use by another program - try again later ***\n";
const std::string RESTORED = " *** ABC.EXP is restored as it was before this run ***\n";
const std::map<std::string, std::string> ENV = {{"VORN", VORN_TEST_SOURCE_DIR}};

// An experiment with phase 1 in 'P 1' and no atoms; pad records make it larger.
std::vector<std::string> experiment(int pad = 0) {
  std::vector<std::string> r = {rec("      DESCR ", "  Guarded"),
                                rec("     VERSION", "    6"),
                                rec(" EXPR  NHST ", "    0"),
                                rec(" EXPR NPHAS ", "    1" + std::string(40, ' ')),
                                rec("CRS1    PNAM", "phase one"),
                                rec("CRS1   NATOM", "    0"),
                                rec("CRS1  SG SYM", "  P 1")};
  for (int i = 0; i < pad; ++i) {
    std::string n = std::to_string(i);
    r.push_back(rec("ZPAD" + std::string(8 - n.size(), '0') + n, "  padding"));
  }
  r.push_back(rec("ZZZZZZZZZZZZ", "  Last EXP file record"));
  return r;
}

// The answers to the atom command's questions, for one atom of TYPE in phase 1.
std::string atom_answers(const std::string& type) { return "1\n1\n" + type + " 0.1 0.2 0.3 1 / I 0.02\n"; }
std::string atom(const std::string& type) { return "A\n" + atom_answers(type); }
const std::string PHASE = "P\nCorundum\nR -3 c\n4.76 4.76 12.99 90 90 120\n4.76 12.99\n";

using test::files_in;
using test::has;

// The inode number of a name (a link itself); 0 when the name is missing.
ino_t inode_of(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Writes experiment() as ABC.EXP in D and gives its bytes.
std::string write_experiment(const test::TempDir& d) {
  test::write_keyed(d.file("ABC.EXP"), experiment());
  return test::read_file(d.file("ABC.EXP"));
}

// Starts the atom command and waits at its first question.
bool at_phase_question(test::Process& p) {
  p.send("A\n");
  return p.wait_for("Enter the phase no.");
}

// Atom types in phase 1.
std::vector<std::string> atoms(const std::vector<std::string>& recs) {
  std::vector<std::string> types;
  for (const auto& r : recs)
    if (r.compare(0, 10, "CRS1  AT  ") == 0 && r[11] == 'A') types.push_back(test::keyed_value({r}, r.substr(0, 12)).substr(2, 2));
  std::sort(types.begin(), types.end());
  return types;
}

// The file exists and is whole: 82-byte records and the last record.
void expect_whole(const std::string& path) {
  ASSERT_TRUE(test::exists(path));
  EXPECT_NE(test::keyed_value(test::read_keyed(path), "ZZZZZZZZZZZZ"), "<missing>") << path;
}

// The run stopped with LINE (exit status 1), and ABC.EXP and the directory are as they were.
void expect_untouched(const test::RunResult& r, const std::string& line, const test::TempDir& d,
                      const std::string& before, const std::vector<std::string>& names = {"ABC.EXP"}) {
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, line)) << r.out;
  EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
  EXPECT_EQ(files_in(d.path()), names);
}

TEST(RunGuard, TwoRunsAtOnce) {
  for (int trial = 0; trial < 10; ++trial) {
    SCOPED_TRACE(trial);
    test::TempDir d;
    test::write_keyed(d.file("ABC.EXP"), experiment());
    test::RunResult fe, c;
    {
      test::Process a(test::bin("dovralt"), {"ABC"}, d.path(), ENV), b(test::bin("dovralt"), {"ABC"}, d.path(), ENV);
      a.send(atom("FE"));
      b.send(atom("C"));
      fe = a.finish();
      c = b.finish();
    }
    expect_whole(d.file("ABC.EXP"));
    const auto got = atoms(test::read_keyed(d.file("ABC.EXP")));
    ASSERT_TRUE(fe.status == 0 || fe.status == 1) << fe.out;
    ASSERT_TRUE(c.status == 0 || c.status == 1) << c.out;
    EXPECT_FALSE(fe.status == 1 && c.status == 1) << fe.out << c.out;
    std::vector<std::string> want;
    if (c.status == 0) want.push_back("C ");
    if (fe.status == 0) want.push_back("FE");
    EXPECT_EQ(got, want) << fe.out << c.out;
    for (const auto* r : {&fe, &c}) {
      if (r->status == 1) {
        EXPECT_TRUE(has(r->out, IN_USE)) << r->out;
      }
    }
  }
}

TEST(RunGuard, ASecondRunWhileTheFirstWaitsTouchesNothing) {
  test::TempDir d;
  test::write_keyed(d.file("ABC.EXP"), experiment());
  test::Process first(test::bin("dovralt"), {"ABC"}, d.path(), ENV);
  ASSERT_TRUE(at_phase_question(first)) << first.out();
  const auto names = files_in(d.path());
  const std::string during = test::read_file(d.file("ABC.EXP"));
  auto second = test::run(test::bin("dovralt"), {"ABC"}, atom("C"), d.path(), ENV);
  EXPECT_EQ(second.status, 1);
  EXPECT_TRUE(has(second.out, IN_USE)) << second.out;
  EXPECT_EQ(files_in(d.path()), names);
  EXPECT_EQ(test::read_file(d.file("ABC.EXP")), during);
  first.send(atom_answers("FE"));
  EXPECT_EQ(first.finish().status, 0);
  EXPECT_EQ(atoms(test::read_keyed(d.file("ABC.EXP"))), std::vector<std::string>{"FE"});
  // The lock goes with the run.
  EXPECT_EQ(files_in(d.path()), (std::vector<std::string>{"ABC.EXP", "ABC.O01"}));
}

void write_raw_files(const test::TempDir& d) {
  test::write_keyed(d.file("data.raw"), {"T", "BANK 1 2 2 CONS 1000 5 0 0 FXY", "1000 1.0", "1005 2.0"});
  test::write_keyed(d.file("inst.prm"),
                    {"INS   BANK      1", "INS   HTYPE   PXCR",
                     "INS  1 ICONS   1.54060   1.54440       0.0                 0.5    0       0.5",
                     "INS  1I ITYP    0    0.0000  180.0000         1", "INS  1PRCF1     2    6    0.0100",
                     "INS  1PRCF11   0.100000E+01   0.200000E+01   0.300000E+01   0.400000E+01",
                     "INS  1PRCF12   0.500000E+01   0.600000E+01"});
}

TEST(RunGuard, AnInterruptAtAPromptLeavesTheFileAsItWas) {
  struct Insertion {
    const char* what;
    std::string typed, prompt;
  } insertions[] = {{"phase", "P\nSilicon\nF m -3 m\n", "Enter a,b,c,alpha,beta,gamma"},
                    {"histogram", "H\ndata.raw\ninst.prm\n1\n1\n", "Enter histogram data modification command"}};
  for (const Insertion& ins : insertions) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      SCOPED_TRACE(std::string(ins.what) + " signal " + std::to_string(sig));
      test::TempDir d;
      write_raw_files(d);
      const std::string before = write_experiment(d);
      const auto names = files_in(d.path());
      test::Process p(test::bin("dovralt"), {"ABC"}, d.path(), ENV);
      p.send(ins.typed);
      ASSERT_TRUE(p.wait_for(ins.prompt)) << p.out();
      p.signal(sig);
      auto r = p.finish();
      EXPECT_TRUE(r.status == 1 || r.status == 128 + sig) << r.status;
      EXPECT_TRUE(has(r.out, RESTORED)) << r.out;
      EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
      EXPECT_EQ(files_in(d.path()), names);
    }
  }
}

// A run started to outlast the terminal (nohup) goes on through a hangup.
TEST(RunGuard, AnIgnoredHangupDoesNotEndTheRun) {
  test::TempDir d;
  test::write_keyed(d.file("ABC.EXP"), experiment());
  test::Process p("/bin/sh", {"-c", "trap '' HUP; exec \"$0\" ABC", test::bin("dovralt")}, d.path(), ENV);
  ASSERT_TRUE(at_phase_question(p)) << p.out();
  p.signal(SIGHUP);
  p.send(atom_answers("FE"));
  auto r = p.finish();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(atoms(test::read_keyed(d.file("ABC.EXP"))), std::vector<std::string>{"FE"});
}

// Two ends that come from outside the dialogue: the reader of the output goes away (a pager
// quit early), and a write passes the file size limit.
TEST(RunGuard, ACutOutputOrAFileSizeLimitEndsTheRunWithTheFileAsItWas) {
  {
    SCOPED_TRACE("output cut");
    test::TempDir d;
    const std::string before = write_experiment(d);
    test::Process p(test::bin("dovralt"), {"ABC"}, d.path(), ENV);
    ASSERT_TRUE(at_phase_question(p)) << p.out();
    p.close_output();
    p.send(atom_answers("FE"));
    auto r = p.finish();
    EXPECT_TRUE(r.status == 1 || r.status == 128 + SIGPIPE) << r.status;
    EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
    EXPECT_EQ(files_in(d.path()), std::vector<std::string>{"ABC.EXP"});
  }
  {
    SCOPED_TRACE("file size limit");
    test::TempDir d;
    const std::string before = write_experiment(d);
    // Room for the file and its history record, not for the atom as well.
    const std::string limit = "--fsize=" + std::to_string(before.size() + 100);
    // With SIGXFSZ ignored the write fails; at its default the signal interrupts the run.
    auto r = test::run("/bin/sh", {"-c", "trap '' XFSZ; exec /usr/bin/prlimit \"$0\" \"$1\" ABC", limit,
                                   test::bin("dovralt")},
                       atom("FE"), d.path(), ENV);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"( \*\*\* File ABC\.EXP(\.new-\d+)?: File too large\n)"))) << r.out;
    EXPECT_TRUE(has(r.out, RESTORED)) << r.out;
    EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
    EXPECT_EQ(files_in(d.path()), std::vector<std::string>{"ABC.EXP"});
  }
}

// ---- faults at chosen system calls, sent by a tracer ----

const std::string STRACE = "/usr/bin/strace";

// Why system calls cannot be traced here; "" when they can.
std::string strace_unavailable() {
  if (!test::exists(STRACE)) return "needs " + STRACE;
  static const int status = test::run(STRACE, {"-o", "/dev/null", "/bin/true"}, "").status;
  return status == 0 ? "" : "strace cannot trace a program here (ptrace is not permitted)";
}

// A call of a traced run: its name and its number among the calls of that name (1 = the first).
struct Call {
  std::string name;
  int n = 0;
  std::string inject(const std::string& what) const { return "inject=" + name + ":" + what + ":when=" + std::to_string(n); }
};

// The first call of the set CALLS (strace's "a,b"), or only of the call named ONLY, whose traced
// line holds TEXT, in a run of DOVRALT on ABC with strace OPTIONS (faults injected), in a fresh
// directory holding experiment() when existing; with SKIP, the one after SKIP such calls. A write
// to the terminal does not count.
Call find_call(const std::string& calls, const std::string& text, const std::string& typed, bool existing,
               const std::vector<std::string>& options = {}, const std::string& only = "", int skip = 0) {
  test::TempDir traced, d;
  if (existing) test::write_keyed(d.file("ABC.EXP"), experiment());
  std::vector<std::string> args = {"-o", traced.file("trace"), "-e", "trace=" + calls};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {test::bin("dovralt"), "ABC"});
  test::run(STRACE, args, typed, d.path(), ENV);
  std::map<std::string, int> seen;
  for (const auto& line : test::lines(test::read_file(traced.file("trace")))) {
    const std::size_t paren = line.find('(');
    if (paren == std::string::npos || line.compare(0, 1, "+") == 0 || line.compare(0, 3, "---") == 0) continue;
    const std::string name = line.substr(0, paren);
    const int n = ++seen[name];
    if ((only.empty() || name == only) && line.find(text) != std::string::npos && line.compare(paren, 4, "(1, ") != 0 &&
        skip-- == 0)
      return {name, n};
  }
  return {};
}

// A run of DOVRALT on ABC in dir under strace with OPTIONS.
test::RunResult run_traced(const std::vector<std::string>& options, const std::string& typed, const std::string& dir) {
  std::vector<std::string> args = {"-o", "/dev/null"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {test::bin("dovralt"), "ABC"});
  return test::run(STRACE, args, typed, dir, ENV);
}

// An interrupt at the step of a run that makes a file: the lock, a rewrite's new file, the
// backup, a new experiment. The signal is sent by a tracer as the step's system call is made.
TEST(RunGuard, AnInterruptAsARunMakesAFileLeavesNoTrace) {
  if (const std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  struct Step {
    const char* what;
    std::string call, text;  // the first call of CALL whose traced line holds TEXT
    bool existing;
  } steps[] = {{"lock", "flock", "", true},
               {"new file of a rewrite", "linkat", ".new-", true},
               {"replacement", "renameat2", "RENAME_EXCHANGE", true},
               {"backup", "linkat", "ABC.O01", true},
               {"created experiment", "linkat", "ABC.EXP\", AT_SYMLINK_FOLLOW", false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::string typed = step.existing ? atom("FE") : "Y\nA title\nX\n";
    const Call call = find_call(step.call, step.text, typed, step.existing);
    ASSERT_GT(call.n, 0);
    test::TempDir d;
    if (step.existing) test::write_keyed(d.file("ABC.EXP"), experiment());
    const std::string before = step.existing ? test::read_file(d.file("ABC.EXP")) : "";
    auto r = run_traced({"-e", "trace=" + step.call, "-e", call.inject("signal=SIGINT")}, typed, d.path());
    EXPECT_TRUE(r.status == 1 || r.status == 128 + SIGINT) << r.status << r.out;
    if (step.existing) {
      EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
      EXPECT_EQ(files_in(d.path()), std::vector<std::string>{"ABC.EXP"});
    } else {
      EXPECT_EQ(files_in(d.path()), std::vector<std::string>{});
    }
  }
}

// A small file system of its own (root only): a full disk at chosen moments.
class SmallDisk {
 public:
  explicit SmallDisk(int kb) {
    char t[] = "/tmp/vorndiskXXXXXX";
    if (!mkdtemp(t)) return;
    dir_ = t;
    mounted_ = mount("tmpfs", t, "tmpfs", 0, ("size=" + std::to_string(kb) + "k").c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
    if (!dir_.empty()) rmdir(dir_.c_str());
  }
  bool mounted() const { return mounted_; }
  std::string file(const std::string& n) const { return dir_ + "/" + n; }
  const std::string& dir() const { return dir_; }
  // Fills the disk up to `kb` kilobytes free.
  void leave_free(int kb) {
    struct statvfs v;
    ASSERT_EQ(statvfs(dir_.c_str(), &v), 0);
    const long long avail = static_cast<long long>(v.f_bavail) * static_cast<long long>(v.f_frsize);
    const long long fill = avail - kb * 1024LL;
    ASSERT_GE(fill, 0);
    test::write_file(file("filler"), std::string(static_cast<std::size_t>(fill), 'f'));
  }

 private:
  std::string dir_;
  bool mounted_ = false;
};

TEST(RunGuard, AFullDiskEndsTheRunWithTheFileAsItWas) {
  // 48 records fill one page short of two records: the history record fits, the next does not.
  const std::regex NO_SPACE(R"( \*\*\* File [^ ]*ABC\.(EXP|EXP\.new-\d+): No space left on device\n)");
  struct Command {
    const char* what;
    std::string typed;
  } commands[] = {{"P", PHASE}, {"A", atom("FE")}};
  int failures = 0, successes = 0;
  for (const Command& c : commands) {
    for (int free_kb = 4; free_kb <= 20; free_kb += 4) {
      SCOPED_TRACE(std::string(c.what) + " with " + std::to_string(free_kb) + " KB free");
      SmallDisk disk(256);
      if (!disk.mounted()) GTEST_SKIP() << "a small file system needs root";
      test::write_keyed(disk.file("ABC.EXP"), experiment(40));
      const std::string before = test::read_file(disk.file("ABC.EXP"));
      disk.leave_free(free_kb);
      auto r = test::run(test::bin("dovralt"), {"ABC"}, c.typed, disk.dir(), ENV);
      ASSERT_TRUE(r.status == 0 || r.status == 1) << r.out;
      const auto names = files_in(disk.dir());
      if (r.status == 0) {
        ++successes;
        const auto recs = test::read_keyed(disk.file("ABC.EXP"));
        if (std::string(c.what) == "P") {
          EXPECT_EQ(test::keyed_value(recs, "CRS2    PNAM"), "  Corundum");
          EXPECT_EQ(test::keyed_value(recs, "CRS2  ABC   ").substr(0, 20), "  4.760000  4.760000");
        } else {
          EXPECT_EQ(atoms(recs), std::vector<std::string>{"FE"});
        }
        EXPECT_EQ(names, (std::vector<std::string>{"ABC.EXP", "ABC.O01", "filler"}));
      } else {
        ++failures;
        EXPECT_TRUE(std::regex_search(r.out, NO_SPACE)) << r.out;
        EXPECT_TRUE(has(r.out, RESTORED)) << r.out;
        EXPECT_EQ(test::read_file(disk.file("ABC.EXP")), before);
        EXPECT_EQ(names, (std::vector<std::string>{"ABC.EXP", "filler"}));
      }
    }
  }
  EXPECT_GT(failures, 0);
  EXPECT_GT(successes, 0);
}

TEST(RunGuard, KillsAtRandomMomentsLoseNoData) {
  const auto original = experiment(3000);
  const std::string typed = "A\n1\n2\nFE 0.1 0.2 0.3 1 / I 0.02\nC 0.5 0.5 0.5 1 / I 0.02\n";
  // How long an undisturbed run takes, so the kills fall all over it.
  long run_us = 0;
  {
    test::TempDir d;
    test::write_keyed(d.file("ABC.EXP"), original);
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(test::run(test::bin("dovralt"), {"ABC"}, typed, d.path(), ENV).status, 0);
    run_us = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count());
  }
  std::mt19937 rng(25);
  std::uniform_int_distribution<long> when(0, run_us);
  for (int trial = 0; trial < 30; ++trial) {
    test::TempDir d;
    test::write_keyed(d.file("ABC.EXP"), original);
    const std::string before = test::read_file(d.file("ABC.EXP"));
    const long delay = when(rng);
    SCOPED_TRACE("kill after " + std::to_string(delay) + " us");
    {
      test::Process p(test::bin("dovralt"), {"ABC"}, d.path(), ENV);
      p.send(typed);
      std::this_thread::sleep_for(std::chrono::microseconds(delay));
      p.signal(SIGKILL);
      p.finish();
    }
    expect_whole(d.file("ABC.EXP"));
    // Every record of the file as it was is still there, or its backup is that file.
    const auto recs = test::read_keyed(d.file("ABC.EXP"));
    bool all = true;
    for (const auto& o : original) {
      std::string line = o;
      line.resize(80, ' ');
      all = all && std::find(recs.begin(), recs.end(), line) != recs.end();
    }
    EXPECT_TRUE(all || test::read_file(d.file("ABC.O01")) == before);
    // The next run is not held up by what the killed one left.
    auto next = test::run(test::bin("dovralt"), {"ABC"}, "X\n", d.path(), ENV);
    EXPECT_EQ(next.status, 0) << next.out;
  }
}

TEST(RunGuard, PermissionBitsAreKeptAndAProtectedFileRefused) {
  for (mode_t mode : {0600, 0640, 0444, 0400}) {
    SCOPED_TRACE(mode);
    test::TempDir d;
    test::write_keyed(d.file("ABC.EXP"), experiment());
    chmod(d.file("ABC.EXP").c_str(), mode);
    const std::string before = test::read_file(d.file("ABC.EXP"));
    auto r = test::run(test::bin("dovralt"), {"ABC"}, "X\n", d.path(), ENV);
    struct stat st;
    ASSERT_EQ(stat(d.file("ABC.EXP").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode);
    if (mode & 0222) {
      EXPECT_EQ(r.status, 0) << r.out;
      ASSERT_EQ(stat(d.file("ABC.O01").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, mode);
    } else {
      expect_untouched(r, " *** ERROR - File ABC.EXP is write-protected (no one may write it); it is left unchanged ***\n",
                       d, before);
    }
  }
}

TEST(RunGuard, ALinkedFileIsEditedWhereItLies) {
  test::TempDir d;
  std::filesystem::create_directory(d.file("store"));
  test::write_keyed(d.file("store/REAL.EXP"), experiment());
  const std::string before = test::read_file(d.file("store/REAL.EXP"));
  std::filesystem::create_directory(d.file("work"));
  std::filesystem::create_symlink("../store/REAL.EXP", d.file("work/ABC.EXP"));
  auto r = test::run(test::bin("dovralt"), {"ABC"}, atom("FE"), d.file("work"), ENV);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(std::filesystem::is_symlink(d.file("work/ABC.EXP")));
  EXPECT_EQ(atoms(test::read_keyed(d.file("store/REAL.EXP"))), std::vector<std::string>{"FE"});
  EXPECT_EQ(test::read_file(d.file("store/REAL.O01")), before);
  EXPECT_EQ(files_in(d.file("work")), std::vector<std::string>{"ABC.EXP"});
  EXPECT_EQ(files_in(d.file("store")), (std::vector<std::string>{"REAL.EXP", "REAL.O01"}));
}

TEST(RunGuard, DanglingLinksLeftBehindDoNotStopARun) {
  test::TempDir d;
  const std::string before = write_experiment(d);
  std::filesystem::create_symlink("gone", d.file("ABC.O01"));
  std::filesystem::create_symlink("gone", d.file("ABC.NEW"));
  auto r = test::run(test::bin("dovralt"), {"ABC"}, "X\n", d.path(), ENV);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(test::read_file(d.file("ABC.O02")), before);
  EXPECT_TRUE(std::filesystem::is_symlink(d.file("ABC.O01")));
}

TEST(RunGuard, ALockFileThatIsALinkIsNotFollowed) {
  test::TempDir outside, d;
  const std::string before = write_experiment(d);
  std::filesystem::create_symlink(outside.file("made"), d.file("ABC.LCK"));
  auto r = test::run(test::bin("dovralt"), {"ABC"}, atom("FE"), d.path(), ENV);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, " *** ERROR - Experiment ABC cannot be locked: ABC.LCK - ")) << r.out;
  EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
  EXPECT_EQ(files_in(outside.path()), std::vector<std::string>{});
}

TEST(RunGuard, ANameWithABlankIsRefused) {
  for (const char* name : {"abc 2", " abc", ""}) {
    SCOPED_TRACE(name);
    test::TempDir d;
    const std::string before = write_experiment(d);
    auto r = test::run(test::bin("dovralt"), {name}, "X\n", d.path(), ENV);
    expect_untouched(r, " *** ERROR - An experiment name may not be empty or hold a blank: \"", d, before);
  }
}

// ---- a run touches only its own files ----

mode_t mode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A file named as a rewrite's new file is: its name followed by its inode number.
std::string name_by_inode(const test::TempDir& d, const std::string& content) {
  test::write_file(d.file("draft"), content);
  struct stat st;
  stat(d.file("draft").c_str(), &st);
  const std::string name = "ABC.EXP.new-" + std::to_string(st.st_ino);
  std::filesystem::rename(d.file("draft"), d.file(name));
  return name;
}

TEST(RunFiles, OnlyTheRunsOwnLeftoversAreRemoved) {
  test::TempDir d;
  test::write_keyed(d.file("ABC.EXP"), experiment());
  // Files of other experiments and of the user, some with names like the rewrite's.
  const std::vector<std::string> others = {"ABC.NEW", "ABC.NEW.saved1", "ABC.NEW.V2.EXP", "ABC.NEW.V2.O01",
                                           "ABC.EXP.new-12", "ABC.EXP.new-"};
  for (const auto& n : others) test::write_keyed(d.file(n), experiment());
  std::vector<std::string> kept = others;
  kept.push_back(name_by_inode(d, "not records"));
  // What a killed run's rewrite leaves: nothing written yet, or its records.
  const std::string empty = name_by_inode(d, ""), written = name_by_inode(d, test::read_file(d.file("ABC.EXP")));
  std::map<std::string, std::string> before;
  for (const auto& n : kept) before[n] = test::read_file(d.file(n));
  auto r = test::run(test::bin("dovralt"), {"ABC"}, "X\n", d.path(), ENV);
  EXPECT_EQ(r.status, 0) << r.out;
  kept.insert(kept.end(), {"ABC.EXP", "ABC.O01"});
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(files_in(d.path()), kept);
  for (const auto& [n, text] : before) EXPECT_EQ(test::read_file(d.file(n)), text) << n;
}

// A file named as a rewrite's new file that belongs to another user is not this run's to remove,
// also one under the name the run's new file would take (that of the experiment file's number).
TEST(RunFiles, ANewFileOfAnotherUserIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
  test::TempDir d;
  const std::string records = write_experiment(d);
  const std::string theirs = name_by_inode(d, records), ours = name_by_inode(d, records);
  ASSERT_EQ(chown(d.file(theirs).c_str(), 47102, 47102), 0);
  struct stat exp;
  ASSERT_EQ(stat(d.file("ABC.EXP").c_str(), &exp), 0);
  const std::string in_the_way = "ABC.EXP.new-" + std::to_string(exp.st_ino);
  test::write_file(d.file(in_the_way), records);
  ASSERT_EQ(chown(d.file(in_the_way).c_str(), 47102, 47102), 0);
  auto r = test::run(test::bin("dovralt"), {"ABC"}, "X\n", d.path(), ENV);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(test::read_file(d.file(in_the_way)), records);
  std::vector<std::string> left = {"ABC.EXP", "ABC.O01", theirs, in_the_way};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(files_in(d.path()), left);
  EXPECT_EQ(test::read_file(d.file(theirs)), records);
}

// A run killed as its rewrite writes the new file; the next run removes what it left. The backup,
// a second name of the file as it was, stays.
TEST(RunFiles, AKilledRunsNewFileGoesWithTheNextRun) {
  if (const std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  test::TempDir d;
  const std::string before = write_experiment(d);
  auto killed = test::run(STRACE, {"-o", "/dev/null", "-e", "trace=pwrite64", "-e", "inject=pwrite64:signal=SIGKILL:when=1",
                                   test::bin("dovralt"), "ABC"},
                          atom("FE"), d.path(), ENV);
  auto names = files_in(d.path());
  ASSERT_EQ(names.size(), 4u) << killed.out;  // the file, the new file, the lock and the backup
  EXPECT_EQ(names[1].rfind("ABC.EXP.new-", 0), 0u) << names[1];
  EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
  EXPECT_EQ(inode_of(d.file("ABC.O01")), inode_of(d.file("ABC.EXP")));
  auto next = test::run(test::bin("dovralt"), {"ABC"}, atom("FE"), d.path(), ENV);
  EXPECT_EQ(next.status, 0) << next.out;
  EXPECT_EQ(files_in(d.path()), (std::vector<std::string>{"ABC.EXP", "ABC.O01", "ABC.O02"}));
  EXPECT_EQ(test::read_file(d.file("ABC.O02")), before);
}

// Only names a run killed outright may leave are beside ABC.EXP: its lock, its backup (a second
// name of the file, which the run has not replaced yet), and a new file under a name that the next
// run can tell its own (NAME.EXP.new- and the file's own inode number, or that of the file it was
// to replace).
void expect_only_a_killed_runs_names(const test::TempDir& d) {
  struct stat exp;
  lstat(d.file("ABC.EXP").c_str(), &exp);
  for (const std::string& n : files_in(d.path())) {
    struct stat st;
    lstat(d.file(n).c_str(), &st);
    EXPECT_TRUE(n == "ABC.EXP" || n == "ABC.LCK" || n == "ABC.EXP.new-" + std::to_string(st.st_ino) ||
                n == "ABC.EXP.new-" + std::to_string(exp.st_ino) || (n == "ABC.O01" && st.st_ino == exp.st_ino))
        << n;
  }
}

// Where no hard link can be made (link fails as on file systems without them), the backup is a
// copy, which takes its number only when it is whole: a run killed during the copy leaves no
// backup, and the next run's backup is ABC.O01 again.
TEST(RunFiles, ABackupCopyTakesItsNumberWhenWhole) {
  if (const std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  const std::vector<std::string> no_links = {"-e", "inject=link,linkat:error=EPERM"};
  const Call copy = find_call("link,linkat,write", "\"      DESCR ", atom("FE"), true, no_links);
  ASSERT_EQ(copy.name, "write");
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed during the copy" : "copied");
    test::TempDir d;
    const std::string before = write_experiment(d);
    chmod(d.file("ABC.EXP").c_str(), 0640);
    std::vector<std::string> options = {"-e", "trace=link,linkat,write"};
    options.insert(options.end(), no_links.begin(), no_links.end());
    if (killed) options.insert(options.end(), {"-e", copy.inject("signal=SIGKILL")});
    auto r = run_traced(options, atom("FE"), d.path());
    if (killed) {
      EXPECT_EQ(r.status, 128 + SIGKILL) << r.out;
      EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
      EXPECT_FALSE(test::exists(d.file("ABC.O01")));
      expect_only_a_killed_runs_names(d);
      r = test::run(test::bin("dovralt"), {"ABC"}, atom("FE"), d.path(), ENV);
    }
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(test::read_file(d.file("ABC.O01")), before);
    EXPECT_EQ(mode_of(d.file("ABC.O01")), 0640u);
    EXPECT_EQ(atoms(test::read_keyed(d.file("ABC.EXP"))), std::vector<std::string>{"FE"});
    EXPECT_EQ(files_in(d.path()), (std::vector<std::string>{"ABC.EXP", "ABC.O01"}));
  }
}

// A run killed as it gives its new file a name leaves no file under a name that no later run
// can tell its own (only NAME.EXP.new- and the file's own inode number is one).
TEST(RunFiles, ARunKilledAsItNamesItsNewFileLeavesNoStrayName) {
  if (const std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  const Call naming = find_call("renameat2,linkat", ".new-", atom("FE"), true);
  ASSERT_GT(naming.n, 0);
  test::TempDir d;
  const std::string before = write_experiment(d);
  auto r = run_traced({"-e", "trace=renameat2,linkat", "-e", naming.inject("signal=SIGKILL")}, atom("FE"), d.path());
  EXPECT_EQ(r.status, 128 + SIGKILL) << r.out;
  EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
  expect_only_a_killed_runs_names(d);
  r = test::run(test::bin("dovralt"), {"ABC"}, atom("FE"), d.path(), ENV);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(files_in(d.path()), (std::vector<std::string>{"ABC.EXP", "ABC.O01", "ABC.O02"}));
  EXPECT_EQ(test::read_file(d.file("ABC.O02")), before);
}

// Every file and link below dir, by its path from there (directories themselves not).
std::vector<std::string> paths_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_symlink() || !e.is_directory()) names.push_back(e.path().lexically_relative(dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

// The link is pointed elsewhere while the run waits at a prompt, a link of the name or of the
// directory that holds the file: the run goes on with, or restores, the file it locked, and the
// other file is not touched.
TEST(RunFiles, ALinkRetargetedDuringARunChangesNothingOfIt) {
  struct Case {
    const char* what;
    std::string name, link, first, second, exp1, exp2, backup;
  } cases[] = {
      {"the name", "CURRENT", "CURRENT.EXP", "X.EXP", "Y.EXP", "X.EXP", "Y.EXP", "X.O01"},
      {"its directory", "DIR/ABC", "DIR", "D1", "D2", "D1/ABC.EXP", "D2/ABC.EXP", "D1/ABC.O01"},
  };
  for (const Case& c : cases) {
    for (bool interrupted : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (interrupted ? ", interrupted" : ", finished"));
      test::TempDir d;
      for (const std::string& f : {c.exp1, c.exp2}) {
        std::filesystem::create_directories(std::filesystem::path(d.file(f)).parent_path());
        test::write_keyed(d.file(f), experiment());
      }
      const std::string before = test::read_file(d.file(c.exp1));
      std::filesystem::create_symlink(c.first, d.file(c.link));
      test::Process p(test::bin("dovralt"), {c.name}, d.path(), ENV);
      ASSERT_TRUE(at_phase_question(p)) << p.out();
      std::filesystem::remove(d.file(c.link));
      std::filesystem::create_symlink(c.second, d.file(c.link));
      if (interrupted) p.signal(SIGINT);
      else p.send(atom_answers("FE"));
      auto r = p.finish();
      EXPECT_EQ(test::read_file(d.file(c.exp2)), before);
      std::vector<std::string> left = {c.link, c.exp1, c.exp2};
      if (interrupted) {
        EXPECT_TRUE(has(r.out, " *** " + c.name + ".EXP is restored as it was before this run ***\n")) << r.out;
        EXPECT_EQ(test::read_file(d.file(c.exp1)), before);
      } else {
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(atoms(test::read_keyed(d.file(c.exp1))), std::vector<std::string>{"FE"});
        EXPECT_EQ(test::read_file(d.file(c.backup)), before);
        left.push_back(c.backup);
      }
      std::sort(left.begin(), left.end());
      EXPECT_EQ(paths_in(d.path()), left);
    }
  }
}

// A failed run that created its file through a link of the directory names it as it was given.
TEST(RunFiles, AFileCreatedThroughADirectoryLinkIsNamedAsGiven) {
  test::TempDir d;
  std::filesystem::create_directory(d.file("D1"));
  std::filesystem::create_directory_symlink("D1", d.file("DIR"));
  auto r = test::run(test::bin("dovralt"), {"DIR/ABC"}, "Y\nA title\n", d.path(), ENV);  // no command: fails
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, " *** DIR/ABC.EXP is removed: the run that created it did not end normally ***\n")) << r.out;
  EXPECT_EQ(paths_in(d.path()), std::vector<std::string>{"DIR"});
}

TEST(RunFiles, AFileThatAppearsWhileCreationIsAskedIsLeftAsItIs) {
  test::TempDir d, elsewhere;
  test::write_keyed(elsewhere.file("ABC.EXP"), experiment());
  const std::string copied = test::read_file(elsewhere.file("ABC.EXP"));
  test::Process p(test::bin("dovralt"), {"ABC"}, d.path(), ENV);
  ASSERT_TRUE(p.wait_for("Do you wish to create it (Y/<N>)?")) << p.out();
  std::filesystem::copy_file(elsewhere.file("ABC.EXP"), d.file("ABC.EXP"));
  p.send("Y\nA title\nX\n");
  auto r = p.finish();
  expect_untouched(r, " *** ERROR - ABC.EXP has appeared since the question was asked; it is left as it is ***\n", d,
                   copied);
}

// NAME.LCK removed while a run waits: a second run cannot get in past the lock the first holds
// on the file itself, and the first, which can no longer know itself alone, replaces nothing.
TEST(RunFiles, ARunWhoseLockFileWasRemovedReplacesNothing) {
  for (bool second : {false, true}) {
    SCOPED_TRACE(second ? "a second run tries" : "no other run");
    test::TempDir d;
    const std::string before = write_experiment(d);
    test::Process first(test::bin("dovralt"), {"ABC"}, d.path(), ENV);
    ASSERT_TRUE(at_phase_question(first)) << first.out();
    std::filesystem::remove(d.file("ABC.LCK"));
    if (second) {
      auto r = test::run(test::bin("dovralt"), {"ABC"}, atom("C"), d.path(), ENV);
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_TRUE(has(r.out, IN_USE)) << r.out;
    }
    first.send(atom_answers("FE"));
    auto r = first.finish();
    EXPECT_TRUE(has(r.out, " **** ERROR - ABC.LCK was removed during this run, so another run may have got in: ABC.EXP is "
                           "not replaced ****\n"))
        << r.out;
    expect_untouched(r, RESTORED, d, before);
  }
}

// A file moved in under the name while a run waits is not the run's to undo.
TEST(RunFiles, AnInterruptedRunLeavesAFileMovedInMeanwhile) {
  test::TempDir d;
  const std::string before = write_experiment(d);
  test::Process p(test::bin("dovralt"), {"ABC"}, d.path(), ENV);
  ASSERT_TRUE(at_phase_question(p)) << p.out();
  test::write_keyed(d.file("moved"), experiment(2));
  const std::string moved = test::read_file(d.file("moved"));
  std::filesystem::rename(d.file("moved"), d.file("ABC.EXP"));
  p.signal(SIGINT);
  auto r = p.finish();
  EXPECT_TRUE(has(r.out, " *** ABC.EXP was replaced during this run and is left as it is; the file as it was before "
                         "this run is ABC.O01 ***\n"))
      << r.out;
  EXPECT_EQ(test::read_file(d.file("ABC.EXP")), moved);
  EXPECT_EQ(test::read_file(d.file("ABC.O01")), before);
}

// A file of an older layout leaves two backups, the second of the converted file: a file put
// under that one's name while the run waits is not removed when the run is interrupted.
TEST(RunFiles, AFilePutUnderALaterBackupsNameStays) {
  test::TempDir d;
  test::write_keyed(d.file("ABC.EXP"), {rec("      DESCR ", "  Old"), rec("     VERSION", "    5"),
                                        rec(" EXPR NPHAS ", "    1    0    0    0    0    0    0    0    0"),
                                        rec("ZZZZZZZZZZZZ", "  Last")});
  const std::string before = test::read_file(d.file("ABC.EXP"));
  test::Process p(test::bin("dovralt"), {"ABC"}, d.path(), ENV);
  ASSERT_TRUE(at_phase_question(p)) << p.out();
  ASSERT_TRUE(test::exists(d.file("ABC.O02")));
  test::write_file(d.file("moved"), "not the run's\n");
  std::filesystem::rename(d.file("moved"), d.file("ABC.O02"));
  p.signal(SIGINT);
  auto r = p.finish();
  EXPECT_EQ(r.status, 128 + SIGINT) << r.out;
  EXPECT_TRUE(has(r.out, RESTORED)) << r.out;
  EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
  EXPECT_EQ(test::read_file(d.file("ABC.O02")), "not the run's\n");
}

// Whatever is put under the name while a run waits (a backup restored by hand, another file, a
// pipe, a link, a device) is left as it is, and the run fails: its file does not take the name.
TEST(RunFiles, AFileMovedInWhileARunWaitsIsNeverReplaced) {
  struct Case {
    const char* what;
    std::string moved;  // the name moved to ABC.EXP
    std::function<bool(const std::string&)> make;
  } cases[] = {
      {"backup restored by hand", "ABC.O01", [](const std::string&) { return true; }},
      {"another file", "other", [](const std::string& p) { test::write_keyed(p, experiment(2)); return true; }},
      {"pipe", "other", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; }},
      {"link", "other", [](const std::string& p) { return symlink("ABC.O01", p.c_str()) == 0; }},
      {"device", "other", [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir d;
    const std::string before = write_experiment(d);
    test::write_keyed(d.file("ABC.O01"), experiment(1));
    if (!c.make(d.file(c.moved))) {
      EXPECT_NE(geteuid(), 0u) << "cannot make " << c.what;
      continue;  // a device needs root
    }
    struct stat moved;
    ASSERT_EQ(lstat(d.file(c.moved).c_str(), &moved), 0);
    test::Process p(test::bin("dovralt"), {"ABC"}, d.path(), ENV);
    ASSERT_TRUE(at_phase_question(p)) << p.out();
    std::vector<std::string> names = files_in(d.path());
    names.erase(std::remove(names.begin(), names.end(), c.moved), names.end());
    names.erase(std::remove(names.begin(), names.end(), "ABC.LCK"), names.end());
    ASSERT_EQ(rename(d.file(c.moved).c_str(), d.file("ABC.EXP").c_str()), 0);
    p.send(atom_answers("FE"));
    auto r = p.finish();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, " **** ERROR - ABC.EXP is no longer the file this run opened: another was put under its name"
                           " during the run; it is not replaced ****\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, " *** ABC.EXP was replaced during this run and is left as it is; the file as it was before "
                           "this run is ABC.O02 ***\n"))
        << r.out;
    struct stat now;
    ASSERT_EQ(lstat(d.file("ABC.EXP").c_str(), &now), 0);
    EXPECT_TRUE(now.st_ino == moved.st_ino && now.st_dev == moved.st_dev);
    EXPECT_EQ(test::read_file(d.file("ABC.O02")), before);
    EXPECT_EQ(files_in(d.path()), names);
  }
}

// A file system that cannot exchange two names (renameat2 refuses RENAME_EXCHANGE), or one with
// neither exchanges nor renames that never replace nor hard links (FAT, mounted through FUSE: a
// tracer makes links fail with EPERM too): the name is checked just before an ordinary rename,
// and without links the backup is a copy.
TEST(RunFiles, WhereNamesCannotBeExchangedTheNameIsCheckedBeforeTheRename) {
  if (const std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  struct FileSystem {
    const char* what;
    std::vector<std::string> tracer;
  } systems[] = {{"no exchanges", {"-e", "trace=renameat2", "-e", "inject=renameat2:error=EINVAL"}},
                 {"no exchanges, no links (FAT)",
                  {"-e", "trace=link,linkat,renameat2", "-e", "inject=link,linkat:error=EPERM", "-e",
                   "inject=renameat2:error=EINVAL"}}};
  for (const FileSystem& fs : systems) {
    for (bool restored : {false, true}) {
      SCOPED_TRACE(std::string(fs.what) + (restored ? ", a backup restored by hand" : ", nothing moved in"));
      test::TempDir d;
      const std::string before = write_experiment(d);
      test::write_keyed(d.file("ABC.O01"), experiment(1));
      const std::string older = test::read_file(d.file("ABC.O01"));
      std::vector<std::string> args = {"-o", "/dev/null"};
      args.insert(args.end(), fs.tracer.begin(), fs.tracer.end());
      args.insert(args.end(), {test::bin("dovralt"), "ABC"});
      test::Process p(STRACE, args, d.path(), ENV);
      ASSERT_TRUE(at_phase_question(p)) << p.out();
      if (restored) std::filesystem::rename(d.file("ABC.O01"), d.file("ABC.EXP"));
      p.send(atom_answers("FE"));
      auto r = p.finish();
      if (restored) {
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_EQ(test::read_file(d.file("ABC.EXP")), older);
        EXPECT_EQ(files_in(d.path()), (std::vector<std::string>{"ABC.EXP", "ABC.O02"}));
      } else {
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(atoms(test::read_keyed(d.file("ABC.EXP"))), std::vector<std::string>{"FE"});
        EXPECT_EQ(files_in(d.path()), (std::vector<std::string>{"ABC.EXP", "ABC.O01", "ABC.O02"}));
      }
      EXPECT_EQ(test::read_file(d.file("ABC.O02")), before);
    }
  }
}

const std::string MOVED_IN = " **** ERROR - ABC.EXP is no longer the file this run opened: another was put under its "
                             "name during the run; it is not replaced ****\n";

// Whether a process holds a lock on the file itself (as a run does from its open on), as the
// system lists the locks: looking does not take one, which could keep the run out.
bool locked(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  char id[64];
  std::snprintf(id, sizeof id, " %02x:%02x:%llu ", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  for (const std::string& line : test::lines(test::read_file("/proc/locks")))
    if (line.find("FLOCK") != std::string::npos && line.find(id) != std::string::npos) return true;
  return false;
}

// Waits up to 30 s for done().
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

// A file put under the name in a moment when the run does not wait at a question (a tracer holds
// the run there): just after the open at its start, or just after it has made its backup. The run
// goes on with the file it has open and replaces nothing: neither the file moved in nor the
// experiment a link moved in leads to is written.
TEST(RunFiles, AFileMovedInAsTheRunGoesOnIsNotEdited) {
  if (const std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  if (!test::exists("/proc/locks")) GTEST_SKIP() << "needs /proc/locks, to see when the run has its file open";
  const Call held = find_call("flock", "ABC.EXP>", atom("FE"), true, {"-y"});
  const Call backup = find_call("linkat", "ABC.O01", atom("FE"), true);
  ASSERT_GT(held.n, 0);
  ASSERT_GT(backup.n, 0);
  struct Case {
    const char* what;
    const Call& call;
    bool link;  // a link to OTHER.EXP moved in, else another file
  } cases[] = {{"at the start, another file", held, false},
               {"at the start, a link", held, true},
               {"after the backup, another file", backup, false},
               {"after the backup, a link", backup, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir d;
    const std::string before = write_experiment(d);
    test::write_keyed(d.file("OTHER.EXP"), experiment(2));
    const std::string other = test::read_file(d.file("OTHER.EXP"));
    test::Process p(STRACE, {"-o", "/dev/null", "-y", "-e", "trace=" + c.call.name, "-e",
                             c.call.inject("delay_exit=2000000"), test::bin("dovralt"), "ABC"},
                    d.path(), ENV);
    p.send(atom("FE"));
    const bool started = &c.call == &held;
    // At the start the run holds its lock on the file it opened; then it gives that file the
    // backup's name as well.
    ASSERT_TRUE(eventually([&] { return started ? locked(d.file("ABC.EXP")) : test::exists(d.file("ABC.O01")); }));
    std::string moved;
    if (c.link) {
      ASSERT_EQ(symlink("OTHER.EXP", d.file("moved").c_str()), 0);
    } else {
      test::write_keyed(d.file("moved"), experiment(1));
      moved = test::read_file(d.file("moved"));
    }
    ASSERT_EQ(rename(d.file("moved").c_str(), d.file("ABC.EXP").c_str()), 0);
    auto r = p.finish();
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, MOVED_IN)) << r.out;
    if (!started) {
      EXPECT_TRUE(has(r.out, " *** ABC.EXP was replaced during this run and is left as it is; the file as it was "
                             "before this run is ABC.O01 ***\n"))
          << r.out;
      EXPECT_EQ(test::read_file(d.file("ABC.O01")), before);
    }
    EXPECT_EQ(test::read_file(d.file("OTHER.EXP")), other);
    if (c.link) EXPECT_TRUE(std::filesystem::is_symlink(d.file("ABC.EXP")));
    else EXPECT_EQ(test::read_file(d.file("ABC.EXP")), moved);
    EXPECT_FALSE(test::exists(d.file("ABC.LCK")));
  }
}

// Another file is put under the name of the run's new file as the rewrite that ends the run syncs
// it (a tracer holds the run there): that file never takes the experiment's name, and the run,
// whose new file then has no name, fails and puts its backup back.
TEST(RunFiles, AFileMovedInUnderTheNewFilesNameIsNotPutInPlace) {
  if (const std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  // The sync of the rewrite's new file (an unnamed one's descriptor is shown as deleted).
  const Call sync = find_call("fsync", "(deleted)", "X\n", true, {"-y"});
  ASSERT_GT(sync.n, 0);
  test::TempDir d;
  const std::string before = write_experiment(d);
  test::Process p(STRACE, {"-o", "/dev/null", "-e", "trace=fsync", "-e", sync.inject("delay_exit=2000000"),
                           test::bin("dovralt"), "ABC"},
                  d.path(), ENV);
  p.send("X\n");
  // The new file is named after the file it replaces.
  const std::string temp = "ABC.EXP.new-" + std::to_string(inode_of(d.file("ABC.EXP")));
  ASSERT_TRUE(eventually([&] { return test::exists(d.file(temp)); }));
  test::write_file(d.file("moved"), "not the run's\n");
  ASSERT_EQ(rename(d.file("moved").c_str(), d.file(temp).c_str()), 0);
  auto r = p.finish();
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, RESTORED)) << r.out;
  EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
  EXPECT_EQ(test::read_file(d.file(temp)), "not the run's\n");
}

// Another file is put under the name of the run's new file as the rewrite syncs it, or in the
// moment the run gives its file that name (a tracer holds the run there), then the sync fails or
// an interrupt comes: the run removes only its own file, known by its descriptor, not by the name.
TEST(RunFiles, AFailedRewriteLeavesAFilePutUnderItsNewFilesName) {
  if (const std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  const Call sync = find_call("fsync", "(deleted)", "X\n", true, {"-y"});
  const Call naming = find_call("linkat", ".new-", "X\n", true);
  ASSERT_GT(sync.n, 0);
  ASSERT_GT(naming.n, 0);
  struct Case {
    const char* what;
    std::vector<std::string> faults;  // the tracer's injections; one of them holds the run
  } cases[] = {{"the sync fails", {"-e", sync.inject("error=EIO:delay_exit=2000000")}},
               {"an interrupt at the sync", {"-e", sync.inject("signal=SIGINT:delay_exit=2000000")}},
               {"put there as it is named, an interrupt at the sync",
                {"-e", naming.inject("delay_exit=2000000"), "-e", sync.inject("signal=SIGINT")}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir d;
    const std::string before = write_experiment(d);
    const std::string temp = "ABC.EXP.new-" + std::to_string(inode_of(d.file("ABC.EXP")));
    std::vector<std::string> args = {"-o", "/dev/null", "-e", "trace=fsync,linkat"};
    args.insert(args.end(), c.faults.begin(), c.faults.end());
    args.insert(args.end(), {test::bin("dovralt"), "ABC"});
    test::Process p(STRACE, args, d.path(), ENV);
    p.send("X\n");
    ASSERT_TRUE(eventually([&] { return test::exists(d.file(temp)); }));
    test::write_file(d.file("moved"), "not the run's\n");
    ASSERT_EQ(rename(d.file("moved").c_str(), d.file(temp).c_str()), 0);
    auto r = p.finish();
    EXPECT_TRUE(r.status == 1 || r.status == 128 + SIGINT) << r.status << r.out;
    EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
    EXPECT_EQ(test::read_file(d.file(temp)), "not the run's\n");
    EXPECT_EQ(files_in(d.path()), (std::vector<std::string>{"ABC.EXP", temp}));
  }
}

// After the exchange of names the old file is under the new file's former name until it is
// removed. A run killed there, or one whose removal is refused (a full file system), leaves it
// under a name the next run tells its own and removes, also after the backup has been restored
// by hand; a refused removal is said to be one, and the run's changes are in.
TEST(RunFiles, TheOldFileLeftByTheExchangeGoesWithTheNextRun) {
  if (const std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  const Call removal = find_call("unlink", ".new-", atom("FE"), true);
  ASSERT_GT(removal.n, 0);
  const std::regex LEFT(
      R"( \*\*\* The changes are in ABC\.EXP; the old file is left as ABC\.EXP\.new-\d+ \(No space left on device\), which the next run removes \*\*\*\n)");
  struct Case {
    const char* what;
    std::string fault;
    bool restored;
  } cases[] = {{"killed", "signal=SIGKILL", false},
               {"killed, the backup then restored", "signal=SIGKILL", true},
               {"the removal refused", "error=ENOSPC", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir d;
    const std::string before = write_experiment(d);
    auto r = run_traced({"-e", "trace=unlink", "-e", removal.inject(c.fault)}, atom("FE"), d.path());
    if (c.fault == "error=ENOSPC") {
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_TRUE(std::regex_search(r.out, LEFT)) << r.out;
      EXPECT_EQ(atoms(test::read_keyed(d.file("ABC.EXP"))), std::vector<std::string>{"FE"});
    } else {
      EXPECT_EQ(r.status, 128 + SIGKILL) << r.out;
    }
    for (const std::string& n : files_in(d.path())) {
      if (n == "ABC.EXP" || n == "ABC.LCK" || n == "ABC.O01") continue;
      EXPECT_EQ(n, "ABC.EXP.new-" + std::to_string(inode_of(d.file(n))));  // the old file, by its own number
      EXPECT_EQ(inode_of(d.file(n)), inode_of(d.file("ABC.O01")));
    }
    EXPECT_EQ(files_in(d.path()).size(), c.fault == "error=ENOSPC" ? 3u : 4u);  // the old file's name is left
    if (c.restored) std::filesystem::rename(d.file("ABC.O01"), d.file("ABC.EXP"));
    auto next = test::run(test::bin("dovralt"), {"ABC"}, "X\n", d.path(), ENV);
    EXPECT_EQ(next.status, 0) << next.out;
    const std::vector<std::string> left = c.restored ? std::vector<std::string>{"ABC.EXP", "ABC.O01"}
                                                     : std::vector<std::string>{"ABC.EXP", "ABC.O01", "ABC.O02"};
    EXPECT_EQ(files_in(d.path()), left);
    EXPECT_EQ(test::read_file(d.file("ABC.O01")), before);
  }
}

// Another user's file holds the name the new file would take from the experiment's number, so the
// new file takes its own, and the exchange leaves the old file (a second name of the backup) under
// that: when its removal is refused, the next run still removes it, also after the backup has
// been restored by hand (which would otherwise find a second name and refuse the file).
TEST(RunFiles, TheOldFileLeftUnderTheNewFilesOwnNumberGoesWithTheNextRun) {
  if (const std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
  const Call removal = find_call("unlink", ".new-", atom("FE"), true);
  ASSERT_GT(removal.n, 0);
  for (bool restored : {false, true}) {
    SCOPED_TRACE(restored ? "the backup then restored" : "nothing moved");
    test::TempDir d;
    const std::string before = write_experiment(d);
    const std::string in_the_way = "ABC.EXP.new-" + std::to_string(inode_of(d.file("ABC.EXP")));
    test::write_file(d.file(in_the_way), "theirs\n");
    ASSERT_EQ(chown(d.file(in_the_way).c_str(), 47102, 47102), 0);
    auto r = run_traced({"-e", "trace=unlink", "-e", removal.inject("error=ENOSPC")}, atom("FE"), d.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "which the next run removes ***")) << r.out;
    EXPECT_EQ(files_in(d.path()).size(), 4u);  // the old file's name is left
    if (restored) std::filesystem::rename(d.file("ABC.O01"), d.file("ABC.EXP"));
    auto next = test::run(test::bin("dovralt"), {"ABC"}, "X\n", d.path(), ENV);
    EXPECT_EQ(next.status, 0) << next.out;
    std::vector<std::string> left = restored ? std::vector<std::string>{"ABC.EXP", "ABC.O01", in_the_way}
                                             : std::vector<std::string>{"ABC.EXP", "ABC.O01", "ABC.O02", in_the_way};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(files_in(d.path()), left);
    EXPECT_EQ(test::read_file(d.file("ABC.O01")), before);
    EXPECT_EQ(test::read_file(d.file(in_the_way)), "theirs\n");
  }
}

// Where hard links fail (a tracer makes them fail), the close of the backup's copy, which is then
// under a draft's name.
Call backup_copy_close() {
  return find_call("link,linkat,close", ".new-", atom("FE"), true, {"-y", "-e", "inject=link,linkat:error=EPERM"}, "close");
}

// The close of a copied backup fails: the copy gets no number, and the run stops with the file as
// it was.
TEST(RunFiles, ABackupCopyWhoseCloseFailsGetsNoNumber) {
  if (const std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  const Call close = backup_copy_close();
  ASSERT_GT(close.n, 0);
  test::TempDir d;
  const std::string before = write_experiment(d);
  auto r = run_traced({"-e", "trace=link,linkat,close", "-e", "inject=link,linkat:error=EPERM", "-e",
                       close.inject("error=EIO")},
                      atom("FE"), d.path());
  expect_untouched(r, " **** ERROR - Could not make the backup ABC.O01: Input/output error ****\n", d, before);
}

// What is under the name of the lock file and is no run's lock file (a run's is always empty) is
// not taken over, and not removed: the run stops and touches nothing.
TEST(RunFiles, ALockFileThatHoldsSomethingIsLeftAlone) {
  struct Case {
    const char* what;
    std::function<bool(const std::string&)> make;
  } cases[] = {{"a file with data", [](const std::string& p) { test::write_file(p, "notes\n"); return true; }},
               {"a pipe", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir d;
    const std::string before = write_experiment(d);
    ASSERT_TRUE(c.make(d.file("ABC.LCK")));
    auto r = test::run(test::bin("dovralt"), {"ABC"}, atom("FE"), d.path(), ENV, 10);
    expect_untouched(r,
                     " *** ERROR - Experiment ABC cannot be locked: ABC.LCK is not an empty file, as a run's lock file"
                     " is; it is left as it is ***\n",
                     d, before, {"ABC.EXP", "ABC.LCK"});
    struct stat st;
    ASSERT_EQ(lstat(d.file("ABC.LCK").c_str(), &st), 0);
    if (S_ISREG(st.st_mode)) {
      EXPECT_EQ(test::read_file(d.file("ABC.LCK")), "notes\n");
    }
  }
}

TEST(RunFiles, AFileWithASecondNameIsRefused) {
  test::TempDir d;
  const std::string before = write_experiment(d);
  std::filesystem::create_hard_link(d.file("ABC.EXP"), d.file("DEF.EXP"));
  auto r = test::run(test::bin("dovralt"), {"ABC"}, atom("FE"), d.path(), ENV);
  expect_untouched(r,
                   " *** ERROR - File ABC.EXP has 2 hard links: a rewrite would split them into separate files; it is "
                   "left unchanged ***\n",
                   d, before, {"ABC.EXP", "DEF.EXP"});
  // A backup that is the file itself is what a run killed between its renames leaves: no refusal.
  std::filesystem::remove(d.file("DEF.EXP"));
  std::filesystem::create_hard_link(d.file("ABC.EXP"), d.file("ABC.O01"));
  r = test::run(test::bin("dovralt"), {"ABC"}, atom("FE"), d.path(), ENV);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(test::read_file(d.file("ABC.O02")), before);
}

TEST(RunFiles, ALinkThatLeadsNowhereIsSaidToBeOne) {
  struct Case {
    const char* what;
    std::string link_to, line;
  } cases[] = {{"dangling", "GONE.EXP", " *** ERROR - ABC.EXP is a link to a file that does not exist ***\n"},
               {"loop", "ABC.EXP", " *** ERROR - ABC.EXP is a link that leads round in a loop ***\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir d;
    std::filesystem::create_symlink(c.link_to, d.file("ABC.EXP"));
    auto r = test::run(test::bin("dovralt"), {"ABC"}, "Y\nA title\nX\n", d.path(), ENV);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.out, c.line)) << r.out;
    EXPECT_FALSE(has(r.out, "Do you wish to create it"));
    EXPECT_EQ(files_in(d.path()), std::vector<std::string>{"ABC.EXP"});
    EXPECT_TRUE(std::filesystem::is_symlink(d.file("ABC.EXP")));
  }
}

// A pipe under the name is refused at once: the run waits for no writer to open it.
TEST(RunFiles, APipeUnderTheNameDoesNotHoldTheRun) {
  test::TempDir d;
  ASSERT_EQ(mkfifo(d.file("ABC.EXP").c_str(), 0644), 0);
  auto r = test::run(test::bin("dovralt"), {"ABC"}, "X\n", d.path(), ENV, 10);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(files_in(d.path()), std::vector<std::string>{"ABC.EXP"});
}

TEST(RunFiles, EveryModeBitIsKept) {
  for (mode_t mode : {02664, 04664, 01664, 02660}) {
    SCOPED_TRACE(mode);
    test::TempDir d;
    test::write_keyed(d.file("ABC.EXP"), experiment());
    chmod(d.file("ABC.EXP").c_str(), mode);
    auto r = test::run(test::bin("dovralt"), {"ABC"}, atom("FE"), d.path(), ENV);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(mode_of(d.file("ABC.EXP")), mode);
  }
}

const std::string NO_MODE = " **** ERROR - The new file cannot have the group and mode of ABC.EXP: Operation not permitted ****\n";

// A mode the system will not give stops the run before the file is replaced.
TEST(RunFiles, AModeThatCannotBeGivenStopsTheRun) {
  if (const std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  test::TempDir d;
  test::write_keyed(d.file("ABC.EXP"), experiment());
  chmod(d.file("ABC.EXP").c_str(), 0664);
  const std::string before = test::read_file(d.file("ABC.EXP"));
  auto r = test::run(STRACE, {"-o", "/dev/null", "-e", "trace=fchmod", "-e", "inject=fchmod:error=EPERM",
                              test::bin("dovralt"), "ABC"},
                     atom("FE"), d.path(), ENV);
  expect_untouched(r, NO_MODE, d, before);
  EXPECT_EQ(mode_of(d.file("ABC.EXP")), 0664u);
}

// A file system that keeps no modes (chmod not implemented, as FAT through FUSE) gives the new
// file the mode every file there has: the run goes on.
TEST(RunFiles, AFileSystemWithoutModesKeepsTheMode) {
  if (const std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  test::TempDir d;
  const std::string before = write_experiment(d);
  chmod(d.file("ABC.EXP").c_str(), 0600);
  auto r = test::run(STRACE, {"-o", "/dev/null", "-e", "trace=fchmod", "-e", "inject=fchmod:error=ENOSYS",
                              test::bin("dovralt"), "ABC"},
                     atom("FE"), d.path(), ENV);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(atoms(test::read_keyed(d.file("ABC.EXP"))), std::vector<std::string>{"FE"});
  EXPECT_EQ(test::read_file(d.file("ABC.O01")), before);
  EXPECT_EQ(mode_of(d.file("ABC.EXP")), 0600u);
}

// ---- other users (the test runs as root and starts the program under other ids) ----

constexpr unsigned ALICE = 47101, BOB = 47102, TEAM = 47200, OUTSIDERS = 47300;

const std::string SETPRIV = "/usr/bin/setpriv";

// DOVRALT as user uid (primary group the same number) with the supplementary groups given.
std::vector<std::string> as_user(unsigned uid, const std::string& groups, const std::vector<std::string>& args) {
  return test::as_user(uid, groups, "dovralt", args);
}

// A run of DOVRALT on ABC in dir as user uid.
test::RunResult run_as(unsigned uid, const std::string& groups, const std::string& typed, const std::string& dir) {
  return test::run(SETPRIV, as_user(uid, groups, {"ABC"}), typed, dir, test::other_user_env());
}

struct Owner {
  unsigned uid, gid;
};
Owner owner_of(const std::string& path) {
  struct stat st;
  stat(path.c_str(), &st);
  return {st.st_uid, st.st_gid};
}

// A directory of alice's, shared with her group, and her experiment in it.
void alices(const test::TempDir& d, unsigned group, mode_t mode) {
  chown(d.path().c_str(), ALICE, TEAM);
  chmod(d.path().c_str(), 0777);
  test::write_keyed(d.file("ABC.EXP"), experiment());
  chown(d.file("ABC.EXP").c_str(), ALICE, group);
  chmod(d.file("ABC.EXP").c_str(), mode);
}

TEST(RunFiles, GroupAndModeAreKeptOrNothingIsReplaced) {
  if (const std::string why = test::other_users_unavailable(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* what;
    unsigned editor;
    std::string groups;
    unsigned group;
    mode_t mode;
    bool replaced;
    unsigned owner;  // of the file after the run
  } cases[] = {{"a member of the group", BOB, std::to_string(TEAM), TEAM, 0660, true, BOB},
               {"a member, setgid", BOB, std::to_string(TEAM), TEAM, 02664, true, BOB},
               {"root", 0, "", TEAM, 02660, true, ALICE},
               {"not a member of the group", BOB, "", OUTSIDERS, 0666, false, ALICE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir d;
    alices(d, c.group, c.mode);
    const std::string before = test::read_file(d.file("ABC.EXP"));
    auto r = c.editor == 0 ? test::run(test::bin("dovralt"), {"ABC"}, atom("FE"), d.path(), ENV)
                           : run_as(c.editor, c.groups, atom("FE"), d.path());
    const Owner o = owner_of(d.file("ABC.EXP"));
    EXPECT_EQ(o.gid, c.group);
    EXPECT_EQ(mode_of(d.file("ABC.EXP")), c.mode);
    EXPECT_EQ(o.uid, c.owner);
    if (c.replaced) {
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(atoms(test::read_keyed(d.file("ABC.EXP"))), std::vector<std::string>{"FE"});
    } else {
      expect_untouched(r, NO_MODE, d, before);
    }
  }
}

// The owner, who is not root, edits a file with set-id bits: writes to a file clear them, so the
// new file and a backup copy must get the mode after their last write.
TEST(RunFiles, TheOwnerKeepsTheSetIdBits) {
  if (const std::string why = test::other_users_unavailable(); !why.empty()) GTEST_SKIP() << why;
  const std::string no_strace = strace_unavailable();
  for (mode_t mode : {04755, 02775, 06775, 04644}) {
    for (bool copied : {false, true}) {
      std::ostringstream octal;
      octal << std::oct << mode << (copied ? ", backup copied" : ", backup linked");
      SCOPED_TRACE(octal.str());
      if (copied && !no_strace.empty()) continue;
      test::TempDir d;
      alices(d, ALICE, mode);
      const std::string before = test::read_file(d.file("ABC.EXP"));
      std::vector<std::string> args = {"-o", "/dev/null", "-e", "trace=link,linkat", "-e", "inject=link,linkat:error=EPERM",
                                       SETPRIV};
      const auto as_alice = as_user(ALICE, "", {"ABC"});
      args.insert(args.end(), as_alice.begin(), as_alice.end());
      auto r = copied ? test::run(STRACE, args, atom("FE"), d.path(), test::other_user_env())
                      : run_as(ALICE, "", atom("FE"), d.path());
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(atoms(test::read_keyed(d.file("ABC.EXP"))), std::vector<std::string>{"FE"});
      EXPECT_EQ(mode_of(d.file("ABC.EXP")), mode);
      EXPECT_EQ(mode_of(d.file("ABC.O01")), mode);
      EXPECT_EQ(test::read_file(d.file("ABC.O01")), before);
    }
  }
  if (!no_strace.empty()) GTEST_SKIP() << "backups made by copying are not tried: " << no_strace;
}

// In a directory with the sticky bit (as /tmp), only the owner of a file or of the directory may
// rename the file: a run of another user, who may write it, is refused before any backup.
TEST(RunFiles, AFileThatCannotBeReplacedIsRefusedBeforeAnyBackup) {
  if (const std::string why = test::other_users_unavailable(); !why.empty()) GTEST_SKIP() << why;
  struct Case {
    const char* what;
    unsigned editor, directory_owner;
    bool refused;
  } cases[] = {{"another user's file", BOB, 0, true},
               {"the directory's owner", BOB, BOB, false},
               {"the file's owner", ALICE, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir d;
    alices(d, TEAM, 0664);
    ASSERT_EQ(chown(d.path().c_str(), c.directory_owner, c.directory_owner), 0);
    ASSERT_EQ(chmod(d.path().c_str(), 01777), 0);
    const std::string before = test::read_file(d.file("ABC.EXP"));
    auto r = run_as(c.editor, std::to_string(TEAM), atom("FE"), d.path());
    if (c.refused) {
      expect_untouched(r,
                       " *** ERROR - File ABC.EXP belongs to another user, in a directory where only a file's owner may "
                       "rename it (the sticky bit): a run cannot replace it; it is left unchanged ***\n",
                       d, before);
    } else {
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(atoms(test::read_keyed(d.file("ABC.EXP"))), std::vector<std::string>{"FE"});
      EXPECT_EQ(files_in(d.path()), (std::vector<std::string>{"ABC.EXP", "ABC.O01"}));
    }
  }
}

TEST(RunFiles, LockFilesOfOtherUsers) {
  if (const std::string why = test::other_users_unavailable(); !why.empty()) GTEST_SKIP() << why;
  {
    SCOPED_TRACE("a stale lock file of another user");
    test::TempDir d;
    alices(d, TEAM, 0664);
    test::write_file(d.file("ABC.LCK"), "");
    chown(d.file("ABC.LCK").c_str(), BOB, BOB);
    chmod(d.file("ABC.LCK").c_str(), 0644);
    auto r = run_as(ALICE, std::to_string(TEAM), atom("FE"), d.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(atoms(test::read_keyed(d.file("ABC.EXP"))), std::vector<std::string>{"FE"});
  }
  {
    SCOPED_TRACE("the lock file a run makes");
    test::TempDir d;
    alices(d, TEAM, 0660);
    test::Process p(SETPRIV, as_user(ALICE, std::to_string(TEAM), {"ABC"}), d.path(), test::other_user_env());
    ASSERT_TRUE(at_phase_question(p)) << p.out();
    EXPECT_EQ(owner_of(d.file("ABC.LCK")).gid, TEAM);
    EXPECT_EQ(mode_of(d.file("ABC.LCK")), 0660u);
    // A member of the group who may edit the file is told it is in use, not refused the lock.
    auto other = run_as(BOB, std::to_string(TEAM), atom("C"), d.path());
    EXPECT_EQ(other.status, 1);
    EXPECT_TRUE(has(other.out, IN_USE)) << other.out;
    p.send(atom_answers("FE"));
    EXPECT_EQ(p.finish().status, 0);
  }
}

// The owner clears a set-id bit while the run waits at its question (after the run's first
// write, which the system let clear it too): the run gives back only what its own writes cleared.
// Root, whose writes clear no bits, runs it as an ordinary user.
TEST(RunFiles, ASetIdBitTheOwnerClearsStaysCleared) {
  const bool root = geteuid() == 0;
  if (const std::string why = test::other_users_unavailable(); root && !why.empty()) GTEST_SKIP() << why;
  test::TempDir d;
  if (root) {
    alices(d, ALICE, 04755);
  } else {
    test::write_keyed(d.file("ABC.EXP"), experiment());
    ASSERT_EQ(chmod(d.file("ABC.EXP").c_str(), 04755), 0);
  }
  test::Process p = root ? test::Process(SETPRIV, as_user(ALICE, "", {"ABC"}), d.path(), test::other_user_env())
                         : test::Process(test::bin("dovralt"), {"ABC"}, d.path(), ENV);
  ASSERT_TRUE(at_phase_question(p)) << p.out();
  EXPECT_EQ(mode_of(d.file("ABC.EXP")), 04755u);
  ASSERT_EQ(chmod(d.file("ABC.EXP").c_str(), 0755), 0);
  p.send(atom_answers("FE"));
  EXPECT_EQ(p.finish().status, 0);
  EXPECT_EQ(atoms(test::read_keyed(d.file("ABC.EXP"))), std::vector<std::string>{"FE"});
  EXPECT_EQ(mode_of(d.file("ABC.EXP")), 0755u);
  // Until its end the run has changed nothing on disk: its backup is a second name of the file it
  // opened, whose mode is the one its owner gave it meanwhile.
  EXPECT_EQ(mode_of(d.file("ABC.O01")), 0755u);
}

// ---- identity by descriptor: what the undo removes or puts back ----

// Another file is put under the backup's name while the run waits, then the run is interrupted:
// that file is not the backup, and does not become the experiment.
TEST(RunFiles, AnUndoPutsBackOnlyTheRunsOwnBackup) {
  test::TempDir d;
  const std::string before = write_experiment(d);
  test::Process p(test::bin("dovralt"), {"ABC"}, d.path(), ENV);
  ASSERT_TRUE(at_phase_question(p)) << p.out();
  ASSERT_TRUE(test::exists(d.file("ABC.O01")));
  test::write_file(d.file("moved"), "not the run's\n");
  ASSERT_EQ(rename(d.file("moved").c_str(), d.file("ABC.O01").c_str()), 0);
  p.signal(SIGINT);
  auto r = p.finish();
  EXPECT_EQ(r.status, 128 + SIGINT) << r.out;
  EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
  EXPECT_EQ(test::read_file(d.file("ABC.O01")), "not the run's\n");
  EXPECT_EQ(files_in(d.path()), (std::vector<std::string>{"ABC.EXP", "ABC.O01"}));
}

// Where no hard link can be made the backup is a copy written under a draft's name: a file put
// under that name as the copy is closed (a tracer holds the run there) is not taken for the backup.
TEST(RunFiles, AFilePutUnderTheBackupCopysNameIsNotTheBackup) {
  if (const std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  const Call close = backup_copy_close();
  ASSERT_GT(close.n, 0);
  test::TempDir d;
  const std::string before = write_experiment(d);
  test::Process p(STRACE, {"-o", "/dev/null", "-e", "trace=link,linkat,close", "-e", "inject=link,linkat:error=EPERM", "-e",
                           close.inject("delay_exit=2000000"), test::bin("dovralt"), "ABC"},
                  d.path(), ENV);
  p.send(atom("FE"));
  // The copy's draft is named by its own number (a rewrite's new file by the experiment's).
  std::string draft;
  ASSERT_TRUE(eventually([&] {
    for (const std::string& n : files_in(d.path()))
      if (n.rfind("ABC.EXP.new-", 0) == 0 && n == "ABC.EXP.new-" + std::to_string(inode_of(d.file(n))) &&
          inode_of(d.file(n)) != inode_of(d.file("ABC.EXP")))
        draft = n;
    return !draft.empty();
  }));
  test::write_file(d.file("moved"), "not the run's\n");
  ASSERT_EQ(rename(d.file("moved").c_str(), d.file(draft).c_str()), 0);
  auto r = p.finish();
  expect_untouched(r, " **** ERROR - Could not make the backup ABC.O01: File exists ****\n", d, before,
                   {"ABC.EXP", draft});
  EXPECT_EQ(test::read_file(d.file(draft)), "not the run's\n");
}

// A run killed between the exchange of names and the removal of the old file's name leaves that
// name; the backup is then restored by hand in any of the usual ways, and the next run removes the
// leftover, which is only another name of the backup, and goes on.
TEST(RunFiles, TheLeftoverGoesAfterAnyRestoreByHand) {
  if (const std::string why = strace_unavailable(); !why.empty()) GTEST_SKIP() << why;
  const Call removal = find_call("unlink", ".new-", atom("FE"), true);
  ASSERT_GT(removal.n, 0);
  for (const std::string restore : {"cp ABC.O01 ABC.EXP", "mv ABC.O01 ABC.EXP", "ln -f ABC.O01 ABC.EXP",
                                    "ln -sf ABC.O01 ABC.EXP"}) {
    SCOPED_TRACE(restore);
    test::TempDir d;
    const std::string before = write_experiment(d);
    auto r = run_traced({"-e", "trace=unlink", "-e", removal.inject("signal=SIGKILL")}, atom("FE"), d.path());
    ASSERT_EQ(r.status, 128 + SIGKILL) << r.out;
    ASSERT_EQ(test::run("/bin/sh", {"-c", restore}, "", d.path()).status, 0);
    r = test::run(test::bin("dovralt"), {"ABC"}, "X\n", d.path(), ENV);
    EXPECT_EQ(r.status, 0) << r.out;
    for (const std::string& n : files_in(d.path())) EXPECT_EQ(n.find(".new-"), std::string::npos) << n;
    const auto recs = test::read_keyed(d.file("ABC.EXP"));
    EXPECT_EQ(atoms(recs), std::vector<std::string>{});
    EXPECT_EQ(test::keyed_value(recs, "CRS1    PNAM"), "phase one");
  }
}

// A link to a device is refused before its lock file would be made beside the device (which an
// ordinary user may not make there).
TEST(RunFiles, ALinkToADeviceIsRefusedBeforeItsLock) {
  const bool root = geteuid() == 0;
  if (const std::string why = test::other_users_unavailable(); root && !why.empty()) GTEST_SKIP() << why;
  test::TempDir d;
  if (root) chown(d.path().c_str(), ALICE, ALICE);
  std::filesystem::create_symlink("/dev/null", d.file("ABC.EXP"));
  auto r = root ? run_as(ALICE, "", "X\n", d.path()) : test::run(test::bin("dovralt"), {"ABC"}, "X\n", d.path(), ENV);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, " *** ERROR - File ABC.EXP is a device, not a regular file; it is left as it is ***\n"))
      << r.out;
  EXPECT_FALSE(has(r.out, "cannot be locked")) << r.out;
  EXPECT_FALSE(test::exists("/dev/null.LCK"));
  EXPECT_EQ(files_in(d.path()), std::vector<std::string>{"ABC.EXP"});
}

}  // namespace
}  // namespace vorn
