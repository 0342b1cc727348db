// The histogram editor on an inserted histogram and the data limits, run in this process with
// a typed script: the records each command leaves and the screen lines that matter.
#include <sys/stat.h>

#include <climits>
#include <span>

#include <gtest/gtest.h>

#include "editors/histogram/hstmnu.h"
#include "editors/histogram/setdmin.h"
#include "lib/dialog/dialog.h"
#include "tests/histogram/experiment.h"

namespace vorn {
namespace {

using test::OpenExperiment;

using test::rec;

// Channel record in seven columns: the tests read the second as the compression factor, the fifth
// as the spectrum's 3000 channels, and the last two five-column fields as sampling factor 4 and
// seed 777, which the S command writes back to back.
const std::string CHANS = "         0         2         0     12345      3000    4  777";

// Histogram 1 as an insertion leaves it, of type TYPE, with its constants and extra records.
std::vector<std::string> inserted(const std::string& type, const std::string& icons,
                                  const std::vector<std::string>& extra = {}) {
  // Records of a histogram as an insertion leaves them: one bank, the channel record above, the
  // given instrument constants, a title and bank parameters.
  std::vector<std::string> lines = {rec(" EXPR  NHST ", "    1"), rec(" EXPR  HTYP1", "  " + type),
                                    rec("HST  1 BANK ", "    1"), rec("HST  1 CHANS", CHANS),
                                    rec("HST  1 ICONS", icons), rec("HST  1  HNAM", "  Inserted data"),
                                    rec("HST  1BNKPAR", "    1.0000  150.0000")};
  lines.insert(lines.end(), extra.begin(), extra.end());
  lines.push_back(rec("ZZZZZZZZZZZZ", ""));
  return lines;
}

// Instrument constants of a constant-wavelength histogram; the listing shows the first value as
// Lambda = 1.54060.
const std::string LAMBDA = "    1.5406       0.0       0.0";

// The script is typed at the terminal; each run's screen is kept in `last`, so that failures
// reach the real standard output.
class Hstmnu : public ::testing::Test {
 protected:
  // Resets the shared INPCOM input state, so nothing left from an earlier test's input is read by
  // the next.
  void SetUp() override { INPCOM = InpCom{}; }
  void type(const std::string& script) {
    // The script goes into a file that standard input is then reopened on, so the code under test
    // reads it as if it were typed.
    test::write_file(dir.file("stdin.txt"), script);
    // If reopening fails, the assertion ends this helper and the test is marked failed.
    ASSERT_NE(std::freopen(dir.file("stdin.txt").c_str(), "r", stdin), nullptr);
  }
  template <class F>
  void run(const std::string& script, F f) {
    type(script);
    // Only the screen of this latest run is kept in last; earlier screens are replaced.
    last = test::screen_of(f);
  }
  // HSTMNU on histogram 1 of type TYPE; returns the type the caller's list holds afterwards.
  std::string edit(const std::string& type, const std::string& script) {
    // The type table is indexed from 1 and filled with blank four-character types; only histogram
    // 1's entry is set.
    Array1<std::string> htyp(MAXHST, std::string(4, ' '));
    htyp[1] = type;
    int ihst = 1;
    // Data arrays of one element each; the plot test depends on them being smaller than the
    // fixture's 3000 channels.
    float y[1] = {0.0f}, x[1] = {0.0f};
    run(script, [&] { HSTMNU(OpenExperiment::UNIT, 0, htyp, ihst, std::span<float>(y), std::span<float>(x)); });
    // HSTMNU can change the type in the table, as the exit test shows with PNCE becoming PNCR, so
    // the caller's copy is returned.
    return htyp[1];
  }
  // Searches the whole captured screen of the last run, so the text may appear anywhere in it.
  bool shown(const std::string& text) const { return last.find(text) != std::string::npos; }
  std::string last;
  test::TempDir dir;
};

TEST_F(Hstmnu, CommandsLeaveTheirRecords) {
  // Each case gives the type and constants of the inserted histogram, the typed commands, the
  // records to check and any extra records; answers may follow the command letter, as in "A 1 2
  // 3", or come one at a time at the prompts, where an empty answer keeps the rotation flag Y.
  struct Case {
    const char* what;
    std::string type, icons, script;
    std::vector<std::pair<std::string, std::string>> want;
    std::vector<std::string> extra = {};
  } cases[] = {
      {"angles typed ahead, constant wavelength", "PNCR", LAMBDA, "A 1 2 3\nN\nX\n",
       {{"HST  1OMEGA ", "     1.000    N"}, {"HST  1CHI   ", "     2.000"}, {"HST  1PHI   ", "     3.000"}}},
      {"angles asked one by one, rotation by default", "PNCR", LAMBDA, "A\n10\n20\n30\n\nX\n",
       {{"HST  1OMEGA ", "    10.000    Y"}, {"HST  1CHI   ", "    20.000"}, {"HST  1PHI   ", "    30.000"}}},
      {"angles of time of flight: no rotation flag", "PNTR", "    7000.0       0.0       0.0", "A 1 2 3\nX\n",
       {{"HST  1OMEGA ", "     1.000"}, {"HST  1PHI   ", "     3.000"}}},
      {"compression keeps the other fields", "PNCR", LAMBDA, "C 5\nX\n",
       {{"HST  1 CHANS", "         0         5         0     12345      3000    4  777"}}},
      {"compression out of range is asked again", "PNCR", LAMBDA, "C 100\n7\nX\n",
       {{"HST  1 CHANS", "         0         7         0     12345      3000    4  777"}}},
      {"Rfree sampling and seed", "PNCR", LAMBDA, "S 10 99999\nX\n",
       {{"HST  1 CHANS", "         0         2         0     12345      3000   1099999"}}},
      {"detector azimuth", "PNCR", LAMBDA, "Z 12.5\nX\n", {{"HST  1DETAZM", "    12.500"}}},
      {"spectrum from file to calculated, the rest of the record kept", "PNCR", LAMBDA, "M\nX\n",
       {{"HST  1I ITYP", "    3    0.0000  180.0000       1"}},
       {rec("HST  1I ITYP", "   13    0.0000  180.0000       1")}},
      {"instrument constants: the zero point changed in the record's layout", "PNCR", LAMBDA,
       "I\nC\nZERO\n5\nX\nX\n", {{"HST  1 ICONS", " 1.5405999 0.0000000   5.00000         0"}, {"HST  1 CHANS", CHANS}}},
      {"instrument constants: a lower-case name is not a constant", "PNCR", LAMBDA, "I\nC\nzero\nX\nX\n",
       {{"HST  1 ICONS", " 1.5405999 0.0000000   0.00000         0"}}},
  };
  // Each case gets a fresh experiment, so records written by one case cannot be seen by the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenExperiment exp(inserted(c.type, c.icons, c.extra));
    // None of these commands changes the histogram's type.
    EXPECT_EQ(edit(c.type, c.script), c.type);
    const std::vector<std::string> recs = exp.records();
    for (const auto& [key, value] : c.want) EXPECT_EQ(test::keyed_value(recs, key), value) << key;
  }
  // last holds only the final case's screen, the one where "zero" in lower case is refused.
  EXPECT_TRUE(shown(" Unknown diffractometer constant - ERROR\n"));
}

TEST_F(Hstmnu, ListingAndPrompts) {
  OpenExperiment exp(inserted("PNCR", LAMBDA));
  // The ? command prints the status and the command list, and X then exits.
  edit("PNCR", "?\nX\n");
  EXPECT_TRUE(shown(" Editing of histogram information:\n"
                    " Histogram no.   1 Bank no.  1 Lambda =  1.54060\n"
                    " Title: Inserted data"));
  // These counts come from the CHANS record: compression 2, sampling 4, 3000 spectrum channels and
  // a zero first field.
  EXPECT_TRUE(shown(" The data compression factor is  2\n"
                    " The data sampling factor is  4\n"
                    " There are     0 channels in the profile\n"
                    " There are  3000 channels in the spectrum\n"
                    " The first     0 channels are not used\n"
                    " Enter histogram data modification command\n"
                    "  (<?>,A,B,C,D,E,F,I,L,M,P,S,T,W,Z,X) >"))
      << last;
  EXPECT_TRUE(shown("  P   - Plot histogram\n"
                    "  S   - Edit the Rfree sampling factor and seed\n"
                    "  T   - Set max 2-Theta or Energy or min TOF (equivalent to D option)\n"
                    "  W   - Edit profile params.\n"
                    "  Z   - Edit detector azimuthal angle\n"
                    "  X   - Exit from editing this histogram\n"));
}

TEST_F(Hstmnu, SpectrumFileToggles) {
  // The spectrum file must exist on disk for M to switch the histogram to reading it.
  const std::string spectrum_file = dir.file("SPECTRUM.DAT");
  test::write_file(spectrum_file, "spectrum");
  {
    OpenExperiment exp(inserted("PNCR", LAMBDA, {rec("HST  1I ITYP", "    3    0.0000  180.0000       1"),
                                                 rec("HST  1  MFIL", "  " + spectrum_file)}));
    edit("PNCR", "M\nX\n");
    // With the file present, M changes the first ITYP field from 3 to 13 and keeps the rest of the
    // record.
    EXPECT_EQ(exp.value("HST  1I ITYP"), "   13    0.0000  180.0000       1");
  }
  // A file that is not there: the default name is asked for and nothing changes.
  OpenExperiment missing(inserted("PNCR", LAMBDA, {rec("HST  1I ITYP", "    3"), rec("HST  1  MFIL", "  NOFILE")}));
  // After NOFILE is reported, the typed NOSUCH is absent too, so both names are shown and neither
  // record changes.
  edit("PNCR", "M\nNOSUCH\nX\n");
  EXPECT_TRUE(shown(" File NOFILE" + std::string(60, ' ') + "\n not found\n")) << last;
  EXPECT_TRUE(shown(" File NOSUCH")) << last;
  EXPECT_EQ(missing.value("HST  1I ITYP"), "    3");
  EXPECT_EQ(missing.value("HST  1  MFIL"), "  NOFILE");
}

// The spectrum file's name as typed: an absolute path is a name (only "/" alone is the default),
// a name the record cannot keep is asked again, and a pipe is said to be one.
TEST_F(Hstmnu, SpectrumFileNameIsTakenAsTyped) {
  const std::string spectrum = dir.file("SPECTRUM.DAT"), pipe = dir.file("pipe");
  test::write_file(spectrum, "spectrum");
  // A named pipe with owner read and write permission, for the case where the typed name is not a
  // regular file.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string longer = spectrum;
  while (longer.size() <= 66) longer.insert(longer.rfind('/'), "/.");
  // The ITYP record after a switch to a spectrum file; in the pipe case it keeps the value 3.
  const std::string taken = "   13    0.0000  180.0000       1";
  const struct {
    const char* what;
    std::string answers, itype, mfil, said;
  } cases[] = {
      {"an absolute path", spectrum + "\n", taken, "  " + spectrum, " Incident spectrum will be read from file"},
      {"a lone slash: the default, the path typed before", "/\n", taken, "  " + spectrum,
       "Default incident spectrum file name is:\n " + spectrum},
      {"a pipe", pipe + "\n", "    3    0.0000  180.0000       1", "  NOFILE",
       " *** ERROR - File " + pipe + " is a pipe (FIFO), not a regular file ***"},
      {"a control character, then the name", "INCI\x1bTRUM\n" + spectrum + "\n", taken, "  " + spectrum,
       " *** A file name cannot hold a control character (tab, escape and the like) - try again ***\n"
       " Enter incident spectrum file name (/ for default) >"},
      {"a name longer than the record, then the name", longer + "\n" + spectrum + "\n", taken, "  " + spectrum,
       " *** The file name is longer than the 66 characters kept for it - try again ***\n"
       " Enter incident spectrum file name (/ for default) >"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenExperiment exp(inserted("PNCR", LAMBDA, {rec("HST  1I ITYP", "    3    0.0000  180.0000       1"),
                                                 rec("HST  1  MFIL", "  NOFILE")}));
    // M, then the case's answers, then X to leave the editor.
    edit("PNCR", "M\n" + c.answers + "X\n");
    EXPECT_TRUE(shown(c.said)) << last;
    EXPECT_EQ(exp.value("HST  1I ITYP"), c.itype);
    EXPECT_EQ(exp.value("HST  1  MFIL"), c.mfil);
  }
}

TEST_F(Hstmnu, ExitWaitsForTheMinimumDSpacing) {
  OpenExperiment exp(inserted("PNCE", LAMBDA, {rec("HST  1I ITYP", "    0    0.0000  180.0000")}));
  // The first X is refused and the command list is shown without X; D with 0.5 and "/" sets the
  // limit, after which X is accepted and the type's last letter becomes R.
  EXPECT_EQ(edit("PNCE", "X\nD\n0.5\n/\nX\n"), "PNCR");
  EXPECT_TRUE(shown(" Enter histogram data modification command\n  (<?>,A,B,C,D,E,F,I,L,M,P,S,T,W,Z) >"));
  EXPECT_TRUE(shown(" The minimum d-spacing must be set before changing histograms or exiting\n"
                    " Histogram no.   1"));
  // 0.5 is below lambda / 1.983.
  EXPECT_TRUE(shown(" ~    0 reflections for d-minimum & 2-theta maximum of  0.777 A & 165.049 deg. \n")) << last;
  // 0.7769 is 1.5406 / 1.983, and 165.049 degrees is the 2-theta at which that d-spacing falls for
  // this wavelength.
  EXPECT_EQ(exp.value("HST  1 NREF "), "    0    0.7769    N");
  // Two exclusion regions are written: an empty first one at zero and a second from the 2-theta
  // maximum up to 1000.
  EXPECT_EQ(exp.value("HST  1 NEXC "), "    2");
  EXPECT_EQ(exp.value("HST  1EXC  1"), "     0.000     0.000");
  EXPECT_EQ(exp.value("HST  1EXC  2"), "   165.049  1000.000");
}

TEST_F(Hstmnu, FirstChannelOfTheExcludedRegionsOutlivesLaterCommands) {
  // 2-theta from 1 degree in steps of 0.02 degree: the top of region 1 at 8 degrees is channel 351.
  ASSERT_NO_FATAL_FAILURE(test::constant_binning(100.0f, 2.0f, 3000));
  // Both later commands rewrite CHANS, and each must leave the first field, set by the exclusion
  // edit, as it was.
  for (const std::string& later : {std::string("C 5"), std::string("S 4 777")}) {
    SCOPED_TRACE(later);
    OpenExperiment exp(inserted("PNCR", LAMBDA, {rec("HST  1 NEXC ", "    2"), rec("HST  1EXC  1", "     0.000     5.000"),
                                                 rec("HST  1EXC  2", "   150.000  1000.000")}));
    // E opens the exclusion editor, "C 1 0 8" sets region 1 to 0-8 degrees and X returns to the
    // histogram menu; the later command then runs before the final X.
    edit("PNCR", "E\nC 1 0 8\nX\n" + later + "\nX\n");
    // The first ten-column field, set from the top of region 1, must still read 351.
    EXPECT_EQ(exp.value("HST  1 CHANS").substr(0, 10), "       351");
  }
}

TEST_F(Hstmnu, PlotRefusesACountBeyondTheArrays) {
  OpenExperiment exp(inserted("PNCR", LAMBDA));
  // The fixture's CHANS gives 3000 channels while the arrays hold one value each, so P prints an
  // error instead of a plot.
  edit("PNCR", "P\nX\n");
  EXPECT_TRUE(shown(" *** ERROR - ")) << last;
  EXPECT_TRUE(shown("3000 channels is more than the data arrays hold - no plot\n")) << last;
}

// A cubic phase of cell edge A and symbol SG in histogram 1 with phase flag FLAG.
std::vector<std::string> with_phase(const std::string& type, const std::string& icons, const std::string& sg,
                                    const std::string& a, int flag, const std::vector<std::string>& extra = {}) {
  // The cell edge fills all three ABC columns and the angles are all 90, giving a cubic cell; the
  // flag goes in the first of nine NPHAS columns.
  std::vector<std::string> more = {rec("CRS1  SG SYM", "  " + sg), rec("CRS1  ABC   ", a + a + a),
                                   rec("CRS1  ANGLES", "    90.000    90.000    90.000"),
                                   rec("HST  1 NPHAS", "    " + std::to_string(flag) +
                                                           "    0    0    0    0    0    0    0    0")};
  more.insert(more.end(), extra.begin(), extra.end());
  return inserted(type, icons, more);
}

TEST_F(Hstmnu, EstimateCoefficientsByClassAndCentring) {
  // Flag 1 fills only the nuclear terms A and B, flag 3 only the magnetic CM and DM, and flag 2
  // both with equal values; the F-centred values are the primitive ones divided by four.
  struct Case {
    const char* sg;
    int flag;
    float a, b, cm, dm;
  } cases[] = {
      // m3m: M 24, S 8; volume 64, faces 48
      {"P m 3 m", 1, 11.170107f, 18.849556f, 0.0f, 0.0f},
      {"F m 3 m", 1, 2.7925267f, 4.712389f, 0.0f, 0.0f},
      {"P m 3 m", 2, 11.170107f, 18.849556f, 11.170107f, 18.849556f},
      {"P m 3 m", 3, 0.0f, 0.0f, 11.170107f, 18.849556f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sg) + " flag " + std::to_string(c.flag));
    // A cell edge of 4 gives the volume of 64 that the case comments use.
    OpenExperiment exp(with_phase("PNCR", LAMBDA, c.sg, "     4.000", c.flag));
    Array1<float> A, B, CM, DM;
    // ESTNREF fills the four arrays for histogram 1, indexed by phase; only phase 1 exists here.
    ESTNREF(OpenExperiment::UNIT, 1, A, B, CM, DM);
    EXPECT_FLOAT_EQ(A[1], c.a);
    EXPECT_FLOAT_EQ(B[1], c.b);
    EXPECT_FLOAT_EQ(CM[1], c.cm);
    EXPECT_FLOAT_EQ(DM[1], c.dm);
    // Entries of phases that are not present stay zero.
    EXPECT_EQ(A[2] + B[9] + CM[5], 0.0f);
  }
  // Without its own phase list the histogram gets the experiment's.
  OpenExperiment exp(inserted("PNCR", LAMBDA, {rec(" EXPR NPHAS ", "    0    0    0    0    0    0    0    0    0")}));
  Array1<float> A, B, CM, DM;
  // Without its own NPHAS, the histogram's record is written with the experiment's phase list.
  ESTNREF(OpenExperiment::UNIT, 1, A, B, CM, DM);
  EXPECT_EQ(exp.value("HST  1 NPHAS"), "    0    0    0    0    0    0    0    0    0");
}

TEST(EstimateCount, SaturatesAndGuards) {
  // With d = 2, a lone first term of 3200 gives 3200 / 2³ = 400; at d = 1 the terms simply add,
  // 3000 + 100 + 200 = 3300.
  EXPECT_EQ(estimate_count(3200.0f, 0.0f, 0.0f, 0.0f, 2.0f), 400);
  EXPECT_EQ(estimate_count(3000.0f, 100.0f, 200.0f, 0.0f, 1.0f), 3300);
  // A zero d-spacing, or a count too large for int, gives INT_MAX instead of a division by zero or
  // an overflow.
  EXPECT_EQ(estimate_count(1000.0f, 0.0f, 0.0f, 0.0f, 0.0f), INT_MAX);
  EXPECT_EQ(estimate_count(1.0e6f, 0.0f, 0.0f, 0.0f, 1.0e-3f), INT_MAX);
  // All terms zero give no reflections.
  EXPECT_EQ(estimate_count(0.0f, 0.0f, 0.0f, 0.0f, 1.0f), 0);
}

TEST_F(Hstmnu, DataLimitsByType) {
  const std::string tof = "    5000.0     100.0       0.0";
  // An ITYP record with a range of 1 to 20; the time-of-flight case writes 20 as the start of the
  // upper excluded region.
  const std::string range = rec("HST  1I ITYP", "    0    1.0000   20.0000");
  // In these cases a 2-theta of 170 is held at 165, a count of 60 regions (more than the table's
  // 50) is reported and leaves the regions alone, and "/" keeps a limit that is already set, along
  // with its other fields.
  struct Case {
    const char* what;
    std::string type, icons, cmd, script;
    std::vector<std::string> extra;
    std::string line;  // the last estimate shown
    std::vector<std::pair<std::string, std::string>> want;
  } cases[] = {
      // d = X (DIFA X + DIFC^2) / (2 DIFA X DIFC + DIFC^3): 5 ms gives 0.9808, and T(d) is 5 ms again.
      {"time of flight from a time", "PNTR", tof, "T", "5\n/\n", {range},
       " ~   11 reflections for d-minimum & TOF-minimum of  0.981 A &   5.000 msec \n",
       {{"HST  1 NREF ", "    0    0.9808    N"},
        {"HST  1EXC  1", "     0.000     5.000"},
        {"HST  1EXC  2", "    20.000  1000.000"}}},
      {"2-theta above 165", "PNCR", LAMBDA, "T", "170\n/\n",
       {rec("HST  1 NEXC ", "    3"), rec("HST  1 NREF ", "    0    1.2000    N")},
       "2-theta maximum of  0.777 A & 165.000 deg. \n",
       {{"HST  1 NREF ", "    0    0.7769    N"}, {"HST  1EXC  3", "   165.000  1000.000"}}},
      {"a region count beyond the table leaves the regions alone", "PNCR", LAMBDA, "T", "170\n/\n",
       {rec("HST  1 NEXC ", "   60"), rec("HST  1EXC 60", "     0.000     5.000")},
       " *** ERROR -    60 excluded regions is more than 50 - regions not changed\n",
       {{"HST  1 NEXC ", "   60"}, {"HST  1EXC 60", "     0.000     5.000"}}},
      // An existing limit is the start; "/" keeps it.
      {"kept limit", "PNCR", LAMBDA, "D", "/\n", {rec("HST  1 NREF ", "   17    1.2000    N  X")},
       "2-theta maximum of  1.200 A &  79.870 deg. \n", {{"HST  1 NREF ", "   17    1.2000    N  X"}}},
      // Energy dispersive at 2-theta 0: no energy gives a d-spacing; nothing divides by zero.
      {"energy without an angle", "PXER", "       0.0", "T", "100\n", {},
       "energy maximum  of  0.250 A & 125.000 keV  \n", {{"HST  1 NREF ", "    0    0.2500    N"}}},
      {"energy dispersive", "PXER", "      90.0", "T", "50\n/\n", {},
       "energy maximum  of  0.175 A &  50.000 keV  \n", {{"HST  1 NREF ", "    0    0.1753    N"}}},
  };
  // Each case runs SETDMIN alone with its own command letter, then checks the last estimate line
  // and the records.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenExperiment exp(inserted(c.type, c.icons, c.extra));
    run(c.script, [&] { SETDMIN(c.cmd, OpenExperiment::UNIT, 1, c.type); });
      EXPECT_TRUE(shown(c.line)) << last;
    const std::vector<std::string> recs = exp.records();
    for (const auto& [key, value] : c.want) EXPECT_EQ(test::keyed_value(recs, key), value) << key;
  }
}

