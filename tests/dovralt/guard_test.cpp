// A run on an experiment is one at a time and all or nothing: two runs at once, a run that fails
// or is interrupted, a full disk, kills at random moments, file modes and links, odd answers.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <regex>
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

std::string atom(const std::string& type) { return "A\n1\n1\n" + type + " 0.1 0.2 0.3 1 / I 0.02\n"; }
const std::string PHASE = "P\nCorundum\nR -3 c\n4.76 4.76 12.99 90 90 120\n4.76 12.99\n";

using test::files_in;
using test::has;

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
  first.send("A\n");
  ASSERT_TRUE(first.wait_for("Enter the phase no.")) << first.out();
  const auto names = files_in(d.path());
  const std::string during = test::read_file(d.file("ABC.EXP"));
  auto second = test::run(test::bin("dovralt"), {"ABC"}, atom("C"), d.path(), ENV);
  EXPECT_EQ(second.status, 1);
  EXPECT_TRUE(has(second.out, IN_USE)) << second.out;
  EXPECT_EQ(files_in(d.path()), names);
  EXPECT_EQ(test::read_file(d.file("ABC.EXP")), during);
  first.send("1\n1\nFE 0.1 0.2 0.3 1 / I 0.02\n");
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
      test::write_keyed(d.file("ABC.EXP"), experiment());
      const std::string before = test::read_file(d.file("ABC.EXP"));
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
  p.send("A\n");
  ASSERT_TRUE(p.wait_for("Enter the phase no.")) << p.out();
  p.signal(SIGHUP);
  p.send("1\n1\nFE 0.1 0.2 0.3 1 / I 0.02\n");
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
    test::write_keyed(d.file("ABC.EXP"), experiment());
    const std::string before = test::read_file(d.file("ABC.EXP"));
    test::Process p(test::bin("dovralt"), {"ABC"}, d.path(), ENV);
    p.send("A\n");
    ASSERT_TRUE(p.wait_for("Enter the phase no.")) << p.out();
    p.close_output();
    p.send("1\n1\nFE 0.1 0.2 0.3 1 / I 0.02\n");
    auto r = p.finish();
    EXPECT_TRUE(r.status == 1 || r.status == 128 + SIGPIPE) << r.status;
    EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
    EXPECT_EQ(files_in(d.path()), std::vector<std::string>{"ABC.EXP"});
  }
  {
    SCOPED_TRACE("file size limit");
    test::TempDir d;
    test::write_keyed(d.file("ABC.EXP"), experiment());
    const std::string before = test::read_file(d.file("ABC.EXP"));
    // Room for the rewritten file and its history record, not for the atom.
    const std::string limit = "--fsize=" + std::to_string(before.size() + 100);
    auto r = test::run("/usr/bin/prlimit", {limit, test::bin("dovralt"), "ABC"}, atom("FE"), d.path(), ENV);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r.out, " *** File ABC.EXP: File too large\n")) << r.out;
    EXPECT_TRUE(has(r.out, RESTORED)) << r.out;
    EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
    EXPECT_EQ(files_in(d.path()), std::vector<std::string>{"ABC.EXP"});
  }
}

// An interrupt at the step of a run that makes a file: the lock, a rewrite's new file, the
// backup, a new experiment. The signal is sent by a tracer as the step's system call is made.
TEST(RunGuard, AnInterruptAsARunMakesAFileLeavesNoTrace) {
  const std::string STRACE = "/usr/bin/strace";
  if (!test::exists(STRACE)) GTEST_SKIP() << "needs strace";
  struct Step {
    const char* what;
    std::string call, text;  // the first call of CALL whose traced line holds TEXT
    bool existing;
  } steps[] = {{"lock", "flock", "", true},
               {"new file of a rewrite", "fchmod", "", true},
               {"backup", "link", "", true},
               {"created experiment", "openat", "\"ABC.EXP\", O_RDWR|O_CREAT|O_EXCL", false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const std::string typed = step.existing ? atom("FE") : "Y\nA title\nX\n";
    test::TempDir traced;
    int when = 0;
    {
      test::TempDir d;
      if (step.existing) test::write_keyed(d.file("ABC.EXP"), experiment());
      test::run(STRACE, {"-o", traced.file("trace"), "-e", "trace=" + step.call, test::bin("dovralt"), "ABC"}, typed,
                d.path(), ENV);
      int n = 0;
      for (const auto& line : test::lines(test::read_file(traced.file("trace")))) {
        if (line.rfind(step.call + "(", 0) != 0) continue;
        ++n;
        if (line.find(step.text) != std::string::npos) {
          when = n;
          break;
        }
      }
    }
    ASSERT_GT(when, 0);
    test::TempDir d;
    if (step.existing) test::write_keyed(d.file("ABC.EXP"), experiment());
    const std::string before = step.existing ? test::read_file(d.file("ABC.EXP")) : "";
    auto r = test::run(STRACE,
                       {"-o", "/dev/null", "-e", "trace=" + step.call, "-e",
                        "inject=" + step.call + ":signal=SIGINT:when=" + std::to_string(when), test::bin("dovralt"),
                        "ABC"},
                       typed, d.path(), ENV);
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
  const std::regex NO_SPACE(R"( \*\*\* File [^ ]*ABC\.(EXP|NEW\.\w{6}): No space left on device\n)");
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
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(has(r.out, " *** ERROR - File ABC.EXP is write-protected (no one may write it); it is left unchanged ***\n"))
          << r.out;
      EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
      EXPECT_EQ(files_in(d.path()), std::vector<std::string>{"ABC.EXP"});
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
  test::write_keyed(d.file("ABC.EXP"), experiment());
  const std::string before = test::read_file(d.file("ABC.EXP"));
  std::filesystem::create_symlink("gone", d.file("ABC.O01"));
  std::filesystem::create_symlink("gone", d.file("ABC.NEW"));
  auto r = test::run(test::bin("dovralt"), {"ABC"}, "X\n", d.path(), ENV);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(test::read_file(d.file("ABC.O02")), before);
  EXPECT_TRUE(std::filesystem::is_symlink(d.file("ABC.O01")));
}

TEST(RunGuard, ALockFileThatIsALinkIsNotFollowed) {
  test::TempDir outside, d;
  test::write_keyed(d.file("ABC.EXP"), experiment());
  const std::string before = test::read_file(d.file("ABC.EXP"));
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
    test::write_keyed(d.file("ABC.EXP"), experiment());
    const std::string before = test::read_file(d.file("ABC.EXP"));
    auto r = test::run(test::bin("dovralt"), {name}, "X\n", d.path(), ENV);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.out, " *** ERROR - An experiment name may not be empty or hold a blank: \"")) << r.out;
    EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
    EXPECT_EQ(files_in(d.path()), std::vector<std::string>{"ABC.EXP"});
  }
}

}  // namespace
}  // namespace vorn
