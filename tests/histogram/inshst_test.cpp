// Histogram insertion from raw data and instrument parameter files: each case runs INSHST in a
// child process fed by a script of answers, so that the files' stops end only the child.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "editors/histogram/inshst.h"
#include "lib/base/layout.h"
#include "lib/base/stop.h"
#include "lib/base/units.h"
#include "lib/datafiles/rawfile.h"
#include "lib/expfile/expfile.h"
#include "tests/support/support.h"

namespace vorn {
namespace {

// Histogram list before and after, on the child's error output.
std::string list_of(int nhst, const Array1<std::string>& htyp) {
  // The types are indexed from 1 to NHST, so one histogram of type PNTR gives "NHST 1 PNTR", the
  // exact text the tests expect on the child's error output.
  std::string s = "NHST " + std::to_string(nhst);
  for (int j = 1; j <= nhst; ++j) s += " " + htyp[j];
  return s;
}

// INSHST (IHST) on the experiment TEST.EXP of DIR, answering from INPUT.
test::RunResult run_inshst(const test::TempDir& dir, int ihst, const std::string& input) {
  // The answers go to stdin.txt in the test's directory; the child opens it by that relative name
  // after changing into the directory.
  test::write_file(dir.file("stdin.txt"), input);
  // Flushing every stdio stream before the fork keeps buffered parent output from being written a
  // second time by the child.
  std::fflush(nullptr);
  const pid_t pid = fork();
  // The child exits with 99 if it cannot enter the directory or redirect its streams, and with 98
  // if the experiment does not open. The tests check only for 0 and 1, so these setup failures
  // cannot pass for a normal end or a stop.
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(99);
    if (!std::freopen("stdin.txt", "r", stdin) || !std::freopen("stdout.txt", "w", stdout) ||
        !std::freopen("stderr.txt", "w", stderr))
      _exit(99);
    // The experiment must already exist (Old) and is opened for direct access on unit 11.
    const int iexp = 11;
    if (unit_open(iexp, "TEST.EXP", FileStatus::Old, Access::Direct, 82) != IO_OK) _exit(98);
    int nhst = 0;
    // One slot per possible histogram, each four blanks until RDHSTTYP fills the first NHST of
    // them.
    Array1<std::string> htyp(MAXHST, std::string(4, ' '));
    // The count and types read here are what INSHST updates in place and what list_of prints
    // afterwards.
    RDHSTTYP(iexp, nhst, htyp);
    // Work buffers sized to the largest raw histogram, handed to INSHST for the counts and
    // positions it reads.
    std::vector<float> yobs(MAXRAWPTS), xpos(MAXRAWPTS);
    INSHST(iexp, nhst, htyp, ihst, yobs, xpos);
    // Pushes the unit's buffered screen text into stdout.txt before the child ends, so r.out holds
    // the whole dialog.
    unit_flush_stdout();
    // The updated list is the only thing written to stderr on a normal end, so the tests compare
    // r.err with it exactly.
    std::fprintf(stderr, "%s\n", list_of(nhst, htyp).c_str());
    // Closing with KEEP leaves the written records in TEST.EXP for the parent to read back.
    CLOSEISAM(iexp, "KEEP");
    // The child ends through stop(), as INSHST's own stops do, so only the parent runs the code
    // below.
    stop();
  }
  // The parent blocks until the child has ended, so both output files are complete before they are
  // read.
  int status = 0;
  waitpid(pid, &status, 0);
  test::RunResult r;
  // A child killed by a signal reports 128 plus the signal number, which cannot be mistaken for
  // the 0 or 1 of a normal end or a stop.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = test::read_file(dir.file("stdout.txt"));
  r.err = test::read_file(dir.file("stderr.txt"));
  return r;
}

bool has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

// Each search resumes one character past the previous match, so overlapping matches are counted
// too.
int count_of(const std::string& out, const std::string& text) {
  int n = 0;
  for (auto at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
  return n;
}

// A value of all 68 columns: a copy that reads by prefix would lose its last ones.
const std::string LONG68 = "   0.100000E+01   0.200000E+01   0.300000E+01   0.400000E+01  ABCDEF";

// Two time-of-flight banks; bank 2 has the 2 points (2000, 4) and (2010, 8).
const std::vector<std::string> TOF_RAW = {
    "TOF test data", "BANK 1 2 2 CONS 1000 5 0 0 FXY", "1000 1.0", "1005 2.0",
    "BANK 2 2 2 CONS 2000 10 0 0 FXY", "2000 4.0", "2010 8.0"};

// The two sets mirror the two banks of TOF_RAW: set 1 has profile records (PRCF1, PRCF11, PRCF12),
// set 2 has an ICOFF1 record instead. ITYP1 and ITYP2 fill the five-column field after each set's
// "I ITYP" key, for the tests that need set 2 to differ.
std::vector<std::string> tof_instrument(const std::string& ityp1 = "    0", const std::string& ityp2 = "    0") {
  return {
      "INS   BANK      2",
      "INS   HTYPE   PNTR",
      "INS  1 ICONS   7000.00      0.00      0.00",
      "INS  1BNKPAR     1.500   150.000",
      "INS  1I ITYP" + ityp1 + "    1.0000   20.0000         7",
      "INS  1PRCF1     1    6   0.01000",
      "INS  1PRCF11" + LONG68,
      "INS  1PRCF12   0.500000E+01   0.600000E+01",
      "INS  2 ICONS   5000.00      1.00     -2.00",
      "INS  2BNKPAR     1.500    90.000",
      "INS  2I ITYP" + ityp2 + "    1.0000   20.0000         7",
      "INS  2ICOFF1" + LONG68,
  };
}

// One constant-wavelength X-ray set (set 2 of 2; set 1 is missing).
const std::vector<std::string> PXC_RAW = {"T", "BANK 1 2 2 CONS 1000 5 0 0 FXY", "1000 1.0", "1005 2.0"};
// The BANK record counts one set, and only set 2 is present, so answering set 1 is refused and set
// 2 is accepted.
const std::vector<std::string> PXC_INSTRUMENT = {
    "INS   BANK      1",
    "INS   HTYPE   PXCR",
    "INS  2 ICONS   1.54060   1.54440       0.0                 0.5    0       0.5",
    "INS  2I ITYP    0    0.0000  180.0000         1",
    "INS  2PRCF1     2    6    0.0100",
    "INS  2PRCF11   0.100000E+01   0.200000E+01   0.300000E+01   0.400000E+01",
    "INS  2PRCF12   0.500000E+01   0.600000E+01",
};

// The three files use the names typed in FILES, all in one temporary directory that the child
// enters.
struct Files {
  test::TempDir dir;
  Files(const std::vector<std::string>& experiment, const std::vector<std::string>& raw,
        const std::vector<std::string>& instrument) {
    test::write_keyed(dir.file("TEST.EXP"), experiment);
    test::write_keyed(dir.file("data.raw"), raw);
    test::write_keyed(dir.file("inst.prm"), instrument);
  }
  // Records are read again on every call, so after a run they show what the child wrote.
  std::vector<std::string> records() const { return test::read_keyed(dir.file("TEST.EXP")); }
  // For a key that is absent the tests expect the text "<missing>".
  std::string value(const std::string& key) const { return test::keyed_value(records(), key); }
  // The file is read once for all pairs, and each mismatch names its key.
  void expect(const std::vector<std::pair<std::string, std::string>>& want) const {
    const auto recs = records();
    for (const auto& [key, v] : want) EXPECT_EQ(test::keyed_value(recs, key), v) << "'" << key << "'";
  }
};

// An experiment without histograms unless MORE gives its own count.
std::vector<std::string> experiment(const std::vector<std::string>& more = {}) {
  // The experiment starts with a VERSION record and ends with the ZZZZZZZZZZZZ record.
  std::vector<std::string> lines = {"     VERSION    6"};
  bool counted = false;
  // rfind with position 0 is a prefix test: a caller's own NHST record replaces the default count
  // of 0.
  for (const auto& l : more) counted = counted || l.rfind(" EXPR  NHST ", 0) == 0;
  if (!counted) lines.push_back(" EXPR  NHST     0");
  lines.insert(lines.end(), more.begin(), more.end());
  lines.push_back("ZZZZZZZZZZZZ");
  return lines;
}

// Answers the two file-name questions in their order: raw data first, then instrument parameters.
const std::string FILES = "data.raw\ninst.prm\n";
const std::string BANK_Q = " Enter bank number desired (<0 for list, 0 to quit) >";
const std::string SET_Q = " Enter instrument parameter set no. (<0 for list) >";

TEST(Checksum, ExclusiveOrOfTheBitPatternsLow28Bits) {
  struct Case {
    std::vector<float> counts;
    int sum;
  } cases[] = {
      {{}, 0},
      {{1.0f, 2.0f}, 0x0F800000},  // 0x3F800000 ^ 0x40000000, high nibble dropped
      {{1.0f, 1.0f}, 0},
      {{0.5f, 3.0f, -0.0f}, 0x0F400000},  // the sign bit is beyond the mask
  };
  // Each case follows from the XOR of the float bit patterns, as the comments in the table show.
  for (const Case& c : cases) EXPECT_EQ(counts_checksum(c.counts), c.sum);
}

TEST(Inshst, TimeOfFlightBankWithItsOwnSet) {
  Files f(experiment(), TOF_RAW, tof_instrument());
  // IHST 0 appends a new histogram, which takes NHST from 0 to 1. A time-of-flight bank uses the
  // set with its own number, so no set question is asked.
  test::RunResult r = run_inshst(f.dir, 0, FILES + "2\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, " The raw data file is : data.raw\n" + BANK_Q + " Reading histogram - please wait\n"
                         " Bank  2 DIFC =    5000.00 2-theta =     90.000\n")) << r.out;
  EXPECT_FALSE(has(r.out, SET_Q));
  EXPECT_EQ(r.err, "NHST 1 PNTR\n");
  // The checksum in CHANS is taken from the counts after division by the channel width (4/10 and
  // 8/10), written as one I10 field.
  const std::string sum = layout_write("(I10)", counts_checksum(std::vector<float>{0.4f, 0.8f}));
  f.expect({
      {" EXPR  HTYP1", "  PNTR"},
      {"HST  1 BANK ", "    2"},
      {"HST  1  HNAM", "  TOF test data"},
      {"HST  1  HFIL", "  data.raw"},
      {"HST  1  IFIL", "  inst.prm"},
      // Counts per microsecond: 4/10 and 8/10 (the last point takes the width before it).
      {"HST  1 CHANS", "         0         1         0" + sum + "         2"},
      // The set's four records under the same field names, whole; none of set 1.
      {"HST  1 ICONS", "   5000.00      1.00     -2.00"},
      {"HST  1BNKPAR", "     1.500    90.000"},
      {"HST  1I ITYP", "    0    1.0000   20.0000         7"},
      {"HST  1ICOFF1", LONG68},
      {"HST  1PRCF1 ", "<missing>"},
      // The default records follow.
      {"HST  1BAKGD ", "    4    4    Y    0    Y"},
      {"HST  1 ICONR", "   5000.00      1.00     -2.00"},
  });
}

TEST(Inshst, ConstantWavelengthAsksTheSet) {
  Files f(experiment(), PXC_RAW, PXC_INSTRUMENT);
  // A set below 1 lists the sets, a missing one is refused; then set 2.
  test::RunResult r = run_inshst(f.dir, 0, FILES + "1\n0\n1\n2\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string scan_q = " Enter scan number desired (<0 for list, 0 to quit) >";
  EXPECT_TRUE(has(r.out, scan_q + " Reading histogram - please wait\n" + SET_Q + " Available banks of data:\n")) << r.out;
  EXPECT_TRUE(has(r.out, SET_Q + " Instrument parameter set not found for this scan\n" + SET_Q +
                             " Scan  1 Lambda-1 =    1.54060 Lambda-2 =    1.54440 Polariz. =    0.50000\n"))
      << r.out;
  EXPECT_EQ(r.err, "NHST 1 PXCR\n");
  // 260046848 is 0x0F800000, the checksum of the counts 1.0 and 2.0 from the Checksum test, so
  // these constant-wavelength counts are stored undivided.
  f.expect({
      {"HST  1 BANK ", "    1"},
      {"HST  1 CHANS", "         0         1         0 260046848         2"},
      {"HST  1PRCF11", "   0.100000E+01   0.200000E+01   0.300000E+01   0.400000E+01"},
  });
}

// Paths that end the insertion with the experiment as it was.
TEST(Inshst, NothingWrittenWhenTheInsertionEnds) {
  // Every case must end with status 0, show its screen text, and leave TEST.EXP byte for byte as
  // it was.
  struct Case {
    const char* what;
    std::vector<std::string> experiment, instrument;
    std::string input, screen;
  } cases[] = {
      {"bank 0 quits; a list and an unknown bank ask again", experiment(), tof_instrument(), FILES + "-1\n7\n0\n",
       BANK_Q + " Available banks of data:\n Bank  1 DIFC =    7000.00 2-theta =    150.000\n"
                " Bank  2 DIFC =    5000.00 2-theta =     90.000\n" +
           BANK_Q + " Reading histogram - please wait\n bank not found - try again\n" + BANK_Q},
      {"a bank whose set has no constants", experiment(),
       {"INS   BANK      1", "INS   HTYPE   PNTR", "INS  1 ICONS   7000.00"}, FILES + "2\n",
       " Instrument parameter data not found for this bank\n"},
      {"a time-of-flight bank without its detector angle", experiment(),
       {"INS   BANK      2", "INS   HTYPE   PNTR", "INS  2 ICONS   5000.00      1.00     -2.00"}, FILES + "2\n",
       " Instrument parameter data not found for this bank\n"},
      {"shared set refused", experiment({" EXPR  NHST     1", " EXPR  HTYP1  PNTR", "HST  1I ITYP    1    1.0000   20.0000         7"}),
       tof_instrument("    0", "    3"), FILES + "2\nN\n",
       " WARNING - instrument data for this bank also used for histogram  1\n Do you want to continue (Y/<N>) ?"},
      {"phases present, no profile records in the set", experiment({" EXPR NPHAS     1    0    0    0    0    0    0    0    0"}),
       tof_instrument(), FILES + "2\n",
       " *** Instrument parameter set 2 has no profile coefficients \"PRCF1\" - histogram not inserted ***\n"},
      {"a 100th histogram", experiment({" EXPR  NHST    99"}), tof_instrument(), "",
       " *** This experiment has 99 histograms - no more can be added ***\n"},
  };
  // Each case gets a fresh directory, so no case sees another's files.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Files f(c.experiment, TOF_RAW, c.instrument);
    // The raw bytes are kept, so any rewrite counts as a change, not only a changed value.
    const auto before = test::read_file(f.dir.file("TEST.EXP"));
    test::RunResult r = run_inshst(f.dir, 0, c.input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, c.screen)) << r.out;
    EXPECT_EQ(test::read_file(f.dir.file("TEST.EXP")), before);
  }
}

