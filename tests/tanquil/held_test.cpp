// The files a run holds: no output of TANQUIL replaces one of them, however it is named; names
// that are no regular file are refused without waiting; the plot's scratch file is the run's
// own; a hard copy that another run writes is left to it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/support.h"
#include "tests/tanquil/fixtures.h"

namespace vorn {
namespace {

using test::has;

const char* const NAME_Q = " Enter file name for text output of current bank data >";
const std::map<std::string, std::string> NULL_PLOT = {{"VORN_PLOT_DEVICE", "/null"}};

bool have_gs() { return test::run("/bin/sh", {"-c", "command -v gs"}, "").status == 0; }

// Whether ghostscript reads PATH as a whole PostScript file; "" when it does.
std::string gs_fault(const std::string& path) {
  test::RunResult gs =
      test::run("/bin/sh", {"-c", "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage \"$0\" 2>&1", path}, "");
  return gs.status == 0 && gs.out.empty() ? "" : "gs: " + gs.out;
}

// O given the name of a file the run holds at that moment: refused with what it is, asked again,
// the table written under the next name; the file held is as it was (or, being written, whole).
TEST(TanquilHeld, TextTableNeverReplacesAFileTheRunHolds) {
  const struct {
    const char* what;
    std::string screen, before, name, said, after;
    bool changes;  // the file held is written on by the run itself (a hard copy, a recording)
  } cases[] = {
      {"the macro file being replayed", "Z\nB\n", "@R\nm1.mac\n", "m1.mac", "the macro file being replayed", "", false},
      {"TANQUIL.PS being written", "Z\nB\n", "P\n\n", "TANQUIL.PS", "the hard copy this run is writing", "P\n\n",
       true},
      {"TANQUIL.HGL being written", "Z\nA\n", "P\n\n", "TANQUIL.HGL", "the hard copy this run is writing", "P\n\n",
       true},
      {"the active recording", "Z\nB\n", "@M\nrec.mac\n", "rec.mac", "the macro file being recorded", "@Q\n", true},
      {"a FIFO", "Z\nB\n", "", "fifo", "a pipe (FIFO)", "", false},
      {"a directory", "Z\nB\n", "", "folder", "a directory", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::write_kinds(dir);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
    // The replayed macro answers O with its own name, then gives the next name.
    test::write_file(dir.file("m1.mac"), "O\nm1.mac\nok.txt\n");
    const std::string macro = test::read_file(dir.file("m1.mac"));
    const std::string rest = c.name == "m1.mac" ? "" : "O\n" + c.name + "\nok.txt\n";
    test::RunResult r = test::run(test::bin("tanquil"), {}, c.screen + "tof.raw\nY\nY\n1\n" + c.before + rest + c.after + "X\n",
                                  dir.path(), NULL_PLOT, 20);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // A replayed answer is shown after the question.
    EXPECT_TRUE(has(r.out, NAME_Q + std::string(c.name == "m1.mac" ? " m1.mac\n" : "") + " *** The file " + c.name + " is " + c.said +
                               " - it is not overwritten; another name is needed ***\n" + NAME_Q))
        << r.out;
    EXPECT_EQ(test::read_file(dir.file("ok.txt")).substr(0, 16), "       TOF,ms   ");
    EXPECT_EQ(test::read_file(dir.file("m1.mac")), macro);
    if (c.name == "rec.mac") {
      EXPECT_EQ(test::read_file(dir.file("rec.mac")), "O\nrec.mac\nok.txt\n");
    }
    if (c.changes && c.name != "rec.mac") {
      const std::string copy = test::read_file(dir.file(c.name));
      EXPECT_FALSE(has(copy, "TOF,ms"));
      if (c.name == "TANQUIL.PS") {
        EXPECT_EQ(test::lines(copy).front(), "%!PS-Adobe-3.0");
        EXPECT_EQ(test::lines(copy).back(), "%%Trailer");
        if (have_gs()) {
          EXPECT_EQ(gs_fault(dir.file(c.name)), "");
        }
      }
    }
  }
}

// The peak list alike: it is neither appended to the hard copy being written nor written over it.
TEST(TanquilHeld, PeakListNeverGoesIntoTheHardCopy) {
  test::TempDir dir;
  test::write_kinds(dir);
  test::RunResult r = test::run_tanquil(dir, "tof.raw", "1\nP\n\nR\nI 1.005\nO\nN\nTANQUIL.PS\nok.lst\nX\nP\n\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, " Enter output file name > *** The file TANQUIL.PS is the hard copy this run is writing - it is "
                         "not overwritten; another name is needed ***\n Enter output file name >"))
      << r.out;
  const std::string ps = test::read_file(dir.file("TANQUIL.PS"));
  EXPECT_EQ(test::lines(ps).front(), "%!PS-Adobe-3.0");
  EXPECT_FALSE(has(ps, "Peak fit results"));
  if (have_gs()) {
    EXPECT_EQ(gs_fault(dir.file("TANQUIL.PS")), "");
  }
}

// A table or a peak list that cannot be opened says why, and the name is asked again.
TEST(TanquilHeld, TextTableThatCannotBeOpenedSaysWhy) {
  test::TempDir dir;
  test::write_kinds(dir);
  test::RunResult r = test::run_tanquil(dir, "tof.raw", "1\nO\nnone/t.txt\nok.txt\nX\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, NAME_Q + std::string(" *** The file none/t.txt cannot be opened: No such file or directory ***\n") +
                             NAME_Q))
      << r.out;
  EXPECT_TRUE(test::exists(dir.file("ok.txt")));

