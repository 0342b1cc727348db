// Whole TANQUIL runs with graphics screen option Z (hardcopy only), so no display is needed.
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "tests/support/support.h"
#include "tests/tanquil/fixtures.h"

namespace vorn {
namespace {

using test::count;
using test::has;

// Exact standard-error text of a normal exit through X; tests compare the whole stream to it, so
// any other stderr output also fails them.
const char* const STOPPED = "STOP TANQUIL terminated successfully statement executed\n";
// Command prompt printed before each command is read; tests anchor expected messages right after
// it to tie each message to one command.
const char* const PROMPT = " Enter tanquil command (<?>,B,C,F,I,K,L,O,P,R,S,T,X) >";

struct Tanquil {
  test::TempDir dir;
  Tanquil() { test::write_kinds(dir); }
  // The answers in screen are fed first, for the graphic screen and hardcopy questions (Z selects
  // hardcopy only). Then come the raw file name and the rest of the input. Each Tanquil instance
  // has its own fresh directory of sample files.
  test::RunResult run(const std::string& raw, const std::string& rest, const std::string& screen = "Z\nB\n") {
    return test::run_tanquil(dir, raw, rest, screen);
  }
};

TEST(Tanquil, StartUpThenCompressionRatioClamped) {
  Tanquil t;
  // Selects bank 1, then gives three out-of-range ratios, each followed by L so the ratio in use
  // is listed.
  test::RunResult r = t.run("tof.raw", "1\nK 0\nL\nK -3\nL\nK 150\nL\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, STOPPED);
  // The questions in their order; the command prompt comes only after the bank.
  const char* order[] = {"Enter graphic screen option",  "Enter hardcopy option",
                         "Enter raw histogram input file name", "Is this the correct file",
                         " The current instrument parameter file is\n tof.prm", "Do you wish to use it",
                         " The raw data file is : tof.raw", "Enter bank number desired (<0 for list) >",
                         " Reading histogram - please wait", " Bank  1 DIFC =    7000.00 2-theta =    150.000",
                         PROMPT};
  // Offset of the last question found; each next question is searched from there, so the list must
  // appear in this order.
  std::size_t at = 0;
  for (const char* q : order) {
    const std::size_t p = r.out.find(q, at);
    ASSERT_NE(p, std::string::npos) << "missing after offset " << at << ": " << q << "\n" << r.out;
    at = p;
  }
  // The first prompt must be the one found after the bank line; an earlier prompt would sit at a
  // smaller offset.
  EXPECT_EQ(r.out.find(PROMPT), at) << "no command prompt before the bank";
  // K 0 and K -3 give 1, K 150 gives 99, silently; the text's own blank follows the line's
  const std::string listed = std::string(PROMPT) + "  A data compression ratio of";
  // Two listings show 1 (from K 0 and K -3) and one shows 99 (from K 150), each right after a
  // prompt.
  EXPECT_EQ(count(r.out, listed + "  1 will be used\n"), 2u) << r.out;
  EXPECT_EQ(count(r.out, listed + " 99 will be used\n"), 1u);
}

TEST(Tanquil, TimeOfFlightTextTableReadsBack) {
  Tanquil t;
  // O is answered first with an empty line and then with bank.txt, so the file name question must
  // appear twice.
  test::RunResult r = t.run("tof.raw", "1\nO\n\nbank.txt\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(count(r.out, "Enter file name for text output of current bank data >"), 2u) << "blank name asked again";
  const auto lines = test::lines(test::read_file(t.dir.file("bank.txt")));
  // For this bank the table has one line fewer than its points, plus the header.
  ASSERT_EQ(lines.size(), 10u) << "header and N-1 lines";
  EXPECT_EQ(lines[0], "       TOF,ms       YO,counts       YI,counts        CHWDT,ns   ");
  double tof = 0, yo = 0, yi = 0;
  long ns = 0;
  // Field widths 16+16+16+12 add up to the 60 characters each data line is checked for below.
  ASSERT_EQ(std::sscanf(lines[1].c_str(), "%16lf%16lf%16lf%12ld", &tof, &yo, &yi, &ns), 4) << lines[1];
  EXPECT_NEAR(tof, 1.0, 1e-4);
  EXPECT_NEAR(yo, 500.0, 500.0 * 1e-4);
  EXPECT_NEAR(yi, 1.0, 1e-4);
  EXPECT_EQ(ns, 1000);
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 60u) << lines[i];
}

TEST(Tanquil, ScanTextTable) {
  Tanquil t;
  // A scan needs no blank answer here; the name follows O directly.
  test::RunResult r = t.run("cw.raw", "1\nO\nscan.txt\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "Enter file name for text output of current scan data >"));
  const auto lines = test::lines(test::read_file(t.dir.file("scan.txt")));
  // Ten points plus a header: 2-theta runs from 10.0 to 10.45, 9 steps of 0.05.
  ASSERT_EQ(lines.size(), 11u) << "header and every point";
  EXPECT_EQ(lines[0], "  2-THETA,deg       YO,counts   ");
  EXPECT_EQ(lines[1], "  0.10000000E+02  0.10000000E+03");
  EXPECT_EQ(lines[10], "  0.10450000E+02  0.10000000E+03");
}

// Runs the shell's command -v, whose status is 0 only when gs is found on the PATH.
bool have_gs() { return test::run("/bin/sh", {"-c", "command -v gs"}, "").status == 0; }

TEST(Tanquil, PlotWritesPostScriptThatGhostscriptReads) {
  Tanquil t;
  // d-spacing, then 2-theta after T; each plot ends at the range question with a blank line
  test::RunResult r = t.run("cw.raw", "1\nP\n\nT\nP\n\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Each of the two plots reports its compression, 10 channels at ratio 1.
  EXPECT_EQ(count(r.out, " Data compressed to    10 channels by grouping  1 together\n"), 2u);
  const std::string ps = test::read_file(t.dir.file("TANQUIL.PS"));
  const auto lines = test::lines(ps);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "%!PS-Adobe-3.0");
  EXPECT_EQ(lines.back(), "%%Trailer");
  // One showpage per plot, so both plots went to the same file.
  EXPECT_EQ(count(ps, "showpage"), 2u);
  EXPECT_TRUE(has(ps, "(D-spacing, A"));
  EXPECT_TRUE(has(ps, "(2-Theta, deg"));
  EXPECT_TRUE(has(ps, "(Counts"));
  // the set description keeps columns 1-40 once the plot's name is put after it
  EXPECT_TRUE(has(ps, "( Scan no. =  1 Lambda1,lambda2 =   1.540 Observed Profile         ) s"));
  // The skip comes after the PostScript checks, so a machine without gs still runs them.
  if (!have_gs()) GTEST_SKIP() << "gs is not installed";
  // The script gets the file path as $0. Diagnostics go to stdout through 2>&1, so an empty output
  // means gs printed no warnings while rendering to the null device.
  test::RunResult gs = test::run("/bin/sh", {"-c", "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage \"$0\" 2>&1",
                                             t.dir.file("TANQUIL.PS")},
                                 "");
  EXPECT_EQ(gs.status, 0) << gs.out;
  EXPECT_EQ(gs.out, "");
}

TEST(Tanquil, EnergyPlotKeepsTheLabelOfThePlotBefore) {
  Tanquil t;
  // first plot of the run: no y label; after a scan's plot its "Counts" stays
  test::RunResult r = t.run("ed.raw", "1\nP\n\nF\ncw.raw\nY\nY\n1\nP\n\nF\ned.raw\nY\nY\n1\nP\n\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string ps = test::read_file(t.dir.file("TANQUIL.PS"));
  // Page 1 lies before the second page marker and the third plot after the third marker.
  const std::size_t second = ps.find("%%Page:   2"), third = ps.find("%%Page:   3");
  ASSERT_NE(third, std::string::npos);
  // The first plot of the run, on energy data, has no Counts label.
  EXPECT_FALSE(has(ps.substr(0, second), "(Counts"));
  // The third plot, also on energy data, carries over the Counts label left by the scan plot
  // before it.
  EXPECT_TRUE(has(ps.substr(third), "(Counts"));
}

TEST(Tanquil, BundledDemoLeavesPlotAndTable) {
  test::TempDir dir;
  const std::string examples = std::string(VORN_TEST_SOURCE_DIR) + "/data/examples/";
  // Copies the demo's raw and parameter files into the temporary directory, where the program
  // runs.
  for (const char* f : {"SILICON.RAW", "CUKA.PRM"}) test::write_file(dir.file(f), test::read_file(examples + f));
  // The demo file: its first line names the program, the rest are the answers.
  const std::string demo = test::read_file(examples + "05-tanquil.demo");
  ASSERT_EQ(demo.substr(0, demo.find('\n')), "tanquil");
  // The program runs in the temporary directory, with the demo's answers after its first line as
  // input.
  test::RunResult r = test::run(test::bin("tanquil"), {}, demo.substr(demo.find('\n') + 1), dir.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, STOPPED);
  const auto table = test::lines(test::read_file(dir.file("silicon.txt")));
  // A header line plus 2001 data rows.
  EXPECT_EQ(table.size(), 2002u);
  // Every point once, in order, whole (the table is written in blocks of rows).
  double last = 0;
  for (std::size_t i = 1; i < table.size(); ++i) {
    double x = 0, y = 0;
    // Each row is two 16-character fields; a shorter row would show a block boundary splitting a
    // line.
    ASSERT_EQ(table[i].size(), 32u) << table[i];
    ASSERT_EQ(std::sscanf(table[i].c_str(), "%16lf%16lf", &x, &y), 2) << table[i];
    // Adjacent x values must differ by 0.02, so no point is missing, repeated or out of order.
    if (i > 1) ASSERT_NEAR(x - last, 0.02, 1e-4) << table[i];
    last = x;
  }
  EXPECT_EQ(test::lines(test::read_file(dir.file("TANQUIL.PS"))).back(), "%%Trailer");
  // The second fit converges by its fifth cycle, says so, adds no halving lines, and the
  // answers are those of the converged fit.
  EXPECT_FALSE(has(r.out, "Shifts raised CHISQ")) << r.out;
  // This whole block must appear exactly, with the convergence and update lines directly after the
  // cycle line.
  EXPECT_TRUE(has(r.out, " Cycle  10 RP=   1.22     RPW=   2.52     CHISQ=   1.18     DAMP= 0.9000\n"
                         " Refinement converged in cycle   5\n Parameters updated\n"))
      << r.out;
  // The listing file must hold the parameter values of the converged fit.
  EXPECT_TRUE(has(test::read_file(dir.file("silicon.lst")),
                  " Value       28.4428     100413.     2.21565     4.05774     3.20858    \n"));
}

TEST(Tanquil, ToggleMessagesByKindOfData) {
  struct Case {
    const char* raw;
    const char* axis;
  };
  // The first T on each kind of data switches from d-spacing to that kind's own x axis.
  const Case cases[] = {{"tof.raw", " Plot will use TOF in msec\n"},
                        {"cw.raw", " Plot will use 2-theta in deg\n"},
                        {"ed.raw", " Plot will use energy in keV\n"}};
  for (const Case& c : cases) {
    Tanquil t;
    // Every toggle is given twice, so both of its messages must appear.
    test::RunResult r = t.run(c.raw, "1\nT\nT\nI\nI\nS\nS\nC\nC\nX\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // d-spacing is the first x axis, so the first T leaves it
    const std::string want = std::string(PROMPT) + c.axis + PROMPT + " Plot will use D-spacing in angstroms\n" +
                             PROMPT + " Intensities will be divided by incident spectrum\n" + PROMPT +
                             " Intensities will not be divided by incident spectrum\n" + PROMPT +
                             " Plot scale will be requested before plot\n" + PROMPT +
                             " Full scale plot will be displayed\n" + PROMPT + " Cursor will be active\n" + PROMPT +
                             " Cursor will not be active\n";
    EXPECT_TRUE(has(r.out, want)) << c.raw << "\n" << r.out;
  }
}

TEST(Tanquil, IllegalLetterThenTheHelpListing) {
  Tanquil t;
  // Q is not a command, so the error and the help listing are expected.
  test::RunResult r = t.run("tof.raw", "1\nQ\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string help =
      " *** Illegal option - Q - try again ***\n"
      " TANQUIL Commands:\n"
      "  <?> - Type this help listing\n"
      "  B   - Read new bank of data\n"
      "  C   - Toggle cursor control\n"
      "  F   - Read new raw data set\n"
      "  I   - I/Io or I on Y-axis toggle\n"
      "  K c - Enter compression ratio \"c\"\n"
      "  L   - List plot options\n"
      "  O   - Output text file of raw data\n"
      "  P   - Plot histogram\n"
      "  R   - Refine peak profiles\n"
      "  S   - Set initial plot ranges toggle\n"
      "  T   - D-spacing or TOF/2-theta/keV on X-axis toggle\n"
      "  X   - Exit from TANQUIL\n";
  // The listing sits between two prompts, printed in full after the error and before the next
  // command.
  EXPECT_TRUE(has(r.out, std::string(PROMPT) + help + PROMPT)) << r.out;
}

TEST(Tanquil, NegativeBankListsScansOrSets) {
  struct Case {
    const char* raw;
    const char* list;
    const char* question;
  };
  const Case cases[] = {
      {"cw.raw", " Banks present on this raw data file are:\n BANK 1 10 10 CONS 1000 5 0 0 FXY",
       "Enter scan number desired (<0 for list) >"},
      {"tof.raw", " Available banks of data:\n Bank  1 DIFC =    7000.00 2-theta =    150.000",
       "Enter bank number desired (<0 for list) >"},
  };
  for (const Case& c : cases) {
    Tanquil t;
    // -1 lists the banks or scans, then 1 selects one, so the selection question appears twice.
    test::RunResult r = t.run(c.raw, "-1\n1\nX\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, c.list)) << r.out;
    EXPECT_EQ(count(r.out, c.question), 2u);
  }
}

TEST(Tanquil, NoBankSelectedRefusesPlotTextAndFit) {
  Tanquil t;
  // none at first; then a bank, and none again: the old points are not used
  test::RunResult r = t.run("tof.raw", "0\nP\nO\nR\nB\n1\nB\n0\nP\nO\nR\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(count(r.out, " No histogram selected for plotting - ERROR\n"), 2u);
  EXPECT_EQ(count(r.out, " No histogram selected for text output - ERROR\n"), 2u);
  EXPECT_EQ(count(r.out, " No histogram selected for peak fitting - ERROR\n"), 2u);
  // O with no histogram fails before asking for a file name.
  EXPECT_FALSE(has(r.out, "Enter file name for text output")) << "O asks no file name";
  // No plot started, so no compression message appears.
  EXPECT_FALSE(has(r.out, "Data compressed"));
}

TEST(Tanquil, RatioAsLargeAsTheBankPlotsNothing) {
  Tanquil t;
  // Ratio 99 on a 10-point bank leaves zero channels.
  test::RunResult r = t.run("tof.raw", "1\nK 99\nP\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, " Data compressed to     0 channels by grouping 10 together\n"
                         " *** No channel to plot: a compression ratio of 99 on    10 points ***\n"))
      << r.out;
  // With nothing to plot, no range question is asked and no PostScript file is made.
  EXPECT_FALSE(has(r.out, "Give X-min and X-max"));
  EXPECT_FALSE(test::exists(t.dir.file("TANQUIL.PS")));
}

TEST(Tanquil, BankLargerThanTheArraysIsRefused) {
  Tanquil t;
  // the header alone claims one point too many
  test::write_keyed(t.dir.file("big.raw"),
                    {"Too big", "Instrument parameter file: tof.prm", "BANK 1 90001 90001 CONS 1000 1 0 0 FXY",
                     "   1000.00    500.00"});
  // Bank 1 is refused, 0 picks no bank, so the plot must then report that none is selected.
  test::RunResult r = t.run("big.raw", "1\n0\nP\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, " *** This bank has   90001 points; at most   90000 can be read ***\n"
                         " bank not found - try again\n"))
      << r.out;
  EXPECT_TRUE(has(r.out, " No histogram selected for plotting - ERROR"));
}

TEST(Tanquil, ScansAndTheirInstrumentSets) {
  Tanquil t;
  // one set: every scan uses it without a question
  test::RunResult one = t.run("cw.raw", "2\nX\n");
  ASSERT_EQ(one.status, 0) << one.out << one.err;
  EXPECT_FALSE(has(one.out, "Enter instrument parameter set no."));
  EXPECT_TRUE(has(one.out, " Scan  2 Lambda-1 =    1.54060 Lambda-2 =    1.54440\n"
                           " Polariz. =    0.50000 IPOLA =  0 Ka2/Ka1 =     0.5000\n"))
      << one.out;
  // two sets named in the file, set 2 missing: asked until a set exists
  std::vector<std::string> inst = test::CW_INST;
  inst[0] = "INS   BANK      2";
  inst.push_back("INS  3 ICONS   0.70930   0.71360       0.0                 0.5    0       0.5");
  test::write_keyed(t.dir.file("cw.prm"), inst);
  // Scan 1, set 2 rejected, then set 3 accepted, whose first wavelength 0.70930 is then reported.
  test::RunResult two = t.run("cw.raw", "1\n2\n3\nX\n");
  ASSERT_EQ(two.status, 0) << two.out << two.err;
  EXPECT_TRUE(has(two.out, "Enter instrument parameter set no. (<0 for list) > Instrument parameter set not found "
                           "for this scan\n"))
      << two.out;
  EXPECT_TRUE(has(two.out, " Scan  1 Lambda-1 =    0.70930")) << two.out;
}

TEST(Tanquil, SecondFileReadsItsOwnInstrumentFile) {
  Tanquil t;
  std::vector<std::string> other = test::TOF_INST;
  // The other parameter file differs only in DIFC, 5000 instead of 7000, so the printed value
  // shows which file was read.
  other[2] = "INS  1 ICONS   5000.00      0.00      0.00";
  test::write_keyed(t.dir.file("other.prm"), other);
  test::write_keyed(t.dir.file("other.raw"),
                    test::raw_file("Other", "other.prm", {test::fxy_bank(1, 10, 2000, 2, 100)}));
  // F names the new raw file; the two Y answers confirm it and its parameter file; then bank 1 is
  // chosen.
  test::RunResult r = t.run("tof.raw", "1\nF\nother.raw\nY\nY\n1\nX\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, " Bank  1 DIFC =    7000.00"));
  EXPECT_TRUE(has(r.out, " Bank  1 DIFC =    5000.00")) << r.out;
  EXPECT_TRUE(has(r.out, " The raw data file is : other.raw"));
}

TEST(Tanquil, ScreenWindowsClosedAtTheEnd) {
  // Screen option A on the null device: without a plot no window was opened; with one it was.
  for (const char* commands : {"X\n", "P\n\nX\n"}) {
    Tanquil t;
    // Screen option A, then N for the hardcopy question.
    test::RunResult r = t.run("ed.raw", std::string("1\n") + commands, "A\nN\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Both runs must end with only the normal stop message on stderr.
    EXPECT_EQ(r.err, STOPPED) << commands;
  }
}

}  // namespace
}  // namespace vorn
