// Atom types of an experiment and the unit-cell composition editor, against a small atom data file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "editors/phase/atomtypes.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/datafiles/atomdata.h"
#include "tests/phase/phase_file.h"

namespace vorn::test {
namespace {

// The atom data file each test installs: lines are grouped by a leading number per element, a name
// line marked with '#' first, then coefficient lines and lines keyed with a suffix. Only H, C, O
// and FE appear, so any other symbol, such as ZN or XX, is unknown to the readers, and FE has no
// _XAB line.
const char* const kAtomFile =
    "** cell-contents fixture\n"
    " 1  H#      Hydrogen\n"
    " 1  H        0.4930 10.511 0.3229 26.126 0.1402 3.1424 0.0408 57.800 0.0030\n"
    " 1  H_2       2.014 0.667 2.0500.0003\n"
    " 1  H_XAB     0.689 0.670 0.655 0.624 0.614\n"
    " 1  H_SIZ   Hydrogen\n"
    " 6  C#      Carbon\n"
    " 6  C        2.3100 20.844 1.0200 10.208 1.5886 0.5687 0.8650 51.651 0.2156\n"
    " 6  CV       2.2607 22.691 1.5617 0.6567 1.0508 9.7562 0.8393 55.595 0.2870\n"
    " 6  C_       12.011 0.6650.00100.0019\n"
    " 6  C_XAB    298.75 179.0 89.65 11.44 7.424\n"
    " 6  C_SIZ   Carbon\n"
    " 8  O#      Oxygen\n"
    " 8  O        3.0485 13.277 2.2868 5.7011 1.5463 0.3239 0.8670 32.909 0.2508\n"
    " 8  O_       15.999 0.580 0.0000.0001\n"
    " 8  O_XAB    1002.0 604.6 303.5 32.28 18.08\n"
    " 8  O_SIZ   Oxygen\n"
    "26 FE#      Iron\n"
    "26 FE        11.769 4.7611 7.3573 0.3072 3.5222 15.354 2.3045 76.881 1.0369\n"
    "26 FE_       55.845 0.945 0.400 1.424\n"
    "26 FE_SIZ   Iron\n";

// A phase with a 10 x 10 x 1 cell: volume 100 cubic angstroms.
const std::vector<std::string> kPhase = {
    "     VERSION    6",
    "CRS1  ABC     10.000000 10.000000  1.000000    N    0",
    "CRS1  ANGLES   90.0000   90.0000   90.0000",
};

// Each test gets a temporary install tree whose data directory holds kAtomFile, with VORN pointing
// at it. The variable is put back as it was when the test ends.
class CellContents : public PhaseFile {
 protected:
  void SetUp() override {
    PhaseFile::SetUp();
    // The old value is saved before SetUp overwrites it, and had_ tells a variable that was unset
    // apart from one set to an empty string.
    const char* old = std::getenv("VORN");
    had_ = old != nullptr;
    if (old) saved_ = old;
    // mkdir -p makes both levels of inst/data at once; the data file can only be written once the
    // directory exists.
    std::system(("mkdir -p " + dir.file("inst/data")).c_str());
    write_file(dir.file("inst/data/atmdata.dat"), kAtomFile);
    // The third argument 1 overwrites any value already set.
    setenv("VORN", dir.file("inst").c_str(), 1);
  }
  void TearDown() override {
    PhaseFile::TearDown();
    // Unsetting rather than setting an empty value leaves later tests the same environment they
    // started with.
    if (had_)
      setenv("VORN", saved_.c_str(), 1);
    else
      unsetenv("VORN");
  }
  // recs is taken by value, so the caller's list is left as it was and the copy with more appended
  // is returned.
  static std::vector<std::string> with(std::vector<std::string> recs, const std::vector<std::string>& more) {
    recs.insert(recs.end(), more.begin(), more.end());
    return recs;
  }
  std::vector<std::string> screen_lines() { return lines(screen()); }
  // Runs the composition editor for phase 1 of the open experiment; each test types its script
  // before calling it.
  void celcmp() { CELCMP(IEXP, 1, Array1<int>(9, 1)); }
  // Register a type as a caller would, with the name coming back.
  std::string add(const std::string& atype, int nchg) {
    // ATYADD takes the name by reference and may rewrite it, so the padded copy is what comes
    // back: D_2 returns as D, and an unknown type as the answer typed in its place.
    std::string t = fit(atype, 8);
    // ATYADD returns 0 once a type is registered and 1 when it is not, as with no atom data file.
    EXPECT_EQ(ATYADD(IEXP, t, nchg), 0);
    return t;
  }