  r = test::run_tanquil(dir, "tof.raw", "1\nR\nI 1.005\nO\nN\nnone/p.lst\nok.lst\nX\nX\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, " Enter output file name > Unable to open file none/p.lst: No such file or directory\n"
                         " Enter output file name >"))
      << r.out;
  EXPECT_TRUE(has(test::read_file(dir.file("ok.lst")), "Peak fit results"));
}

// The hard copy under its own name would replace a file the run reads: it goes under another
// name, which is said, and the file read is as it was. DOVRALT's H alike with its raw file.
TEST(TanquilHeld, HardCopyNeverReplacesAFileTheRunReads) {
  test::TempDir dir;
  test::write_kinds(dir);
  ASSERT_EQ(rename(dir.file("tof.raw").c_str(), dir.file("TANQUIL.PS").c_str()), 0);
  const std::string raw = test::read_file(dir.file("TANQUIL.PS"));
  test::RunResult r = test::run_tanquil(dir, "TANQUIL.PS", "1\nP\n\nP\n\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(test::read_file(dir.file("TANQUIL.PS")), raw);
  EXPECT_TRUE(has(r.out, " *** The file TANQUIL.PS is the raw data file - it is not overwritten; this run's hard "
                         "copy is TANQUIL_2.PS ***\n"))
      << r.out;
  EXPECT_EQ(test::count(test::read_file(dir.file("TANQUIL_2.PS")), "showpage"), 2u);

  // An EPS file's name is asked again instead.
  ASSERT_EQ(rename(dir.file("TANQUIL.PS").c_str(), dir.file("RAWF.EPS").c_str()), 0);
  r = test::run_tanquil(dir, "RAWF.EPS", "1\nP\nmy title\nRAWF\nOK\n\nX\n", "Z\nC\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(test::read_file(dir.file("RAWF.EPS")), raw);
  EXPECT_TRUE(has(r.out, " > *** The file RAWF.EPS is the raw data file - it is not overwritten; another name is "
                         "needed ***\n Enter file name for EPS file (1-8chars. no extension) >"))
      << r.out;
  EXPECT_EQ(test::lines(test::read_file(dir.file("OK.EPS"))).front(), "%!PS-Adobe-3.0 EPSF-3.0");

  test::TempDir dov;
  test::write_keyed(dov.file("SILICON.EXP"), {"      DESCR   Hard copies", "     VERSION    6", " EXPR  NHST     0",
                                              "ZZZZZZZZZZZZ  Last EXP file record"});
  std::vector<std::string> scan = {"Scan", "BANK 1 20 20 CONS 1000 5 0 0 FXY"};
  for (int i = 0; i < 20; ++i) scan.push_back(std::to_string(1000 + 5 * i) + " 100");
  test::write_keyed(dov.file("SILICON.PS"), scan);
  test::write_keyed(dov.file("inst.prm"), {"INS   BANK      1", "INS   HTYPE   PXCR",
                                           "INS  1 ICONS   1.54060   1.54440       0.0                 0.5    0       0.5",
                                           "INS  1I ITYP    0    0.0000  180.0000         1",
                                           "INS  1PRCF1     2    6    0.0100",
                                           "INS  1PRCF11   0.100000E+01   0.200000E+01   0.300000E+01   0.400000E+01",
                                           "INS  1PRCF12   0.500000E+01   0.600000E+01"});
  const std::string before = test::read_file(dov.file("SILICON.PS"));
  r = test::run(test::bin("dovralt"), {"silicon"}, "H\nSILICON.PS\ninst.prm\n1\n1\nP\nZ\nB\n\n\nX\n", dov.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(test::read_file(dov.file("SILICON.PS")), before);
  EXPECT_TRUE(has(r.out, " *** The file SILICON.PS is the raw data file - it is not overwritten; this run's hard "
                         "copy is SILICON_2.PS ***\n"))
      << r.out;
  EXPECT_TRUE(test::exists(dov.file("SILICON_2.PS")));
}

// A hard copy file this user may not write is left as it is, and the copy goes under another name.
TEST(TanquilHeld, HardCopyLeavesAFileItMayNotWrite) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes every file";
  test::TempDir dir;
  test::write_kinds(dir);
  test::write_file(dir.file("TANQUIL.PS"), "a user's own file\n");
  ASSERT_EQ(chmod(dir.file("TANQUIL.PS").c_str(), 0444), 0);
  test::RunResult r = test::run_tanquil(dir, "tof.raw", "1\nP\n\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, " *** The file TANQUIL.PS is a file this run may not write - it is not overwritten; this "
                         "run's hard copy is TANQUIL_2.PS ***\n"))
      << r.out;
  EXPECT_EQ(test::read_file(dir.file("TANQUIL.PS")), "a user's own file\n");
  EXPECT_EQ(test::count(test::read_file(dir.file("TANQUIL_2.PS")), "showpage"), 1u);
}

// The plot's scratch file is made where TMPDIR says, under no name: a user's PLOTFL.TMP is
// left as it is, nothing is left in TMPDIR, and two runs never share one.
TEST(TanquilHeld, PlotScratchFileIsTheRunsOwn) {
  test::TempDir dir;
  test::write_kinds(dir);
  ASSERT_EQ(mkdir(dir.file("tmp").c_str(), 0700), 0);
  test::write_file(dir.file("PLOTFL.TMP"), "a user's own file\n");
  ASSERT_EQ(chmod(dir.file("PLOTFL.TMP").c_str(), 0444), 0);
  std::map<std::string, std::string> env = NULL_PLOT;
  env["TMPDIR"] = dir.file("tmp");
  test::RunResult r = test::run(test::bin("tanquil"), {}, "Z\nB\ntof.raw\nY\nY\n1\nP\n\nX\n", dir.path(), env);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(test::read_file(dir.file("PLOTFL.TMP")), "a user's own file\n");
  EXPECT_TRUE(test::files_in(dir.file("tmp")).empty());
  EXPECT_EQ(test::count(test::read_file(dir.file("TANQUIL.PS")), "showpage"), 1u);
  // Where it cannot be made, the run fails saying where and why.
  env["TMPDIR"] = dir.file("none");
  r = test::run(test::bin("tanquil"), {}, "Z\nB\ntof.raw\nY\nY\n1\nP\n\nX\n", dir.path(), env);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(has(r.out, " *** The plot's scratch file cannot be made in " + dir.file("none") +
                             "/: No such file or directory ***\n"))
      << r.out;
  EXPECT_EQ(test::read_file(dir.file("PLOTFL.TMP")), "a user's own file\n");
}

// In a directory the run may not write, the first plot names the file it cannot make. Root
// writes everywhere, so root runs the program as another user.
TEST(TanquilHeld, ReadOnlyDirectoryNamesTheHardCopy) {
  test::TempDir dir;
  test::write_kinds(dir);
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  const std::string typed = "Z\nB\ntof.raw\nY\nY\n1\nP\n\nX\n";
  test::RunResult r;
  if (geteuid() != 0) {
    r = test::run(test::bin("tanquil"), {}, typed, dir.path(), NULL_PLOT);
  } else {
    if (const std::string why = test::other_users_unavailable(); !why.empty()) GTEST_SKIP() << why;
    auto env = test::other_user_env();
    env["VORN_PLOT_DEVICE"] = "/null";
    r = test::run("/usr/bin/setpriv", test::as_user(47101, "", "tanquil", {}), typed, dir.path(), env);
  }
  chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(has(r.out, " *** File TANQUIL.PS: Permission denied\n")) << r.out;
  EXPECT_FALSE(has(r.out, "PLOTFL.TMP")) << r.out;
}

// Two runs side by side in one directory: the first writes TANQUIL.PS, the second finds it
// held and says where its own copy goes; both copies are whole.
TEST(TanquilHeld, TwoRunsInOneDirectoryKeepTheirHardCopies) {
  test::TempDir dir;
  test::write_kinds(dir);
  const std::string start = "Z\nB\ntof.raw\nY\nY\n1\nP\n\n";
  test::Process first(test::bin("tanquil"), {}, dir.path(), NULL_PLOT);
  first.send(start);
  ASSERT_TRUE(first.wait_for(" Data compressed to", 30)) << first.out();
  for (int tenths = 0; tenths < 300 && !has(test::read_file(dir.file("TANQUIL.PS")), "showpage"); ++tenths)
    usleep(100000);
  // The first page is written; the second run plots twice meanwhile.
  test::RunResult second = test::run(test::bin("tanquil"), {}, start + "P\n\nX\n", dir.path(), NULL_PLOT);
  first.send("P\n\nX\n");
  test::RunResult one = first.finish();
  ASSERT_EQ(one.status, 0) << one.out << one.err;
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_TRUE(has(second.out, " *** The file TANQUIL.PS is a hard copy that another run is writing - it is not "
                              "overwritten; this run's hard copy is TANQUIL_2.PS ***\n"))
      << second.out;
  EXPECT_FALSE(has(one.out, "it is not overwritten")) << one.out;
  for (const char* f : {"TANQUIL.PS", "TANQUIL_2.PS"}) {
    SCOPED_TRACE(f);
    const std::string ps = test::read_file(dir.file(f));
    EXPECT_EQ(test::count(ps, "showpage"), 2u);
    EXPECT_EQ(test::count(ps, "%!PS-Adobe-3.0"), 1u);
    if (have_gs()) {
      EXPECT_EQ(gs_fault(dir.file(f)), "");
    }
  }
}

}  // namespace
}  // namespace vorn
