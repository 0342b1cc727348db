// Answers too large for the record field they go into, sent to each editor question DOVRALT
// reaches: the question is asked again and no record is stored with asterisks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/phase/phase_records.h"
#include "tests/support/support.h"

namespace vorn {
namespace {

using test::append;
using test::rec;

// The line printed before a question is asked again. The check at 141 expects it to be followed
// directly by a space and the question's text, so the refusal and the repeated prompt must be
// adjacent in the output.
const std::string REFUSAL = " Value too large for its field - try again\n";
// Every experiment file built here ends with this record, and with_end always appends it after all
// the others.
const std::string END = rec("ZZZZZZZZZZZZ", "  Last EXP file record");

// Takes the records by value and returns them with END added, so a braced list can be passed
// straight in.
std::vector<std::string> with_end(std::vector<std::string> r) {
  r.push_back(END);
  return r;
}

// Phase 1 in 'P 1' with no atoms, for command A.
std::vector<std::string> atoms_file() {
  // The atom cases answer phase 1 and atom 1, so their expected records are keyed "CRS1  AT  1A"
  // and "CRS1  AT  1B".
  return with_end({rec("      DESCR ", "  Fields"), rec("     VERSION", "    6"), rec(" EXPR  NHST ", "    0"),
                   test::nphas({1, 0, 0, 0, 0, 0, 0, 0, 0}), rec("CRS1    PNAM", "  phase one"),
                   rec("CRS1  SG SYM", "  P 1"), rec("CRS1   NATOM", "    0")});
}

// One cubic phase and no histogram, for commands D and H.
std::vector<std::string> one_phase_file() {
  // The file for every case whose File is neither Atoms nor NinePhases, as chosen at 132. For
  // File::None it is built but never written.
  std::vector<std::string> r = {rec("      DESCR ", "  Fields"), rec("     VERSION", "    6"),
                                rec(" EXPR  NHST ", "    0"), test::nphas({1, 0, 0, 0, 0, 0, 0, 0, 0})};
  append(r, test::phase(1, "Silicon"));
  return with_end(r);
}

// Nine phases: command P goes straight to the phase menu. Silicon has its X-ray form factor,
// which the magnetic form-factor editor needs.
std::vector<std::string> nine_phases_file() {
  // All nine entries given to test::nine_phases are 1. The histogram count and the AFAC record
  // follow, then END.
  std::vector<std::string> r = test::nine_phases({1, 1, 1, 1, 1, 1, 1, 1, 1});
  r.push_back(rec(" EXPR  NHST ", "    0"));
  // The form-factor cases read and rewrite records keyed " AFAC SI ...". This one is what they
  // start from.
  r.push_back(rec(" AFAC SI    ", " 6.2915 2.4386 3.0353 32.334 1.9891 0.6785 1.5410 81.694 1.1407"));
  return with_end(r);
}

// Constant-wavelength neutrons (lambda 1.5406) and a time-of-flight bank (DIFC 7000, 1 to 20 ms).
const std::vector<std::string> PNC = {rec("INS   BANK  ", "    1"), rec("INS   HTYPE ", "  PNC"),
                                      rec("INS  1 ICONS", "    1.5406       0.0       0.0"),
                                      rec("INS  1I ITYP", "    0    0.0000  180.0000       1"),
                                      rec("INS  1PRCF1 ", "    1    4   0.01000"),
                                      rec("INS  1PRCF11", "   1.000000E+00   2.000000E+00   3.000000E+00   4.000000E+00")};
// Has the same layout as PNC, apart from HTYPE, the ICONS value and the extra BNKPAR record. The
// cases whose step is asked in milliseconds use this one.
const std::vector<std::string> PNT = {rec("INS   BANK  ", "    1"), rec("INS   HTYPE ", "  PNT"),
                                      rec("INS  1 ICONS", "    7000.0       0.0       0.0"),
                                      rec("INS  1BNKPAR", "    1.0000  150.0000"),
                                      rec("INS  1I ITYP", "    0    1.0000   20.0000       1"),
                                      rec("INS  1PRCF1 ", "    1    4   0.01000"),
                                      rec("INS  1PRCF11", "   1.000000E+00   2.000000E+00   3.000000E+00   4.000000E+00")};
// A raw time-of-flight bank of two points, for command H.
const std::vector<std::string> TOF_RAW = {"TOF", "BANK 1 2 2 CONS 1000 5 0 0 FXY", "1000 1.0", "1005 2.0"};

// With None no ABC.EXP is written, so the run begins by asking whether to create it. That is why
// the "cell of a new phase" input opens with "Y" and a title.
enum class File { None, Atoms, NinePhases, OnePhase, TofHistogram };

// One question under test. The input holds an answer too large for its field, then one that fits,
// then what ends the run so that ABC.EXP is written.
struct Case {
  const char* what;
  File file;
  std::vector<std::string> instrument;  // INST.PRM when not empty
  std::string input;
  std::string question;  // the prompt asked again after the refusal
  // The value is compared whole against test::keyed_value, so its leading and inner blanks count.
  std::string key, value;  // a record the answer that fits gave
};

TEST(TooLargeForItsField, EveryQuestionAsksAgainAndNoRecordHoldsAsterisks) {
  // These are the answers for a constant-wavelength dummy histogram from 10 to 100 in steps of
  // 0.02. The expected point count 4501 in the step case is (100 - 10) / 0.02 + 1.
  const std::string dummy_cw = "D\nINST.PRM\n1\n10 100 0.02\n";
  // This stops after the bank, so each case chooses C (constant step) or L (logarithmic) itself.
  // For C with 2 18 0.25, the expected count 65 is (18 - 2) / 0.25 + 1, and 2000.000 and 250.000
  // are 2 and 0.25 times 1000.
  const std::string dummy_tof = "D\nINST.PRM\n1\n";
  const std::string ff = "P\nF 1\nF\n";
  // In each input the first oversized number (1e30, -1e30, 100000, -5000, and so on) is the
  // refused answer. The line after it answers the repeated question with values that fit.
  const Case cases[] = {
      {"atom X", File::Atoms, {}, "A\n1\n1\nFE 100000\n0.1 0.2 0.3 1 / I 0.02\n", "Enter X,Y,Z and FRAC",
       "CRS1  AT  1A", "  FE        0.100000  0.200000  0.300000  1.000000FE1        1 000"},
      {"atom Uiso", File::Atoms, {}, "A\n1\n1\nFE 0.1 0.2 0.3 1 / I 1e30\n0.02\n",
       "Enter UISO (/ for default = 0.025)", "CRS1  AT  1B", "  0.020000" + std::string(52, ' ') + "I"},
      {"atom U11", File::Atoms, {}, "A\n1\n1\nFE 0.1 0.2 0.3 1 / A -5000\n0.01 0.01 0.01 0 0 0\n",
       "Enter U11,U22,U33,U12,U13,U23", "CRS1  AT  1B",
       "  0.010000  0.010000  0.010000  0.000000  0.000000  0.000000  A"},
      {"omega", File::OnePhase, PNC, dummy_cw + "A 1e30\n5 6 7\nY\nX\n0\n", "Enter new values for omega, chi & phi",
       "HST  1OMEGA ", "     5.000    Y"},
      {"phi", File::OnePhase, PNC, dummy_cw + "A 5 6 -1e7\n7\nY\nX\n0\n", "Enter new value for phi", "HST  1PHI   ",
       "     7.000"},
      {"detector azimuth", File::OnePhase, PNC, dummy_cw + "Z 1e30\n12.5\nX\n0\n", "Enter new value for azm. angle",
       "HST  1DETAZM", "    12.500"},
      {"minimum d-spacing, D", File::OnePhase, PNC, dummy_cw + "D\n100000\n1.5\n/\nX\n0\n",
       "Enter new minimum d-spacing (/ if OK)", "HST  1 NREF ", "    0    1.5000    N"},
      {"minimum time of flight, T", File::TofHistogram, PNT, "H\nDATA.RAW\nINST.PRM\n1\nT\n700000\n/\nX\n",
       "Enter new minimum TOF in msec. (/ if OK)", "HST  1 NREF ", "    0    0.2500    N"},
      {"minimum d-spacing, D on time of flight", File::OnePhase, PNT, dummy_tof + "C\n2 18 0.25\nD\n1e38\n1.5\n/\nX\n0\n",
       "Enter new minimum d-spacing (/ if OK)", "HST  1 NREF ", "    0    1.5000    N"},
      {"constant-wavelength step", File::OnePhase, PNC, "D\nINST.PRM\n1\n10 100 1e30\n0.02\nX\n0\n",
       "Enter stepsize in degrees", "HST  1 DUMMY", "      4501  CONST     1000.000     2.000"},
      {"time-of-flight step", File::OnePhase, PNT, dummy_tof + "C\n2 18 1e30\n0.25\nX\n0\n",
       "Enter stepsize in milliseconds", "HST  1 DUMMY", "        65  CONST     2000.000   250.000"},
      {"logarithmic resolution", File::OnePhase, PNT, dummy_tof + "L\n1e10\n0.0005\n2 18\nX\n0\n",
       "Enter resolution (delta-t/t, default=0.0005)", "HST  1 DUMMY",
       "      4394  SLOG       2000.00  18000.00  0.000500"},
      {"broadening axis", File::OnePhase, PNC, dummy_cw + "W\nA 1e30\n1 1 0\nN\nX\nX\n0\n",
       "Enter aniso. broadening axis vector h,k,l", "CRS1  SPAXIS",
       "   1.   1.   0.    N   0.   0.   0.   0.   0.   0."},
      {"cell of a new phase", File::None, {}, "Y\nFields\nP\nSilicon\nF m -3 m\n1e30 5.43 5.43 90 90 90\n5.43 5.43 5.43 90 90 90\n5.43\n",
       "Enter a,b,c,alpha,beta,gamma", "CRS1  ABC   ", "  5.430000  5.430000  5.430000    N    0"},
      {"cell sigma", File::NinePhases, {}, "P\nS 2\n1e30\n0.001 0.002\nX\n", "Enter Sigmas for a and c",
       "CRS2  ABCSIG", "  0.001000  0.001000  0.002000    N    0"},
      {"cell edge", File::NinePhases, {}, "P\nE 2\n/\n/\n1e30\n3.3 5.2\nX\n", "Enter a and c", "CRS2  ABC   ",
       "  3.300000  3.300000  5.200000    N    0"},
      {"atoms in the cell", File::NinePhases, {}, "P\nF 1\nC\nSI 1e30\n8\n\nX\nX\n",
       "How many SI      atoms are in the unit cell?", "CRS1   FRML1", "SI          8.00"},
      // The form-factor editors, through the cell contents' F.
      {"X-ray form factor", File::NinePhases, {}, ff + "R SI\nC 1e30\n1 0 2 0 3 0 4 0 0.5\nU\nX\nX\nX\nX\n",
       " Enter A(1) & B(1)", " AFAC SI    ", " 1.0000 0.0000 2.0000 0.0000 3.0000 0.0000 4.0000 0.0000 0.5000"},
      {"neutron scattering length", File::NinePhases, {}, ff + "N SI\nB 1e30\n4.1\nX\nX\nX\nX\n",
       "Enter new neutron scattering length", " AFAC SI_   ", "   0.00 4.100"},
      {"magnetic form factor", File::NinePhases, {}, ff + "M SI\nC -1e30\n1 0 2 0 3 0 4 0 0.5\nN\nU\nX\nX\nX\nX\n",
       "Enter A(1) & B(1)", " AFAC SI   M", " 1.0000  0.000 2.0000  0.000 3.0000  0.000 4.0000  0.000 0.5000"},
      {"Lande g factor", File::NinePhases, {}, ff + "M SI\nG\n1e30\n2\nX\nX\nX\nX\n",
       "Enter new Lande g factor (non-zero)", " AFAC SI   N",
       " 0.0000  0.000 0.0000  0.000 0.0000  0.000 0.0000  0.000 0.0000 2.00"},
  };
  // Each case runs in its own TempDir, so no file carries over from one case to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir d;
    // Only Atoms and NinePhases are picked by name; None and TofHistogram both fall through to
    // one_phase_file.
    const std::vector<std::string> file = c.file == File::Atoms        ? atoms_file()
                                          : c.file == File::NinePhases ? nine_phases_file()
                                                                       : one_phase_file();
    // With File::None the directory stays empty and the run starts on a missing experiment.
    if (c.file != File::None) test::write_keyed(d.file("ABC.EXP"), file);
    if (!c.instrument.empty()) test::write_keyed(d.file("INST.PRM"), c.instrument);
    // DATA.RAW is the raw file that the H input names, together with INST.PRM.
    if (c.file == File::TofHistogram) test::write_keyed(d.file("DATA.RAW"), TOF_RAW);
    // Runs with the experiment name ABC, so the program works on ABC.EXP in d, and with VORN set
    // to the test source directory.
    const test::RunResult r =
        test::run(test::bin("dovralt"), {"ABC"}, c.input, d.path(), {{"VORN", VORN_TEST_SOURCE_DIR}}, 30);
    // A refusal does not end the run: it still exits with 0. On failure both the output and the
    // error stream are shown.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // REFUSAL ends in a newline and each prompt starts with a space, hence the " " between them.
    EXPECT_TRUE(test::has(r.out, REFUSAL + " " + c.question)) << r.out;
    const std::vector<std::string> recs = test::read_keyed(d.file("ABC.EXP"));
    EXPECT_EQ(test::keyed_value(recs, c.key), c.value);
    // The search starts at offset 12, past the key every rec record here carries, so only values
    // are examined. A fixed-width format fills a field that is too narrow for its value with
    // asterisks.
    for (const std::string& x : recs) EXPECT_EQ(x.find('*', 12), std::string::npos) << x;
  }
}

// A resolution that fits its field but leaves no channel between the ends would give a histogram
// of no points: it is asked again.
TEST(TooLargeForItsField, AResolutionThatLeavesNoChannelIsAskedAgain) {
  test::TempDir d;
  test::write_keyed(d.file("ABC.EXP"), one_phase_file());
  test::write_keyed(d.file("INST.PRM"), PNT);
  const test::RunResult r =
      test::run(test::bin("dovralt"), {"ABC"}, "D\nINST.PRM\n1\nL\n900\n2 18\n0.0005\n2 18\nX\n0\n", d.path());
  // ASSERT_EQ ends the test here if the run failed, so the output and the file are not checked
  // after a failed run.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(test::has(r.out, " *** ERROR - The resolution leaves no channel in this range ***\n"
                               " Enter resolution (delta-t/t, default=0.0005)"))
      << r.out;
  const std::vector<std::string> recs = test::read_keyed(d.file("ABC.EXP"));
  // This is the same record the logarithmic case of the first test expects from 0.0005 over 2 to
  // 18.
  EXPECT_EQ(test::keyed_value(recs, "HST  1 DUMMY"), "      4394  SLOG       2000.00  18000.00  0.000500");
}

