// The form-factor editors on small experiment files, driven by typed scripts; plots go to the
// hardcopy file with no screen.
#include "editors/phase/formfactor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "editors/phase/formfactor_internal.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/plot/internal.h"
#include "tests/phase/phase_file.h"
#include "tests/plot/plot_fixture.h"

namespace vorn::test {
namespace {

// rec pads the twelve-column key; the data are nine coefficients of seven columns each, the layout
// the menu writes back.
const std::string FE_XRAY = rec(" AFAC FE    ", " 11.769 4.7611 7.3573 0.3072 3.5222 15.354 2.3045 76.881 1.0369");

// Plots made during a test go to a scratch area in the test directory, released before the base
// class tears down, the reverse of SetUp's order.
class FormFactors : public PhaseFile {
 protected:
  void SetUp() override {
    PhaseFile::SetUp();
    scratch_ = std::make_unique<PlotScratch>(dir.path());
  }
  void TearDown() override {
    scratch_.reset();
    PhaseFile::TearDown();
  }
  // The form-factor menu run on the records with the script typed.
  std::vector<std::string> menu(const std::vector<std::string>& records, const std::string& script) {
    // Closing first lets one test call menu several times, each run starting from exactly the
    // records given.
    close();
    open(records);
    type(script);
    EDTFF(IEXP);
    // take_screen returns what the menu printed, split into lines for has_line.
    return lines(take_screen());
  }
  // A text file of (sin theta/lambda, form factor) lines.
  static void pairs_file(const std::string& name, int n, float bad_at = 0) {
    std::string t;
    for (int i = 1; i <= n; ++i) {
      const float f = (i == bad_at) ? 120.0f : 10.0f - 0.05f * static_cast<float>(i);
      t += layout_write("(2F10.4)", 0.02f * static_cast<float>(i), f) + "  extra\n";
    }
    write_file(name, t);
  }

