// DOVRALT command A: atoms added to a phase, each listed after it is inserted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/support.h"

namespace vorn {
namespace {

using test::rec;

// An atom's B record with an isotropic value. It is used below to mark serial numbers as already
// in use.
const std::string ISO_B = "  0.025000" + std::string(52, ' ') + "I";
// The column heading printed before a listing of atoms in a phase of type 1.
const std::string HEADER = " SER TYPE    X       Y       Z      FRAC   NAME    UISO    CODE  STSYM MULT FXU";

// An experiment with phase 1 in 'P 1' of the given type and the records given.
std::vector<std::string> experiment(int phtype, std::vector<std::string> more) {
  // The number 1 or 4 lands in the NPHAS value right after four blanks and sets the type of phase
  // 1. Phase 1 has space group P 1. The caller's records are appended after these.
  std::vector<std::string> r = {rec("      DESCR ", "  Atoms"),
                                rec("     VERSION", "    6"),
                                rec(" EXPR  NHST ", "    0"),
                                rec(" EXPR NPHAS ", "    " + std::to_string(phtype) + std::string(40, ' ')),
                                rec("CRS1    PNAM", "phase one"),
                                rec("CRS1  SG SYM", "  P 1"),
                                rec("ZZZZZZZZZZZZ", "  Last EXP file record")};
  r.insert(r.end(), more.begin(), more.end());
  return r;
}

// Everything happens in the constructor. It writes the file, keeps a copy of it, runs dovralt on
// ABC with VORN set to the source directory, and reads the records back. dir is declared first and
// so exists before the body uses it.
struct AtomRun {
  test::TempDir dir;
  test::RunResult result;
  std::vector<std::string> recs;
  std::string before;  // the file as it was
  AtomRun(const std::vector<std::string>& file, const std::string& input) {
    test::write_keyed(dir.file("ABC.EXP"), file);
    before = test::read_file(dir.file("ABC.EXP"));
    result = test::run(test::bin("dovralt"), {"ABC"}, input, dir.path(), {{"VORN", VORN_TEST_SOURCE_DIR}});
    recs = test::read_keyed(dir.file("ABC.EXP"));
  }
  // Tests compare this with "<missing>" when a record is absent.
  std::string value(const std::string& key) const { return test::keyed_value(recs, key); }
  // Value columns 39-68 of the history record: the change-flag groups.
  std::string flags() const {
    // Padding to 68 guarantees that substr(38) yields exactly 30 characters, columns 39 to 68,
    // even when the record is short.
    std::string h = value("    HSTRY  1");
    h.resize(68, ' ');
    return h.substr(38);
  }
  bool said(const std::string& line) const { return result.out.find(line) != std::string::npos; }
  // A failed run leaves the file as it was, and no backup of its own.
  void expect_undone() const {
    EXPECT_EQ(test::read_file(dir.file("ABC.EXP")), before);
    EXPECT_TRUE(said(" *** ABC.EXP is restored as it was before this run ***\n")) << result.out;
    // ABC.O01 is the backup name this run would create.
    EXPECT_FALSE(test::exists(dir.file("ABC.O01")));
  }
};

TEST(DovraltAtoms, OneAtomIsWrittenRegisteredAndListed) {
  AtomRun run(experiment(1, {rec("CRS1   NATOM", "    0")}), "A\n1\n1\nFE 0.1 0.2 0.3 1 / I 0.02\n");
  ASSERT_EQ(run.result.status, 0) << run.result.out << run.result.err;
  EXPECT_EQ(run.result.err, "");
  // The slash gave the name FE1, built from the type and serial 1.
  EXPECT_EQ(run.value("CRS1  AT  1A"), "  FE        0.100000  0.200000  0.300000  1.000000FE1        1 000");
  EXPECT_EQ(run.value("CRS1  AT  1B"), "  0.020000" + std::string(52, ' ') + "I");
  EXPECT_EQ(run.value("CRS1   NATOM"), "    1");
  EXPECT_EQ(run.value(" EXPR  NATYP"), "    1");
  EXPECT_EQ(run.value(" EXPR ATYP 1").substr(0, 15), "  FE          1");
  // Adding a new atom type also adds its AFAC record.
  EXPECT_NE(run.value(" AFAC FE    "), "<missing>");
  EXPECT_TRUE(run.said(HEADER + "\n   1 FE       0.10000 0.20000 0.30000 1.00000 FE1      0.02000 I        1     1 000\n"))
      << run.result.out;
  // P and A are the first two three-column flag groups, and the other 24 columns stay blank.
  EXPECT_EQ(run.flags(), "P  A  " + std::string(24, ' '));
}

TEST(DovraltAtoms, PhaseWithoutSpaceGroupStopsBeforeAnyAtom) {
  // Phase 2 has no CRS2 records, so the run stops at the missing space group before asking for any
  // atom.
  AtomRun run(experiment(1, {}), "A\n2\n1\nFE 0 0 0 / / I /\n");
  EXPECT_EQ(run.result.status, 1);
  EXPECT_TRUE(run.said(" ISAM record with KEY = \"CRS2  SG SYM\" has problems.\n")) << run.result.out;
  EXPECT_FALSE(run.said("Enter TYPE"));
  run.expect_undone();
}

TEST(DovraltAtoms, PhaseNumberOutsideTheTableStopsBeforeAnyAtom) {
  // The phase key holds one digit: a number outside 1-9 names no phase record.
  struct Case {
    const char* phase;
    const char* line;
  } cases[] = {{"0", " ISAM record with KEY = \"CRS0  SG SYM\" has problems.\n"},
               {"10", " ISAM record with KEY = \"CRS*  SG SYM\" has problems.\n"},
               {"-3", " ISAM record with KEY = \"CRS*  SG SYM\" has problems.\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    AtomRun run(experiment(1, {rec("CRS1   NATOM", "    0")}), std::string("A\n") + c.phase + "\n1\nFE 0 0 0 / / I /\n");
    EXPECT_EQ(run.result.status, 1);
    EXPECT_TRUE(run.said(c.line)) << run.result.out;
    EXPECT_FALSE(run.said("Enter TYPE"));
    run.expect_undone();
  }
}

// The atom count is read before an atom is numbered from it: one that does not read as a count
// stops the run, naming the record, and the file is left as it was.
TEST(DovraltAtoms, AtomCountThatDoesNotReadStopsBeforeAnyAtom) {
  // A value that is not a number, a negative count and a fraction are each rejected.
  for (const char* count : {"  NaN", "   -5", "  1.5"}) {
    SCOPED_TRACE(count);
    AtomRun run(experiment(1, {rec("CRS1   NATOM", count)}), "A\n1\n1\nFE 0 0 0 / / I /\n");
    EXPECT_EQ(run.result.status, 1);
    EXPECT_TRUE(run.said(" ISAM record with KEY = \"CRS1   NATOM\" has problems.\n")) << run.result.out;
    EXPECT_FALSE(run.said("Enter TYPE"));
    run.expect_undone();
  }
}

TEST(DovraltAtoms, SerialsInUseAreSkipped) {
  // NATOM says 3 but serials 1, 2 and 5 are taken. The two new atoms therefore get 4 and 6, named
  // C4 and C6, and NATOM becomes 5 without any "not unique" message.
  AtomRun run(experiment(1, {rec("CRS1   NATOM", "    3"), rec("CRS1  AT  1B", ISO_B), rec("CRS1  AT  2B", ISO_B),
                         rec("CRS1  AT  5B", ISO_B)}),
          "A\n1\n2\nC 0 0 0 / / I /\nC 0.5 0.5 0.5 / / I /\n");
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_FALSE(run.said("not unique"));
  EXPECT_EQ(run.value("CRS1  AT  4A"), "  C         0.000000  0.000000  0.000000  1.000000C4         1 000");
  EXPECT_EQ(run.value("CRS1  AT  6A"), "  C         0.500000  0.500000  0.500000  1.000000C6         1 000");
  EXPECT_EQ(run.value("CRS1  AT  5B"), ISO_B);
  EXPECT_EQ(run.value("CRS1   NATOM"), "    5");
  EXPECT_TRUE(run.said("\n   4 C ")) << run.result.out;
  EXPECT_TRUE(run.said("\n   6 C "));
}

TEST(DovraltAtoms, MacromolecularPhaseTypeComesFromThePhaseList) {
  // The fields are type, X, Y and Z, fraction, UISO, atom name CA, residue ALA, residue number 7
  // and group A1.
  AtomRun run(experiment(4, {}), "A\n1\n1\nC 0.1 0.2 0.3 1 0.02 CA ALA 7 A1\n");
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  // Phase type 4 stores an atom under a four-digit AT key in a different layout, and no AT 1A
  // record is written.
  EXPECT_EQ(run.value("CRS1  AT0001"), "  C       1.0000 0.10000 0.20000 0.300000.0200CA   ALAA1   7   000");
  EXPECT_EQ(run.value("CRS1  AT  1A"), "<missing>");
  EXPECT_EQ(run.value("CRS1   NATOM"), "    1");
  EXPECT_TRUE(run.said("   SER TYPE     X       Y       Z     FRAC     UISO NAME RES  NO GRP  CODE FXU\n"
                       "     1 C        0.10000 0.20000 0.30000 1.00000 0.02000 CA   ALA   7 A1        000\n"))
      << run.result.out;
}

TEST(DovraltAtoms, NoAtomsAsksNothingMoreButSetsTheFlag) {
  // With zero atoms no NATOM record is written, yet the A flag is still set.
  AtomRun run(experiment(1, {}), "A\n1\n0\n");
  ASSERT_EQ(run.result.status, 0) << run.result.out;
  EXPECT_FALSE(run.said("Enter TYPE"));
  EXPECT_EQ(run.value("CRS1   NATOM"), "<missing>");
  EXPECT_EQ(run.flags(), "P  A  " + std::string(24, ' '));
}

// Control characters typed in an atom's type, name, residue or group are stored as blanks, so
// that no listing sends an escape sequence to the terminal.
TEST(DovraltAtoms, ControlCharactersTypedAreStoredAsBlanks) {
  const struct {
    const char* what;
    int phtype;
    std::string input, key, value, listed;
  } cases[] = {
      {"standard atom", 1, "A\n1\n1\nSI\x1b 0.1 0.2 0.3 1 X\x1b[31m / I 0.01\n", "CRS1  AT  1A",
       "  SI        0.100000  0.200000  0.300000  1.000000X [31m     1 000",
       "   1 SI       0.10000 0.20000 0.30000 1.00000 X [31m "},
      {"macromolecular atom", 4, "A\n1\n1\nC\x7f 0.1 0.2 0.3 1 0.02 C\x1b" "A AL\x1b 7 A\x7f\n", "CRS1  AT0001",
       "  C       1.0000 0.10000 0.20000 0.300000.0200C A  AL A    7   000",
       "     1 C        0.10000 0.20000 0.30000 1.00000 0.02000 C A  AL "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AtomRun run(experiment(c.phtype, {rec("CRS1   NATOM", "    0")}), c.input);
    ASSERT_EQ(run.result.status, 0) << run.result.out << run.result.err;
    EXPECT_EQ(run.value(c.key), c.value);
    // The atom-type table entry must carry the same blanked type as the atom record.
    EXPECT_EQ(run.value(" EXPR ATYP 1").substr(0, 10), c.value.substr(0, 10));
    EXPECT_TRUE(run.said(c.listed)) << run.result.out;
    const std::string file = test::read_file(run.dir.file("ABC.EXP"));
    // No control character of these three may appear anywhere in the written file.
    for (const char control : {'\x01', '\x1b', '\x7f'}) EXPECT_EQ(file.find(control), std::string::npos);
  }
}

}  // namespace
}  // namespace vorn