// A value the editor computes or carries over, too large for its record: the run stops and the
// file is as it was.
TEST(TooLargeForItsField, AValueThatDoesNotFitItsRecordStopsTheRun) {
  // A wavelength of 150 read from the instrument file: F10.7 cannot hold it when the constants
  // are written back after a change of the zero.
  std::vector<std::string> far_pnc = PNC;
  // Index 2 is PNC's "INS  1 ICONS" record; every other record is kept. Written with seven
  // decimals, 150 takes 11 characters ("150.0000000"), one more than F10.7's width of 10.
  far_pnc[2] = rec("INS  1 ICONS", "    150.00       0.0       0.0");
  // These cases give the file and instrument records directly, rather than a File value, because
  // each needs its own altered copy.
  const struct {
    const char* what;
    std::vector<std::string> file, instrument;
    std::string input, key;
  } cases[] = {
      // 99999 silicon atoms give an X-ray F(000) of 1.4 million, more than "(2F10.3)" holds.
      {"F(000)", nine_phases_file(), {}, "P\nF 1\nC\nSI 99999\n\nL\nX\nX\n", "CRS1   F000 "},
      {"diffractometer constants", one_phase_file(), far_pnc, "D\nINST.PRM\n1\n10 100 0.02\nI\nC\nZERO\n0.5\nX\nX\n0\n",
       "HST  1 ICONS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir d;
    test::write_keyed(d.file("ABC.EXP"), c.file);
    if (!c.instrument.empty()) test::write_keyed(d.file("INST.PRM"), c.instrument);
    // Read after both writes, so the restore check at 193 compares against the exact bytes the run
    // started from.
    const std::string before = test::read_file(d.file("ABC.EXP"));
    const test::RunResult r =
        test::run(test::bin("dovralt"), {"ABC"}, c.input, d.path(), {{"VORN", VORN_TEST_SOURCE_DIR}});
    // Unlike a refused answer, a value computed or carried over that does not fit ends the run
    // with status 1.
    EXPECT_EQ(r.status, 1) << r.out;
    // The message names the record key that would have held the overflowing value, then reports
    // the restore.
    EXPECT_TRUE(test::has(r.out, " *** ERROR - A value too large for its field would be stored in " + c.key +
                                     " ***\n *** ABC.EXP is restored as it was before this run ***\n"))
        << r.out;
    EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
  }
}

}  // namespace
}  // namespace vorn
