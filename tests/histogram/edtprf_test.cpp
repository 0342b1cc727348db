// The profile editor and the profile-coefficient constraints on small experiment files, run in
// this process with a typed script: the records each command leaves and the lines that matter.
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editors/histogram/hstmnu.h"
#include "editors/histogram/profile.h"
#include "lib/base/layout.h"
#include "lib/dialog/dialog.h"
#include "tests/histogram/experiment.h"
#include "tests/phase/phase_records.h"

namespace vorn {
namespace {

using test::OpenExperiment;
using test::rec;

// Thirty-six N letters, the flag field of a header with nothing refined; 36 is also the top of the
// 1-36 range the constraint editor asks for.
const std::string NFLAGS(36, 'N');

// Builds the value part of a PRCF header record: type and count as I5, the cut-off as a fraction
// in F10.5, damping as I5, then the flags; header(1, 6) starts "    1    6   0.01000    0".
std::string header(int type, int ncof, float cutoff = 0.01f, int damp = 0, const std::string& flags = NFLAGS) {
  return layout_write("(2I5,F10.5,I5,A)", type, ncof, cutoff, damp, flags);
}

// The coefficient records of KEY (12 characters, record number in column 12) for VALUES.
std::vector<std::string> coef_records(const std::string& key, const std::vector<float>& values) {
  std::vector<std::string> out;
  // The test k == 0 yields one record even for no values; six values give record 1 with four
  // values and record 2 with two.
  for (std::size_t k = 0; k * 4 < values.size() || k == 0; ++k) {
    std::vector<float> four(values.begin() + static_cast<long>(k * 4),
                            values.begin() + static_cast<long>(std::min(values.size(), k * 4 + 4)));
    // The record number replaces column 12 of the key, so "HAP2 3PRCF  " gives "HAP2 3PRCF 1",
    // "HAP2 3PRCF 2" and so on.
    out.push_back(rec(key.substr(0, 11) + std::to_string(k + 1), layout_write("(4E15.6)", four)));
  }
  return out;
}

// An experiment with the given phases (types 1..9, 0 absent; all cubic) and histograms, and
// the extra records.
std::vector<std::string> experiment(const std::vector<int>& phases, int nhst, const std::vector<std::string>& extra) {
  // The experiment count record comes first, then the phase-type record built from PHASES.
  std::vector<std::string> lines = {rec(" EXPR  NHST ", layout_write("(I5)", nhst)), test::nphas(phases)};
  for (std::size_t n = 0; n < phases.size(); ++n)
    if (phases[n] > 0) test::append(lines, test::phase(static_cast<int>(n + 1), "Phase " + std::to_string(n + 1)));
  for (int h = 1; h <= nhst; ++h) lines.push_back(rec(HSTKEY(h) + "  HNAM", "  Histogram " + std::to_string(h)));
  test::append(lines, extra);
  return lines;
}

class Edtprf : public ::testing::Test {
 protected:
  // The global input state is reset so nothing left in it by an earlier test carries into this
  // one.
  void SetUp() override { INPCOM = InpCom{}; }
  // HTYP is indexed from 1 and blank past the given types; the script must be on standard input
  // before EDTPRF starts, since the editor reads its answers from there.
  void edit(const std::vector<std::string>& types, int n, char mode, const std::string& script) {
    Array1<std::string> htyp(MAXHST, std::string(4, ' '));
    for (std::size_t i = 0; i < types.size(); ++i) htyp[static_cast<int>(i + 1)] = types[i];
    test::write_file(dir.file("stdin.txt"), script);
    ASSERT_NE(std::freopen(dir.file("stdin.txt").c_str(), "r", stdin), nullptr);
    last = test::screen_of([&] { EDTPRF(OpenExperiment::UNIT, n, htyp, mode); });
  }
  bool shown(const std::string& text) const { return last.find(text) != std::string::npos; }
  std::string last;
  test::TempDir dir;
};

TEST_F(Edtprf, StartsOnTheGivenHistogramAndFirstPhaseAndMendsTheCount) {
  // Phase 1 absent, phases 2 and 3 present; the stored count 36 disagrees with type 2 (18).
  std::vector<float> values(36, 0.0f);
  for (int i = 0; i < 36; ++i) values[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
  std::vector<std::string> extra = {rec("HAP2 3PRCF  ", header(2, 36))};
  test::append(extra, coef_records("HAP2 3PRCF  ", values));
  OpenExperiment exp(experiment({0, 1, 1}, 3, extra));
  edit({"PXC ", "PXC ", "PXC "}, 3, 'W', "X\n");
  // Phase 1 is absent, so the editor starts on phase 2 without asking for a phase number.
  EXPECT_TRUE(shown(" Change profile parameter values and refinement flags\n Histogram no.   3")) << last;
  EXPECT_TRUE(shown("\n Phase no. 2\n Phase name: Phase 2")) << last;
  EXPECT_FALSE(shown("phase number")) << last;
  EXPECT_TRUE(shown(" Peak profile type no. 2 Number of coefficients: 18")) << last;
  const auto recs = exp.records();
  // Type 2 takes 18 coefficients, so the count 36 is rewritten as 18 and the records past the 18th
  // value are dropped.
  EXPECT_EQ(test::keyed_value(recs, "HAP2 3PRCF  "), header(2, 18));
  // Record 5 holds values 17 and 18, as four values fill each of records 1 to 4 (values 1 to 16).
  EXPECT_EQ(test::keyed_value(recs, "HAP2 3PRCF 5"), "   0.170000E+02   0.180000E+02");
  // An axis record absent before is written with the default axis 0 0 1 and N.
  EXPECT_EQ(test::keyed_value(recs, "CRS2  SPAXIS"), "    0    0    1    N");
  EXPECT_TRUE(shown(" Aniso. broadening axis   0.   0.   1. Damp  0\n")) << last;
  EXPECT_TRUE(shown(" Cut-off for peaks is  1.00 percent of the peak maximum\n")) << last;
}

TEST_F(Edtprf, PairsWithoutAFunctionKeepTheirRecords) {
  // Type 0 with a count of 6, and a missing pair, which reads as blank.
  std::vector<std::string> extra = {rec("HAP1 1PRCF  ", header(0, 6))};
  test::append(extra, coef_records("HAP1 1PRCF  ", {1, 2, 3, 4, 5, 6}));
  OpenExperiment exp(experiment({1}, 2, extra));
  const auto before = exp.records();
  edit({"PXC ", "PXC "}, 1, 'W', "L\nX\n");
  EXPECT_TRUE(shown(" Profile function not installed")) << last;
  auto after = exp.records();
  // The axis record the editor adds is the only change; its key has SPAXIS at offset 6, and
  // dropping it must leave the records as they were.
  after.erase(std::remove_if(after.begin(), after.end(), [](const std::string& r) { return r.find("SPAXIS") == 6; }),
              after.end());
  EXPECT_EQ(after, before);

  edit({"PXC ", "PXC "}, 2, 'W', "X\n");
  EXPECT_TRUE(shown(" Profile function not installed")) << last;
  // Visiting the missing pair shows the message and creates no header for it.
  EXPECT_EQ(exp.value("HAP1 2PRCF  "), "<missing>");
}

TEST_F(Edtprf, ACountBeyondTheRecordsIsClipped) {
  std::vector<std::string> extra = {rec("HAP1 1PRCF  ", header(1, 99))};
  test::append(extra, coef_records("HAP1 1PRCF  ", {1, 2, 3, 4, 5, 6}));
  OpenExperiment exp(experiment({1}, 1, extra));
  edit({"PXC "}, 1, 'W', "X\n");
  // Coefficient 4 is still shown, so the six values that exist are kept.
  EXPECT_TRUE(shown(" #4(asym) =   4.0000 N")) << last;
  // The stored count 99 is cut to the six values present in the records.
  EXPECT_EQ(exp.value("HAP1 1PRCF  "), header(1, 6));
  EXPECT_EQ(exp.value("HAP1 1PRCF 2"), "   0.500000E+01   0.600000E+01");
}

TEST_F(Edtprf, CutOffBounds) {
  // Each case: the script, the cut-off field expected in the header afterwards, and lines the
  // screen must show.
  struct Case {
    std::string script, cutoff;
    std::vector<std::string> lines;
  } cases[] = {
      {"W 0.01\nX\n", "   0.00010", {" The new cut-off is  0.01 percent of peak maximum"}},
      {"W 10\nX\n", "   0.10000", {" The new cut-off is 10.00 percent of peak maximum"}},
      {"W 0.009\n2\nX\n", "   0.02000",
       {" Unreasonable value. Allowed range is from 0.01 to 10.0 percent.\n Current cut-off is  1.00 percent of peak maximum"}},
      {"W\n10.01\n/\nX\n", "   0.01000",
       {" Current cut-off is  5.00 percent of peak maximum", " Unreasonable value. Allowed range is from 0.01 to 10.0 percent.\n Current cut-off is  1.00 percent"}},
      {"W /\nX\n", "   0.05000", {" The new cut-off is  5.00 percent of peak maximum"}},
      {"W 0.01\nW /\nX\n", "   0.00010", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    OpenExperiment exp(experiment({1}, 1, {rec("HAP1 1PRCF  ", header(1, 6, 0.05f))}));
    edit({"PXC "}, 1, 'W', c.script);
    // Columns 11 to 20 hold the cut-off, after the two I5 fields.
    EXPECT_EQ(cols(exp.value("HAP1 1PRCF  "), 11, 20), c.cutoff);
    for (const std::string& l : c.lines) EXPECT_TRUE(shown(l)) << l << "\n" << last;
  }
}

TEST_F(Edtprf, ResetToDefaultSets) {
  // Two default sets for histogram 1: set 1 of type 1 with 12 coefficients, set 2 of type -2 with
  // 15 and cut-off 0.002; each set's values are keyed by the set number followed by a record
  // number.
  std::vector<std::string> sets = {rec("HST  1PRCF1 ", layout_write("(2I5,F10.5)", 1, 12, 0.01f)),
                                   rec("HST  1PRCF2 ", layout_write("(2I5,F10.5)", -2, 15, 0.002f))};
  std::vector<float> values;
  for (int i = 1; i <= 15; ++i) values.push_back(0.5f * static_cast<float>(i));
  test::append(sets, coef_records("HST  1PRCF21", values));
  test::append(sets, coef_records("HST  1PRCF11", std::vector<float>(12, 9.0f)));
  // The pair's own header has cut-off 0.05, damping 3 and coefficient 1 flagged, all of which a
  // reset must replace.
  std::vector<std::string> pair = {rec("HAP1 1PRCF  ", header(1, 12, 0.05f, 3, "Y" + std::string(35, 'N')))};
  test::append(pair, coef_records("HAP1 1PRCF  ", std::vector<float>(12, 1.0f)));
  test::append(sets, pair);
  {
    OpenExperiment exp(experiment({1}, 1, sets));
    edit({"PNT "}, 1, 'W', "R 2\nX\n");
    const auto recs = exp.records();
    // Resetting to set 2 takes its type, count and cut-off; damping goes to 0 and every flag to N.
    EXPECT_EQ(test::keyed_value(recs, "HAP1 1PRCF  "), header(-2, 15, 0.002f));
    EXPECT_EQ(test::keyed_value(recs, "HAP1 1PRCF 1"), trim_right(coef_records("X", values)[0].substr(12)));
    // Record 4 holds coefficients 13 to 15 of set 2, that is 0.5 times 13, 14 and 15.
    EXPECT_EQ(test::keyed_value(recs, "HAP1 1PRCF 4"), "   0.650000E+01   0.700000E+01   0.750000E+01");
    EXPECT_TRUE(shown(" Peak profile type no.-2 Number of coefficients: 15")) << last;
  }
  // No set of type 3, answered N; a "/" for the type is asked again on a fresh line.
  OpenExperiment exp(experiment({1}, 1, sets));
  edit({"PNT "}, 1, 'W', "L\nR /\n3\nN\nX\n");
  // Type 3 has no set, so the editor offers zeros and asks; N leaves the pair untouched.
  EXPECT_TRUE(shown(" No values found for reset of profile coefficients; they will be set to zero\n"
                    " Do you still want them replaced (Y/<N>)? >"))
      << last;
  EXPECT_TRUE(shown(" Replace not done")) << last;
  const auto recs = exp.records();
  EXPECT_EQ(test::keyed_value(recs, "HAP1 1PRCF  "), header(1, 12, 0.05f, 3, "Y" + std::string(35, 'N')));
  // Every header and value record of the pair must come out as it was written.
  for (const std::string& r : pair) EXPECT_EQ(test::keyed_value(recs, r.substr(0, 12)), trim_right(r.substr(12)));
}

TEST_F(Edtprf, ResetToZeroAsksTheValues) {
  // With no default sets at all, R 1 and Y reset the pair to type 1 with zeros.
  OpenExperiment exp(experiment({1}, 1, {rec("HAP1 1PRCF  ", header(2, 18, 0.05f, 3))}));
  // The values are typed next: 1 2 3, then "/", leaving the rest zero.
  edit({"PXC "}, 1, 'W', "R 1\nY\n1 2 3\n/\nX\n");
  // Type 1 with 6 coefficients; the cut-off returns to 0.01 and damping to 0.
  EXPECT_EQ(exp.value("HAP1 1PRCF  "), header(1, 6, 0.01f));
  EXPECT_EQ(exp.value("HAP1 1PRCF 1"), "   0.100000E+01   0.200000E+01   0.300000E+01   0.000000E+00");
  EXPECT_EQ(exp.value("HAP1 1PRCF 2"), "   0.000000E+00   0.000000E+00");
}

TEST_F(Edtprf, AxisAndStackingFault) {
  // Each case: the axis record before, the script, the whole axis record after, and lines the
  // screen must show.
  struct Case {
    std::string spaxis, script, want;
    std::vector<std::string> lines;
  } cases[] = {
      {"    0    0    1    N", "A 0 0 0\n1 0 0\nN\nX\n", "   1.   0.   0.    N   0.   0.   0.   0.   0.   0.",
       {" ERROR - axis must have non-zero length\n Enter aniso. broadening axis vector h,k,l >"}},
      // A pending "/" does not answer the questions asked again after the error.
      {"    0    0    0    N", "A /\n1 1 0\nN\nX\n", "   1.   1.   0.    N   0.   0.   0.   0.   0.   0.",
       {" ERROR - axis must have non-zero length"}},
      {"    0    0    1    N", "A / Y 1 0 0 0 0 0\n0 1 0\nL\nX\n",
       "   0.   0.   1.    Y   1.   0.   0.   0.   1.   0.",
       {" Stacking fault sublattice vectors\n   0.   0.   1.;   1.   0.   0.;   0.   1.   0.\n"}},
      {"    0    0    1    Y    1    0    0    0    1    0", "A / q\nX\n",
       "   0.   0.   1.    Q   1.   0.   0.   0.   1.   0.", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    OpenExperiment exp(experiment({1}, 1, {rec("HAP1 1PRCF  ", header(1, 6)), rec("CRS1  SPAXIS", c.spaxis)}));
    edit({"PXC "}, 1, 'W', c.script);
    EXPECT_EQ(exp.value("CRS1  SPAXIS"), c.want);
    for (const std::string& l : c.lines) EXPECT_TRUE(shown(l)) << l << "\n" << last;
  }
}

TEST_F(Edtprf, AllHistogramsMode) {
  std::vector<std::string> extra;
  // Histogram 3 has type PXC* and histogram 5 lies outside the range 1 to 4; both keep their
  // headers.
  const std::vector<std::string> types = {"PXC ", "PXC ", "PXC*", "PXC ", "PNC "};
  for (int h = 1; h <= 5; ++h) extra.push_back(rec(HAPKEY(1, h) + "PRCF  ", header(1, 6)));
  {
  OpenExperiment exp(experiment({1}, 5, extra));
  // G sets flags for histograms 1 to 4 and phase 1, and the answers give coefficients 1 to 6 the
  // flags YNYYNY; editing then goes on in histogram 1.
  edit(types, 5, 'V', "G 1 4 1 1 Y N y\nY\nN Y\nD 4\nV y N\n/\nY /\n?\nX\n");
  const auto recs = exp.records();
  const std::string global = "YNYYNY" + std::string(30, 'N');
  EXPECT_EQ(test::keyed_value(recs, "HAP1 2PRCF  "), header(1, 6, 0.01f, 0, global));
  EXPECT_EQ(test::keyed_value(recs, "HAP1 3PRCF  "), header(1, 6));
  EXPECT_EQ(test::keyed_value(recs, "HAP1 4PRCF  "), header(1, 6, 0.01f, 0, global));
  EXPECT_EQ(test::keyed_value(recs, "HAP1 5PRCF  "), header(1, 6));
  // Histogram 1 after the global flags: damping 4, then U Y, V N, W kept, asym Y.
  EXPECT_EQ(test::keyed_value(recs, "HAP1 1PRCF  "), header(1, 6, 0.01f, 4, "YNYYNY" + std::string(30, 'N')));
  // The help of this mode lists the constraint command K.
  EXPECT_TRUE(shown("  K p - Set constraints on profile coefficient \"p\"")) << last;
  }

  // A missing pattern pair changes nothing; N steps to the next powder histogram in use.
  OpenExperiment other(experiment({1}, 2, {rec("HAP1 1PRCF  ", header(1, 6))}));
  // G 2 2 1 1 asks for pair 1 2, which does not exist: the message is shown and no header is made
  // for it.
  edit({"PXC ", "PXC "}, 2, 'V', "G 2 2 1 1\nN\nX\n");
  EXPECT_TRUE(shown(" Phase 1 in histogram  2 not found - no change made")) << last;
  EXPECT_EQ(other.value("HAP1 1PRCF  "), header(1, 6));
  EXPECT_EQ(other.value("HAP1 2PRCF  "), "<missing>");
}

TEST_F(Edtprf, CommandsOfEachMode) {
  OpenExperiment exp(experiment({1, 1}, 1, {rec("HAP1 1PRCF  ", header(1, 6)), rec("HAP2 1PRCF  ", header(2, 18))}));
  // P and 2 on one line select phase 2; D and G are not commands of mode W.
  edit({"PXC "}, 1, 'W', "P 2\nD\n?\nX\n");
  EXPECT_TRUE(shown(" Phase no. 2\n")) << last;
  EXPECT_FALSE(shown(" Enter phase number")) << last;
  EXPECT_TRUE(shown(" *** Illegal option - D - try again ***\n Profile editing options:\n")) << last;
  EXPECT_TRUE(shown("  W   - Change the peak cut-off value\n  X   - Exit from this mode\n"
                    " WARNING--- Changes in profile parameters or cutoff\n should be followed by rerunning CADRENO\n"))
      << last;
  EXPECT_FALSE(shown("  G   - Global")) << last;
  // The option prompt lists the commands of mode W only.
  EXPECT_TRUE(shown(" Profile editing options - (<?>,$,A,C,L,P,R,W,X) >")) << last;

  // An unknown mode letter stops EDTPRF at once: the whole screen is the title and the forced-exit
  // lines, and no input is read.
  edit({"PXC "}, 1, 'Q', "");
  EXPECT_EQ(last,
            " Change profile parameter values and refinement flags\n"
            " Incorrect control option on entry to EDTPRF Q\nFORCED EXIT from subroutine\n");
}

TEST_F(Edtprf, AnExperimentWithoutPhasesReturns) {
  OpenExperiment exp(experiment({0}, 1, {}));
  const auto before = exp.records();
  edit({"PXC "}, 1, 'W', "X\n");
  EXPECT_TRUE(shown(" There are no phases - no profiles to edit")) << last;
  // Unlike an editor run on a phase, this leaves even the axis record unwritten.
  EXPECT_EQ(exp.records(), before);
}

TEST_F(Edtprf, ConstraintsTypedAhead) {
  OpenExperiment exp(experiment({1}, 1, {rec("HAP1 1PRCF  ", header(1, 6))}));
  edit({"PXC "}, 1, 'W', "K 5\nI 1:4,2:3 1.0\n\nX\nX\n");
  EXPECT_TRUE(shown(" There are no constraints for profile coefficient 5")) << last;
  EXPECT_FALSE(shown("Enter profile coef. sequence number")) << last;
  const auto recs = exp.records();
  // The count record of coefficient 5 and, as record 11, its first constraint with weight 1.0.
  EXPECT_EQ(test::keyed_value(recs, "LEQV PF 5   "), "    1    1");
  EXPECT_EQ(test::keyed_value(recs, "LEQV PF 5 11"), "  1:4,2:3       1.0000");
}

class Edtpfcns : public Edtprf {
 protected:
  // The same redirection of standard input as edit, but EDTPFCNS starts by asking which
  // coefficient to edit.
  void constraints(const std::string& script) {
    test::write_file(dir.file("stdin.txt"), script);
    ASSERT_NE(std::freopen(dir.file("stdin.txt").c_str(), "r", stdin), nullptr);
    last = test::screen_of([&] { EDTPFCNS(OpenExperiment::UNIT); });
  }
};

TEST_F(Edtpfcns, SelectionListingAndDeletion) {
  OpenExperiment exp(experiment({1}, 1,
                                {rec("LEQV PF 3   ", "    1    1"), rec("LEQV PF 3 11", "  ALL,ALL       1.0000"),
                                 rec("LEQV PF 7   ", "    1    1"), rec("LEQV PF 7 11", "  1,1           2.0000")}));
  // 0 and 37 are asked again on a fresh line; N after 36 is 1; A lists 3 and 7 only, then I adds
  // to the coefficient selected before.
  constraints("0\n37 1\n36\nN\nA\nI 2,1 0.5\n\nX\n");
  EXPECT_TRUE(shown(" There are no constraints for profile coefficient 1")) << last;
  EXPECT_TRUE(shown(" > LEQV PF 3  1 ALL,ALL       1.0000\n LEQV PF 7  1 1,1           2.0000\n Enter profile"))
      << last;
  const std::string fresh = " Enter profile coef. sequence number to be edited (1-36) >";
  std::size_t n = 0;
  // Counts how often the full prompt starts on a line of its own.
  for (std::size_t at = last.find(fresh); at != std::string::npos; at = last.find(fresh, at + 1)) ++n;
  EXPECT_EQ(n, 3u) << last;  // 0, 37 (its line's 1 is dropped), 36
  const auto recs = exp.records();
  // The constraint added to coefficient 1 becomes its record 11; coefficient 3 keeps its own.
  EXPECT_EQ(test::keyed_value(recs, "LEQV PF 1 11"), "  2,1           0.5000");
  EXPECT_EQ(test::keyed_value(recs, "LEQV PF 3 11"), "  ALL,ALL       1.0000");

  // Deleting the last constraint of a coefficient leaves none of its records.
  constraints("7\nD 1\nX\n");
  // No record keyed for coefficient 7 may remain, the count record included.
  for (const std::string& r : exp.records()) EXPECT_NE(r.substr(0, 9), "LEQV PF 7") << r;
  EXPECT_TRUE(shown("  1 constraints deleted - remaining constraints renumbered")) << last;
  constraints("3\nQ\nX\n");
  EXPECT_TRUE(shown(" *** Illegal option - Q -try again\n Profile coefficient constraint editing option\n")) << last;
}

TEST_F(Edtprf, HistogramEditorOpensTheProfileEditor) {
  OpenExperiment exp(experiment({1}, 1,
                                {rec("HST  1 BANK ", "    1"), rec("HST  1 CHANS", "         0         1"),
                                 rec("HST  1 ICONS", "    1.5406       0.0       0.0"),
                                 rec("HAP1 1PRCF  ", header(1, 6))}));
  // Histogram 1 is type PXCR; the one-element y and x arrays are passed as spans.
  Array1<std::string> htyp(MAXHST, std::string(4, ' '));
  htyp[1] = "PXCR";
  int ihst = 1;
  float y[1] = {0.0f}, x[1] = {0.0f};
  // W opens the profile editor from the menu, W 2 sets a 2 percent cut-off, and the two X leave
  // the profile editor and then the menu.
  test::write_file(dir.file("stdin.txt"), "W\nW 2\nX\nX\n");
  ASSERT_NE(std::freopen(dir.file("stdin.txt").c_str(), "r", stdin), nullptr);
  last = test::screen_of([&] { HSTMNU(OpenExperiment::UNIT, 0, htyp, ihst, std::span<float>(y), std::span<float>(x)); });
  EXPECT_TRUE(shown(" Change profile parameter values and refinement flags")) << last;
  EXPECT_FALSE(shown("not available")) << last;
  // 2 percent is stored as the fraction 0.02000, with type, count, damping and flags unchanged.
  EXPECT_EQ(exp.value("HAP1 1PRCF  "), header(1, 6, 0.02f));
}

}  // namespace
}  // namespace vorn