 private:
  std::unique_ptr<PlotScratch> scratch_;
};

// The label is four columns with a one-letter element shifted right, a charge kept and an isotope
// number dropped; the neutron key is the element with an underscore, except that an isotope such
// as FE_57 or H_2 keeps its own.
TEST(FormFactorLabel, LabelsAndNeutronKeys) {
  const struct {
    const char *type, *label, *nkey;
  } cases[] = {{"O", " O  ", " O_   "},   {"FE", "FE  ", "FE_   "},    {"FE+3", "FE+3", "FE_   "},
               {"O-2", " O-2", " O_   "}, {"FE_57", "FE  ", "FE_57 "}, {"H_2", " H  ", " H_2  "},
               {"QA", "QA  ", "QA_   "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    std::string label, nkey;
    FFLABEL(fit(c.type, 8), label, nkey);
    EXPECT_EQ(label, c.label);
    EXPECT_EQ(nkey, c.nkey);
  }
}

// In F7.4, -11.529 would need eight columns, so ff_field drops decimals to stay in seven: three
// for -11.529 and 123.456, one for -1234.5; each still reads back within 1e-3.
TEST(FormFactorField, TooWideValuesLoseDecimalsNotColumns) {
  const struct {
    float v;
    const char* f74;
  } cases[] = {{1.0f, " 1.0000"}, {-11.529f, "-11.529"}, {123.456f, "123.456"}, {-1234.5f, "-1234.5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.f74);
    EXPECT_EQ(ff_field(c.v, 7, 4), c.f74);
    float back = 0;
    EXPECT_TRUE(layout_read("(F7.4)", ff_field(c.v, 7, 4), back));
    EXPECT_NEAR(back, c.v, 1e-3f);
  }
}

TEST_F(FormFactors, XrayCoefficientsChangedAndUpdated) {
  // R reads FE, C enters nine new coefficients, U writes them, and the two X's leave the editor
  // and the menu.
  const std::vector<std::string> s = menu({FE_XRAY}, "R FE\nC 1 0 2 0 3 0 4 0 0.5\nU\nX\nX\n");
  EXPECT_TRUE(has_line(s, " X-ray form-factor coeffs.  for FE are"));
  // The coefficients read from the record are listed before the change.
  EXPECT_TRUE(has_line(s, " A1,B1,A2,B2  =  11.76900   4.76110   7.35730   0.30720"));
  // ff(0) is the sum of the four A values and C: 1 + 2 + 3 + 4 + 0.5 = 10.5.
  EXPECT_TRUE(has_line(s, " ff(0) =   10.50000"));
  EXPECT_EQ(value(" AFAC FE    "), " 1.0000 0.0000 2.0000 0.0000 3.0000 0.0000 4.0000 0.0000 0.5000");
}

TEST_F(FormFactors, XrayCoefficientTooWideForItsFieldReadsBack) {
  // a new type: no record yet; A reads back what U wrote, fields of exactly seven columns included
  const std::vector<std::string> s = menu({}, "R C\nC -11.529 0.5 0 0 0 0 0 0 12.25\nU\nA C\nX\nX\n");
  EXPECT_TRUE(has_line(s, " Atom  C   not known - a new type will be defined"));
  // Values that fill all seven columns abut their neighbours, as in "0.000012.2500".
  EXPECT_EQ(value(" AFAC  C    "), "-11.529 0.5000 0.0000 0.0000 0.0000 0.0000 0.0000 0.000012.2500");
  // Listed once after C and again after A reads the written record back.
  EXPECT_EQ(count(screen_text(s), " A1,B1,A2,B2  = -11.52900   0.50000   0.00000   0.00000"), 2);
  // At zero only the A values and C count: -11.529 + 12.25 = 0.721.
  EXPECT_TRUE(has_line(s, " ff(0) =    0.72100"));
}

TEST_F(FormFactors, SpecialTableFromFile) {
  const struct {
    int pairs, bad_at, n;
    bool out_of_range;
  } cases[] = {{9, 0, 9, false}, {7, 5, 5, true}, {150, 0, 100, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pairs);
    pairs_file("ff.dat", c.pairs, static_cast<float>(c.bad_at));
    // none.dat is refused first, then ff.dat is read and U writes the table.
    const std::vector<std::string> s = menu({}, "R QA\nR\nnone.dat\nff.dat\nU\nX\nX\n");
    EXPECT_TRUE(has_line(s, " File does not exist"));
    EXPECT_EQ(has_line(s, " ERROR - form factor out of range."), c.out_of_range);
    EXPECT_TRUE(has_line(s, layout_write("(I3,A)", c.n, " points in file.")));
    EXPECT_EQ(value(" FFX  QA    "), layout_write("(I5)", c.n));
    // STLX and FFX records hold eight values each, so 9 points need 2 records and 100 need 13, and
    // no record follows the last.
    const int groups = (c.n - 1) / 8 + 1;
    EXPECT_NE(value(" STLX QA" + layout_write("(I4)", groups)), "<missing>");
    EXPECT_EQ(value(" STLX QA" + layout_write("(I4)", groups + 1)), "<missing>");
    if (c.n == 9) {
      EXPECT_EQ(value(" STLX QA   1"), "  0.0200  0.0400  0.0600  0.0800  0.1000  0.1200  0.1400  0.1600");
      EXPECT_EQ(value(" FFX  QA   1"), "  9.9500  9.9000  9.8500  9.8000  9.7500  9.7000  9.6500  9.6000");
      EXPECT_EQ(value(" STLX QA   2"), "  0.1800");
      EXPECT_EQ(value(" FFX  QA   2"), "  9.5500");
    }
    if (c.out_of_range) {
      // The out-of-range value is written with the four before it and fills its whole eight-column
      // field.
      EXPECT_EQ(value(" FFX  QA   1"), "  9.9500  9.9000  9.8500  9.8000120.0000");
    }
  }
}

TEST_F(FormFactors, FitOnlyWithATableAndNotForSpecialTypes) {
  // FE has coefficients but no table, so F is neither offered nor accepted.
  std::vector<std::string> s = menu({FE_XRAY}, "R FE\nF\nX\nX\n");
  EXPECT_TRUE(has_line(s, " *** Illegal option - F - try again ***"));
  EXPECT_FALSE(has_line(s, "  F   - Fit form factor coeffs. to data"));
  pairs_file("ff.dat", 3);
  // QA now has a table of three points, yet F stays off the option list for a special type.
  s = menu({}, "R QA\nR\nff.dat\nF\nX\nX\n");
  EXPECT_GT(count(screen_text(s), " X-ray form factor editing options - (<?>,A,E,L,P,R,U,X)"), 0);
  EXPECT_TRUE(has_line(s, " *** Illegal option - F - try again ***"));
}

TEST_F(FormFactors, TableCountsAreCheckedAndEmptyTablesNotPlotted) {
  std::vector<std::string> s = menu({" FFX  QB      250"}, "R QB\nX\nX\n");
  // A stored count outside 0 to 100 is reported when the type is read.
  EXPECT_TRUE(has_line(s, " **** The form factor table gives   250 points; only 0 to 100 can be used ****"));
  s = menu({" FFX  QB        0"}, "R QB\nP\nU\nX\nX\n");
  // P and U both report the missing table, and no plot is started.
  EXPECT_EQ(count(screen_text(s), " No form factor table present"), 2);
  EXPECT_EQ(count(screen_text(s), "graphic screen option"), 0);
}

TEST_F(FormFactors, XrayPlotOfCurveAndTable) {
  pairs_file("ff.dat", 6);
  // The table from ff.dat is plotted with the curve of FE's coefficients; the answers after P go
  // to the plot prompts, and the output is the PostScript hardcopy file.
  menu({FE_XRAY}, "R FE\nR\nff.dat\nP\nZ\nD\n\nX\nX\n");
  const std::vector<std::string> ps = lines(read_file("Form Factor.PS"));
  const std::vector<std::string> texts = shown_texts(ps);
  const auto shown = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
  EXPECT_TRUE(shown("X-ray form factor for FE"));
  EXPECT_TRUE(shown("Observed values and calculated curve"));
  EXPECT_TRUE(shown("Sin theta/lambda"));
  // the table is the line of the second curve
  EXPECT_EQ(polyline_points(segment_after(ps, " 0.0 1.0 0.0 srgb")), 6);
}

TEST_F(FormFactors, NeutronLengthKeepsTheRestOfItsRecord) {
  const std::string rest = " 0.400 1.424";
  // N FE+3 edits the element's FE_ record.
  std::vector<std::string> s = menu({rec(" AFAC FE_   ", " 55.845 0.945" + rest)}, "N FE+3\nB -0.5\nX\nX\n");
  EXPECT_TRUE(has_line(s, " The current neutron scattering length is 0.945"));
  // The new length replaces the second field and the weight is rewritten with two decimals; the
  // rest of the record is kept as it was.
  EXPECT_EQ(value(" AFAC FE_   "), "  55.85-0.500" + rest);
  s = menu({}, "N CU\nX\nX\n");
  // An element with no neutron record is reported under its key.
  EXPECT_TRUE(has_line(s, " Atom CU_    is not known"));
}

TEST_F(FormFactors, MagneticRecordsOfATypeWithoutMagneticLines) {
  // ZN is not found and FE is given instead; G with an answer of 0 sets g.
  const std::vector<std::string> s = menu({FE_XRAY}, "M ZN\nFE\nG\n0\nX\nX\n");
  EXPECT_TRUE(has_line(s, " Atom ZN   not found - try again"));
  EXPECT_TRUE(has_line(s, " No <j0> form factor information for FE   is present."));
  EXPECT_TRUE(has_line(s, " No <j2> form factor information for FE   is present."));
  EXPECT_TRUE(has_line(s, " Lande g factor =   0.00"));  // as read: a missing record
  // An answer of 0 is shown as 2.00, as magnetic_ff also treats a g of 0 like 2.
  EXPECT_TRUE(has_line(s, " New Lande g factor =   2.00"));
  const std::string zeros = " 0.0000  0.000 0.0000  0.000 0.0000  0.000 0.0000  0.000 0.0000";
  EXPECT_EQ(value(" AFAC FE   M"), zeros);
  // The <j2> record carries g as a tenth field after the nine coefficients.
  EXPECT_EQ(value(" AFAC FE   N"), zeros + " 2.00");
}

TEST_F(FormFactors, MagneticTableHasNoRangeCheckAndTheFitResetsJ2) {
  pairs_file("mag.dat", 150, 3);  // a value of 120 at the third pair does not stop the reading
  const std::vector<std::string> s =
      menu({FE_XRAY, rec(" AFAC FE   M", " 0.5000 10.000 0.5000  2.000 0.0000  0.000 0.0000  0.000 0.0000"),
            rec(" AFAC FE   N", " 1.0000  5.000 0.0000  0.000 0.0000  0.000 0.0000  0.000 0.2500 1.00")},
           "M FE\nR\nnone.dat\nmag.dat\nF\nN\nX\nX\n");
  EXPECT_TRUE(has_line(s, " File none.dat does not exist"));
  // 150 pairs are cut to 100, and with no range check the 120 at the third pair is read like any
  // other.
  EXPECT_TRUE(has_line(s, "  100 points in file."));
  EXPECT_FALSE(has_line(s, " ERROR - form factor out of range."));
  EXPECT_TRUE(has_line(s, " Lande g factor =   1.00"));
  // The <j0> record has two nonzero A values, so two terms are fitted.
  EXPECT_TRUE(has_line(s, " Least squares fit for 2 terms"));
  // after the fit: spin-only g and no <j2>, in the listing (nothing is written without U)
  EXPECT_TRUE(has_line(s, " Lande g factor =   2.00"));
  EXPECT_EQ(count(screen_text(s), " A1,B1,A2,B2  =   0.00000   0.00000   0.00000   0.00000"), 1);
  // Without U the stored record still holds the <j2> coefficients and a g of 1.00.
  EXPECT_EQ(value(" AFAC FE   N"), " 1.0000  5.000 0.0000  0.000 0.0000  0.000 0.0000  0.000 0.2500 1.00");
}

TEST_F(FormFactors, ARefusedMagneticFitKeepsJ2AndG) {
  pairs_file("two.dat", 2);  // two points cannot fit 2 terms
  const std::string n_record = " 1.0000  5.000 0.0000  0.000 0.0000  0.000 0.0000  0.000 0.2500 1.00";
  const std::vector<std::string> s =
      menu({FE_XRAY, rec(" AFAC FE   M", " 0.5000 10.000 0.5000  2.000 0.0000  0.000 0.0000  0.000 0.0000"),
            rec(" AFAC FE   N", n_record)},
           "M FE\nR\ntwo.dat\nF\nU\nX\nX\n");
  // Two terms need five parameters, A and B for each plus C.
  EXPECT_TRUE(has_line(s, " **** Only   2 data points: a fit of  5 parameters needs more - no fit ****"));
  // The refused fit leaves the <j2> record untouched even though U is typed.
  EXPECT_EQ(value(" AFAC FE   N"), n_record);
}

TEST_F(FormFactors, NeutronSpecialTableHasItsOwnRecords) {
  pairs_file("ff.dat", 2);
  menu({}, "N QA\nR\nff.dat\nU\nX\nX\n");
  // A neutron special table is written under FFN and STLN, and no X-ray table is made.
  EXPECT_EQ(value(" FFN  QA    "), "    2");
  EXPECT_EQ(value(" STLN QA   1"), "  0.0200  0.0400");
  EXPECT_EQ(value(" FFN  QA   1"), "  9.9500  9.9000");
  EXPECT_EQ(value(" FFX  QA    "), "<missing>");
}

TEST(MagneticFormFactor, LandeFactorInTheFormula) {
  Array1<float> j0(9, 0.0f), j2(9, 0.0f);
  j0[1] = 0.5f, j0[2] = 10.0f, j0[9] = 0.5f;
  j2[1] = 1.0f, j2[2] = 5.0f, j2[9] = 0.25f;
  const float s = 0.3f, sq = s * s;
  // v0 is the <j0> curve and v2 is s squared times the one-term <j2> curve; at g 2 only v0 counts,
  // at g 1 both add fully.
  const float v0 = 0.5f * std::exp(-10.0f * sq) + 0.5f;
  const float v2 = sq * (1.0f * std::exp(-5.0f * sq) + 0.25f);
  EXPECT_NEAR(magnetic_ff(j0, j2, 2.0f, s), v0, 1e-6f);
  EXPECT_NEAR(magnetic_ff(j0, j2, 1.0f, s), v0 + v2, 1e-6f);
  EXPECT_EQ(magnetic_ff(j0, j2, 0.0f, s), magnetic_ff(j0, j2, 2.0f, s));
}

}  // namespace
}  // namespace vorn::test
