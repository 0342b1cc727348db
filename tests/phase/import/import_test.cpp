// Atom import through the atom dialogue's sub-commands "I B" (PDB files) and "I R" (column
// files), run as a whole program on copies of real PDB entries and small column files.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editors/phase/atom_import.h"
#include "editors/phase/atoms.h"
#include "tests/phase/phase_file.h"
#include "tests/phase/phase_records.h"
#include "tests/support/support.h"

namespace vorn {
namespace {

using test::count;
using test::rec;

// Directory of the PDB and other fixture files, given at build time.
const std::string FIXTURES = VORN_IMPORT_FIXTURES;

// Phase 1 macromolecular (P -1), phase 2 standard (P 1, a 5 b 6 c 7) holding atoms 1, 2 and 5,
// phase 3 macromolecular (P 1).
std::vector<std::string> experiment(std::vector<std::string> more = {}) {
  // The B record of each standard atom: first field 0.010000, 52 blanks, then I.
  const std::string std_b = "  0.010000" + std::string(52, ' ') + "I";
  // The gap at atoms 3 and 4 of phase 2 lets column imports show that new atoms fill free serials;
  // the C type's count of 3 matches phase 2's three atoms, and the ZZZZZZZZZZZZ record is listed
  // last.
  std::vector<std::string> r = {rec("      DESCR ", "  Import"),
                                rec("     VERSION", "    6"),
                                rec(" EXPR  NHST ", "    0"),
                                test::nphas({4, 1, 4, 0, 0, 0, 0, 0, 0}),
                                rec("CRS1    PNAM", "  Peptide"),
                                rec("CRS1  SG SYM", "  P -1"),
                                rec("CRS1   NATOM", "    0"),
                                rec("CRS2    PNAM", "  Standard"),
                                rec("CRS2  SG SYM", "  P 1"),
                                rec("CRS2  ABC   ", "  5.000000  6.000000  7.000000    N    0"),
                                rec("CRS2  ANGLES", "   90.0000   90.0000   90.0000"),
                                rec("CRS2   NATOM", "    3"),
                                rec(" EXPR  NATYP", "    1"),
                                rec(" EXPR ATYP 1", "  C           3"),
                                rec("CRS2  AT  1A", test::atom_a("C", 0.1f, "C1", 1)),
                                rec("CRS2  AT  1B", std_b),
                                rec("CRS2  AT  2A", test::atom_a("C", 0.2f, "C2", 1)),
                                rec("CRS2  AT  2B", std_b),
                                rec("CRS2  AT  5A", test::atom_a("C", 0.5f, "C5", 1)),
                                rec("CRS2  AT  5B", std_b),
                                rec("CRS3    PNAM", "  Protein"),
                                rec("CRS3  SG SYM", "  P 1"),
                                rec("ZZZZZZZZZZZZ", "  Last EXP file record")};
  // Extra records go after the last one, so tests can add keys the list lacks; keys already in it
  // are changed with test::replace.
  r.insert(r.end(), more.begin(), more.end());
  return r;
}

// One run of the driver in a fresh directory holding the experiment and the files given.
struct Import {
  // dir is declared first, so the directory exists before the constructor body writes into it.
  test::TempDir dir;
  test::RunResult result;
  std::vector<std::string> recs;
  Import(const std::vector<std::string>& exp, const std::vector<std::pair<std::string, std::string>>& files,
         const std::string& phase, const std::string& sub, const std::string& input) {
    test::write_keyed(dir.file("ABC.EXP"), exp);
    for (const auto& [name, text] : files) test::write_file(dir.file(name), text);
    result = test::run(test::bin("atmins_driver"), {"ABC", phase, sub}, input, dir.path(),
                       {{"VORN", VORN_TEST_SOURCE_DIR}});
    recs = test::read_keyed(dir.file("ABC.EXP"));
  }
  // Gives "<missing>" for a key the file lacks.
  std::string value(const std::string& key) const { return test::keyed_value(recs, key); }
  bool said(const std::string& text) const { return result.out.find(text) != std::string::npos; }
  std::string cmd() const {
    const std::size_t at = result.err.find("CMD ");
    // When the line has no newline, find returns npos and substr runs to the end of the text.
    return at == std::string::npos ? "<none>" : result.err.substr(at + 4, result.err.find('\n', at) - at - 4);
  }
};

std::string fixture(const std::string& name) { return test::read_file(FIXTURES + "/" + name); }

std::string yn(bool b) { return b ? "Y" : "N"; }

// ---- PDB files ----

// The answers to the file, water, disorder, hydrogen and transform questions.
std::string pdb_answers(const std::string& file, bool water, bool disorder, bool hydrogen, const std::string& method) {
  // For example ("a.pdb", true, false, true, "M") gives "a.pdb", a blank answer, Y, N, Y and M on
  // separate lines; an empty method takes the prompt's default.
  return file + "\n\n" + yn(water) + "\n" + yn(disorder) + "\n" + yn(hydrogen) + "\n" + method + "\n";
}

// Atom 1 of 3AL1 comes out the same whichever answers are given.
const std::string FIRST_3AL1 = "  C       1.0000-0.37085-0.34459-0.286190.0604C    ACE A 100   000";

TEST(PdbImport, TriclinicEntryCountsForEveryAnswer) {
  // 3AL1: residues with alternate locations A and B, riding hydrogens, waters with alternates
  struct Case {
    bool water, disorder, hydrogen;
    int atoms;
    const char* cmd;
  } cases[] = {{false, false, false, 13, "0001:0013"}, {false, false, true, 23, "0001:0023"},
               {false, true, false, 19, "0001:0019"},  {false, true, true, 34, "0001:0034"},
               {true, false, false, 25, "0001:0025"},  {true, false, true, 35, "0001:0035"},
               {true, true, false, 31, "0001:0031"},   {true, true, true, 46, "0001:0046"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(yn(c.water) + yn(c.disorder) + yn(c.hydrogen));
    Import run(experiment(), {{"3al1.pdb", fixture("3al1.pdb")}}, "1", "I B",
               pdb_answers("3al1.pdb", c.water, c.disorder, c.hydrogen, "M"));
    ASSERT_EQ(run.result.status, 0) << run.result.out << run.result.err;
    EXPECT_EQ(run.value("CRS1   NATOM"), layout_write("(I5)", c.atoms));
    EXPECT_EQ(run.cmd(), c.cmd);
    EXPECT_EQ(run.value("CRS1  AT0001"), FIRST_3AL1);
    // Atom keys carry hexadecimal serials, so the last atom must be present and the next absent:
    // 46 atoms end at AT002E.
    EXPECT_NE(run.value("CRS1  AT" + INTHEX(c.atoms)), "<missing>");
    EXPECT_EQ(run.value("CRS1  AT" + INTHEX(c.atoms + 1)), "<missing>");
  }
}

TEST(PdbImport, TypesFromTheElementColumnsAreRegisteredWithTheirCounts) {
  // An empty method answer takes the default, the matrix method offered for this file.
  Import run(experiment(), {{"3al1.pdb", fixture("3al1.pdb")}}, "1", "I B", pdb_answers("3al1.pdb", true, true, true, ""));
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  // C was registered before with the three atoms of phase 2; the new types take the next
  // numbers in the order the file first names them (C, O, H, N)
  EXPECT_EQ(run.value(" EXPR ATYP 1").substr(0, 15), "  C          15");
  EXPECT_EQ(run.value(" EXPR ATYP 2").substr(0, 15), "  O          18");
  EXPECT_EQ(run.value(" EXPR ATYP 3").substr(0, 15), "  H          15");
  EXPECT_EQ(run.value(" EXPR ATYP 4").substr(0, 15), "  N           1");
  EXPECT_EQ(run.value(" EXPR  NATYP"), "    4");
  // a riding hydrogen named in columns 13-16, an alternate location, a water
  EXPECT_EQ(run.value("CRS1  AT0004"), "  H       1.0000-0.28876-0.37131-0.294790.10791H   ACE A 100   000");
  // An atom at an alternate location keeps its occupancy, here 0.3.
  EXPECT_EQ(run.value("CRS1  AT000C"), "  C       0.3000-0.26702-0.16209-0.180680.0852CB   GLU A 101   000");
  EXPECT_EQ(run.value("CRS1  AT001F"), "  O       1.0000 0.11835 0.43030-0.082350.0764O    HOH   301   000");
}

TEST(PdbImport, CellMethodGivesThePdbFrameOfTheScaleRecords) {
  // The triclinic cell: cos(alpha) differs from cos(beta) cos(gamma), so only the frame with a
  // along x and b in the x-y plane gives the fractional coordinates of SCALE1-3.
  Import run(experiment(), {{"3al1.pdb", fixture("3al1.pdb")}}, "1", "I B", pdb_answers("3al1.pdb", false, false, false, "C"));
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_TRUE(run.said("Select atom transform method (C=cell,<M>=matrix,N=none)"));
  EXPECT_EQ(run.value("CRS1  AT0001"), FIRST_3AL1);
  EXPECT_EQ(run.value("CRS1  AT000D"), "  C       0.6700-1.02651-0.08652-0.398490.0959C1   MPD   400   000");
}

TEST(PdbImport, HexagonalEntryWithoutElementColumns) {
  // 1HPV: old layout, columns 73-80 hold the entry code and line numbers, not element symbols
  for (int answers = 0; answers < 8; ++answers) {
    // The three low bits of answers cover all eight combinations.
    const bool water = answers & 1, disorder = answers & 2, hydrogen = answers & 4;
    SCOPED_TRACE(yn(water) + yn(disorder) + yn(hydrogen));
    Import run(experiment(), {{"1hpv.pdb", fixture("1hpv.pdb")}}, "1", "I B",
               pdb_answers("1hpv.pdb", water, disorder, hydrogen, "M"));
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    // Only the water answer changes the count, by three, so the other answers select nothing more
    // in this entry.
    EXPECT_EQ(run.value("CRS1   NATOM"), water ? "   22" : "   19");
    EXPECT_EQ(run.value("CRS1  AT0001"), "  N       1.0000 0.56210 0.71036 0.061560.7018N    PRO A   1   000");
    EXPECT_EQ(run.value("CRS1  AT0013"), "  S       1.0000 0.28497 0.29345 0.133650.4922S1   478   200   000");
    // With no element columns the types come from the atom names, numbered after C, which phase 2
    // already registered.
    EXPECT_EQ(run.value(" EXPR ATYP 2").substr(0, 15), "  N           3");
    EXPECT_EQ(run.value(" EXPR ATYP 3").substr(0, 15), water ? "  O           6" : "  O           3");
    EXPECT_EQ(run.value(" EXPR ATYP 4").substr(0, 15), "  S           1");
  }
}

// A small PDB file: the records given after a header of the records given first.
std::string pdb(const std::vector<std::string>& header, const std::vector<std::string>& atoms) {
  std::string s;
  for (const std::string& l : header) s += l + "\n";
  for (const std::string& l : atoms) s += l + "\n";
  // END closes the file.
  return s + "END\n";
}

// A 10 angstrom cubic P 1 cell: the cell method divides coordinates by 10, so (1, 2, 3) becomes
// (0.1, 0.2, 0.3).
const std::string CUBIC_10 = "CRYST1   10.000   10.000   10.000  90.00  90.00  90.00 P 1           1";

TEST(PdbImport, NamesHydrogensWaterAndResidueNumbers) {
  const std::vector<std::string> atoms = {
      // four-character hydrogen name with its element: hydrogen, not mercury
      "ATOM      1 HG12 VAL A1234       1.000   2.000   3.000  1.00 10.00           H",
      // a hydrogen named from column 13 without element columns: type H, name 1HB
      "ATOM      2 1HB  ALA B  -7       1.000   1.000   1.000  1.00 10.00",
      // rhodium is no hydrogen
      "HETATM    3 RH   RH  C 300       2.000   2.000   2.000  0.50 20.00",
      // a water at its second site is taken with water whatever the disorder answer
      "HETATM    4  O  BHOH   401       3.000   3.000   3.000  0.40 30.00           O",
      // a residue at its second site is disorder
      "ATOM      5  CA BGLY A   9       4.000   4.000   4.000  0.50 10.00           C",
      // mercury by its element columns
      "HETATM    6 HG   HG  D 500       5.000   5.000   5.000  1.00 40.00          HG"};
  // The disorder answer is N in both cases: atom 5 at its second site is left out, the water at
  // its second site is not.
  struct Case {
    bool hydrogen;
    std::vector<std::string> records;
  } cases[] = {
      {false,
       {"  RH      0.5000 0.20000 0.20000 0.200000.2533RH   RH  C 300   000",
        "  O       0.4000 0.30000 0.30000 0.300000.3800O    HOH   401   000",
        "  HG      1.0000 0.50000 0.50000 0.500000.5066HG   HG  D 500   000"}},
      {true,
       {"  H       1.0000 0.10000 0.20000 0.300000.1267HG12 VAL A1234   000",
        "  H       1.0000 0.10000 0.10000 0.100000.12671HB  ALA B  -7   000",
        "  RH      0.5000 0.20000 0.20000 0.200000.2533RH   RH  C 300   000",
        "  O       0.4000 0.30000 0.30000 0.300000.3800O    HOH   401   000",
        "  HG      1.0000 0.50000 0.50000 0.500000.5066HG   HG  D 500   000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hydrogen);
    Import run(experiment(), {{"small.pdb", pdb({CUBIC_10}, atoms)}}, "3", "I B",
               pdb_answers("small.pdb", true, false, c.hydrogen, ""));
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    // Without SCALE records the cell method C is the default and no matrix is offered.
    EXPECT_TRUE(run.said("Select atom transform method (<C>=cell, N=none)")) << run.result.out;
    for (std::size_t i = 0; i < c.records.size(); ++i)
      EXPECT_EQ(run.value("CRS3  AT" + INTHEX(static_cast<int>(i + 1))), c.records[i]) << i;
    EXPECT_EQ(run.value("CRS3   NATOM"), layout_write("(I5)", static_cast<int>(c.records.size())));
  }
}

TEST(PdbImport, CoordinatesThatDoNotFitAreRefusedBeforeAnythingIsWritten) {
  // The second atom's X of -17.918 needs nine columns with five decimals where the field has
  // eight, while the first atom fits.
  const std::vector<std::string> atoms = {"ATOM      1  N   SER     4      -0.100   0.200   0.300  1.00 44.05           N",
                                          "ATOM      2  CA  SER     4     -17.918  -6.979  -3.851  1.00 44.75           C"};
  struct Case {
    const char* what;
    std::vector<std::string> header;
    std::string method;
    std::string question;  // "" when none is asked
  } cases[] = {
      {"Cartesian coordinates kept", {}, "", ""},
      {"Cartesian coordinates kept by choice", {CUBIC_10}, "N", "Select atom transform method (<C>=cell, N=none)"},
      {"dummy cell of an NMR entry",
       {"CRYST1    1.000    1.000    1.000  90.00  90.00  90.00 P 1           1",
        "SCALE1      1.000000  0.000000  0.000000        0.00000",
        "SCALE2      0.000000  1.000000  0.000000        0.00000",
        "SCALE3      0.000000  0.000000  1.000000        0.00000"},
       "",
       "Select atom transform method (C=cell,<M>=matrix,N=none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Phase 3 already holds one atom, which must survive the refused import.
    Import run(experiment({rec("CRS3   NATOM", "    1"), rec("CRS3  AT0001", test::macro_atom("C", 0.1f, "CA   ALA"))}),
               {{"nmr.pdb", pdb(c.header, atoms)}}, "3", "I B", pdb_answers("nmr.pdb", false, false, false, c.method));
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    EXPECT_EQ(count(run.result.out, "Select atom transform method"), c.question.empty() ? 0 : 1);
    if (!c.question.empty()) {
      EXPECT_TRUE(run.said(c.question));
    }
    // UISO 0.5668 is 44.75 / (8 pi squared).
    EXPECT_TRUE(run.said(" *** This atom does not fit its atom record:\n"
                         " ATOM      2  CA  SER     4     -17.918  -6.979  -3.851  1.00 44.75           C\n"
                         " X, Y, Z, FRAC, UISO =   -17.91800    -6.97900    -3.85100    1.0000    0.5668\n"
                         " *** No atoms imported ***\n"))
        << run.result.out;
    EXPECT_EQ(run.value("CRS3  AT0002"), "<missing>");
    EXPECT_EQ(run.value("CRS3   NATOM"), "    1");
    EXPECT_EQ(run.value("CRS3  AT0001"), test::macro_atom("C", 0.1f, "CA   ALA"));
    EXPECT_EQ(run.value(" EXPR  NATYP"), "    1");  // no type was registered
    // The driver prints its CMD line, but with no range.
    EXPECT_EQ(run.cmd(), "");
  }
}

TEST(PdbImport, CoordinatesBeyondTheNumberRangeAreRefused) {
  // a scale row this large makes the fractional X overflow: no "Infinity" may reach a record
  const std::vector<std::string> header = {"SCALE1      3.0E+38  0.000000  0.000000        0.00000",
                                           "SCALE2      0.000000  1.000000  0.000000        0.00000",
                                           "SCALE3      0.000000  0.000000  1.000000        0.00000"};
  // The fractional X would be 3.0E+38 times 2.000, beyond the float range.
  Import run(experiment(), {{"huge.pdb", pdb(header, {"ATOM      1  CA  ALA A   1       2.000   0.100   0.100  1.00 10.00           C"})}},
             "1", "I B", pdb_answers("huge.pdb", false, false, false, ""));
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_TRUE(run.said(" *** This atom does not fit its atom record:\n")) << run.result.out;
  EXPECT_TRUE(run.said(" *** No atoms imported ***\n"));
  EXPECT_EQ(run.value("CRS1  AT0001"), "<missing>");
  EXPECT_EQ(run.value("CRS1   NATOM"), "    0");
}

TEST(PdbImport, RecordsThatDoNotReadAreReportedAndNothingIsWritten) {
  const std::string good = "ATOM      1  N   SER A   4       1.000   2.000   3.000  1.00 44.05           N";
  // A letter inside X, a blank Y, a record cut after the residue, and a residue number field
  // holding a letter; the good first atom is not written either.
  for (const std::string& bad : {std::string("ATOM      2  CA  SER A   4       1.0x0   2.000   3.000  1.00 44.75           C"),
                                 std::string("ATOM      2  CA  SER A   4       1.000           3.000  1.00 44.75           C"),
                                 std::string("ATOM      2  CA  SER A   4"),
                                 std::string("ATOM      2  CA  SER AA000       1.000   2.000   3.000  1.00 44.75           C")}) {
    SCOPED_TRACE(bad);
    Import run(experiment(), {{"bad.pdb", pdb({CUBIC_10}, {good, bad})}}, "1", "I B",
               pdb_answers("bad.pdb", false, false, false, ""));
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    EXPECT_TRUE(run.said(" *** This atom record does not read:\n " + bad + "\n *** No atoms imported ***\n")) << run.result.out;
    EXPECT_EQ(run.value("CRS1  AT0001"), "<missing>");
    EXPECT_EQ(run.value("CRS1   NATOM"), "    0");
  }
}

TEST(PdbImport, ReimportReplacesTheFirstAtomsAndKeepsTheirCodes) {
  // phase 3 holds C, N, C; a PDB file of two atoms (C, O) replaces 1 and 2 and keeps 3
  std::vector<std::string> exp = experiment({rec("CRS3   NATOM", "    3"), rec(" EXPR ATYP 2", "  N           1"),
                                             rec("CRS3  AT0001", test::macro_atom("C", 0.1f, "CA   ALA")),
                                             rec("CRS3  AT0002", test::macro_atom("N", 0.2f, "N    ALA")),
                                             rec("CRS3  AT0003", test::macro_atom("C", 0.3f, "CA   ALA"))});
  // C's count becomes 5, phase 2's three plus the two C atoms of phase 3, with N as the second
  // type.
  test::replace(exp, " EXPR ATYP 1", "  C           5");
  test::replace(exp, " EXPR  NATYP", "    2");
  const std::vector<std::string> atoms = {"ATOM      1  CB  ALA A   1       1.000   2.000   3.000  1.00  0.00           C",
                                          "ATOM      2  O   ALA A   1       2.000   2.000   2.000  1.00  0.00           O"};
  Import run(exp, {{"two.pdb", pdb({CUBIC_10}, atoms)}}, "3", "I B", pdb_answers("two.pdb", false, false, false, ""));
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_EQ(run.value("CRS3   NATOM"), "    2");
  // Only the two replaced atoms are in the range.
  EXPECT_EQ(run.cmd(), "0001:0002");
  // The replaced atoms take the file's names, coordinates divided by 10 and UISO 0 from B 0.
  EXPECT_EQ(run.value("CRS3  AT0001"), "  C       1.0000 0.10000 0.20000 0.300000.0000CB   ALA A   1CCC000");
  EXPECT_EQ(run.value("CRS3  AT0002"), "  O       1.0000 0.20000 0.20000 0.200000.0000O    ALA A   1CCC000");
  EXPECT_EQ(run.value("CRS3  AT0003"), test::macro_atom("C", 0.3f, "CA   ALA"));
  // the nitrogen became an oxygen: N has no atom left and goes, O has one
  EXPECT_EQ(run.value(" EXPR ATYP 1").substr(0, 15), "  C           5");
  EXPECT_EQ(run.value(" EXPR ATYP 2"), "<missing>");
  EXPECT_EQ(run.value(" EXPR ATYP 3").substr(0, 15), "  O           1");
  EXPECT_EQ(run.value(" EXPR  NATYP"), "    2");
}

TEST(PdbImport, AStandardPhaseAndAFileWithoutAtomsImportNothing) {
  // No input is given: the refusal comes before any question.
  Import std_phase(experiment(), {}, "2", "I B", "");
  EXPECT_EQ(std_phase.result.status, 0);
  EXPECT_TRUE(std_phase.said(" PDB format only allowed for protein phase type\n"));
  EXPECT_EQ(std_phase.value("CRS2   NATOM"), "    3");

  Import empty(experiment(), {{"empty.pdb", pdb({CUBIC_10}, {})}}, "1", "I B", pdb_answers("empty.pdb", false, false, false, ""));
  EXPECT_EQ(empty.result.status, 0);
  EXPECT_TRUE(empty.said(" *** No ATOM or HETATM records in this file - no atoms imported ***\n")) << empty.result.out;
  EXPECT_EQ(empty.value("CRS1   NATOM"), "    0");
  EXPECT_EQ(empty.cmd(), "");
}

TEST(PdbImport, MoreAtomsThanAPhaseCanNumberAreRefused) {
  std::string many = CUBIC_10 + "\n";
  const std::string line = "  CA  ALA A   1       1.000   1.000   1.000  1.00 10.00           C\n";
  // MAXSER_MACRO + 1 ATOM records, one more than the message allows a phase; the count is checked
  // before anything is written.
  for (int i = 1; i <= MAXSER_MACRO + 1; ++i) many += "ATOM  " + layout_write("(I5)", i % 100000) + line;
  Import run(experiment(), {{"many.pdb", many}}, "1", "I B", pdb_answers("many.pdb", false, false, false, ""));
  EXPECT_EQ(run.result.status, 0);
  EXPECT_TRUE(run.said(" ***     65536 atoms selected: a phase holds at most 65535 - no atoms imported ***\n"))
      << run.result.out.substr(0, 2000);
  EXPECT_EQ(run.value("CRS1   NATOM"), "    0");
  // No type is registered, so NATYP stays 1.
  EXPECT_EQ(run.value(" EXPR  NATYP"), "    1");
}

TEST(PdbImport, MoreAtomsThanTheFileCanHoldAreRefusedBeforeAnythingIsWritten) {
  // The keyed file holds 30000 records: fill it to within a few of that.
  std::vector<std::string> filler;
  // With the experiment's 23 records, 29970 fillers make 29993, leaving 7 of the 30000.
  for (int i = 0; i < 29970; ++i) filler.push_back(rec(" FILL " + layout_write("(I6.6)", i), "  x"));
  std::vector<std::string> atoms;
  // Twenty atoms with residue numbers 1 to 20.
  for (int i = 1; i <= 20; ++i)
    atoms.push_back("ATOM  " + layout_write("(I5)", i) + "  CA  ALA A" + layout_write("(I4)", i) +
                    "       1.000   1.000   1.000  1.00 10.00           C");
  Import run(experiment(filler), {{"many.pdb", pdb({CUBIC_10}, atoms)}}, "1", "I B",
             pdb_answers("many.pdb", false, false, false, ""));
  EXPECT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_TRUE(run.said(" *** The experiment file has room for     7 more records; this import needs      30"
                       " - no atoms imported ***\n"))
      << run.result.out.substr(run.result.out.size() > 2000 ? run.result.out.size() - 2000 : 0);
  EXPECT_EQ(run.value("CRS1   NATOM"), "    0");
  EXPECT_EQ(run.value("CRS1  AT0001"), "<missing>");
}

// ---- the file dialogue ----

TEST(AtomFileDialogue, NamesAreAskedUntilAFileIsAccepted) {
  // missing.pdb is refused, ? prints help, the first one.pdb is turned down with N after its first
  // ten lines and the second is accepted with Y; then N, N, N and the default method.
  Import run(experiment(), {{"one.pdb", pdb({CUBIC_10}, {"ATOM      1  CA  ALA A   1       1.000   1.000   1.000  1.00 10.00           C"})}},
             "1", "I B", "missing.pdb\n?\none.pdb\nN\none.pdb\nY\nN\nN\nN\n\n");
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_TRUE(run.said(" ***** File missing.pdb does not exist *****\a\a\n"));
  EXPECT_TRUE(run.said(" This file must be a formatted sequential file containing at least atomic coordinates\n"
                       "  $    - to enter DCL command\n"
                       "  /    - for default (if any)\n"
                       "  QUIT - to quit program\n"
                       " *** No file name given ***\n"));
  // The first ten lines are shown each time one.pdb is named.
  EXPECT_EQ(count(run.result.out, " The first ten lines are:\n " + CUBIC_10 + "\n ATOM      1"), 2);
  EXPECT_EQ(run.value("CRS1   NATOM"), "    1");

  // QUIT stops the program, yet its exit status is 0 and the stop message goes to standard error.
  Import quit(experiment(), {}, "1", "I B", "QUIT\n");
  EXPECT_EQ(quit.result.status, 0);
  EXPECT_NE(quit.result.err.find("STOP Program stopped in OPNATM statement executed"), std::string::npos);
  // Q after the first lines aborts before any atom is written.
  Import abort(experiment(), {{"one.pdb", "ATOM\n"}}, "1", "I B", "one.pdb\nQ\n");
  EXPECT_NE(abort.result.err.find("STOP Program aborted statement executed"), std::string::npos);
  EXPECT_EQ(abort.value("CRS1   NATOM"), "    0");
}

// ---- column files ----

// Two lines for an anisotropic atom (betas on the second), one for an isotropic one; a vacancy
// column and B values.
const std::string COLUMNS =
    "Test structure, fractional coordinates\n"
    "SI1  SI 0.100000 0.200000 0.300000 0.000 1.0000 I\n"
    "O1   O  0.250000 0.000000 0.500000 0.250 0.5000 A\n"
    "0.002000 0.003000 0.004000 0.000500 0.000000 0.000000\n"
    "FE1  FE 0.500000 0.500000 0.500000 0.100 2.0000 I\n"
    "TER\n"
    "C 1  C  0.125000 0.125000 0.125000 0.000 1.5000 I\n";

// The column answers: NAME, Ocpy, X, Y, Z, UISO, Type, U11..U23 (not on line 1), I/A, then the
// six U fields on line 2.
const std::string COLUMN_ANSWERS =
    "cols.txt\n\nN\nY\n\n"
    "1 4\n36 40\n9 16\n18 25\n27 34\n42 47\n6 7\n0 0\n0 0\n0 0\n0 0\n0 0\n0 0\n49 49\n"
    "1 8\n10 17\n19 26\n28 35\n37 44\n46 53\n"
    "A\nB\nB\nY\nN\n";

TEST(ColumnImport, StandardPhaseFreeSerialsBetaAndVacancies) {
  // The final 4 is the number of atoms to import.
  Import run(experiment(), {{"cols.txt", COLUMNS}}, "2", "I R", COLUMN_ANSWERS + "4\n");
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.result.err;
  // The longest line, the second of O1, is six 8-column fields with five blanks between: 53.
  EXPECT_TRUE(run.said(" Record length is  53\n"));
  // atoms 1, 2 and 5 are there: the new ones take 3, 4, 6 and 7
  EXPECT_EQ(run.value("CRS2  AT  3A"), "  SI        0.100000  0.200000  0.300000  1.000000SI1        1 000");
  // B values become U by dividing by 8 pi squared: 1.0 gives 0.012665 and 2.0 gives 0.025330.
  EXPECT_EQ(run.value("CRS2  AT  3B"), "  0.012665" + std::string(52, ' ') + "I");
  EXPECT_EQ(run.value("CRS2  AT  4A"), "  O         0.250000  0.000000  0.500000  0.750000O1         1 000");
  // O1's betas are converted with phase 2's cell: U11 = 0.002 / (2 pi squared / 25) = 0.002533 and
  // U22 = 0.003 / (2 pi squared / 36) = 0.005471.
  EXPECT_EQ(run.value("CRS2  AT  4B"), "  0.002533  0.005471  0.009929  0.000380  0.000000  0.000000  A");
  EXPECT_EQ(run.value("CRS2  AT  5A"), test::atom_a("C", 0.5f, "C5", 1));
  EXPECT_EQ(run.value("CRS2  AT  6A"), "  FE        0.500000  0.500000  0.500000  0.900000FE1        1 000");
  EXPECT_EQ(run.value("CRS2  AT  6B"), "  0.025330" + std::string(52, ' ') + "I");
  // the TER line is passed over; blanks inside a name are removed
  EXPECT_EQ(run.value("CRS2  AT  7A"), "  C         0.125000  0.125000  0.125000  1.000000C1         1 000");
  EXPECT_EQ(run.value("CRS2   NATOM"), "    7");
  EXPECT_EQ(run.cmd(), "0004:0007");
  // C goes from 3 to 4 with C1; SI and FE are new types.
  EXPECT_EQ(run.value(" EXPR ATYP 1").substr(0, 15), "  C           4");
  EXPECT_EQ(run.value(" EXPR ATYP 2").substr(0, 15), "  SI          1");
  EXPECT_EQ(run.value(" EXPR ATYP 4").substr(0, 15), "  FE          1");
  EXPECT_TRUE(run.said(" We make no assumptions. You will be asked to identify all data fields needed.\n"
                       "    Fields not in a record are omitted by  entering a \"/\" for the location\n"));
  EXPECT_TRUE(run.said("          1         2         3         4         5         6         7\n"
                       " 1234567890123456789012345678901234567890123456789012345678901234567890123456789\n"));
}

TEST(ColumnImport, FileEndingEarlyAndAFieldThatDoesNotRead) {
  // more atoms asked than the file holds: the import ends with the file
  Import early(experiment(), {{"cols.txt", COLUMNS}}, "2", "I R", COLUMN_ANSWERS + "9\n");
  ASSERT_EQ(early.result.status, 0) << early.result.out;
  EXPECT_EQ(early.value("CRS2   NATOM"), "    7");
  EXPECT_EQ(early.value("CRS2  AT  8A"), "<missing>");

  // a coordinate that does not read, or does not fit its record, stops the import at that
  // atom; the atoms before it stay
  struct Case {
    const char* x;
    const char* message;
  } cases[] = {{"0.5x0000", " *** The X field of this atom does not read as a number: \"0.5x0000\" ***\n"},
               {"12345.67", " *** The numbers of this atom do not fit its atom records ***\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    std::string bad = COLUMNS;
    // Replaces the X of FE1, the first atom with 0.500000 in all three coordinates.
    bad.replace(bad.find("0.500000 0.500000 0.500000"), 8, c.x);
    Import run(experiment(), {{"cols.txt", bad}}, "2", "I R", COLUMN_ANSWERS + "4\n");
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    EXPECT_TRUE(run.said(std::string(c.message) + " *** Import stopped ***\n")) << run.result.out;
    // SI1 and O1 are kept, at serials 3 and 4.
    EXPECT_EQ(run.value("CRS2   NATOM"), "    5");
    EXPECT_EQ(run.value("CRS2  AT  6A"), "<missing>");
    EXPECT_EQ(run.value(" EXPR ATYP 4"), "<missing>");  // the stopped atom's type is not counted
    EXPECT_EQ(run.cmd(), "0004:0005");
  }
}

TEST(ColumnImport, TerLinesAfterTheFirstAtomOrATwoLineAtomArePassedOver) {
  // after the two-line O1, and right after the first atom record
  for (const char* before : {"FE1", "O1 "}) {
    SCOPED_TRACE(before);
    std::string file = COLUMNS;
    // TER is inserted before the named line: after the two lines of O1, or right after SI1.
    file.insert(file.find(before), "TER\n");
    Import run(experiment(), {{"cols.txt", file}}, "2", "I R", COLUMN_ANSWERS + "4\n");
    ASSERT_EQ(run.result.status, 0) << run.result.out;
    EXPECT_EQ(run.value("CRS2  AT  4A"), "  O         0.250000  0.000000  0.500000  0.750000O1         1 000");
    EXPECT_EQ(run.value("CRS2  AT  6A"), "  FE        0.500000  0.500000  0.500000  0.900000FE1        1 000");
    EXPECT_EQ(run.value("CRS2  AT  7A"), "  C         0.125000  0.125000  0.125000  1.000000C1         1 000");
    EXPECT_EQ(run.value("CRS2   NATOM"), "    7");
  }
}

TEST(ColumnImport, AnAtomCutShortByTheEndOfTheFileIsNotWritten) {
  // The file ends after O1's first line.
  const std::string cut = COLUMNS.substr(0, COLUMNS.find("0.002000"));
  Import run(experiment(), {{"cols.txt", cut}}, "2", "I R", COLUMN_ANSWERS + "4\n");
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_TRUE(run.said(" *** The file ends before the second line of this atom ***\n *** Import stopped ***\n"))
      << run.result.out;
  // SI1 is written at serial 3; O1 is not.
  EXPECT_EQ(run.value("CRS2   NATOM"), "    4");
  EXPECT_EQ(run.value("CRS2  AT  4A"), "<missing>");
}

TEST(ColumnImport, MacromolecularResidueNumbersRound) {
  const std::string file =
      "N    N   0.1000 0.2000 0.3000 ALA A  -3.5 0.020\n"
      "CA   C   0.1500 0.2500 0.3500 ALA A   2.5 0.030\n";
  // NAME, Ocpy, X, Y, Z, UISO, Type, GRP, RES, RNO; U for Uiso
  const std::string answers = "res.txt\n\nY\n1 4\n0 0\n10 15\n17 22\n24 29\n43 47\n6 7\n34 35\n31 33\n36 41\nU\n2\n";
  Import run(experiment(), {{"res.txt", file}}, "3", "I R", answers);
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_EQ(run.value("CRS3  AT0001"), "  N       1.0000 0.10000 0.20000 0.300000.0200N    ALA A  -4   000");
  EXPECT_EQ(run.value("CRS3  AT0002"), "  C       1.0000 0.15000 0.25000 0.350000.0300CA   ALA A   3   000");
  EXPECT_EQ(run.value("CRS3   NATOM"), "    2");
  EXPECT_EQ(run.cmd(), "0001:0002");
  // A macromolecular import does not ask whether an atom takes two lines.
  EXPECT_FALSE(run.said("Does the atom data cover two records?"));
}

TEST(ColumnImport, MoreAtomsThanThePhaseCanNumberAreAskedAgain) {
  // serials stop at 999: with 997 atoms counted, two more fit
  std::vector<std::string> exp = experiment();
  test::replace(exp, "CRS2   NATOM", "  997");
  // 5 is refused and 2 accepted, so SI1 and O1 take serials 3 and 4 and NATOM reaches 999.
  Import run(exp, {{"cols.txt", COLUMNS}}, "2", "I R", COLUMN_ANSWERS + "5\n2\n");
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_TRUE(run.said(" *** At most     2 more atoms fit in this phase ***\n")) << run.result.out;
  EXPECT_EQ(run.value("CRS2   NATOM"), "  999");
  EXPECT_NE(run.value("CRS2  AT  4A"), "<missing>");
  EXPECT_EQ(run.value("CRS2  AT  6A"), "<missing>");
}

// ---- beta values ----

class Betas : public test::PhaseFile {
 protected:
  void SetUp() override {
    PhaseFile::SetUp();
    // reset_atom_import runs after the base SetUp, so each test starts from its state.
    reset_atom_import();
  }
};

TEST_F(Betas, ConvertedWithTheReciprocalMetricOfEachPhase) {
  // phase 1 hexagonal (a 3.2, c 5.1): a* = b* = 2 / (a sqrt 3), c* = 1 / c, cos(gamma*) = 1/2
  open({rec("CRS1  ABC   ", "  3.200000  3.200000  5.100000"), rec("CRS1  ANGLES", "   90.0000   90.0000  120.0000"),
        rec("CRS2  ABC   ", "  4.000000  4.000000  4.000000"), rec("CRS2  ANGLES", "   90.0000   90.0000   90.0000")});
  const double pi = 3.14159265358979, as = 2.0 / (3.2 * std::sqrt(3.0)), cs = 1.0 / 5.1;
  float u[6];
  const float beta[6] = {0.01f, 0.01f, 0.02f, 0.005f, 0.0f, 0.0f};
  CNVBETA(IEXP, "CRS1   NATOM", beta, u);
  // U11 = beta11 / (2 pi squared a* squared); U12 uses 4 pi squared a* b*, and a* = b* here.
  EXPECT_NEAR(u[0], 0.01 / (2 * pi * pi * as * as), 1e-6);
  EXPECT_NEAR(u[1], 0.01 / (2 * pi * pi * as * as), 1e-6);
  EXPECT_NEAR(u[2], 0.02 / (2 * pi * pi * cs * cs), 1e-6);
  EXPECT_NEAR(u[3], 0.005 / (4 * pi * pi * as * as), 1e-6);
  EXPECT_EQ(u[4], 0.0f);
  // another phase: its own cell, the same array in and out
  float same[6] = {0.01f, 0.01f, 0.01f, 0.0f, 0.0f, 0.0f};
  // The same array serves as input and output; for a 4 angstrom cube a* squared is 1/16.
  CNVBETA(IEXP, "CRS2   NATOM", same, same);
  EXPECT_NEAR(same[0], 0.01 / (2 * pi * pi / 16.0), 1e-6);
  EXPECT_NEAR(same[2], 0.01 / (2 * pi * pi / 16.0), 1e-6);
}

// ---- the quoted answer ----

class QuotedAnswer : public test::Terminal {};

TEST_F(QuotedAnswer, QuotesKeepBlanksAndEmptyAnswersHaveNoLength) {
  struct Case {
    const char* line;
    int mode;
    const char* answer;
    int length;
  } cases[] = {{"\"an iso\" rest", 0, "an iso", 6}, {"aniso,x", 0, "aniso", 5}, {"", 0, "", 0},
               {"\"\"", 0, "", 0},                 {"A/", 0, "A", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    type(std::string(c.line) + "\n");
    // INPCOM is cleared so each case starts with no line left over from the last.
    INPCOM = InpCom{};
    // Filled with '?' so any column ASKQSTR left unset would show.
    std::string answer(20, '?');
    int lans = -1;
    ASKQSTR("Enter the string", c.mode, answer, lans);
    // The answer is padded with blanks to 20; a quoted answer keeps its blank, a comma or slash
    // ends one, and an empty pair of quotes gives length 0.
    EXPECT_EQ(answer, fit(c.answer, 20));
    EXPECT_EQ(lans, c.length);
  }
  // a used-up line in mode 2 answers blank
  type("one\n");
  INPCOM = InpCom{};
  std::string answer(20, ' ');
  int lans = -1;
  ASKQSTR("Enter", 0, answer, lans);
  // Mode 0 takes "one"; mode 2 then finds the line used up and returns blanks with length 0.
  ASKQSTR("Enter", 2, answer, lans);
  EXPECT_EQ(lans, 0);
  EXPECT_EQ(answer, blanks(20));
}

}  // namespace
}  // namespace vorn
