// Atom records, references, the insertion dialogue and the listing, on small experiment files
// whose atom types are already registered (so the atom data file is never needed).
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "editors/phase/atoms.h"
#include "editors/phase/spacegroup.h"
#include "lib/base/text.h"
#include "tests/phase/phase_file.h"

namespace vorn {
namespace {

using test::count;

using test::rec;

// The atom types the fixtures use, registered with no atoms yet.
std::vector<std::string> types_and(std::vector<std::string> more) {
  // Four registered types (FE, O-2, C, SI+4), each ending in a count of 0; NATYP says 4 to match.
  // The insertion tests expect that count to rise by one per atom added, and an insertion of any
  // type outside this list would need the atom data file.
  std::vector<std::string> r = {rec(" EXPR  NATYP", "    4"), rec(" EXPR ATYP 1", "  FE          0"),
                                rec(" EXPR ATYP 2", "  O-2         0"), rec(" EXPR ATYP 3", "  C           0"),
                                rec(" EXPR ATYP 4", "  SI+4        0")};
  // Extra records go after the type records, so each fixture adds only its own phase records.
  r.insert(r.end(), more.begin(), more.end());
  return r;
}

const std::string ISO_B = "  0.025000" + std::string(52, ' ') + "I";

class Atoms : public test::PhaseFile {
 protected:
  void SetUp() override {
    PhaseFile::SetUp();
    // ATMINS carries state from one call to the next (see
    // NextSerialFollowsTheLastInsertedAcrossCalls), so it is reset before every test to keep one
    // test's insertions from steering another's.
    reset_atom_insertion();
    // P 1 by default; the tests that need site symmetry load their own group before opening.
    load("P 1");
  }
  // One ATMINS call; returns CMD as it is left.
  std::string insert(const std::string& cmd, int& natom, int phtype = 0, const std::string& nkey = "CRS1   NATOM") {
    // CMD is padded to 12 characters, as the driver pads it. ATMINS rewrites it in place with the
    // reference to list afterwards, e.g. "N" comes back as "0001        ".
    std::string c = fit(cmd, 12);
    ATMINS(IEXP, nkey, natom, c, phtype);
    return c;
  }
};

// ---- records ----

TEST_F(Atoms, StandardRecordsAreWrittenInTheirLayouts) {
  open({});
  AtomRec a;
  a.TYPE = "FE";
  a.X = 0.1f, a.Y = 0.2f, a.Z = 0.3f, a.FRAC = 1.0f, a.NAME = "FE1", a.MULT = 1.0f;
  a.U[0] = 0.02f;
  a.CODE = "I";
  a.FXU = "000";
  // The key names record A; the matching B record (same key, last letter B) is written in the same
  // call, as the expectations below show.
  EXPECT_EQ(WRATOM(IEXP, "CRS1  AT  1A", a), 0);
  a.CODE = "A";
  // Serial 123 in phase 2 takes the full three-column serial field; MULT 4.0 is stored as the
  // integer 4.
  a.MULT = 4.0f;
  const float u[6] = {0.01f, 0.02f, 0.03f, -0.001f, 0.002f, 0.003f};
  for (int i = 0; i < 6; ++i) a.U[i] = u[i];
  WRATOM(IEXP, "CRS2  AT123A", a);
  // Layout of A: 2 blanks, type in 8, X Y Z FRAC as F10.6, name in 8, multiplicity in 4, a blank,
  // then the three FXU codes.
  EXPECT_EQ(value("CRS1  AT  1A"), "  FE        0.100000  0.200000  0.300000  1.000000FE1        1 000");
  // Isotropic: only U[0] is written; the five other U columns stay blank and the flag sits in
  // column 63.
  EXPECT_EQ(value("CRS1  AT  1B"), "  0.020000" + std::string(52, ' ') + "I");
  EXPECT_EQ(value("CRS2  AT123A"), "  FE        0.100000  0.200000  0.300000  1.000000FE1        4 000");
  // Anisotropic: six F10.6 values fill 60 columns, then two blanks put the code A in column 63
  // again.
  EXPECT_EQ(value("CRS2  AT123B"), "  0.010000  0.020000  0.030000 -0.001000  0.002000  0.003000  A");
}

TEST_F(Atoms, StandardRecordsReadAnyNumberFormInTheirColumns) {
  // fields: 2X, type, four F10.0, name, F4.0, 1X, three codes
  open({rec("CRS1  AT  7A", "  O-2     " + std::string("        .5") + "     25000" + "    1.5E-1" + "         1" +
                                "O7      " + "   2" + " 1A0"),
        rec("CRS1  AT  7B", "      .025" + std::string(52, ' ') + "IXYZ"),
        rec("CRS1  AT  8B", "     0.011     0.022     0.033     0.001     0.002     0.003  A"),
        rec("CRS1  AT  9A", "  C         0.500000  0.500000  0.500000  1.000000C9         1 000")});
  // Record 7A spells numbers differently: ".5", an integer "25000" and "1.5E-1".
  AtomRec a;
  EXPECT_EQ(RDATOM(IEXP, "CRS1  AT  7A", a), 0);
  EXPECT_EQ(a.TYPE, "O-2     ");
  EXPECT_EQ(a.X, 0.5f);
  // A number with no decimal point reads as its whole value, not scaled by the F10 field.
  EXPECT_EQ(a.Y, 25000.0f);
  EXPECT_EQ(a.Z, 0.15f);
  EXPECT_EQ(a.FRAC, 1.0f);
  EXPECT_EQ(a.NAME, "O7      ");
  EXPECT_EQ(a.MULT, 2.0f);
  // Only the leading characters are compared, since the strings may hold more than the columns
  // read.
  EXPECT_EQ(a.FXU.substr(0, 3), "1A0");
  EXPECT_EQ(a.CODE.substr(0, 4), "IXYZ");
  EXPECT_EQ(a.U[0], 0.025f);

  // record B alone: the atom is there, the fields of record A are left as they were
  AtomRec b = a;
  // Only 8B exists: the read still succeeds, takes U and the code from B, and keeps the A fields
  // as they were.
  EXPECT_EQ(RDATOM(IEXP, "CRS1  AT  8A", b), 0);
  EXPECT_EQ(b.TYPE, "O-2     ");
  EXPECT_EQ(b.CODE.substr(0, 1), "A");
  EXPECT_EQ(b.U[2], 0.033f);
  EXPECT_EQ(b.U[5], 0.003f);

  // record A alone is no atom
  AtomRec c;
  // A record A without its B returns 1, the same as an atom with no records.
  EXPECT_EQ(RDATOM(IEXP, "CRS1  AT  9A", c), 1);
  EXPECT_EQ(RDATOM(IEXP, "CRS1  AT 10A", c), 1);
}

TEST_F(Atoms, MagneticMomentInEitherLayout) {
  // Two layouts of record M: moment plus the two codes at columns 41–42, or moment, codes at
  // columns 33 and 36, then three more numbers.
  open({rec("CRS1  AT  1M", "   1.00000  -2.50000   0.25000          MX"),
        rec("CRS1  AT  2M", "   0.50000   0.00000   3.00000  Q  R   1.0       2.0       3.0")});
  struct Case {
    const char* key;
    int found;
    float mom[3];
    const char *code, *fxu;
  } cases[] = {{"CRS1  AT  1A", 0, {1.0f, -2.5f, 0.25f}, "M", "X"},
               {"CRS1  AT  2A", 0, {0.5f, 0.0f, 3.0f}, "Q", "R"},
               {"CRS1  AT  3A", 1, {0, 0, 0}, " ", " "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    AtomRec a;
    // The sentinels show that only the fifth CODE character, the fourth FXU character and the
    // moment are touched. With no M record (case 3) the moment becomes 0 and both characters
    // become blanks.
    a.CODE = "IABCZ";
    a.FXU = "000Z";
    a.MOM[0] = 9.0f;
    EXPECT_EQ(RDMAGMOM(IEXP, c.key, a), c.found);
    EXPECT_EQ(a.MOM[0], c.mom[0]);
    EXPECT_EQ(a.MOM[1], c.mom[1]);
    EXPECT_EQ(a.MOM[2], c.mom[2]);
    EXPECT_EQ(a.CODE, std::string("IABC") + c.code);
    EXPECT_EQ(a.FXU, std::string("000") + c.fxu);
  }
}

TEST_F(Atoms, MacromolecularRecordRoundTrip) {
  open({});
  MacAtom m;
  m.TYPE = "C", m.FRAC = 1.0f, m.X = 0.12345f, m.Y = -0.5f, m.Z = 0.75f, m.UISO = 0.01f;
  // The macromolecular record holds residue name and group in NAME and GRP, with an integer
  // residue number.
  m.NAME = "CA  ALA", m.GRP = "A1", m.RESNO = 17, m.CODE = "xyz", m.FXU = "000";
  // The key ends in four hex digits rather than a serial and A/B: 300 is 0x12C.
  EXPECT_EQ(WRMACATM(IEXP, "CRS1  AT012C", m), 0);
  MacAtom r;
  EXPECT_EQ(RDMACATM(IEXP, "CRS1  AT012C", r), 0);
  EXPECT_EQ(r.TYPE, "C       ");
  // X is written with five decimals (F8.5), so 0.12345 survives the round trip exactly.
  EXPECT_EQ(r.X, 0.12345f);
  EXPECT_EQ(r.Y, -0.5f);
  EXPECT_EQ(r.NAME, "CA  ALA ");
  EXPECT_EQ(r.GRP, "A1");
  EXPECT_EQ(r.RESNO, 17);
  EXPECT_EQ(r.CODE, "xyz");
  MacAtom untouched = r;
  // A missing record returns 1 and leaves every field of the target unchanged, RESNO included.
  EXPECT_EQ(RDMACATM(IEXP, "CRS1  AT012D", untouched), 1);
  EXPECT_EQ(untouched.RESNO, 17);
  // Layout: 2 blanks, type 8, FRAC F6.4, X Y Z F8.5, UISO F6.4, name 8, group 2, residue number
  // I4, code 3, FXU 3.
  EXPECT_EQ(value("CRS1  AT012C"), "  C       1.0000 0.12345-0.50000 0.750000.0100CA  ALA A1  17xyz000");
}

TEST(AtomKeys, SerialsOutsideTheKeyFormHaveNoKey) {
  EXPECT_EQ(atom_key("CRS1  ", 5), "CRS1  AT  5A");
  EXPECT_EQ(atom_key("CRS2  ", 999), "CRS2  AT999A");
  // Standard keys hold serials 1 to 999 in three columns; anything outside gives an empty key.
  EXPECT_EQ(atom_key("CRS2  ", 1000), "");
  EXPECT_EQ(atom_key("CRS2  ", 0), "");
  EXPECT_EQ(macro_atom_key("CRS1  ", 300), "CRS1  AT012C");
  // Macromolecular serials run up to 65535, the largest four-hex-digit value.
  EXPECT_EQ(macro_atom_key("CRS1  ", 65535), "CRS1  ATFFFF");
  EXPECT_EQ(macro_atom_key("CRS1  ", 65536), "");
}

// ---- references ----

class AtomRefs : public test::Terminal {};

TEST_F(AtomRefs, SerialsRangesNamesAndTheirErrors) {
  // PRSATREF result: 0 for one serial (n1 = n2), 1 for a range, 2 for a name, 3 for an error.
  struct Case {
    const char* text;
    int result, n1, n2;
    const char* name;
    const char* message;  // second line after " Input atom definition: " + word; "" for none
  } cases[] = {
      {"5", 0, 5, 5, "", ""},
      {"3:7", 1, 3, 7, "", ""},
      {"7:3", 3, 0, 0, "", " *** Atom serial nos. in wrong order - ERROR ***"},
      {"0", 3, 0, 0, "", " *** Atom serial no. too small - ERROR ***"},
      {"-2", 3, 0, 0, "", " *** Atom serial no. too small - ERROR ***"},
      {"70000", 3, 0, 0, "", " *** Atom serial no. too large - ERROR ***"},
      {"2:70000", 3, 0, 0, "", " *** Atom serial nos. too large - ERROR ***"},
      {"2.7", 0, 2, 2, "", ""},
      {"ca", 2, 0, 0, "CA", ""},
      {"S1", 2, 0, 0, "S1", ""},
      {"FE rest", 2, 0, 0, "FE", ""},
      {"N", 2, 0, 0, "N", ""},
      {"?", 2, 0, 0, "?", ""},
      {"VERYLONGNAME9", 3, 0, 0, "", " *** Atom definition too long - ERROR ***"},
      {":5", 3, 0, 0, "", " *** Invalid atom serial nos. - ERROR ***"},
      {"C1:5", 3, 0, 0, "", " *** Invalid atom serial nos. - ERROR ***"},
      {"1:T5", 3, 0, 0, "", " *** Invalid atom serial nos. - ERROR ***"},
      {"", 3, 0, 0, "", ""},
      {"   ", 3, 0, 0, "", ""},
      {"1E30", 3, 0, 0, "", " *** Atom serial no. too large - ERROR ***"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    // Preset to -1 so a parser that left them alone would fail. On errors they are not compared.
    int n1 = -1, n2 = -1;
    std::string name;
    const int r = PRSATREF(c.text, n1, n2, name);
    EXPECT_EQ(r, c.result);
    if (r != 3) {
      EXPECT_EQ(n1, c.n1);
      EXPECT_EQ(n2, c.n2);
    }
    EXPECT_EQ(name, fit(c.name, 8));
    // The first word of the input, as the error message echoes it; with no blank, find gives npos
    // and substr keeps the whole text.
    const std::string word = std::string(c.text).substr(0, std::string(c.text).find(' '));
    EXPECT_EQ(take_screen(), *c.message ? " Input atom definition: " + word + "\n" + c.message + "\n" : "");
  }
}

// ---- insertion ----

TEST_F(Atoms, NextSerialsFromAnEmptyPhase) {
  open(types_and({rec("CRS1   NATOM", "    0")}));
  // Each line answers one atom: type, X, Y, Z, FRAC, name, flag, U. A "/" ends a line early or
  // keeps a default.
  type("FE 0.1 0.2 0.3 1 / I 0.02\nO-2 0.5 0.5 0.5 / O7 I /\n");
  int natom = 0;
  // "N" takes the next free serial and returns it as four digits for the listing that follows.
  EXPECT_EQ(insert("N", natom), "0001        ");
  EXPECT_EQ(natom, 1);
  EXPECT_EQ(insert("N", natom), "0002        ");
  EXPECT_EQ(natom, 2);
  // The atom count record is rewritten after each insertion.
  EXPECT_EQ(value("CRS1   NATOM"), "    2");
  EXPECT_EQ(value("CRS1  AT  1A"), "  FE        0.100000  0.200000  0.300000  1.000000FE1        1 000");
  EXPECT_EQ(value("CRS1  AT  1B"), "  0.020000" + std::string(52, ' ') + "I");
  // "/" after Z keeps FRAC 1.0; a typed name replaces the default; "/" keeps UISO 0.025
  EXPECT_EQ(value("CRS1  AT  2A"), "  O-2       0.500000  0.500000  0.500000  1.000000O7         1 000");
  EXPECT_EQ(value("CRS1  AT  2B"), ISO_B);
  // The trailing count of each registered type goes up by one per atom of that type.
  EXPECT_EQ(value(" EXPR ATYP 1"), "  FE          1");
  EXPECT_EQ(value(" EXPR ATYP 2"), "  O-2         1");
}

TEST_F(Atoms, NextSerialSkipsSerialsInUse) {
  // atoms 1, 2 and 5, count 3: the candidate 4 is free, then 6 past the used 5
  open(types_and({rec("CRS1   NATOM", "    3"), rec("CRS1  AT  1B", ISO_B), rec("CRS1  AT  2B", ISO_B),
                  rec("CRS1  AT  5B", ISO_B)}));
  type("C 0 0 0 / / I /\nC 0 0 0 / / I /\n");
  int natom = 3;
  // With count 3 the first candidate is 4, which is free. The next candidate, 5, is in use, so 6
  // is taken.
  EXPECT_EQ(insert("N", natom), "0004        ");
  EXPECT_EQ(insert("N", natom), "0006        ");
  EXPECT_EQ(natom, 5);
  const std::string s = screen();
  // Used serials are skipped silently: no "not unique" error appears during a "N" insertion.
  EXPECT_EQ(count(s, "not unique"), 0);
  // A default name is the element followed by the serial.
  EXPECT_EQ(value("CRS1  AT  6A").substr(50, 8), "C6      ");
  EXPECT_EQ(value("CRS1   NATOM"), "    5");
}

TEST_F(Atoms, NextSerialFollowsTheLastInsertedAcrossCalls) {
  // an atom count below the serials used: the candidate is the last serial + 1
  open(types_and({rec("CRS1   NATOM", "    0"), rec("CRS2   NATOM", "    0")}));
  type("C 0 0 0 / / I /\nC 0 0 0 / / I /\n");
  int natom = 0;
  // An explicit serial is kept as typed, not reformatted to four digits.
  EXPECT_EQ(insert("40", natom), "40          ");
  int other = 0;
  // The second phase still starts from 41, the serial after the 40 inserted in phase 1.
  EXPECT_EQ(insert("N", other, 0, "CRS2   NATOM"), "0041        ");  // the run's memory spans phases
  EXPECT_EQ(value("CRS2  AT 41A").substr(50, 8), "C41     ");
}

TEST_F(Atoms, UsedSerialIsRefusedAndNothingChanges) {
  open(types_and({rec("CRS1   NATOM", "    1"), rec("CRS1  AT  5B", ISO_B)}));
  int natom = 1;
  // A refused serial leaves CMD as typed, the count and the file unchanged.
  EXPECT_EQ(insert("5", natom), fit("5", 12));
  EXPECT_EQ(natom, 1);
  EXPECT_EQ(take_screen(), " *** Atom serial5 not unique - ERROR - ***\n");
  EXPECT_EQ(value("CRS1   NATOM"), "    1");
}

TEST_F(Atoms, SerialsBeyondTheKeyAreRefused) {
  struct Case {
    const char* cmd;
    int natom, phtype;
    const char* line;
  } cases[] = {
      {"1000", 0, 0, " *** Atom serial 1000 too large - at most 999 in this phase - ERROR - ***\n"},
      {"N", 999, 0, " *** Atom serial 1000 too large - at most 999 in this phase - ERROR - ***\n"},
      {"N", 65535, PHASE_MACRO, " *** Atom serial 65536 too large - at most 65535 in this phase - ERROR - ***\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    // A fresh file per case, closed at the end, so no case sees another's records.
    open(types_and({}));
    int natom = c.natom;
    const std::string cmd = insert(c.cmd, natom, c.phtype);
    EXPECT_EQ(natom, c.natom);
    EXPECT_EQ(take_screen(), c.line);
    if (std::string(c.cmd) == "N") {
      // On this refusal CMD comes back blank, so the caller has no atom to list.
      EXPECT_EQ(cmd, blanks(12));  // nothing to list
    }
    // The atom count record is never created when nothing is inserted.
    EXPECT_EQ(value("CRS1   NATOM"), "<missing>");
    close();
  }
}

TEST_F(Atoms, UnknownSubCommandsPrintTheHelp) {
  const std::string help =
      " Command structure for inserting an atom\n"
      "  I s - enter atom with sequence number \"s\"\n"
      "  I N - enter atom with next sequence number\n"
      "  I B - Read atoms from BNL PDB format\n"
      "  I R - Read atoms from non-VORN file or from another EXP file\n";
  const std::string error = " *** Error in atom definition ***\n";
  struct Case {
    const char* cmd;
    int phtype;
    std::string screen;
  } cases[] = {
      {"?", 0, help},
      {"X", 0, error + help},
      {"3:5", 0, error + help},
      {"0", 0, " Input atom definition: 0\n *** Atom serial no. too small - ERROR ***\n" + help},
      {"B", 0, " PDB format only allowed for protein phase type\n"},
  };
  open(types_and({}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    int natom = 0;
    insert(c.cmd, natom, c.phtype);
    EXPECT_EQ(natom, 0);
    EXPECT_EQ(take_screen(), c.screen);
  }
  EXPECT_EQ(value("CRS1   NATOM"), "<missing>");
}

TEST_F(Atoms, HelpsAndDefaultNames) {
  open(types_and({}));
  // a blank type and "?" give the help; a bad flag gives the flag help; names from the element part
  type("\n?\nSI+4 0 0 0 / / X\nI /\nfe 0.5 0 0 / / i /\nO-2 0 0 0 / / I /\n");
  int natom = 0;
  insert("123", natom);
  insert("12", natom);
  insert("5", natom);
  // Default names drop the charge: SI+4 gives SI123 and O-2 gives O5.
  EXPECT_EQ(value("CRS1  AT123A").substr(50, 8), "SI123   ");
  EXPECT_EQ(value("CRS1  AT 12A").substr(0, 10), "  FE      ");  // upper-cased
  EXPECT_EQ(value("CRS1  AT 12A").substr(50, 8), "FE12    ");
  EXPECT_EQ(value("CRS1  AT  5A").substr(50, 8), "O5      ");
  const std::string s = screen();
  // The type help appears twice (blank line and "?"); the flag help once (the X).
  EXPECT_EQ(count(s, " TYPE  - atom type\n X,Y,Z - fractional crystallographic coordinates\n"
                     " FRAC  - atom fraction on this site\n"
                     "         (default = 1.0; terminate with / after entry of Z)\n"),
            2);
  EXPECT_EQ(count(s, " FLAG - Thermal factor type; I for isotropic or A for anisotropic (no default)\n"
                     " U's  - atom temperature factors\n"
                     "      - give either UISO (one value given, default = 0.01) or\n"
                     "      - U11, U22, U33, U12, U13 and U23 (six values given)\n"),
            1);
}

TEST_F(Atoms, TypeThatCannotBeSetUpInsertsNothing) {
  // a type not yet registered and no readable atom data file
  const char* old = std::getenv("VORN");
  const std::string saved = old ? old : "";
  setenv("VORN", dir.file("nowhere").c_str(), 1);
  open(types_and({rec("CRS1   NATOM", "    0")}));
  type("NI 0 0 0 / / I /\n");
  int natom = 0;
  // the run stops: one that went on would seem to have added the atom
  EXPECT_EXIT(
      {
        dup2(2, 1);
        insert("N", natom);
      },
      testing::ExitedWithCode(1), "The atom cannot be inserted without the atom data file - the run is stopped");
  // After the stopped run, no atom record and the original count are left.
  EXPECT_EQ(value("CRS1  AT  1A"), "<missing>");
  EXPECT_EQ(value("CRS1   NATOM"), "    0");
  if (old)
    setenv("VORN", saved.c_str(), 1);
  else
    unsetenv("VORN");
}

TEST_F(Atoms, CoordinatesDefaultToThePreviousAtom) {
  open(types_and({}));
  type("C 0.1 0.2 0.3 / / I /\nC /\n/ I /\n");
  int natom = 0;
  insert("1", natom);
  insert("2", natom);
  EXPECT_EQ(value("CRS1  AT  2A"), "  C         0.100000  0.200000  0.300000  1.000000C2         1 000");
}

TEST_F(Atoms, AnisotropicAtomOnASpecialPositionObeysTheSite) {
  load("F m -3 m");
  open(types_and({}));
  // The origin of F m -3 m has cubic site symmetry, so the six typed U values cannot all stand.
  type("FE 0 0 0 / / A 0.01 0.02 0.03 0.001 0.002 0.003\n");
  int natom = 0;
  insert("1", natom);
  // The site multiplicity, 4, is computed and stored in place of the default 1.
  EXPECT_EQ(value("CRS1  AT  1A"), "  FE        0.000000  0.000000  0.000000  1.000000FE1        4 000");
  // U22 and U33 become U11 and the three off-diagonal terms become 0: five changes, hence five
  // "reset" messages.
  EXPECT_EQ(value("CRS1  AT  1B"), "  0.010000  0.010000  0.010000  0.000000  0.000000  0.000000  A");
  EXPECT_EQ(count(screen(), " reset to match site symmetry"), 5);
}

TEST_F(Atoms, MacromolecularAtoms) {
  open(types_and({rec("CRS1   NATOM", "    0")}));
  // Macromolecular answers run type, X Y Z, FRAC, UISO, atom name, residue name, residue number,
  // tag. The "," on the third line answers the tag prompt.
  type("C 0.1 0.2 0.3 1 0.02 CA ALA 7 A1\nC 0.2 0.2 0.2 / / GLY /\n,\n");
  int natom = 0;
  // Serials here are four hex digits, so the reference is still "0001".
  EXPECT_EQ(insert("N", natom, PHASE_MACRO), "0001        ");
  EXPECT_EQ(insert("N", natom, PHASE_MACRO), "0002        ");
  EXPECT_EQ(value("CRS1  AT0001"), "  C       1.0000 0.10000 0.20000 0.300000.0200CA   ALAA1   7   000");
  // defaults: FRAC 1, UISO 0.010, the element as name, residue number and tag of the last atom
  EXPECT_EQ(value("CRS1  AT0002"), "  C       1.0000 0.20000 0.20000 0.200000.0100C    GLYA1   7   000");
  // the tag, asked on a fresh line, keeps its value at a comma
  EXPECT_EQ(count(screen(), "Enter molecular group tag (2 characters) >"), 1);
}

TEST_F(Atoms, ResidueNumberBeyondItsColumnsIsAskedAgain) {
  open(types_and({rec("CRS1   NATOM", "    0")}));
  // 12345 and -1000 lie outside I4 and are each refused once before 9999 is taken.
  type("C 0.1 0.2 0.3 1 0.02 CA ALA 12345\n-1000\n9999 A1\n");
  int natom = 0;
  EXPECT_EQ(insert("N", natom, PHASE_MACRO), "0001        ");
  EXPECT_EQ(value("CRS1  AT0001"), "  C       1.0000 0.10000 0.20000 0.300000.0200CA   ALAA19999   000");
  const std::string s = screen();
  EXPECT_EQ(count(s, " Value 12345 too large\n"), 1) << s;
  EXPECT_EQ(count(s, " Value -1000 too small\n"), 1) << s;
}

// ---- listing ----

const std::string STD_HEADER = " SER TYPE    X       Y       Z      FRAC   NAME    UISO    CODE  STSYM MULT FXU\n";

TEST_F(Atoms, ListingRowsAndStaleMultiplicity) {
  load("P -1");
  // In P -1, FE at a general position has multiplicity 2, not the stored 1. O-2 at (0, 0.5, 0)
  // sits on an inversion centre, so its multiplicity is 1, not 2.
  open(types_and({rec("CRS1  AT  1A", "  FE        0.100000  0.200000  0.300000  1.000000FE1        1 000"),
                  rec("CRS1  AT  1B", "  0.020000" + std::string(52, ' ') + "I"),
                  rec("CRS1  AT  3A", "  O-2       0.000000  0.500000  0.000000  0.500000O3         2 000"),
                  rec("CRS1  AT  3B", "  0.010000  0.020000  0.030000  0.001000  0.002000  0.003000  A"),
                  rec("CRS1  AT  3M", "   1.00000  -2.00000   0.50000          MX")}));
  Array1<int> types(9, 0);
  // Serial 3 is listed with a count of 2: the scan counts atoms it meets, not serials.
  ATMLST(IEXP, types, 1, 2, "");
  EXPECT_EQ(take_screen(),
            STD_HEADER +
                "   1 FE       0.10000 0.20000 0.30000 1.00000 FE1      0.02000 I        1     2 000\n"
                "   3 O-2      0.00000 0.50000 0.00000 0.50000 O3               A       -1     1 000\n"
                " U11,U22,U33,U12,U13,U23 =  0.01000  0.02000  0.03000  0.00100  0.00200  0.00300\n"
                "            1.000  -2.000   0.500       M   X\n");
  // both stored multiplicities were wrong and are rewritten, the other fields kept
  EXPECT_EQ(value("CRS1  AT  1A"), "  FE        0.100000  0.200000  0.300000  1.000000FE1        2 000");
  EXPECT_EQ(value("CRS1  AT  3A"), "  O-2       0.000000  0.500000  0.000000  0.500000O3         1 000");
  EXPECT_EQ(value("CRS1  AT  3B"), "  0.010000  0.020000  0.030000  0.001000  0.002000  0.003000  A");
}

TEST_F(Atoms, ListingNeverRewritesAnAtomWhoseRecordsDoNotRead) {
  // Both stored multiplicities are wrong, but a field that does not read would be rewritten
  // as the value it had before the read.
  const std::vector<std::string> recs = {
      rec("CRS1  AT  1A", "  FE        **********  0.200000  0.300000  1.000000FE1        9 000"),
      rec("CRS1  AT  1B", ISO_B),
      rec("CRS1  AT  2A", "  C         0.100000  0.200000  0.300000  1.000000C2         9 000"),
      rec("CRS1  AT  2B", "  0.02x000" + std::string(52, ' ') + "I")};
  open(types_and(recs));
  Array1<int> types(9, 0);
  ATMLST(IEXP, types, 1, 2, "");
  // Each record must read back as stored, trailing blanks aside, after the listing.
  for (const std::string& r : recs) EXPECT_EQ(value(r.substr(0, 12)), trim_right(r.substr(12))) << r.substr(0, 12);
}

TEST_F(Atoms, ListingSelectsByTypeSerialOrRange) {
  std::vector<std::string> recs;
  const char* types[] = {"FE", "C ", "FE", "C ", "FE"};
  for (int i = 1; i <= 5; ++i) {
    const std::string n = std::to_string(i);
    recs.push_back(rec("CRS1  AT  " + n + "A", std::string("  ") + types[i - 1] +
                                                  "        0.100000  0.200000  0.300000  1.000000X          1 000"));
    recs.push_back(rec("CRS1  AT  " + n + "B", ISO_B));
  }
  open(types_and(recs));
  Array1<int> pt(9, 0);
  struct Case {
    const char* cmd;
    std::vector<int> serials;
  } cases[] = {{"FE", {1, 3, 5}}, {"fe", {1, 3, 5}}, {"", {1, 2, 3, 4, 5}}, {"0004", {4}}, {"2:3", {2, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    ATMLST(IEXP, pt, 1, 5, c.cmd);
    const std::string s = take_screen();
    EXPECT_EQ(count(s, STD_HEADER), 1);
    for (int i = 1; i <= 5; ++i) {
      const bool want = std::find(c.serials.begin(), c.serials.end(), i) != c.serials.end();
      // A row starts on a new line with the serial right-aligned in four columns.
      EXPECT_EQ(count(s, "\n   " + std::to_string(i) + " "), want ? 1 : 0) << i;
    }
  }
  ATMLST(IEXP, pt, 1, 5, "O-2");
  EXPECT_EQ(take_screen(), " *** No atoms found for O-2          - ERROR - ***\n");
  ATMLST(IEXP, pt, 1, 5, "7:3");  // a bad reference: its own message, nothing listed
  EXPECT_EQ(take_screen(), " Input atom definition: 7:3\n *** Atom serial nos. in wrong order - ERROR ***\n");
}

// Records A and B of isotropic carbon atoms with serials FROM to TO.
std::vector<std::string> carbons(int from, int to) {
  std::vector<std::string> recs;
  for (int i = from; i <= to; ++i) {
    const std::string n = std::to_string(i);
    // Serials are right-aligned in three columns, so these keys exist only for 1 to 999.
    const std::string key = "CRS1  AT" + std::string(3 - n.size(), ' ') + n;
    recs.push_back(rec(key + "A", "  C         0.100000  0.200000  0.300000  1.000000X          1 000"));
    recs.push_back(rec(key + "B", ISO_B));
  }
  return recs;
}

TEST_F(Atoms, ListingByReferenceListsWhatTheScanFromSerialOneWould) {
  // The scan stops at the NATOM-th atom it meets, so an atom-count record that says fewer
  // atoms than the phase holds hides the serials above them.
  open(types_and(carbons(1, 5)));
  Array1<int> pt(9, 0);
  struct Case {
    int natom;
    const char* cmd;
    std::vector<int> serials;
  } cases[] = {{5, "0004", {4}}, {2, "0004", {}},     {3, "2:5", {2, 3}},
               {9, "4:9", {4, 5}}, {4, "0001:0004", {1, 2, 3, 4}}, {0, "0001", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.natom) + " " + c.cmd);
    ATMLST(IEXP, pt, 1, c.natom, c.cmd);
    const std::string s = take_screen();
    for (int i = 1; i <= 5; ++i) {
      const bool want = std::find(c.serials.begin(), c.serials.end(), i) != c.serials.end();
      EXPECT_EQ(count(s, "\n   " + std::to_string(i) + " C "), want ? 1 : 0) << i;
    }
    EXPECT_EQ(count(s, "No atoms found"), c.serials.empty() ? 1 : 0);
  }
}

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  // CPU time of this process only.
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

TEST_F(Atoms, ListingOneAtomCostsTheSameInAPhaseOfAnySize) {
  // What DOVRALT's A does after each insert: listing the new atom must not read every atom
  // before it, or adding atoms grows with their square. Phase 1 holds 998 atoms, phase 2 one;
  // process CPU time, so other programs running beside the test do not count.
  std::vector<std::string> recs = carbons(1, 998);
  // The same carbon becomes serial 1 of phase 2 by changing the key prefix.
  for (const std::string& r : carbons(1, 1)) recs.push_back("CRS2" + r.substr(4));
  open(types_and(recs));
  Array1<int> pt(9, 0);
  auto cost = [&](int iphase, int natom, const char* cmd) {
    const double t0 = cpu_seconds();
    for (int r = 0; r < 20; ++r) ATMLST(IEXP, pt, iphase, natom, cmd);
    return cpu_seconds() - t0;
  };
  // One untimed round first, so the first measurement pays no one-time setup.
  cost(1, 998, "0998");  // warm: the index and the parsed layouts
  const double large = cost(1, 998, "0998"), small = cost(2, 1, "0001");
  const std::string s = take_screen();
  // 40 rows are the warm-up's 20 plus the timed 20.
  EXPECT_EQ(count(s, "\n 998 C "), 40);
  EXPECT_EQ(count(s, "\n   1 C "), 20);
  // A tenfold margin plus 10 ms absorbs timer noise when both runs are very short.
  EXPECT_LT(large, 10 * small + 0.01) << large << " s against " << small << " s";
}

TEST_F(Atoms, ListingPagesAfterTwentyLines) {
  std::vector<std::string> recs;
  for (int i = 1; i <= 25; ++i) {
    const std::string n = std::to_string(i);
    recs.push_back(rec("CRS1  AT" + std::string(3 - n.size(), ' ') + n + "A",
                       "  C         0.100000  0.200000  0.300000  1.000000X          1 000"));
    recs.push_back(rec("CRS1  AT" + std::string(3 - n.size(), ' ') + n + "B", ISO_B));
  }
  open(types_and(recs));
  Array1<int> pt(9, 0);
  // The empty answer to the page prompt continues the listing, so a second header follows.
  type("\n");
  ATMLST(IEXP, pt, 1, 25, "");
  std::string s = take_screen();
  EXPECT_EQ(count(s, STD_HEADER), 2);
  EXPECT_EQ(count(s, "Enter <CR> to continue or \"Q\" to quit >"), 1);
  EXPECT_EQ(count(s, "\n  25 C "), 1);
  // "q" at the prompt ends the listing after row 20.
  type("q\n");
  ATMLST(IEXP, pt, 1, 25, "");
  s = take_screen();
  EXPECT_EQ(count(s, STD_HEADER), 1);
  EXPECT_EQ(count(s, "\n  20 C "), 1);
  EXPECT_EQ(count(s, "  21 C "), 0);
}

TEST_F(Atoms, ListingScanStopsAtTheLastSerialOfTheRecordForm) {
  // the count says more atoms than exist: every serial of the form is tried once, then the end
  open(types_and({rec("CRS1  AT999A", "  C         0.100000  0.200000  0.300000  1.000000X          1 000"),
                  rec("CRS1  AT999B", ISO_B)}));
  Array1<int> pt(9, 0);
  // The count claims 50 atoms but only serial 999 exists. The scan tries each serial up to 999 and
  // then stops, listing that atom once.
  ATMLST(IEXP, pt, 1, 50, "");
  EXPECT_EQ(count(take_screen(), "\n 999 C "), 1);
}

TEST_F(Atoms, MagneticAndMacromolecularListings) {
  open(types_and({rec("CRS2  AT  1A", "  FE        0.000000  0.000000  0.000000  1.000000FE1        5 000"),
                  rec("CRS2  AT  1B", ISO_B),
                  rec("CRS2  AT  1M", "   0.50000   0.00000   3.00000  Q  R   1.0       2.0       3.0"),
                  rec("CRS3  AT012C", "  C       1.0000 0.10000 0.20000 0.300000.0200CA   ALAA1   7   000")}));
  Array1<int> pt(9, 0);
  // Phase 2 has type 2, whose listing adds a header line for the moment and prints the M record
  // under each row.
  pt[2] = 2;
  pt[3] = PHASE_MACRO;
  ATMLST(IEXP, pt, 2, 1, "");
  EXPECT_EQ(take_screen(), STD_HEADER +
                               "             MX      MY      MZ     MCODE\n"
                               "   1 FE       0.00000 0.00000 0.00000 1.00000 FE1      0.02500 I        1     1 000\n"
                               "            0.500   0.000   3.000       Q   R\n");
  // "0300" selects the macromolecular atom whose key holds 0x12C.
  ATMLST(IEXP, pt, 3, 1, "0300");
  EXPECT_EQ(take_screen(),
            "   SER TYPE     X       Y       Z     FRAC     UISO NAME RES  NO GRP  CODE FXU\n"
            "   300 C        0.10000 0.20000 0.30000 1.00000 0.02000 CA   ALA   7 A1        000\n");
  // A stored multiplicity of 5 is rewritten as 1 for P 1.
  EXPECT_EQ(value("CRS2  AT  1A").substr(58, 4), "   1");  // standard multiplicity corrected
  // The macromolecular record is left exactly as stored.
  EXPECT_EQ(value("CRS3  AT012C"), "  C       1.0000 0.10000 0.20000 0.300000.0200CA   ALAA1   7   000");
}

}  // namespace
}  // namespace vorn