 private:
  std::string saved_;
  bool had_ = false;
};

// After the option C, the pairs C 8 and O 16 are typed, a blank line ends the list and X leaves
// the editor.
TEST_F(CellContents, EightCarbonSixteenOxygen) {
  open(kPhase);
  type("C\nC\n8\nO\n16\n\nX\n");
  celcmp();
  const std::vector<std::string> s = screen_lines();
  // The phase starts with no composition records, so the editor says so before the new one is
  // entered.
  EXPECT_TRUE(has_line(s, " Unit cell contents not known"));
  EXPECT_TRUE(has_line(s, " Unit cell contents for phase 1:"));
  EXPECT_TRUE(has_line(s, " C           8.00 O          16.00"));
  // 8 x 12.011 + 16 x 15.999; 8 x 0.665 + 16 x 0.580; f(0) 5.9992 and 7.9994
  EXPECT_TRUE(has_line(s, " F(000) neutrons =   14.60               Formula weight =    352.07"));
  // 352.072 / (100 x 0.60228)
  EXPECT_TRUE(has_line(s, " F(000) xrays    =  175.98               The density is       5.846"));
  // Each X-ray coefficient sums count times the _XAB value over the types and divides by the 100
  // cubic angstrom volume: (8 x 298.75 + 16 x 1002.0) / 100 = 184.22 and (8 x 7.424 + 16 x 18.08)
  // / 100 = 3.49.
  EXPECT_TRUE(has_line(s, "   X-Ray Abs. Coefs. 184.22 111.06  55.73   6.08   3.49"));
  EXPECT_TRUE(has_line(s, " Neutron Abs. Coef.     0.00 +   0.00 Lambda"));

  EXPECT_EQ(value("CRS1   ATYPS"), "    2");
  // Each formula entry is 16 columns, the type padded to 8 and the count in 8 with two decimals,
  // so "C" is followed by eleven blanks and "8.00".
  EXPECT_EQ(value("CRS1   FRML1"), "C           8.00O          16.00");
  EXPECT_EQ(value("CRS1   F000 "), "    14.600   175.984");
  EXPECT_EQ(value("CRS1  DENSTY"), "     5.846");
  // The five X-ray coefficients are followed by the two neutron values shown on the Lambda line.
  EXPECT_EQ(value("CRS1   ABSCO"), "   184.22   111.06    55.73     6.08     3.49     0.00     0.00");
  // the types are registered for the experiment with no atoms yet
  EXPECT_EQ(value(" EXPR  NATYP"), "    2");
  // A composition registers its types with an atom count of 0; the element name comes from the
  // file's '#' line.
  EXPECT_EQ(value(" EXPR ATYP 1"), "  C           0Carbon");
  EXPECT_EQ(value(" EXPR ATYP 2"), "  O           0Oxygen");
  // The editor writes O's absorption line into the experiment file as an AFAC record.
  EXPECT_NE(value(" AFAC  O_XAB"), "<missing>");
}

// A zero a axis makes the volume zero: F(000) is still written from the composition, but density
// and absorption are not written at all.
TEST_F(CellContents, ZeroVolumeIsReportedNotDividedBy) {
  open({"     VERSION    6", "CRS1  ABC      0.000000 10.000000  1.000000    N    0",
        "CRS1  ANGLES   90.0000   90.0000   90.0000", "CRS1   ATYPS    1", "CRS1   FRML1C           8.00"});
  type("X\n");
  celcmp();
  const std::vector<std::string> s = screen_lines();
  EXPECT_TRUE(has_line(s, " **** The cell volume is zero - no density or absorption coefficients ****"));
  EXPECT_EQ(value("CRS1   F000 "), "     0.000     0.000");  // C not registered: its data read as zeros
  EXPECT_EQ(value("CRS1  DENSTY"), "<missing>");
  EXPECT_EQ(value("CRS1   ABSCO"), "<missing>");
}

TEST_F(CellContents, EditChangesANumberAndAppendsTheStoredName) {
  open(with(kPhase, {"CRS1   ATYPS    2", "CRS1   FRML1C           8.00O          16.00"}));
  // O gets 12; D_2 is appended as D, the name ATYADD stores; FE refused at the question
  type("E\nO 12\nE\nD_2\nY\n3\nE\nFE\nN\nX\n");
  celcmp();
  const std::vector<std::string> s = screen_lines();
  // The new type is appended after the types already held, in the order they were entered.
  EXPECT_TRUE(has_line(s, " C           8.00 O          12.00 D           3.00"));
  EXPECT_EQ(value("CRS1   ATYPS"), "    3");
  EXPECT_EQ(value("CRS1   FRML1"), "C           8.00O          12.00D           3.00");
  EXPECT_EQ(value(" EXPR ATYP 1"), "  D           0Hydrogen");
  // Only D, the type the edit added, is registered; C and O came from the records read and were
  // not registered by the editor.
  EXPECT_EQ(value(" EXPR  NATYP"), "    1");
}

TEST_F(CellContents, SevenTypesTakeTwoFormulaRecords) {
  open(kPhase);
  // special types need no atom data; each gets its default form-factor table
  type("C\nQ1 1\nQ2 2\nQ3 3\nQ4 4\nQ5 5\nQ6 6\nQ7 7\n\nX\n");
  celcmp();
  EXPECT_EQ(value("CRS1   ATYPS"), "    7");
  // Four 16-column entries fill FRML1, so the fifth to seventh go to FRML2 while ATYPS counts all
  // seven.
  EXPECT_EQ(value("CRS1   FRML1"), "Q1          1.00Q2          2.00Q3          3.00Q4          4.00");
  EXPECT_EQ(value("CRS1   FRML2"), "Q5          5.00Q6          6.00Q7          7.00");
  // The default table for a special type has two points, a form factor of 1.0 at sin theta/lambda
  // 0.0 and at 2.0.
  EXPECT_EQ(value(" FFX  Q7    "), "    2");
  EXPECT_EQ(value(" FFX  Q7   1"), "     1.0     1.0");
  EXPECT_EQ(value(" STLX Q7   1"), "     0.0     2.0");
}

TEST_F(CellContents, HelpIllegalOptionsAndTheFormFactorMenu) {
  open(kPhase);
  type("?\nZ\nF\nX\nX\n");
  celcmp();
  const std::vector<std::string> s = screen_lines();
  EXPECT_TRUE(has_line(s, "  F   - Edit form factor information"));
  EXPECT_TRUE(has_line(s, " You are limited to 36 atom types for all phases"));
  EXPECT_TRUE(has_line(s, " *** Illegal option - Z - try again ***"));
  // F opens the form-factor menu; its X comes back to the composition, which lists again
  EXPECT_EQ(count(screen_text(s), " Form factor editing options - (<?>,M,N,R,S,X)"), 1);
  // Listed once when the editor starts and again when the form-factor menu returns to it.
  EXPECT_EQ(count(screen_text(s), " Unit cell contents not known"), 2);
}

TEST_F(CellContents, AtomCountsOfRegisteredTypes) {
  open(kPhase);
  EXPECT_EQ(add("FE", 1), fit("FE", 8));
  // A second ATYADD of the same type raises its count to 2 instead of adding a record.
  EXPECT_EQ(add("FE", 1), fit("FE", 8));
  EXPECT_EQ(value(" EXPR ATYP 1"), "  FE          2Iron");
  EXPECT_EQ(value(" EXPR  NATYP"), "    1");

  // Two types are held, FE with one atom and O with three.
  open(with(kPhase, {" EXPR  NATYP    2", " EXPR ATYP 1  FE          1Iron", " EXPR ATYP 2  O           3Oxygen"}));
  EXPECT_EQ(add("D_2", 1), fit("D", 8));
  EXPECT_EQ(add("FE", -1), fit("FE", 8));  // count 0: the type goes
  EXPECT_EQ(value(" EXPR ATYP 1"), "<missing>");
  // D took number 3 because 1 and 2 were in use when it was added; removing FE afterwards leaves
  // number 1 empty and the count at 2.
  EXPECT_EQ(value(" EXPR  NATYP"), "    2");
  EXPECT_EQ(value(" EXPR ATYP 3"), "  D           1Hydrogen");

  // Number 1 is empty and only type 2 is held.
  open(with(kPhase, {" EXPR  NATYP    1", " EXPR ATYP 2  O           3Oxygen"}));
  EXPECT_EQ(add("C", 1), fit("C", 8));  // takes the gap left by a deleted type
  EXPECT_EQ(value(" EXPR ATYP 1"), "  C           1Carbon");
  EXPECT_EQ(value(" EXPR  NATYP"), "    2");
}

TEST_F(CellContents, ATypeTheFileLacksIsReplacedByTheAnswer) {
  open(kPhase);
  // ZN is not in the file either, so the question is asked again; the lower-case fe is taken as
  // FE, which replaces XX.
  type("ZN\nfe\n");
  EXPECT_EQ(add("XX", 1), fit("FE", 8));
  const std::vector<std::string> s = screen_lines();
  EXPECT_TRUE(has_line(s, " **** Unknown element symbol XX ****"));
  EXPECT_TRUE(has_line(s, " Atom type not in scattering factor file - ERROR"));
  EXPECT_EQ(value(" EXPR ATYP 1"), "  FE          1Iron");
  EXPECT_EQ(value(" EXPR  NATYP"), "    1");
}

TEST_F(CellContents, NoAtomDataFileMeansNoTypeAndNoQuestion) {
  // This runs after SetUp, so VORN now names a directory with no atom data file.
  setenv("VORN", dir.file("nowhere").c_str(), 1);
  open(kPhase);
  std::string t = fit("FE", 8);
  EXPECT_EQ(ATYADD(IEXP, t, 1), 1);  // no answer is scripted: a question would end the run
  EXPECT_EQ(value(" EXPR ATYP 1"), "<missing>");
  EXPECT_EQ(value(" EXPR  NATYP"), "<missing>");

  open(kPhase);
  EXPECT_EQ(add("Q1", 1), fit("Q1", 8));  // special types never read the file
  // No element name follows the count, since the file is not read.
  EXPECT_EQ(value(" EXPR ATYP 1"), "  Q1          1");
}

TEST_F(CellContents, AFullTypeTableOffersTheTypesItHolds) {
  const std::string names = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";  // special types Q0 ... QZ
  std::vector<std::string> recs = with(kPhase, {" EXPR  NATYP   36"});
  // layout_write with I2 right-justifies the number, giving keys " EXPR ATYP 1" to " EXPR ATYP36"
  // for types Q0 to QZ, one atom each.
  for (int n = 1; n <= MAXATYP; ++n)
    recs.push_back(" EXPR ATYP" + layout_write("(I2)", n) + "  Q" + names.substr(n - 1, 1) + "          1");
  open(recs);
  type("qc\n");
  // FE cannot be added to a full table, so the typed qc is taken as QC, type 13, since C is the
  // 13th character of names.
  EXPECT_EQ(add("FE", 1), fit("QC", 8));
  const std::vector<std::string> s = screen_lines();
  EXPECT_TRUE(has_line(s, " No more atom types can be used - ERROR"));
  // The held types are listed nine to a line in 8-column fields, four lines for 36.
  EXPECT_TRUE(has_line(s, " Q0      Q1      Q2      Q3      Q4      Q5      Q6      Q7      Q8      "));
  EXPECT_TRUE(has_line(s, " QR      QS      QT      QU      QV      QW      QX      QY      QZ      "));
  // QC's count goes from 1 to 2 and no type is added.
  EXPECT_EQ(value(" EXPR ATYP13"), "  QC          2");
  EXPECT_EQ(value(" EXPR  NATYP"), "   36");
}

TEST_F(CellContents, ScatteringDataAreReadUnderTheKeysTheReaderWrote) {
  open(kPhase);
  add("CV", 0);  // the valence form: one key for writer and reader
  float aw = 0, b = 0;
  Array1<float> fx, ab;
  // fx and ab are read one-based: fx[1] and fx[9] are the first and last of the CV line's nine
  // coefficients, aw the first field of the C_ line, ab[1] the first C_XAB value and ab[7] the
  // last field of the C_ line.
  RDAFAC(IEXP, fit("CV", 8), aw, b, fx, ab);
  EXPECT_FLOAT_EQ(fx[1], 2.2607f);
  EXPECT_FLOAT_EQ(fx[9], 0.2870f);
  EXPECT_FLOAT_EQ(aw, 12.011f);
  EXPECT_FLOAT_EQ(ab[1], 298.75f);
  EXPECT_FLOAT_EQ(ab[7], 0.0019f);
  // The file is closed so the next open starts from new records.
  close();

  // an ion reads its own coefficients and its element's absorption and neutron records
  open(with(kPhase, {" AFAC FE+3   11.176 4.6147 7.3863 0.3005 3.3948 11.673 0.0724 38.557 0.9707",
                     " AFAC FE_XAB  10420  6577 27917  3469  1785", " AFAC FE_    55.845 0.945 0.400 1.424"}));
  // fx[1] is the first field of the FE+3 record, ab[3] the third FE_XAB value, b the second field
  // of FE_ and ab[6] its third.
  RDAFAC(IEXP, fit("FE+3", 8), aw, b, fx, ab);
  EXPECT_FLOAT_EQ(fx[1], 11.176f);
  EXPECT_FLOAT_EQ(ab[3], 27917.0f);
  EXPECT_FLOAT_EQ(b, 0.945f);
  EXPECT_FLOAT_EQ(ab[6], 0.400f);
  close();

  // a resonant isotope: scattering length and absorption at E0 from the resonance terms
  open(with(kPhase, {" AFAC GD_157 156.92 0.400 0.010 2.0000 30.00  5.00  0.50 90.00  0.00  0.00  R"}));
  RDAFAC(IEXP, fit("GD_157", 8), aw, b, fx, ab);
  // b is checked to 1e-5 absolute and the two absorption values to 1e-4 of their size; ab[6] is
  // compared with v - w, so ab[6] and ab[7] together give v.
  const double E0 = 81.80703;
  const double L1 = 25.0 + (E0 - 30.0) * (E0 - 30.0), L2 = 25.0 + (E0 - 90.0) * (E0 - 90.0), L3 = 25.0 + E0 * E0;
  const double sb = (E0 - 30.0) / L1 + 0.5 * (E0 - 90.0) / L2 + 0.0 * E0 / L3;
  const double v = 2.0e4 * 2.0 * (1.0 / L1 + 0.5 / L2);
  const double w = 6.544e6 * 2.0 * ((E0 - 30.0) / (L1 * L1) + 0.5 * (E0 - 90.0) / (L2 * L2));
  EXPECT_NEAR(b, 0.400 + 0.010 * sb, 1e-5);
  EXPECT_NEAR(ab[7], w, std::fabs(w) * 1e-4);
  EXPECT_NEAR(ab[6], v - w, std::fabs(v - w) * 1e-4);
  EXPECT_FLOAT_EQ(aw, 156.92f);
}

}  // namespace
}  // namespace vorn::test