// Both existing histograms carry the same ITYP record and the same CHANS as bank 2 will produce,
// which sets off both kinds of warning.
TEST(Inshst, SharedSetAndIdenticalData) {
  // Histograms 1 and 2 hold bank 2's data, measured with set 2's instrument (identifier 7).
  const std::string chans = "HST  1 CHANS         0         1         0" +
                            layout_write("(I10)", counts_checksum(std::vector<float>{0.4f, 0.8f})) + "         2";
  const std::vector<std::string> two = {" EXPR  NHST     2", " EXPR  HTYP1  PNTR PNTR",
                                        "HST  1I ITYP    1    1.0000   20.0000         7", chans,
                                        "HST  2I ITYP    1    1.0000   20.0000         7", "HST  2" + chans.substr(6)};
  const std::string warn = " WARNING - instrument data for this bank also used for histogram";
  const std::string same = " WARNING - this histogram is identical to histogram number";
  struct Case {
    const char* what;
    std::string answers;
    int questions;
    // The number of shared-set questions expected, and whether histogram 3 is written in the end.
    bool inserted;
  } cases[] = {
      {"yes at once: no second question", "Y\nX\n", 1, true},
      {"no, then yes", "N\nY\nX\n", 2, true},
      // The identical-data warnings follow; the refusal stands.
      {"no twice", "N\nN\n", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Files f(experiment(two), TOF_RAW, tof_instrument("    0", "    3"));
    // Bank 2 is chosen, then each case's answers follow for the warning questions.
    test::RunResult r = run_inshst(f.dir, 0, FILES + "2\n" + c.answers);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count_of(r.out, warn), c.questions) << r.out;
    // Both identical-data warnings appear in every case, whatever was answered.
    EXPECT_TRUE(has(r.out, same + "  1\n" + same + "  2\n")) << r.out;
    EXPECT_EQ(f.value("HST  3 BANK "), c.inserted ? "    2" : "<missing>");
    // A refusal leaves the count at 2; an acceptance appends a third PNTR.
    EXPECT_EQ(r.err, c.inserted ? "NHST 3 PNTR PNTR PNTR\n" : "NHST 2 PNTR PNTR\n");
  }
}