TEST_F(Hstmnu, StartingLimitAndMagneticLimit) {
  // A volume term of 3200 (magnetic here) starts at the cube root of 0.8.
  OpenExperiment exp(with_phase("PNCR", LAMBDA, "P m 3 m", "    26.370", 3));
  // The single "/" accepts the starting limit, and the magnetic limit stays at its shown default
  // of 1.000.
  run("/\n", [] { SETDMIN(" ", OpenExperiment::UNIT, 1, "PNCR"); });
  EXPECT_TRUE(shown("2-theta maximum of  0.928 A & ")) << last;
  EXPECT_TRUE(shown(" magnetic reflections for d-minimum of  1.000\n Enter new minimum mag. d-spacing (/ if OK) >"))
      << last;
  EXPECT_EQ(exp.value("HST  1MNREF "), "    0    1.0000");
  // the default records write the limit again as F10.5, so 10000 is refused here
  run("10000\n2\n/\n", [] { SETDMIN(" ", OpenExperiment::UNIT, 1, "PNCR"); });
  // 10000 is refused at the prompt, and the next answer, 2, becomes the magnetic limit.
  EXPECT_TRUE(shown(" Value too large for its field - try again")) << last;
  EXPECT_EQ(exp.value("HST  1MNREF "), "    0    2.0000");
}

