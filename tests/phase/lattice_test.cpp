/*
 * Checks the cell arithmetic and the terminal dialogs that set, check and give sigmas for a
 * phase's lattice. CALCMET turns edges and angles into a volume and six reciprocal metric terms.
 * LATPAR, LATSIG and LATCHK work on the phase's records in the file opened on IEXP. Each fixture
 * test loads the space group into SYMCOM, writes and opens the records, scripts the typed answers
 * and calls the routine. It then reads a record through value(), which closes the file first, or
 * reads the captured screen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/phase/lattice.h"
#include "lib/base/layout.h"
#include "editors/phase/spacegroup.h"
#include "tests/phase/phase_file.h"

namespace vorn {
namespace {

// A 5.43 cube has volume 5.43^3 = 160.103. With right angles the reciprocal edge is 1/a, so the
// first term is 1/a^2 and the off-diagonal term is zero.
TEST(Calcmet, VolumeAndReciprocalMetric) {
  const float cell[3] = {5.43f, 5.43f, 5.43f}, ang[3] = {90, 90, 90};
  float rg[6], vol = -1;
  CALCMET(cell, ang, rg, vol);
  EXPECT_NEAR(vol, 160.103f, 0.0005f);
  EXPECT_NEAR(rg[0], 1.0f / (5.43f * 5.43f), 1e-7f);
  EXPECT_NEAR(rg[3], 0.0f, 1e-7f);

  // hexagonal: the doubled off-diagonal term equals G*11 (gamma* = 60)
  const float hcell[3] = {3.2f, 3.2f, 5.1f}, hang[3] = {90, 90, 120};
  // With gamma = 120, a* = 1/(a sin 120), so a*^2 = 1/(a^2 * 3/4) = 4/(3a^2). The cross term 2 a*
  // b* cos(gamma* = 60) reduces to a*^2, so rg[3] equals rg[0].
  CALCMET(hcell, hang, rg, vol);
  EXPECT_NEAR(rg[3], rg[0], 1e-6f);
  EXPECT_NEAR(rg[0], 4.0f / (3.0f * 3.2f * 3.2f), 1e-6f);
}

// Angles of 10, 10 and 100 cannot close a cell. The metric is filled with 7 beforehand, so any
// term left unwritten would show up as nonzero.
TEST(Calcmet, AnImpossibleCellGivesZeroVolumeAndADefinedMetric) {
  const float cell[3] = {1, 1, 1}, ang[3] = {10, 10, 100};  // gamma wider than alpha + beta
  float rg[6] = {7, 7, 7, 7, 7, 7}, vol = -1;
  CALCMET(cell, ang, rg, vol);
  EXPECT_EQ(vol, 0.0f);
  for (float x : rg) EXPECT_EQ(x, 0.0f);
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

using test::PhaseFile;

// Adds nothing to PhaseFile; it only gives the lattice dialog tests their own fixture name.
class Latpar : public PhaseFile {};

// For a cubic group one typed number fills all three edges and the angles are fixed at 90. The
// file starts empty, so the ABC record is written with refinement flag N and damping 0.
TEST_F(Latpar, CubicCellFromOneNumber) {
  load("F m -3 m");
  open({});
  type("5.43\n");
  LATPAR(IEXP, "CRS1  ");
  EXPECT_EQ(value("CRS1  ABC   "), "  5.430000  5.430000  5.430000    N    0");
  EXPECT_EQ(value("CRS1  ANGLES"), "   90.0000   90.0000   90.0000");
  EXPECT_EQ(value("CRS1  CELVOL"), "        160.103");
  std::string s = screen();
  EXPECT_NE(s.find(" Enter real lattice parameters (Angstroms)\n"), std::string::npos);
  EXPECT_NE(s.find("Enter a"), std::string::npos);
  EXPECT_NE(s.find(" Lattice parameters are\n     a,b,c  =  5.430000  5.430000  5.430000\n"
                   "     angles =    90.000    90.000    90.000\n     volume =        160.103\n"),
            std::string::npos);
}

// For a hexagonal group only a and c are asked: 3.2 and 5.1 give a = b = 3.2 and gamma = 120.
TEST_F(Latpar, HexagonalCellAndItsCheck) {
  load("P 63/m m c");
  open({});
  type("3.2 5.1\n");
  LATPAR(IEXP, "CRS1  ");
  int ierr = -1;
  // Discards LATPAR's output so that the screen compared below holds only LATCHK's two lines.
  take_screen();
  LATCHK(IEXP, ierr, "CRS1  ");
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(screen(), " Lattice is hexagonal/trigonal\n Space group symmetry is hexagonal/trigonal\n");
  EXPECT_EQ(value("CRS1  ABC   "), "  3.200000  3.200000  5.100000    N    0");
  EXPECT_EQ(value("CRS1  ANGLES"), "   90.0000   90.0000  120.0000");
}

// The stored cell is shown with the "/" hint before the prompt. Unique axis b means only Beta is
// asked among the angles. The rewritten ABC record keeps the stored flag Y and damping 3.
TEST_F(Latpar, MonoclinicAsksTheUniqueAngleAndKeepsFlagAndDamping) {
  load("P 21/c");
  open({"CRS1  ABC     5.000000  6.000000  7.000000    Y    3", "CRS1  ANGLES   90.0000  100.0000   90.0000"});
  type("5.1 6.1 7.1 101\n");
  LATPAR(IEXP, "CRS1  ");
  EXPECT_EQ(value("CRS1  ABC   "), "  5.100000  6.100000  7.100000    Y    3");
  EXPECT_EQ(value("CRS1  ANGLES"), "   90.0000  101.0000   90.0000");
  std::string s = screen();
  EXPECT_NE(s.find(" Lattice parameters:\n a,b,c =     5.000000    6.000000    7.000000\n"
                   " alpha,beta,gamma =       90.000     100.000      90.000\n"),
            std::string::npos);
  EXPECT_NE(s.find(" Enter real lattice parameters (Angstroms & degrees)\n"
                   "        ( enter / if current values are OK )\n"),
            std::string::npos);
  EXPECT_NE(s.find("Enter a, b, c and Beta"), std::string::npos);
}

// The first answer is the impossible cell from the CALCMET test, whose volume is zero, so the six
// values are asked again. The second cell gives a volume of 2 * 3 * 4 = 24.
TEST_F(Latpar, ACellWithoutVolumeIsAskedAgain) {
  load("P 1");
  open({});
  type("1 1 1 10 10 100\n2 3 4 90 90 90\n");
  LATPAR(IEXP, "CRS1  ");
  EXPECT_EQ(value("CRS1  ABC   "), "  2.000000  3.000000  4.000000    N    0");
  EXPECT_EQ(value("CRS1  CELVOL"), "         24.000");
  EXPECT_EQ(test::count(screen(), "Enter a, b, c, alpha, beta and gamma"), 2);
}

// The rewritten sigma records drop the stored flag Y and damping 5 and get N and 0. The one cubic
// sigma goes to all three edges, and the angle sigmas are zero.
TEST_F(Latpar, SigmasAreAlwaysWrittenUnrefined) {
  // no symmetry loaded yet: the group comes from the phase's symbol record
  SYMCOM = SymCom{};
  open({"CRS1  SG SYM  F m -3 m", "CRS1  ABCSIG  0.100000  0.100000  0.100000    Y    5",
        "CRS1  ANGSIG    1.0000    1.0000    1.0000"});
  type("0.01\n");
  LATSIG(IEXP, "CRS1  ");
  // SYMCOM was cleared, so a Laue class of 14 shows that LATSIG interpreted the group from the SG
  // SYM record itself.
  EXPECT_EQ(SYMCOM.LAUE, 14);
  EXPECT_EQ(value("CRS1  ABCSIG"), "  0.010000  0.010000  0.010000    N    0");
  EXPECT_EQ(value("CRS1  ANGSIG"), "    0.0000    0.0000    0.0000");
  std::string s = screen();
  EXPECT_NE(s.find(" Lattice parameter Sigmas:\n a,b,c =     0.100000    0.100000    0.100000\n"
                   " Sigma(alpha),Sigma(beta),Sigma(gamma) =        1.000       1.000       1.000\n"
                   " Enter real lattice parameter Sigmas (Angstroms & degrees)\n"
                   "        ( enter / if current values are OK )\n"),
            std::string::npos);
  EXPECT_NE(s.find("Enter Sigma(a)"), std::string::npos);
}

// With no sigma records, the current values are announced as zero. The monoclinic group asks for
// four sigmas, and the fourth lands only in the beta slot.
TEST_F(Latpar, MissingSigmasStartFromZero) {
  load("P 21/c");
  open({});
  type("0.001 0.002 0.003 0.05\n");
  LATSIG(IEXP, "CRS1  ");
  EXPECT_EQ(value("CRS1  ABCSIG"), "  0.001000  0.002000  0.003000    N    0");
  EXPECT_EQ(value("CRS1  ANGSIG"), "    0.0000    0.0500    0.0000");
  EXPECT_NE(screen().find(" All sigmas for lattice parameters = 0.00\n"), std::string::npos);
}

// One LATCHK case: the group symbol, the stored edges and angles, the expected error flag and the
// expected lines. The advice lines appended by the loop are not included.
struct CheckCase {
  const char* symbol;
  float abc[3], angles[3];  // stored in "ABC   " and "ANGLES"
  int ierr;
  const char* lines;
};

// Follows every "lower than" verdict (see 184).
const char* const kLower = " You may have to manually distort your lattice before refinement\n";
const std::string kStop =
    " You cannot proceed under these conditions - \n"
    " enter more appropriate lattice parameters and/or space group\n";

// Each case reloads SYMCOM from its symbol and rewrites the two cell records in the same layouts
// LATPAR writes. Only the verdict printed and the error flag are compared.
TEST_F(Latpar, LatchkCompareTheStoredCellWithTheGroup) {
  const std::vector<CheckCase> cases = {
      {"P 4/m m m", {4, 4, 4}, {90, 90, 90}, 0, " Lattice symmetry is cubic\n Space group symmetry is lower than cubic\n"},
      {"F m -3 m", {4, 4, 4}, {90, 90, 90}, 0, " Lattice symmetry is cubic\n Space group symmetry is cubic\n"},
      {"P 4/m m m", {4, 4, 5}, {90, 90, 90}, 0, " Lattice symmetry is tetragonal\n Space group symmetry is tetragonal\n"},
      {"P m m m", {4, 4, 5}, {90, 90, 90}, 0, " Lattice symmetry is tetragonal\n Space group symmetry is lower than tetragonal\n"},
      {"P 6/m m m", {4, 4, 5}, {90, 90, 90}, 1, " Lattice symmetry is tetragonal\n Space group symmetry is higher than tetragonal\n"},
      {"F m -3 m", {4, 5, 4}, {90, 90, 90}, 1, " Lattice symmetry is orthorhombic\n Space group symmetry is higher than orthorhombic\n"},
      {"P 4/m m m", {4, 5, 5}, {90, 90, 90}, 1, " Lattice symmetry is orthorhombic\n Space group symmetry is higher than orthorhombic\n"},
      {"P n a 21", {4, 5, 6}, {90, 90, 90}, 0, " Lattice symmetry is orthorhombic\n Space group symmetry is orthorhombic\n"},
      {"P 21/c", {4, 5, 6}, {90, 90, 90}, 0, " Lattice symmetry is orthorhombic\n Space group symmetry is lower than orthorhombic\n"},
      {"P 3", {4, 4, 6}, {90, 90, 120}, 0, " Lattice is hexagonal/trigonal\n Space group symmetry is hexagonal/trigonal\n"},
      {"P 1 1 2/m", {4, 4, 6}, {90, 90, 120}, 0, " Lattice is hexagonal/trigonal\n Space group symmetry is lower than hexagonal/trigonal\n"},
      {"P m m m", {4, 4, 6}, {90, 90, 120}, 1, " Lattice is hexagonal/trigonal\n Space group symmetry is not consistent with hexagonal/trigonal lattice\n"},
      {"R -3 m R", {5, 5, 5}, {80, 80, 80}, 0, " Lattice symmetry is rhombohedral\n Space group symmetry is rhombohedral\n"},
      {"P 1", {5, 5, 5}, {80, 80, 80}, 0, " Lattice symmetry is rhombohedral\n Space group symmetry is lower than rhombohedral\n"},
      {"P 4/m m m", {5, 5, 5}, {80, 80, 80}, 1, " Lattice symmetry is rhombohedral\n Space group symmetry is not consistent with rhombohedral lattice\n"},
      {"P 21/c", {5, 6, 7}, {90, 100, 90}, 0, " Lattice symmetry is monoclinic\n Space group symmetry is monoclinic\n"},
      {"P 21/c 1 1", {5, 6, 7}, {90, 100, 90}, 1, " Lattice symmetry is monoclinic\n Unique axis not properly defined\n"},
      {"P 1", {5, 6, 7}, {90, 100, 90}, 0, " Lattice symmetry is monoclinic\n Space group symmetry is lower than monoclinic lattice\n"},
      {"P m m m", {5, 6, 7}, {90, 100, 90}, 1, " Lattice symmetry is monoclinic\n Space group symmetry is higher than monoclinic lattice\n"},
      {"P 1 1 21/a", {5, 6, 7}, {90, 90, 95}, 0, " Lattice symmetry is monoclinic\n Space group symmetry is monoclinic\n"},
      // a = b with gamma oblique: the monoclinic test is made only when a* and b* differ
      {"P 1 1 2/m", {5, 5, 7}, {90, 90, 100}, 1, " Lattice is triclinic\n Space group symmetry is higher than triclinic lattice\n"},
      {"P -1", {5, 6, 7}, {80, 85, 95}, 0, " Lattice is triclinic\n Space group symmetry is triclinic\n"},
      {"P 21/c", {5, 6, 7}, {80, 85, 95}, 1, " Lattice is triclinic\n Space group symmetry is higher than triclinic lattice\n"},
      {"P 1", {1, 1, 1}, {10, 10, 100}, 1, " Lattice parameters do not form a cell\n"},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.symbol + ::testing::PrintToString(c.abc) + ::testing::PrintToString(c.angles));
    load(c.symbol);
    // Stops the case when the interpreted group reports a unique axis index above 3.
    ASSERT_LE(SYMCOM.UNIQAX, 3);
    open({"CRS1  ABC   " + layout_write("(3F10.6,4X,A,I5)", c.abc[0], c.abc[1], c.abc[2], "N", 0),
          "CRS1  ANGLES" + layout_write("(3F10.4)", c.angles[0], c.angles[1], c.angles[2])});
    int ierr = -1;
    LATCHK(IEXP, ierr, "CRS1  ");
    // Releases the unit so that the next case's open() can rewrite and reopen the same file.
    close();
    std::string want = c.lines;
    if (want.find("lower than") != std::string::npos) want += kLower;
    // Every refusal (ierr 1) ends with the two stop lines.
    if (c.ierr == 1) want += kStop;
    EXPECT_EQ(ierr, c.ierr);
    EXPECT_EQ(take_screen(), want);
  }
}

}  // namespace
}  // namespace vorn