TEST(Inshst, ReplacesAHistogram) {
  // Histogram 3 holds these data already: its own data are no reason to warn.
  const std::string chans = "HST  3 CHANS         0         1         0" +
                            layout_write("(I10)", counts_checksum(std::vector<float>{0.4f, 0.8f})) + "         2";
  // Histogram 3 starts as type PNTD with a DUMMY record and a MINE record; only the type and the
  // records INSHST itself writes should change.
  Files f(experiment({" EXPR  NHST     3", " EXPR  HTYP1  PXCR PXCR PNTD", "HST  3 DUMMY    1", chans,
                      "HST  3MINE    kept"}),
          TOF_RAW, tof_instrument());
  // IHST 3 replaces histogram 3 in place instead of appending.
  test::RunResult r = run_inshst(f.dir, 3, FILES + "2\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The replaced histogram's own CHANS matches the new data, yet no warning of any kind may
  // appear.
  EXPECT_FALSE(has(r.out, "WARNING")) << r.out;
  EXPECT_EQ(r.err, "NHST 3 PXCR PXCR PNTR\n");
  // DUMMY is removed while MINE survives, and no fourth histogram appears.
  f.expect({
      {" EXPR  HTYP1", "  PXCR PXCR PNTR"},
      {"HST  3 BANK ", "    2"},
      {"HST  3 DUMMY", "<missing>"},
      {"HST  3MINE  ", "  kept"},
      {"HST  4 BANK ", "<missing>"},
  });
}

TEST(Inshst, PhasesGetTheirPairRecordsFromTheSet) {
  Files f(experiment({" EXPR NPHAS     1    0    0    0    0    0    0    0    0"}), TOF_RAW, tof_instrument());
  // Bank 1 is chosen because only set 1 has profile records. With one phase present, they are
  // copied to the HAP1 records, and LONG68 is copied whole.
  test::RunResult r = run_inshst(f.dir, 0, FILES + "1\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  f.expect({
      {"HAP1 1PRCF  ", "    1    6   0.01000"},
      {"HAP1 1PRCF 1", LONG68},
      {"HAP1 1PRCF 2", "   0.500000E+01   0.600000E+01"},
  });
}

