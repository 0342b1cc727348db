// What a run reads it reads whole, or it stops with the experiment as it was: read errors in the
// raw file, experiment files not made of whole records, a name longer than its field, a missing
// atom data file.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lib/base/text.h"
#include "tests/support/support.h"

namespace vorn {
namespace {

using test::has;
using test::rec;

// Used to inject read errors and to list opens; tests that need it skip without it.
const std::string STRACE = "/usr/bin/strace";
const std::string RESTORED = " *** ABC.EXP is restored as it was before this run ***\n";

// ABC.EXP with phase 1 in 'P 1' and no atoms, and the run's input files.
struct Experiment {
  // before holds the file's exact bytes as written, for the byte-for-byte comparison after a
  // failed run.
  test::TempDir dir;
  std::string before;
  // files maps extra file names to their contents, written beside ABC.EXP.
  explicit Experiment(const std::map<std::string, std::string>& files = {}) {
    test::write_keyed(dir.file("ABC.EXP"),
                      {rec("      DESCR ", "  Reads"), rec("     VERSION", "    6"), rec(" EXPR  NHST ", "    0"),
                       rec(" EXPR NPHAS ", "    1" + std::string(40, ' ')), rec("CRS1    PNAM", "phase one"),
                       rec("CRS1   NATOM", "    0"), rec("CRS1  SG SYM", "  P 1"),
                       rec("ZZZZZZZZZZZZ", "  Last EXP file record")});
    for (const auto& [name, text] : files) test::write_file(dir.file(name), text);
    before = test::read_file(dir.file("ABC.EXP"));
  }
  // A failed run: exit 1, the experiment as it was and no file of its own left behind.
  void expect_unchanged(const test::RunResult& r, const std::vector<std::string>& files) const {
    // Status 1, ABC.EXP byte-identical to before, and exactly the listed files in the directory,
    // so no scratch or backup file remains.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(test::read_file(dir.file("ABC.EXP")), before);
    EXPECT_EQ(test::files_in(dir.path()), files);
  }
};

TEST(DovraltReads, AReadErrorInTheRawFileStopsTheRun) {
  if (!test::exists(STRACE)) GTEST_SKIP() << "needs strace";
  // A title, a BANK line and 3000 points make a raw file long enough to be read in several calls.
  std::vector<std::string> raw = {"Many points", "BANK 1 3000 3000 CONS 1000 5 0 0 FXY"};
  for (int i = 0; i < 3000; ++i) raw.push_back(std::to_string(1000 + 5 * i) + " " + std::to_string(i % 97 + 1) + ".0");
  std::string text;
  for (const std::string& l : raw) text += l + "\n";
  while (text.size() % 80 == 0 || text.size() % 82 == 0) text += "#\n";  // read as lines, by read()
  const std::string inst = test::keyed_text(
      {"INS   BANK      1", "INS   HTYPE   PXCR",
       "INS  1 ICONS   1.54060   1.54440       0.0                 0.5    0       0.5",
       "INS  1I ITYP    0    0.0000  180.0000         1", "INS  1PRCF1     2    6    0.0100",
       "INS  1PRCF11   0.100000E+01   0.200000E+01   0.300000E+01   0.400000E+01",
       "INS  1PRCF12   0.500000E+01   0.600000E+01"});
  const struct {
    const char* what;
    std::string data, call;
    int when;
  } cases[] = {{"text, as it is copied", text, "read", 3},
               {"82-byte records, as their form is checked", test::keyed_text(raw), "pread64", 2},
               {"82-byte records, among the points", test::keyed_text(raw), "pread64", 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Experiment e({{"data.raw", c.data}, {"inst.prm", inst}});
    // -P traces only calls on data.raw, and inject makes the chosen call fail with EIO. The input
    // then reads that file with inst.prm.
    const test::RunResult r = test::run(STRACE,
                                        {"-o", "/dev/null", "-P", e.dir.file("data.raw"), "-e", "trace=" + c.call, "-e",
                                         "inject=" + c.call + ":error=EIO:when=" + std::to_string(c.when),
                                         test::bin("dovralt"), "abc"},
                                        "H\ndata.raw\ninst.prm\n1\n1\nX\n", e.dir.path());
    EXPECT_TRUE(has(r.out, " *** File data.raw: Input/output error\n")) << r.out;
    // The run must stop before reporting the conversion as complete.
    EXPECT_FALSE(has(r.out, "Conversion to scratch complete")) << r.out;
    EXPECT_TRUE(has(r.out, RESTORED)) << r.out;
    e.expect_unchanged(r, {"ABC.EXP", "data.raw", "inst.prm"});
  }
}

TEST(DovraltReads, AFileNotOfWholeRecordsIsRefusedBeforeAnythingIsWritten) {
  std::vector<std::string> lines = {rec("      DESCR ", "  T"), rec("     VERSION", "    6"), rec(" EXPR  NHST ", "    0")};
  // Fifteen padding records bring the file to 19 records.
  for (int i = 0; i < 15; ++i) lines.push_back(rec("ZPAD" + std::to_string(10000000 + i), "  padding"));
  lines.push_back(rec("ZZZZZZZZZZZZ", "  Last EXP file record"));
  std::string short_long;
  for (std::size_t i = 0; i < lines.size(); ++i)
    short_long += (i == 3 ? lines[i].substr(0, 79) : i == 11 ? fit(lines[i], 80) + "x" : fit(lines[i], 80)) + "\r\n";
  std::string lf_only;
  for (const std::string& l : lines) lf_only += fit(l, 80) + "\n";
  while (lf_only.size() % 82 != 0) lf_only += fit("ZPAD", 80) + "\n";
  const struct {
    const char* what;
    std::string data, why;
  } cases[] = {{"CR LF, a line a byte short and a later one a byte long", short_long, "record 4 does not"},
               {"line feeds only, a multiple of 82 bytes", lf_only, "record 1 does not"},
               {"a part record at the end", test::keyed_text(lines) + "ZZ", "its last 2 bytes are no whole record"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir d;
    test::write_file(d.file("ABC.EXP"), c.data);
    const test::RunResult r = test::run(test::bin("dovralt"), {"abc"}, "A\n1\n1\n", d.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.out, " *** ERROR - File ABC.EXP is not made of 82-byte records that end in CR LF (" + c.why +
                               "); it is left unchanged ***\n"))
        << r.out;
    // The refusal comes before any old-layout conversion is tried.
    EXPECT_FALSE(has(r.out, "This is an old EXP file")) << r.out;
    EXPECT_EQ(test::read_file(d.file("ABC.EXP")), c.data);
    EXPECT_EQ(test::files_in(d.path()), std::vector<std::string>{"ABC.EXP"});
  }
}

TEST(DovraltReads, ANameLongerThanItsFieldIsRefused) {
  // Its first 255 characters name ABC, which was edited in its place.
  std::string name;
  // 126 "./" make 252 characters; "abc/" brings the total to 256, so character 255 is the "c" of
  // abc. 18 more "./" and "abcdefgh" make 300.
  for (int i = 0; i < 126; ++i) name += "./";
  name += "abc/";
  for (int i = 0; i < 18; ++i) name += "./";
  name += "abcdefgh";
  ASSERT_EQ(name.size(), 300u);
  Experiment e;
  const test::RunResult r = test::run(test::bin("dovralt"), {name}, "A\n1\n1\nFE 0 0 0 / / I /\n", e.dir.path());
  EXPECT_TRUE(has(r.out, " *** ERROR - The experiment name given has 300 characters; at most 255 can be used ***\n"))
      << r.out;
  e.expect_unchanged(r, {"ABC.EXP"});
}

TEST(DovraltReads, AtomsNeedTheAtomDataFile) {
  Experiment e;
  test::TempDir vorn;
  const test::RunResult r =
      test::run(test::bin("dovralt"), {"abc"}, "A\n1\n1\nFE 0.1 0.2 0.3 1 / I 0.02\n", e.dir.path(), {{"VORN", vorn.path()}});
  EXPECT_TRUE(has(r.out, " **** The atom data file " + vorn.file("data/atmdata.dat") +
                             " cannot be opened: No such file or directory ****\n"
                             " **** It is data/atmdata.dat in the directory named by the environment variable VORN ****\n"))
      << r.out;
  EXPECT_TRUE(has(r.out, RESTORED)) << r.out;
  e.expect_unchanged(r, {"ABC.EXP"});
  // The failed open creates nothing in the VORN directory.
  EXPECT_EQ(test::files_in(vorn.path()), std::vector<std::string>{});

  // where it exists it is opened for reading only
  if (!test::exists(STRACE)) GTEST_SKIP() << "needs strace";
  Experiment ok;
  test::TempDir traced;
  // Traces both open and openat, so every open of the atom data file is listed whichever call
  // makes it.
  const test::RunResult t = test::run(STRACE, {"-o", traced.file("trace"), "-e", "trace=open,openat", test::bin("dovralt"), "abc"},
                                      "A\n1\n1\nFE 0.1 0.2 0.3 1 / I 0.02\n", ok.dir.path(), {{"VORN", VORN_TEST_SOURCE_DIR}});
  ASSERT_EQ(t.status, 0) << t.out;
  int opens = 0;
  for (const std::string& line : test::lines(test::read_file(traced.file("trace")))) {
    if (!has(line, "/data/atmdata.dat\"")) continue;
    ++opens;
    EXPECT_TRUE(has(line, "O_RDONLY") && !has(line, "O_CREAT")) << line;
  }
  // At least one open must have been seen, so an empty trace cannot pass the check above.
  EXPECT_GT(opens, 0);
}

}  // namespace
}  // namespace vorn
