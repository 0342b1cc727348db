// An experiment file of an older layout, converted when DOVRALT opens it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/support.h"

namespace vorn {
namespace {

using test::rec;

// Record keys are twelve characters wide and padded with spaces, in the same form rec and
// keyed_value take them.
const std::string DESCR = "      DESCR ", VERSION = "     VERSION", LAST = "ZZZZZZZZZZZZ";

using test::has;

// Edits ABC.EXP, named here in lower case, in the scratch directory. VORN points at the source
// tree, where the version-zero conversion finds the atom data file.
test::RunResult dovralt(const test::TempDir& d, const std::string& input) {
  return test::run(test::bin("dovralt"), {"abc"}, input, d.path(), {{"VORN", VORN_TEST_SOURCE_DIR}});
}

// Backups of ABC.EXP holding exactly these bytes.
int backups_holding(const test::TempDir& d, const std::string& bytes) {
  int n = 0;
  // Counts the entries whose names start with ABC.O, such as ABC.O01. ABC.EXP itself never matches
  // that prefix.
  for (auto& e : std::filesystem::directory_iterator(d.path())) {
    const std::string name = e.path().filename().string();
    if (name.rfind("ABC.O", 0) == 0 && test::read_file(e.path().string()) == bytes) ++n;
  }
  return n;
}

// A version 5 file with one histogram and one phase. The expected records below show, for example,
// the SCALE key becoming PHSFR and the INST key gaining the histogram number 1.
TEST(Upgrade, VersionFiveFileIsConvertedAndKeptAsItWas) {
  test::TempDir d;
  test::write_keyed(d.file("ABC.EXP"),
                    {rec(DESCR, "  Old"), rec(VERSION, "    5"), rec(" EXPR  NHST ", "    1"),
                     rec(" EXPR  HTYP1", "  PXC "),
                     rec(" EXPR NPHAS ", "    1    0    0    0    0    0    0    0    0"),
                     rec("HAP1 1SCALE ", "   1.00000"),
                     rec("HAP1 1PREFOR", "   1.00000   0.00000   0.00000   1.00000    Y    2"),
                     rec("LEQV SCAL  1", "    1    2"), rec("LEQV SCAL2 1", "  1:4"), rec("LEQV PRFO   ", "    1"),
                     rec("INST  ABCDEF", "  x"), rec(LAST, "  Last")});
  const std::string before = test::read_file(d.file("ABC.EXP"));
  auto r = dovralt(d, "X\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The first open only reads and warns; the second converts.
  EXPECT_TRUE(has(r.out, " **** WARNING *****   This is an old EXP file\n"
                         "  It is version   5 and current files are version   6\n")) << r.out;
  EXPECT_TRUE(has(r.out, "The EXP file was converted to version 6\n")) << r.out;
  // The deleted record is echoed on its own line, between this header and the closing text.
  EXPECT_TRUE(has(r.out, " ***** Record: \nLEQV SCAL2 1  1:4")) << r.out;
  EXPECT_TRUE(has(r.out, " deleted *****\n")) << r.out;
  const auto recs = test::read_keyed(d.file("ABC.EXP"));
  // PREFOR's four numbers and "Y" come back under PREFO1 as five numbers, led by an added 1.00000,
  // with "YN".
  const std::pair<std::string, std::string> expected[] = {
      {VERSION, "    6"},
      {"HAP1 1PHSFR ", "   1.00000"},
      {"HAP1 1PREFO1", "   1.00000   1.00000   0.00000   0.00000   1.00000   YN    2"},
      {"HAP1 1NAXIS ", "    1"},
      {"LEQV PHSFR 1", "    1    2"},
      {"LEQV POR1   ", "    1"},
      {"INST 1ABCDEF", "  x"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(test::keyed_value(recs, key), value) << key;
  // Each old key must come back as the text keyed_value gives for a key the file lacks.
  for (const char* gone : {"HAP1 1SCALE ", "HAP1 1PREFOR", "LEQV SCAL  1", "LEQV SCAL2 1", "LEQV PRFO   ", "INST  ABCDEF"})
    EXPECT_EQ(test::keyed_value(recs, gone), "<missing>") << gone;
  // Exactly one backup, not one per open, holds the untouched version 5 bytes.
  EXPECT_EQ(backups_holding(d, before), 1);
}

TEST(Upgrade, VersionZeroAtomTypesComeFromTheAtomDataFile) {
  test::TempDir d;
  // A 68-character type record with FE in columns 0-3 and ABCDEFGHIJK in columns 50-60. After
  // conversion those letters are expected at columns 10-20, that is, FE followed by six spaces.
  std::string atyp(68, ' ');
  atyp.replace(0, 4, "  FE");
  atyp.replace(50, 11, "ABCDEFGHIJK");
  test::write_keyed(d.file("ABC.EXP"), {rec(DESCR, "  Old"), rec(" EXPR  NATYP", "    1"), rec(" EXPR ATYP 1", atyp),
                                        rec(" EXPR FFAC1A", "old form factor"), rec(LAST, "  Last")});
  auto r = dovralt(d, "X\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const auto recs = test::read_keyed(d.file("ABC.EXP"));
  EXPECT_EQ(test::keyed_value(recs, VERSION), "    6");
  EXPECT_EQ(test::keyed_value(recs, " EXPR ATYP 1"), "  FE      ABCDEFGHIJK");
  EXPECT_NE(test::keyed_value(recs, " AFAC FE    "), "<missing>");
  // Checks the first ten characters, so every FFAC key of any atom counts.
  for (const auto& line : recs) EXPECT_NE(line.substr(0, 10), " EXPR FFAC") << line;
}

// The converted file is kept as a backup too before the command; a run that then fails leaves
// only the file as it was, and no backup of a state that never stood under the experiment's name.
TEST(Upgrade, ARunThatFailsAfterTheConversionLeavesNoBackup) {
  test::TempDir d;
  test::write_keyed(d.file("ABC.EXP"), {rec(DESCR, "  Old"), rec(VERSION, "    5"), rec(LAST, "  Last")});
  const std::string before = test::read_file(d.file("ABC.EXP"));
  // With no input at all, the command prompt reads end of input and the run exits with status 1.
  auto r = dovralt(d, "");  // the input ends at the command prompt
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(has(r.out, "The EXP file was converted to version 6\n")) << r.out;
  EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
  // Every entry in the directory is listed, so any leftover backup or temporary file would fail
  // the check.
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(d.path())) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"ABC.EXP"});
}

// A large file, so that the conversion takes long enough to be killed in the middle of it.
std::vector<std::string> many_histograms() {
  // Ninety-nine histograms over nine phases gives 891 SCALE and PREFOR pairs, 1782 records, all
  // for the conversion to rename.
  std::vector<std::string> lines = {rec(DESCR, "  Old"), rec(VERSION, "    5"), rec(" EXPR  NHST ", "   99"),
                                    rec(" EXPR NPHAS ", "    1    1    1    1    1    1    1    1    1"), rec(LAST)};
  for (int k = 1; k <= 9; ++k) lines.push_back(rec(" EXPR  HTYP" + std::to_string(k), "  PXC  PXC  PXC  PXC  PXC  PXC  PXC  PXC  PXC  PXC  PXC  PXC "));
  for (int h = 1; h <= 99; ++h)
    for (int p = 1; p <= 9; ++p) {
      char hap[8];
      // The histogram number is right-aligned in two columns: p=3, h=7 gives "HAP3 7" and h=42
      // gives "HAP342". With SCALE or PREFOR that makes a twelve-character key, and the six
      // characters plus the terminator fit in hap.
      std::snprintf(hap, sizeof hap, "HAP%d%2d", p, h);
      lines.push_back(rec(std::string(hap) + "SCALE ", "   1.00000"));
      lines.push_back(rec(std::string(hap) + "PREFOR", "   1.00000   0.00000   0.00000   1.00000    Y    2"));
    }
  return lines;
}

TEST(Upgrade, AKillDuringTheConversionLeavesTheOldFileOrABackupOfIt) {
  // A fixed seed keeps the twelve kill delays, between 0 and 150 ms, the same on every run.
  std::mt19937 rng(17);
  std::uniform_int_distribution<int> delay_us(0, 150000);
  for (int trial = 0; trial < 12; ++trial) {
    test::TempDir d;
    test::write_keyed(d.file("ABC.EXP"), many_histograms());
    const std::string before = test::read_file(d.file("ABC.EXP"));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Exit codes 99 and 98 tell a failed chdir or exec apart from a killed run.
      if (chdir(d.path().c_str()) != 0) _exit(99);
      setenv("VORN", VORN_TEST_SOURCE_DIR, 1);
      FILE* in = std::tmpfile();
      std::fputs("X\n", in);
      // Without the rewind, the child's stdin would start at the end of the temporary file and
      // dovralt would read no answer.
      std::rewind(in);
      dup2(fileno(in), 0);
      FILE* out = std::fopen("/dev/null", "w");
      dup2(fileno(out), 1);
      execl(test::bin("dovralt").c_str(), "dovralt", "abc", static_cast<char*>(nullptr));
      _exit(98);
    }
    // The kill can land before the conversion starts, during it, or after it has ended.
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string now = test::read_file(d.file("ABC.EXP"));
    // Either the file was never replaced, or the original bytes survive in exactly one backup.
    EXPECT_TRUE(now == before || backups_holding(d, before) == 1) << "trial " << trial;
  }
}

}  // namespace
}  // namespace vorn