// A name that does not open stops the run with status 1, and the STOP text is all that reaches
// stderr.
TEST(Inshst, MissingFilesAndRecordsStopTheRun) {
  struct Case {
    const char* what;
    std::string input, err;
  } cases[] = {
      {"raw file", "nothing.raw\n", "STOP Error: RAW file not found: nothing.raw statement executed\n"},
      {"instrument file", "data.raw\nnothing.prm\n",
       "STOP Error: INST file not found: nothing.prm statement executed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Files f(experiment(), TOF_RAW, tof_instrument());
    test::RunResult r = run_inshst(f.dir, 0, c.input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
  // The instrument file holds only its BANK record; with no HTYPE record, the run stops on the
  // record lookup.
  Files f(experiment(), TOF_RAW, {"INS   BANK      2"});
  test::RunResult r = run_inshst(f.dir, 0, FILES);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(has(r.out, " ISAM record with KEY = \"INS   HTYPE\" has problems.")) << r.out;
}

// Names are checked as they are typed and the set's numbers before anything is written: a name
// the record could not keep is asked again, a value that does not read refuses the insertion.
TEST(Inshst, NamesAndValuesAreCheckedWhereTaken) {
  // Prefixing "./" keeps the name pointing at data.raw while it grows in steps of two: 8, 10, …
  // 66, then 68, the first length over 66.
  std::string longer = "data.raw";
  while (longer.size() <= 66) longer = "./" + longer;
  // Replaces one record of tof_instrument by index: 2 is set 1's ICONS, 4 its I ITYP, 5 its PRCF1
  // and 6 its PRCF11.
  auto with = [](std::size_t at, const std::string& line) {
    std::vector<std::string> inst = tof_instrument();
    inst[at] = line;
    return inst;
  };
  const std::string control = " *** A file name cannot hold a control character (tab, escape and the like) - try again ***\n";
  const std::string too_long = " *** The file name is longer than the 66 characters kept for it - try again ***\n";
  const struct {
    const char* what;
    std::vector<std::string> instrument;
    std::string input, said;
  } cases[] = {
      {"raw name with an escape", tof_instrument(), "da\x1bta.raw\n" + FILES + "0\n",
       control + " Enter raw histogram input file name >"},
      {"instrument name with a delete", tof_instrument(), "data.raw\ninst\x7f.prm\ninst.prm\n0\n",
       control + " Enter instrument parameter file name >"},
      {"raw name too long", tof_instrument(), longer + "\n" + FILES + "0\n",
       too_long + " Enter raw histogram input file name >"},
      {"instrument name too long", tof_instrument(), "data.raw\n" + longer + "\ninst.prm\n0\n",
       too_long + " Enter instrument parameter file name >"},
      {"profile coefficient NaN", with(6, "INS  1PRCF11            NaN   0.200000E+01"), FILES + "1\n",
       " *** Instrument parameter record INS  1PRCF11 does not read - histogram not inserted ***\n"},
      {"spectrum limit Inf", with(4, "INS  1I ITYP    0       Inf   20.0000         7"), FILES + "1\n",
       " *** Instrument parameter record INS  1I ITYP does not read - histogram not inserted ***\n"},
      {"constant that is a word", with(2, "INS  1 ICONS   7000.00      abc      0.00"), FILES + "1\n",
       " *** Instrument parameter record INS  1 ICONS does not read - histogram not inserted ***\n"},
      {"profile header cut-off NaN", with(5, "INS  1PRCF1     1    6       NaN"), FILES + "1\n",
       " *** Instrument parameter record INS  1PRCF1  does not read - histogram not inserted ***\n"},
  };
  // Both kinds of check leave the run with status 0 and TEST.EXP unchanged.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Files f(experiment(), TOF_RAW, c.instrument);
    const std::string before = test::read_file(f.dir.file("TEST.EXP"));
    test::RunResult r = run_inshst(f.dir, 0, c.input);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, c.said)) << r.out;
    EXPECT_EQ(test::read_file(f.dir.file("TEST.EXP")), before);
  }
}

