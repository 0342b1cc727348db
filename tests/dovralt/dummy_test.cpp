// Command D as a user runs it: an instrument parameter file, the bank question, the histogram
// editor's simulated range, and the records left in the experiment.
#include <gtest/gtest.h>

#include "tests/support/support.h"

namespace vorn {
namespace {

using test::rec;

// A minimal experiment with no histograms yet, so command D creates HST 1 and NHST goes from 0 to
// 1.
const std::vector<std::string> EXPERIMENT = {rec("      DESCR ", "  Dummy tests"), rec("     VERSION", "    6"),
                                             rec(" EXPR  NHST ", "    0"),
                                             rec("ZZZZZZZZZZZZ", "  Last EXP file record")};

// One constant-wavelength neutron bank: lambda 1.5406, zero 0.
const std::vector<std::string> PNC = {rec("INS   BANK  ", "    1"), rec("INS   HTYPE ", "  PNC"),
                                      rec("INS  1 ICONS", "    1.5406       0.0       0.0"),
                                      rec("INS  1I ITYP", "    0    0.0000  180.0000       1"),
                                      rec("INS  1IHEAD ", "  One-bank test instrument")};

// One time-of-flight bank: DIFC 7000, usable from 1 to 20 ms.
std::vector<std::string> tof(const std::string& icons = "    7000.0       0.0       0.0",
                             const std::string& range = "    1.0000   20.0000") {
  // By default the usable range is 1 to 20 ms. UnusableRangesAndStepsAreRefused overrides ICONS to
  // remove DIFC, or RANGE to make the range empty. The range is spliced into the ITYP value
  // between its leading field and its trailing 1.
  return {rec("INS   BANK  ", "    1"), rec("INS   HTYPE ", "  PNT"), rec("INS  1 ICONS", icons),
          rec("INS  1BNKPAR", "    1.0000  150.0000"), rec("INS  1I ITYP", "    0" + range + "       1")};
}

// Keeps the run's output together with the experiment records read back after it. value returns
// what test::keyed_value gives, which the tests compare with <missing> for an absent key.
struct DummyRun {
  test::RunResult r;
  std::vector<std::string> recs;
  std::string value(const std::string& key) const { return test::keyed_value(recs, key); }
  bool shows(const std::string& text) const { return r.out.find(text) != std::string::npos; }
};

// DOVRALT with command D on the instrument file INST.PRM; the answers follow the file name.
DummyRun dummy(const std::vector<std::string>& inst, const std::string& answers,
               const std::vector<std::string>& experiment = EXPERIMENT) {
  // Each call gets its own scratch directory, so runs never see each other's files.
  test::TempDir d;
  test::write_keyed(d.file("ABC.EXP"), experiment);
  test::write_keyed(d.file("INST.PRM"), inst);
  DummyRun run;
  // The answers after the file name are the bank number, the range or step answers, editor
  // commands ending in X, and finally 0 to stop the bank question, which otherwise repeats.
  run.r = test::run(test::bin("dovralt"), {"ABC"}, "D\nINST.PRM\n" + answers, d.path(), {}, 20);
  // The records are read after the program exits, so recs hold exactly what it left in ABC.EXP.
  run.recs = test::read_keyed(d.file("ABC.EXP"));
  return run;
}

TEST(Dummy, ConstantWavelengthPattern) {
  // Bank 1, then 10 to 100.01 degrees in 0.02 degree steps; X leaves the editor and 0 ends the
  // bank question.
  const DummyRun run = dummy(PNC, "1\n10 100.01 0.02\nX\n0\n");
  ASSERT_EQ(run.r.status, 0) << run.r.out << run.r.err;
  EXPECT_TRUE(run.shows(" Bank  1 Lambda =    1.54060\n")) << run.r.out;
  // 4501.5 points give 4501, and the end becomes 100.0.
  EXPECT_EQ(run.value("HST  1 DUMMY"), "      4501  CONST     1000.000     2.000");
  // Angles are stored a hundred times larger: 10 degrees is 1000.000 and 0.02 is 2.000. Each
  // excluded region stops one step outside the simulated range: 10 - 0.02 = 9.98 below it and
  // 100.0 + 0.02 = 100.02 above it.
  EXPECT_EQ(run.value("HST  1EXC  1"), "     0.000     9.980");
  EXPECT_EQ(run.value("HST  1EXC  2"), "   100.020  1000.000");
  // The d-minimum follows from the end angle: 1.5406 / (2 sin 50 degrees) = 1.0056.
  EXPECT_EQ(run.value("HST  1 NREF "), "    0    1.0056    N");
  // The last field is the point count, 4501, the same as in the DUMMY record.
  EXPECT_EQ(run.value("HST  1 CHANS"), "         0         1         0         1      4501");
  EXPECT_TRUE(run.shows(" ~    0 reflections for d-minimum & 2-theta maximum of  1.006 A &  99.994 deg. \n"))
      << run.r.out;
  // The instrument type PNC with D appended marks the histogram as simulated.
  EXPECT_EQ(run.value(" EXPR  HTYP1"), "  PNCD");
  EXPECT_EQ(run.value(" EXPR  NHST "), "    1");
  EXPECT_EQ(run.value("HST  1  HNAM"), "  Dummy histogram data set");
  EXPECT_EQ(run.value("HST  1  IFIL"), "  INST.PRM");
  EXPECT_EQ(run.value("HST  1 NEXC "), "    2");
  EXPECT_EQ(run.value("HST  1 BANK "), "    1");
  // The whole instrument set, field by field.
  EXPECT_EQ(run.value("HST  1 ICONS"), "    1.5406       0.0       0.0");
  EXPECT_EQ(run.value("HST  1IHEAD "), "  One-bank test instrument");
  EXPECT_EQ(run.value("HST  1I ITYP"), "    0    0.0000  180.0000       1");
  // Default records came before the editor.
  EXPECT_EQ(run.value("HST  1BAKGD "), "    2    3    Y    0    Y");
  std::string history = run.value("    HSTRY  1");
  // Padding with spaces lets substr read six columns even if the record is shorter.
  history.resize(68, ' ');
  EXPECT_EQ(history.substr(38, 6), "P  H  ");
}

// Time-of-flight values are stored in microseconds: 2 ms is 2000.000 and a 0.25 ms step is
// 250.000, giving (18 - 2) / 0.25 + 1 = 65 points. The excluded regions again stop one step
// outside the range. For constant steps they end at 1.750 and start at 18.250. For logarithmic
// steps they end at 2 x (1 - 0.0005) = 1.999 and start at 18 x 1.0005 = 18.009.
TEST(Dummy, TimeOfFlightPatterns) {
  struct Case {
    const char* what;
    std::string answers, dummy, exc1, exc2, nref, chans, estimate;
  } cases[] = {
      {"constant steps", "C\n2 18 0.25\n", "        65  CONST     2000.000   250.000", "     0.000     1.750",
       "    18.250  1000.000", "    0    0.2857    N", "         0         1         0         1        65",
       " ~   11 reflections for d-minimum & TOF-minimum of  0.286 A &   2.000 msec \n"},
      {"logarithmic steps", "L\n0.0005\n2 18\n", "      4394  SLOG       2000.00  18000.00  0.000500",
       "     0.000     1.999", "    18.009  1000.000", "    0    0.2857    N",
       "         0         1         0         1      4394", " ~   11 reflections"},
      // 219722 channels are refused; a narrower range is then accepted.
      {"too many channels", "L 0.00001\n2 18\n2 4\n", "     69315  SLOG       2000.00   4000.00  0.000010",
       "     0.000     2.000", "     4.000  1000.000", "    0    0.2857    N",
       "         0         1         0         1     69315", " *** ERROR - Too many channels    requested ***\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case shares bank 1 and the same ending, so only the step answers differ.
    const DummyRun run = dummy(tof(), "1\n" + c.answers + "X\n0\n");
    ASSERT_EQ(run.r.status, 0) << run.r.out << run.r.err;
    // The range is the usable times divided by DIFC: 1000 and 20000 microseconds over 7000 give
    // 0.14 and 2.86.
    EXPECT_TRUE(run.shows(" Available d-spacing range is   0.14-   2.86\n")) << run.r.out;
    EXPECT_EQ(run.value("HST  1 DUMMY"), c.dummy);
    EXPECT_EQ(run.value("HST  1EXC  1"), c.exc1);
    EXPECT_EQ(run.value("HST  1EXC  2"), c.exc2);
    // The d-minimum is the start time over DIFC, 2000 / 7000 = 0.2857, in all three cases.
    EXPECT_EQ(run.value("HST  1 NREF "), c.nref);
    EXPECT_EQ(run.value("HST  1 CHANS"), c.chans);
    EXPECT_TRUE(run.shows(c.estimate)) << run.r.out;
    EXPECT_EQ(run.value(" EXPR  HTYP1"), "  PNTD");
  }
}

TEST(Dummy, TimeOfFlightPromptsShowTheRange) {
  // The prompts quote the bounds of the instrument's ITYP range, 1.00 and 20.00 ms.
  const DummyRun constant = dummy(tof(), "1\nC\n2 18 0.25\nX\n0\n");
  EXPECT_TRUE(constant.shows(" Constant step size time-of-flight pattern will be simulated\n"));
  EXPECT_TRUE(constant.shows(" Enter starting TOF(>=  1.00), ending TOF(<= 20.00) and stepsize in milliseconds >"))
      << constant.r.out;
  // A slash takes the default resolution, which gives the same 0.0005 record as typing that value.
  const DummyRun log = dummy(tof(), "1\nL\n/\n2 18\nX\n0\n");
  EXPECT_TRUE(log.shows(" Lograthmic step size time-of-flight pattern will be simulated\n"));
  EXPECT_TRUE(log.shows(" Enter starting TOF(>=  1.00) and ending TOF(<= 20.00) in milliseconds >")) << log.r.out;
  EXPECT_EQ(log.value("HST  1 DUMMY"), "      4394  SLOG       2000.00  18000.00  0.000500");
}

TEST(Dummy, UnusableRangesAndStepsAreRefused) {
  // An empty range or no DIFC: a message instead of questions that could never be satisfied.
  for (const auto& inst : {tof("    7000.0       0.0       0.0", "    5.0000    5.0000"),
                           tof("       0.0       0.0       0.0")}) {
    // Bank 1 is chosen and the editor left at once; no range or step answer is given.
    const DummyRun run = dummy(inst, "1\nX\n0\n");
    ASSERT_EQ(run.r.status, 0) << run.r.out << run.r.err;
    EXPECT_TRUE(run.shows(" *** ERROR - No time-of-flight range to simulate")) << run.r.out;
    EXPECT_EQ(run.value("HST  1 DUMMY"), "<missing>");
    // CHANS is still written, with 0 points, while DUMMY and NREF are not written at all.
    EXPECT_EQ(run.value("HST  1 CHANS"), "         0         1         0         1         0");
    EXPECT_EQ(run.value("HST  1 NREF "), "<missing>");
  }
  // Each case gives a bad answer and then a good one, and the good one must be the one stored,
  // which shows the question was asked again. For end-not-after-start the message is the
  // constant-step prompt shown again.
  struct Case {
    const char* what;
    std::vector<std::string> inst;
    std::string answers, message, dummy;
  } cases[] = {
      {"zero step", PNC, "10 100 0\n10 100 0.5\n", " *** ERROR - The step size must be greater than zero ***",
       "       181  CONST     1000.000    50.000"},
      {"negative TOF step", tof(), "C\n2 18 -1\n2 18 0.25\n",
       " *** ERROR - The step size must be greater than zero ***",
       "        65  CONST     2000.000   250.000"},
      {"zero resolution", tof(), "L\n0\n0.0005\n2 18\n", " *** ERROR - The resolution must be greater than zero ***",
       "      4394  SLOG       2000.00  18000.00  0.000500"},
      {"end not after start", PNC, "50 40 0.5\n10 100 0.5\n", " Constant step size powder pattern",
       "       181  CONST     1000.000    50.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DummyRun run = dummy(c.inst, "1\n" + c.answers + "X\n0\n");
    ASSERT_EQ(run.r.status, 0) << run.r.out << run.r.err;
    EXPECT_TRUE(run.shows(c.message)) << run.r.out;
    // For the constant-wavelength retries, (100 - 10) / 0.5 + 1 = 181 points from 1000.000 in
    // steps of 50.000.
    EXPECT_EQ(run.value("HST  1 DUMMY"), c.dummy);
  }
}

// B, C, E and P are refused in the editor of a simulated histogram, and each refusal is followed
// by the full help listing.
TEST(Dummy, DummyMenuRefusesDataCommands) {
  const std::string help =
      " Histogram editing commands:\n"
      "  <?> - Type this help listing\n"
      "  A   - Edit sample orientation angles\n"
      "  F   - Set phase flags for this histogram\n"
      "  I   - Edit instrumental constants\n"
      "  L   - List histogram title\n"
      "  M   - Modify incident spectrum source\n"
      "  T   - Set TOF/2-theta limits for dummy data\n"
      "  W   - Edit profile params.\n"
      "  Z   - Edit detector azimuthal angle\n"
      "  X   - Exit from editing this histogram\n";
  for (const char* letter : {"B", "C", "E", "P"}) {
    SCOPED_TRACE(letter);
    // A valid range is given first, so that the letter reaches the editor.
    const DummyRun run = dummy(PNC, std::string("1\n10 100 0.5\n") + letter + "\nX\n0\n");
    ASSERT_EQ(run.r.status, 0) << run.r.out << run.r.err;
    EXPECT_TRUE(run.shows(std::string(" *** Illegal option - ") + letter + " - try again ***\n" + help))
        << run.r.out;
  }
  // D and S are taken though the help does not list them; S writes the sampling into " CHANS".
  const DummyRun run = dummy(PNC, "1\n10 100 0.5\nD\n/\nS 5 123\nX\n0\n");
  ASSERT_EQ(run.r.status, 0) << run.r.out << run.r.err;
  // No command in this run is refused, including D with a slash and S with both of its values on
  // one line.
  EXPECT_EQ(run.r.out.find("Illegal option"), std::string::npos) << run.r.out;
  EXPECT_TRUE(run.shows(" The new Rfree sampling and seed are  5% and   123\n")) << run.r.out;
  // S appends its sampling percent and seed after the point count, 181.
  EXPECT_EQ(run.value("HST  1 CHANS"), "         0         1         0         1       181    5  123");
  // The prompt lists the same letters as the help, without D and S.
  EXPECT_TRUE(run.shows(" Enter histogram data modification command (<?>,A,F,I,L,M,T,W,Z,X) >"));
}

TEST(Dummy, BankQuestionLoops) {
  // 3 of one bank lists the banks; two answers of 1 add two histograms in one call.
  const DummyRun run = dummy(PNC, "3\n1\n10 100 0.5\nX\n1\n20 60 1\nX\n0\n");
  ASSERT_EQ(run.r.status, 0) << run.r.out << run.r.err;
  EXPECT_TRUE(run.shows(" Available banks of data:\n Bank  1 Lambda =    1.54060\n")) << run.r.out;
  EXPECT_EQ(run.value(" EXPR  NHST "), "    2");
  // HTYP1 gains one type for each histogram, separated by a space.
  EXPECT_EQ(run.value(" EXPR  HTYP1"), "  PNCD PNCD");
  // Degrees are again stored a hundred times larger: 20 to 60 in steps of 1 gives (60 - 20) / 1 +
  // 1 = 41 points.
  EXPECT_EQ(run.value("HST  2 DUMMY"), "        41  CONST     2000.000   100.000");
  EXPECT_EQ(run.value("HST  2 BANK "), "    1");

  // A time-of-flight set without "BNKPAR", or without " ICONS", has no constants for the bank.
  for (const char* missing : {"INS  1BNKPAR", "INS  1 ICONS"}) {
    SCOPED_TRACE(missing);
    std::vector<std::string> inst = tof();
    // Removes every record whose first twelve characters are the missing key.
    std::erase_if(inst, [&](const std::string& r) { return r.compare(0, 12, missing) == 0; });
    // Bank 1 and then 0: the refusal must leave no histogram behind, so NHST stays 0 and no HST 1
    // record is written.
    const DummyRun refused = dummy(inst, "1\n0\n");
    ASSERT_EQ(refused.r.status, 0) << refused.r.out << refused.r.err;
    EXPECT_TRUE(refused.shows(" ERROR - no instrument parameters for this bank\n")) << refused.r.out;
    EXPECT_EQ(refused.value(" EXPR  NHST "), "    0");
    EXPECT_EQ(refused.value("HST  1 BANK "), "<missing>");
  }
}

TEST(Dummy, ASetWithoutProfileRecordsAddsNothingWhenPhasesNeedThem) {
  // With a phase, the histogram-phase pair is made from the set's profile records.
  std::vector<std::string> experiment = EXPERIMENT;
  // Inserted before the final record, so the last-record line stays last in the file as written.
  experiment.insert(experiment.end() - 1,
                    {rec(" EXPR NPHAS ", "    1    0    0    0    0    0    0    0    0"), rec("CRS1    PNAM", "one"),
                     rec("CRS1  SG SYM", "  P 1"), rec("CRS1  ABC   ", "    5.0000    5.0000    5.0000"),
                     rec("CRS1  ANGLES", "   90.0000   90.0000   90.0000")});
  // PNC has no PRCF records, so the histogram-phase pair for the phase cannot be built.
  const DummyRun refused = dummy(PNC, "1\n0\n", experiment);
  ASSERT_EQ(refused.r.status, 0) << refused.r.out << refused.r.err;
  EXPECT_TRUE(refused.shows(
      " *** Instrument parameter set 1 has no profile coefficients \"PRCF1\" - histogram not inserted ***\n"))
      << refused.r.out;
  EXPECT_EQ(refused.value(" EXPR  NHST "), "    0");
  EXPECT_EQ(refused.value("HST  1 BANK "), "<missing>");

  std::vector<std::string> inst = PNC;
  // The header's 6 matches the six values, which are split four and two over the continuation
  // records PRCF11 and PRCF12.
  inst.insert(inst.end(), {rec("INS  1PRCF1 ", "    1    6   0.01000"),
                           rec("INS  1PRCF11", "   0.100000E+01   0.200000E+01   0.300000E+01   0.400000E+01"),
                           rec("INS  1PRCF12", "   0.500000E+01   0.600000E+01")});
  const DummyRun added = dummy(inst, "1\n10 100 0.5\nX\n0\n", experiment);
  ASSERT_EQ(added.r.status, 0) << added.r.out << added.r.err;
  EXPECT_EQ(added.value(" EXPR  NHST "), "    1");
  // The header is copied as it stands into the histogram-phase records, and continuation record
  // PRCF12 becomes HAP1 1PRCF 2.
  EXPECT_EQ(added.value("HAP1 1PRCF  "), "    1    6   0.01000");
  EXPECT_EQ(added.value("HAP1 1PRCF 2"), "   0.500000E+01   0.600000E+01");
}

// The instrument file's name is checked as it is typed, and the set's numbers before anything
// is written: a name the record cannot keep is asked again, a value that does not read refuses
// the histogram.
TEST(Dummy, NamesAndValuesAreCheckedWhereTaken) {
  // Each "./" prefix keeps the same file but adds two characters: starting from 8 characters, the
  // loop stops at 68, just past the 66 the record holds.
  std::string longer = "INST.PRM";
  while (longer.size() <= 66) longer = "./" + longer;
  std::vector<std::string> nan = PNC;
  // Index 2 is the ICONS record; the NaN in its first field must not be taken as a value.
  nan[2] = rec("INS  1 ICONS", "       NaN       0.0       0.0");
  // Here the input starts with the file name itself. Each rejected name is followed by a valid one
  // and then 0, so the run still ends with status 0.
  const struct {
    const char* what;
    std::vector<std::string> inst;
    std::string input, said;
  } cases[] = {
      {"a constant NaN", nan, "INST.PRM\n1\n0\n",
       " *** Instrument parameter record INS  1 ICONS does not read - histogram not inserted ***\n"},
      {"a name with an escape", PNC, "INST\x1b.PRM\nINST.PRM\n0\n",
       " *** A file name cannot hold a control character (tab, escape and the like) - try again ***\n"
       " Enter POWDER instrument parameter file name (<?>,$,QUIT)\n   >"},
      {"a name too long", PNC, longer + "\nINST.PRM\n0\n",
       " *** The file name is longer than the 66 characters kept for it - try again ***\n"
       " Enter POWDER instrument parameter file name (<?>,$,QUIT)\n   >"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const test::TempDir d;
    test::write_keyed(d.file("ABC.EXP"), EXPERIMENT);
    test::write_keyed(d.file("INST.PRM"), c.inst);
    // D alone opens the dialogue, and the case supplies every answer after it.
    const test::RunResult r = test::run(test::bin("dovralt"), {"ABC"}, "D\n" + c.input, d.path(), {}, 20);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    const std::vector<std::string> recs = test::read_keyed(d.file("ABC.EXP"));
    // No case may add a histogram or copy any instrument record.
    EXPECT_EQ(test::keyed_value(recs, " EXPR  NHST "), "    0");
    EXPECT_EQ(test::keyed_value(recs, "HST  1 ICONS"), "<missing>");
  }
}

TEST(Dummy, AnInstrumentFileOfNoPowderTypeIsRefused) {
  // The type's first three columns name the dummy histograms: none may come of a type the
  // insertion does not know, or of control characters.
  const test::TempDir d;
  test::write_keyed(d.file("ABC.EXP"), EXPERIMENT);
  // One directory serves every case, so comparing with BEFORE also shows that earlier refused runs
  // changed nothing.
  const std::string before = test::read_file(d.file("ABC.EXP"));
  // Each type is shown padded to four columns, with control bytes shown as spaces: \001XC appears
  // as " XC " and PX followed by DEL as "PX  ".
  for (const auto& [type, shown] : std::vector<std::pair<std::string, std::string>>{
           {"SXC", "SXC "}, {"QQQQ", "QQQQ"}, {"\001XC", " XC "}, {"PX\x7f", "PX  "}}) {
    SCOPED_TRACE(shown);
    std::vector<std::string> inst = PNC;
    inst[1] = rec("INS   HTYPE ", "  " + type);
    test::write_keyed(d.file("INST.PRM"), inst);
    const test::RunResult r = test::run(test::bin("dovralt"), {"ABC"}, "D\nINST.PRM\n1\n0\n", d.path(), {}, 20);
    // Unlike the refusals above, a wrong type stops the whole run with status 1 before the bank is
    // asked for.
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(" *** ERROR - Instrument file INST.PRM has histogram type \"" + shown +
                         "\", not a powder type PNT, PNC, PXC or PXE ***\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Enter bank number"), std::string::npos) << r.out;
    EXPECT_EQ(test::read_file(d.file("ABC.EXP")), before);
  }
}

}  // namespace
}  // namespace vorn