TEST_F(Hstmnu, NoMagneticLimitWithoutAMagneticPhase) {
  OpenExperiment plain(with_phase("PNCR", LAMBDA, "P m 3 m", "     4.000", 1));
  // With no input at all and a phase of flag 1, no magnetic record is written and no magnetic
  // prompt appears.
  run("", [] { SETDMIN(" ", OpenExperiment::UNIT, 1, "PNCR"); });
  EXPECT_EQ(plain.value("HST  1MNREF "), "<missing>");
  EXPECT_FALSE(shown("magnetic")) << last;
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// Chosen by number, a histogram's raw data are read again into the caller's arrays; a raw file
// that has gone is asked for, and the new name is kept.
TEST_F(Hstmnu, ChosenHistogramIsReadAgain) {
  const std::string raw = dir.file("RAW.DAT");
  // A raw file of three points whose counts sum to 18; the histogram's HFIL names GONE.DAT, which
  // does not exist.
  test::write_file(raw, "Raw title\nBANK 1 3 3 CONS 1000 5 0 0 FXY\n1000 4\n1005 6\n1010 8\n");
  std::vector<std::string> lines = inserted("PNCR", LAMBDA, {rec("HST  1  HFIL", "  GONE.DAT")});
  // The two-type HTYP1 record goes in at index 1, which pushes the original record to index 2,
  // where it is erased.
  lines.insert(lines.begin() + 1, rec(" EXPR  HTYP1", "  PNCR PNCR"));
  lines.erase(lines.begin() + 2);
  // Histogram 2's records are inserted before the ZZZZZZZZZZZZ record, the last element.
  lines.insert(lines.end() - 1, {rec("HST  2 BANK ", "    1"), rec("HST  2 ICONS", LAMBDA)});
  OpenExperiment exp(lines);
  Array1<std::string> htyp(MAXHST, std::string(4, ' '));
  htyp[1] = "PNCR";
  htyp[2] = "PNCR";
  // ihst 0 makes HSTMNU ask which histogram to use; the script answers 1, gives the raw file's
  // path when GONE.DAT is not found, answers Y and exits.
  int ihst = 0;
  float y[10] = {}, x[10] = {};
  run("1\n" + raw + "\nY\nX\n",
      [&] { HSTMNU(OpenExperiment::UNIT, 2, htyp, ihst, std::span<float>(y), std::span<float>(x)); });
  EXPECT_EQ(ihst, 1);
  EXPECT_TRUE(shown(" The raw data file is: GONE.DAT\n")) << last;
  EXPECT_TRUE(shown(" Reading histogram - please wait\n")) << last;
  // The new raw file name replaces GONE.DAT in the HFIL record.
  EXPECT_EQ(exp.value("HST  1  HFIL"), "  " + raw);
  // Only the spectrum channel field changes, from 3000 to the three points read.
  EXPECT_EQ(exp.value("HST  1 CHANS"), "         0         2         0     12345         3    4  777");
  // 4 + 6 + 8 = 18, so the counts reached the caller's y array.
  EXPECT_EQ(y[0] + y[1] + y[2], 18.0f);
  EXPECT_TRUE(shown(" There are     3 channels in the spectrum\n")) << last;
}

}  // namespace
}  // namespace vorn