// A name that stands for a directory, a device or a pipe is said to be what it is (not that it
// is missing), and the run stops as for a file that does not open.
TEST(Inshst, FilesThatAreNoRegularFileAreSaidWhatTheyAre) {
  // "/etc" and "/dev/zero" are absolute names; "pipe" is resolved inside the test directory, where
  // a FIFO of that name is made for each case.
  const struct {
    const char* what;
    std::string input, said, err;
  } cases[] = {
      {"raw directory", "/etc\n", " *** ERROR - File /etc is a directory, not a regular file ***\n", "RAW"},
      {"raw pipe", "pipe\n", " *** ERROR - File pipe is a pipe (FIFO), not a regular file ***\n", "RAW"},
      {"instrument device", "data.raw\n/dev/zero\n",
       " *** ERROR - File /dev/zero is a device, not a regular file ***\n",
       "INST"},
      {"instrument pipe", "data.raw\npipe\n", " *** ERROR - File pipe is a pipe (FIFO), not a regular file ***\n",
       "INST"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Files f(experiment(), TOF_RAW, tof_instrument());
    ASSERT_EQ(mkfifo(f.dir.file("pipe").c_str(), 0600), 0);
    test::RunResult r = run_inshst(f.dir, 0, c.input);
    // Each of these files stops the run with status 1, and the STOP text names which file (RAW or
    // INST) could not be opened.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.out, c.said)) << r.out;
    EXPECT_EQ(r.err, "STOP Error: Unable to open " + c.err + " file statement executed\n");
  }
}

// The histogram's type comes from the instrument file: one that is no powder type the
// insertion knows, or that holds a control character, is refused before anything is asked.
TEST(Inshst, InstrumentFileOfAnUnknownTypeIsRefused) {
  // "P\x7f" "CR" is split into two literals because a hex escape takes every hex digit that
  // follows, and "\x7fC" would be read as a single character. The shown text puts a blank for each
  // control character.
  const struct {
    std::string type, shown;
  } cases[] = {{"\x01XCR", " XCR"}, {"QQQQ", "QQQQ"}, {"SXCR", "SXCR"}, {"P\x7f" "CR", "P CR"}, {"P\tCR", "P CR"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    std::vector<std::string> instrument = PXC_INSTRUMENT;
    // Index 1 of PXC_INSTRUMENT is its HTYPE record.
    instrument[1] = "INS   HTYPE   " + c.type;
    Files f(experiment(), PXC_RAW, instrument);
    const std::string before = test::read_file(f.dir.file("TEST.EXP"));
    // The answers for scan and set are given but must never be asked, since the refusal comes
    // first.
    test::RunResult r = run_inshst(f.dir, 0, FILES + "1\n2\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has(r.out, " *** ERROR - Instrument file inst.prm has histogram type \"" + c.shown +
                               "\", not a powder type PNT, PNC, PXC or PXE ***\n"))
        << r.out;
    EXPECT_FALSE(has(r.out, "number desired")) << r.out;
    EXPECT_EQ(test::read_file(f.dir.file("TEST.EXP")), before);
  }
}

}  // namespace
}  // namespace vorn
