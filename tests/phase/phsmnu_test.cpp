// The phase menu in process: phase choice and deletion, the insertion, the commands of the
// menu and the copy of a phase from another experiment file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editors/phase/phsmnu.h"
#include "editors/phase/phsmnu_internal.h"
#include "editors/phase/spacegroup.h"
#include "lib/expfile/expfile.h"
#include "tests/phase/phase_file.h"
#include "tests/phase/phase_records.h"

namespace vorn {
namespace {

using test::append;
using test::count;
using test::nine_phases;
using test::nphas;
using test::phase;
using test::rec;

// Substring test on captured screen text.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Copies the nine entries of t into indices 1..9, so t[0] is the type of phase 1.
Array1<int> types_of(const std::vector<int>& t) {
  Array1<int> a(9, 0);
  for (int n = 1; n <= 9; ++n) a[n] = t[static_cast<std::size_t>(n - 1)];
  return a;
}

class PhaseMenu : public test::PhaseFile {
 protected:
  // VORN points at the test sources, where the copy tests find the atom data file. SYMCOM is
  // cleared so that no test starts with a group left by another.
  void SetUp() override {
    PhaseFile::SetUp();
    setenv("VORN", VORN_TEST_SOURCE_DIR, 1);  // the atom data file of the copied atoms
    SYMCOM = SymCom{};
  }
  // Failure messages of the last case went to the captured screen: show them before the next.
  void show_failures() {
    // take_screen empties the capture even when nothing failed, so each loop case sees only its
    // own output.
    const std::string pending = take_screen();
    if (HasFailure()) std::fprintf(stderr, "%s", pending.c_str());
  }
  // Closes first so the read sees what the editors wrote through the unit.
  std::vector<std::string> records() {
    close();
    return test::read_keyed(path());
  }
  // Keys in the file that begin with prefix.
  std::vector<std::string> keys_from(const std::vector<std::string>& recs, const std::string& prefix) {
    // Keys are the first 12 columns of a record; prefix is matched at the start of the key.
    std::vector<std::string> k;
    for (const auto& r : recs)
      if (r.compare(0, prefix.size(), prefix) == 0) k.push_back(r.substr(0, 12));
    return k;
  }
};

// ---- PHSSEL ----

TEST_F(PhaseMenu, PhaseChoice) {
  // types is the phase-type list, before is the incoming current phase, typed is the scripted
  // answers, after is the expected phase, and asked says whether the question and the "New phase
  // selected" line appear.
  struct Case {
    std::vector<int> types;
    int before;
    const char* typed;
    int after;
    bool asked;
  } cases[] = {
      {{0, 0, 3, 0, 0, 0, 0, 0, 0}, 7, "", 3, false},  // the only phase is taken
      {{0, 1, 1, 0, 0, 0, 0, 0, 0}, 0, "", 2, false},  // no current phase: the first
      {{0, 0, 0, 0, 0, 0, 0, 0, 0}, 5, "", 0, false},  // none to choose: no question
      {{1, 0, 1, 0, 0, 0, 0, 0, 0}, 1, "3\n", 3, true},
      {{1, 0, 1, 0, 0, 0, 0, 0, 0}, 3, "/\n", 3, true},  // the default
      {{1, 0, 1, 0, 0, 0, 0, 0, 0}, 1, "2\n12\n-1\n1\n", 1, true},
  };
  // The cases cover the shortcuts and the prompted choices. A single present phase is taken
  // silently, and with no current phase the first present one is taken. With none present the
  // result is 0. Otherwise the question is asked, and "/" keeps the current phase.
  for (const Case& c : cases) {
    show_failures();
    SCOPED_TRACE(c.typed);
    type(c.typed);
    // Each case starts from a fresh input state so that no answer left over from the previous case
    // is read.
    INPCOM = InpCom{};
    int iphase = c.before;
    PHSSEL(types_of(c.types), iphase);
    EXPECT_EQ(iphase, c.after);
    const std::string s = take_screen();
    EXPECT_EQ(has(s, " Enter phase number"), c.asked);
    EXPECT_EQ(has(s, " New phase selected"), c.asked);
  }
  // The answers 2 (absent), 12 and -1 are each rejected with this line before 1 is accepted, which
  // gives the count of 3.
  const std::string last = " Phase not found. Enter a new phase number";
  type("2\n12\n-1\n1\n");
  INPCOM = InpCom{};
  int iphase = 1;
  PHSSEL(types_of({1, 0, 1, 0, 0, 0, 0, 0, 0}), iphase);
  EXPECT_EQ(count(screen(), last), 3);
}

// ---- PHSDEL ----

TEST_F(PhaseMenu, DeletionRefusals) {
  // typed answers the phase-number question, natom is phase 1's NATOM value, and line is the
  // expected refusal.
  struct Case {
    const char* typed;
    std::string natom;  // of phase 1
    const char* line;
  } cases[] = {
      {"12\n", "    0", " *** Phase number * out of range (0-9) - ERROR - ***"},
      {"0\n", "    0", " *** Phase number 0 out of range (0-9) - ERROR - ***"},
      {"2\n", "    0", " *** Requested phase 2 not present - ERROR - ***"},
      {"1\n", "    2", " *** Atoms must be deleted from this phase first - ERROR - ***"},
      {"1\n", "  two", " *** The atom count of phase 1 cannot be read - ERROR - ***"},
      {"1\n", "   -1", " *** The atom count of phase 1 cannot be read - ERROR - ***"},
  };
  // A count that is not a number, or is negative, is refused like a phase that still has atoms.
  for (const Case& c : cases) {
    show_failures();
    SCOPED_TRACE(c.line);
    std::vector<std::string> lines = {nphas({1, 0, 0, 0, 0, 0, 0, 0, 0}), rec("CRS1    PNAM", "  Kept"),
                                      rec("CRS1   NATOM", c.natom), rec("HAP1 1PHSFR ", "     1.0000")};
    open(lines);
    // Snapshot of the file, so that a refusal can be shown to leave every byte as it was.
    const std::string before = test::read_file(path());
    type(c.typed);
    INPCOM = InpCom{};
    int nph = 1;
    Array1<int> types = types_of({1, 0, 0, 0, 0, 0, 0, 0, 0});
    // On refusal the phase count and the caller's type list stay unchanged, as checked below.
    PHSDEL(IEXP, nph, types);
    EXPECT_TRUE(has(take_screen(), std::string(c.line) + "\n"));
    EXPECT_EQ(nph, 1);
    EXPECT_EQ(types[1], 1);
    close();
    EXPECT_EQ(test::read_file(path()), before);
  }
}

// Deleting phase 3 removes all its CRS3 and HAP3 records. Its entry in both histograms' NPHAS
// lists becomes 0, while phase 1's six records, its HAP1 record and the DSGL record stay.
TEST_F(PhaseMenu, DeletionRemovesThePhaseAndItsHistogramEntries) {
  std::vector<std::string> lines = {nphas({1, 0, 1, 0, 0, 0, 0, 0, 0}), rec("  DSGL CDAT3", "  DRAD ARAD NOFO")};
  append(lines, phase(1, "First"));
  append(lines, phase(3, "Third"));
  append(lines, test::two_histograms({1, 0, 1, 0, 0, 0, 0, 0, 0}, {1, 0, 1, 0, 0, 0, 0, 0, 0}));
  append(lines, {rec("HAP3 1PHSFR ", "     1.0000"), rec("HAP3 2PHSFR ", "     1.0000"),
                 rec("HAP1 1PHSFR ", "     1.0000"), rec("CRS3  AT  1B", "")});
  open(lines);
  type("3\n");
  int nph = 2;
  Array1<int> types = types_of({1, 0, 1, 0, 0, 0, 0, 0, 0});
  PHSDEL(IEXP, nph, types);
  const std::string s = screen();
  EXPECT_EQ(nph, 1);
  EXPECT_EQ(types[3], 0);
  const auto recs = records();
  EXPECT_TRUE(keys_from(recs, "CRS3").empty());
  EXPECT_TRUE(keys_from(recs, "HAP3").empty());
  EXPECT_EQ(keys_from(recs, "CRS1").size(), 6u);
  EXPECT_EQ(test::keyed_value(recs, "HAP1 1PHSFR "), "     1.0000");
  EXPECT_EQ(test::keyed_value(recs, "  DSGL CDAT3"), "  DRAD ARAD NOFO");
  EXPECT_EQ(test::keyed_value(recs, "HST  1 NPHAS"), "    1    0    0    0    0    0    0    0    0");
  EXPECT_EQ(test::keyed_value(recs, "HST  2 NPHAS"), "    1    0    0    0    0    0    0    0    0");
  // The EXPR NPHAS record in the file is left alone; PHSDEL changes only the caller's list
  // (types[3] = 0) and nph.
  EXPECT_EQ(test::keyed_value(recs, " EXPR NPHAS "), nphas({1, 0, 1, 0, 0, 0, 0, 0, 0}).substr(12));  // the caller's
  // The phase name is echoed padded to 66 columns: "Third" plus 61 blanks.
  EXPECT_TRUE(has(s, " Phase name:\n Third" + std::string(61, ' ') + "\n deleted\n"));
}

// ---- insertion ----

TEST_F(PhaseMenu, InsertionTakesTheLowestFreeNumber) {
  // With phases 1 and 3 present, the new phase gets number 2. Its records, its DSGL record, NPHAS
  // entries in both histograms and pair records are all written. The pair records take PHSFR
  // defaults and the PRCF record copied from the histogram's PRCF1.
  std::vector<std::string> lines = {nphas({1, 0, 1, 0, 0, 0, 0, 0, 0})};
  append(lines, phase(1, "First"));
  append(lines, phase(3, "Third"));
  append(lines, test::two_histograms({1, 0, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0, 0}));
  open(lines);
  // The answers give the name, the group, the six cell values, and a and c for the hexagonal
  // lattice prompt that follows.
  type("Corundum\nR -3 c\n4.76 4.76 12.99 90 90 120\n4.76 12.99\n");
  PHSMNU(IEXP, 6);
  const std::string s = screen();
  const auto recs = records();
  EXPECT_EQ(test::keyed_value(recs, " EXPR NPHAS "), "    1    1    1    0    0    0    0    0    0");
  EXPECT_EQ(keys_from(recs, "CRS2"), (std::vector<std::string>{"CRS2    PNAM", "CRS2   NATOM", "CRS2  SG SYM",
                                                                 "CRS2  ABC   ", "CRS2  ANGLES", "CRS2  CELVOL",
                                                                 "CRS2  SPAXIS"}));
  EXPECT_EQ(test::keyed_value(recs, "CRS2    PNAM"), "  Corundum");
  EXPECT_EQ(test::keyed_value(recs, "CRS2  SG SYM"), "  R -3 c");
  EXPECT_EQ(test::keyed_value(recs, "CRS2  ABC   "), "  4.760000  4.760000 12.990000    N    0");
  EXPECT_EQ(test::keyed_value(recs, "CRS2  ANGLES"), "   90.0000   90.0000  120.0000");
  EXPECT_EQ(test::keyed_value(recs, "CRS2  SPAXIS"), "    0    0    1");
  EXPECT_EQ(test::keyed_value(recs, "  DSGL CDAT2"), "  DRAD ARAD NOFO");
  EXPECT_EQ(test::keyed_value(recs, "HST  1 NPHAS"), "    1    1    1    0    0    0    0    0    0");
  EXPECT_EQ(test::keyed_value(recs, "HST  2 NPHAS"), "    0    1    1    0    0    0    0    0    0");
  // the default pair records of the new phase with both powder histograms
  EXPECT_EQ(test::keyed_value(recs, "HAP2 1PHSFR "), "     1.0000        N    0");
  EXPECT_EQ(test::keyed_value(recs, "HAP2 2PRCF  "), "    1    4   0.01000");
  EXPECT_TRUE(has(s, " There is phase information present\n"));
  EXPECT_TRUE(has(s, " Enter identifying name for new phase number 2. Blank line aborts insertion.\n"));
  EXPECT_TRUE(has(s, " Enter a,b,c,alpha,beta,gamma\n"));
  EXPECT_TRUE(has(s, " Space group symmetry is hexagonal/trigonal\n"));
  // With these arguments PHSMNU goes straight to insertion and returns without showing its command
  // prompt.
  EXPECT_FALSE(has(s, "Enter phase edit command"));  // the menu is left after the insertion
}

// Six cell values spread over four lines with commas and blanks are read as one list. The first
// phase may have a blank name, and the final "/" accepts the cell when it is shown again.
TEST_F(PhaseMenu, CellValuesSpanLinesAndSeparators) {
  open({});
  type("\nF m -3 m\n5.43,5.43\n  5.43 90\n90,90\n/\n");
  PHSMNU(IEXP, 6);
  const std::string s = screen();
  const auto recs = records();
  EXPECT_EQ(test::keyed_value(recs, " EXPR NPHAS "), "    1    0    0    0    0    0    0    0    0");
  EXPECT_EQ(test::keyed_value(recs, "CRS1    PNAM"), "");  // a blank name is accepted for the first phase
  EXPECT_EQ(test::keyed_value(recs, "CRS1  ABC   "), "  5.430000  5.430000  5.430000    N    0");
  EXPECT_EQ(test::keyed_value(recs, "CRS1  CELVOL"), "        160.103");
  EXPECT_TRUE(has(s, " There is no phase information present\n"));
  EXPECT_TRUE(has(s, " Enter identifying name for new phase number 1. \n"));
}

// Tab, escape and carriage return become blanks. The trailing DEL leaves at most a blank at the
// end, which the reading drops.
TEST_F(PhaseMenu, InsertedNameKeepsNoControlCharacters) {
  open({});
  type("\tSilicon\x1b[2J\rnew\x7f\nF m -3 m\n5.43 5.43 5.43 90 90 90\n/\n");
  PHSMNU(IEXP, 6);
  EXPECT_EQ(test::keyed_value(records(), "CRS1    PNAM"), "   Silicon [2J new");
}

// When a phase already exists, a blank name aborts before the space group is asked, and the file
// stays unchanged.
TEST_F(PhaseMenu, BlankNameForASecondPhaseWritesNothing) {
  std::vector<std::string> lines = {nphas({1, 0, 0, 0, 0, 0, 0, 0, 0})};
  append(lines, phase(1, "First"));
  open(lines);
  const std::string before = test::read_file(path());
  type("   \nF m -3 m\n");
  PHSMNU(IEXP, 6);
  close();
  EXPECT_EQ(test::read_file(path()), before);
  const std::string s = screen();
  EXPECT_TRUE(has(s, " Phase insertion is aborted --------- **********\n"));
  EXPECT_FALSE(has(s, "Enter space group symbol"));
}

// ---- the command loop ----

const std::vector<int> NINE = {1, 1, 1, 1, 1, 1, 1, 1, 1};

// With nine phases present, insertion is refused at once. "?" prints the help, and "q" is rejected
// as upper-case Q with the help repeated, so the help appears twice.
TEST_F(PhaseMenu, HelpAndIllegalOptionWithPhases) {
  open(nine_phases(NINE));
  type("?\nq\nX\n");
  PHSMNU(IEXP, 6);
  const std::string help =
      " Phase editing commands:\n"
      "  <?> - Type this help listing\n"
      "  $   - Enter DCL command\n"
      "  D n - Delete all data for phase \"n\"\n"
      "  E n - Edit phase data for phase \"n\"\n"
      "  F n - Enter unit cell contents data for phase \"n\"\n"
      "  I   - Insert new phase\n"
      "  M n - Toggle magnetic flag for phase \"n\"\n"
      "  L   - List phase names\n"
      "  R   - Read phase info. from another experiment file\n"
      "  S n - Enter unit cell sigmas\n"
      "  X   - Exit to MORLAN main menu\n"
      " At least one phase must be defined before leaving this menu\n";
  const std::string s = screen();
  EXPECT_TRUE(has(s, " *** No more phases can be inserted ***\n Enter phase edit command(<?>,$,D,E,F,M,I,L,R,S,X) >"));
  EXPECT_EQ(count(s, help), 2);
  EXPECT_TRUE(has(s, " *** Illegal option - Q - try again ***\n" + help));
}

// Types 1, 2 and 3 are listed as non-magnetic, nuclear plus magnetic, and magnetic only.
TEST_F(PhaseMenu, ListShowsNamesAndMagneticTypes) {
  open(nine_phases({1, 2, 3, 4, 1, 1, 1, 1, 1}));
  type("L\nX\n");
  PHSMNU(IEXP, 6);
  const std::string pad(59, ' ');
  const std::string s = screen();
  EXPECT_TRUE(has(s, " Name of phase no. 1\n Phase 1" + pad + "\n The phase is non-magnetic\n"
                     " Name of phase no. 2\n Phase 2" + pad + "\n The phase is magnetic. \n"
                     " Both nuclear and magnetic peaks will be included in powder pattern calculations\n"
                     " Name of phase no. 3\n Phase 3" + pad + "\n The phase is magnetic. \n"
                     " Only magnetic peaks will be included in powder pattern calculations\n"
                     " Name of phase no. 4\n"));
  EXPECT_EQ(count(s, " Name of phase no. "), 9);
}

// The neutron histogram's entry for phase 2 follows the new phase type, unless that entry is 0.
// The X-ray entries stay 1 in every case. Type 4 is refused as macromolecular, and an out-of-range
// number changes nothing and prints nothing.
TEST_F(PhaseMenu, MagneticToggle) {
  struct Case {
    int type, neutron_entry;
    const char* typed;
    int type_after, neutron_after;
    const char* line;
  } cases[] = {
      {1, 1, "M 2\nY\n", 3, 3, " Only magnetic peaks will be generated in the powder patterns\n"},
      {1, 1, "M 2 N\n", 2, 2,
       " Both nuclear and magnetic peaks will be included when generating reflections forpowder patterns\n"},
      {1, 0, "M 2\ny\n", 3, 0, " The phase is magnetic. \n"},  // a histogram without the phase keeps 0
      {3, 3, "M 2\n", 1, 1,
       " The phase is now non-magnetic\n   and only nuclear peaks will be included in powder pattern "
       "calculations. \n"},
      {4, 1, "M 2\n", 4, 1, " *** Phase 2 is a macromolecular phase - its type is not changed ***\n"},
      {1, 1, "M 12\n", 1, 1, ""},
  };
  for (const Case& c : cases) {
    show_failures();
    SCOPED_TRACE(c.typed);
    std::vector<int> types = NINE;
    types[1] = c.type;
    std::vector<std::string> lines = nine_phases(types);
    std::vector<int> neutron = NINE, xray = NINE;
    neutron[1] = c.neutron_entry;
    append(lines, test::two_histograms(neutron, xray));
    open(lines);
    type(std::string(c.typed) + "X\n");
    INPCOM = InpCom{};
    PHSMNU(IEXP, 6);
    const std::string s = take_screen();
    const auto recs = records();
    types[1] = c.type_after;
    neutron[1] = c.neutron_after;
    EXPECT_EQ(test::keyed_value(recs, " EXPR NPHAS "), nphas(types).substr(12));
    EXPECT_EQ(test::keyed_value(recs, "HST  1 NPHAS"), nphas(neutron).substr(12));
    EXPECT_EQ(test::keyed_value(recs, "HST  2 NPHAS"), nphas(xray).substr(12));  // X-ray keeps 1
    EXPECT_TRUE(has(s, c.line));
  }
}

// "/" keeps the name and a blank line stores a blank one. The two following "/" answers keep the
// group and the cell, including the cell's flag and damping.
TEST_F(PhaseMenu, EditRenamesAndKeepsWhatIsAnsweredWithSlash) {
  struct Case {
    const char* name_line;
    const char* stored;
  } cases[] = {{"/ keep", "  Phase 3"}, {"Spinel", "  Spinel"}, {"", ""},
               {"Spi\x1b[1mnel\r\t2", "  Spi [1mnel  2"}};  // control characters stored as blanks
  for (const Case& c : cases) {
    show_failures();
    SCOPED_TRACE(c.name_line);
    open(nine_phases(NINE));
    type(std::string("E 3\n") + c.name_line + "\n/\n/\nX\n");
    INPCOM = InpCom{};
    PHSMNU(IEXP, 6);
    const std::string s = take_screen();
    const auto recs = records();
    EXPECT_EQ(test::keyed_value(recs, "CRS3    PNAM"), c.stored);
    EXPECT_EQ(test::keyed_value(recs, "CRS3  SG SYM"), "  F m -3 m");
    EXPECT_EQ(test::keyed_value(recs, "CRS3  ABC   "), "  5.430000  5.430000  5.430000    Y    2");
    EXPECT_TRUE(has(s, " New phase selected\n Current phase name:\n Phase 3"));
    EXPECT_TRUE(has(s, " Give new name ( enter / if OK) \n"));
    EXPECT_TRUE(has(s, " Space group information not changed\n"));
  }
}

// S 2 asks a and c because phase 2 is hexagonal, even though editing phase 1 just loaded a cubic
// group. The a sigma is copied to b.
TEST_F(PhaseMenu, SigmasAreAskedInTheChosenPhasesSystem) {
  // Phase 2 is hexagonal; the cubic phase 1 was edited just before.
  open(nine_phases(NINE));
  type("E 1\n/\n/\n/\nS 2\n0.001 0.002\nX\n");
  PHSMNU(IEXP, 6);
  const std::string s = screen();
  const auto recs = records();
  EXPECT_EQ(test::keyed_value(recs, "CRS2  ABCSIG"), "  0.001000  0.001000  0.002000    N    0");
  EXPECT_EQ(test::keyed_value(recs, "CRS2  ANGSIG"), "    0.0000    0.0000    0.0000");
  EXPECT_TRUE(has(s, "Enter Sigmas for a and c"));
}

// The first X leaves the cell contents editor back into the phase menu, so the menu prompt appears
// twice.
TEST_F(PhaseMenu, CellContentsEditorIsReachedForTheChosenPhase) {
  open(nine_phases(NINE));
  type("F 4\nX\nX\n");
  PHSMNU(IEXP, 6);
  const std::string s = screen();
  EXPECT_TRUE(has(s, "Enter unit cell composition edit command"));
  EXPECT_EQ(count(s, "Enter phase edit command"), 2);
}

// D 1 is refused because phase 1 has atoms. D 4 frees number 4, which is then the lowest free one,
// so the insertion takes it. The last line answers the cubic lattice prompt.
TEST_F(PhaseMenu, DeletionFreesANumberThatTheNextInsertionTakes) {
  open(nine_phases(NINE));
  type("D 1\nD 4\nI\nGarnet\nI a -3 d\n11.5 11.5 11.5 90 90 90\n11.5\n");
  PHSMNU(IEXP, 6);
  const std::string s = screen();
  const auto recs = records();
  EXPECT_EQ(test::keyed_value(recs, " EXPR NPHAS "), "    1    1    1    1    1    1    1    1    1");
  EXPECT_EQ(test::keyed_value(recs, "CRS4    PNAM"), "  Garnet");
  EXPECT_EQ(test::keyed_value(recs, "CRS1    PNAM"), "  Phase 1");  // it has atoms
  EXPECT_TRUE(has(s, " *** Atoms must be deleted from this phase first - ERROR - ***\n"));
  EXPECT_TRUE(has(s, " Phase name:\n Phase 4"));
  EXPECT_TRUE(has(s, " Enter identifying name for new phase number 4. Blank line aborts insertion.\n"));
}

TEST_F(PhaseMenu, WithoutPhasesOnlyInsertionAndCopyAreOffered) {
  std::vector<std::string> lines = nine_phases(NINE);
  test::replace(lines, "CRS1   NATOM", "    0");
  open(lines);
  std::string script;
  for (int n = 1; n <= 9; ++n) script += "D " + test::digit(n) + "\n";
  type(script + "\nE\nX\n");
  PHSMNU(IEXP, 6);
  const std::string s = screen();
  const auto recs = records();
  EXPECT_EQ(test::keyed_value(recs, " EXPR NPHAS "), "    0    0    0    0    0    0    0    0    0");
  EXPECT_TRUE(keys_from(recs, "CRS").empty());
  const std::string help =
      " Phase editing commands:\n"
      "  <?> - Type this help listing\n"
      "  $   - Enter DCL command\n"
      "  I   - Insert new phase\n"
      "  R   - Read phase info. from another experiment file\n"
      " At least one phase must be defined before leaving this menu\n";
  EXPECT_TRUE(has(s, " *** No phase exists ***\n Enter phase edit command(<?>,$,I,R) >"));
  EXPECT_TRUE(has(s, help + " Enter phase edit command(<?>,$,I,R) >"));
  EXPECT_TRUE(has(s, " *** Illegal option - E - try again ***\n" + help));
}

// ---- copy from another experiment file ----

class PhaseCopy : public PhaseMenu {
 protected:
  // Writes the source experiment file that every copy test reads.
  void SetUp() override {
    PhaseMenu::SetUp();
    test::write_keyed(source(), test::source_file());
  }
  std::string source() const { return dir.file("SRC.EXP"); }
  // Copy with the answers that follow the file name; the experiment holds phase 1.
  void copy(const std::string& answers, Array1<int>& types, int& nph) {
    // The experiment holds phase 1 and two histograms, of which only the neutron one uses phase 1.
    std::vector<std::string> lines = {nphas({1, 0, 0, 0, 0, 0, 0, 0, 0})};
    append(lines, phase(1, "First"));
    append(lines, test::two_histograms({1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}));
    open(lines);
    type(answers);
    INPCOM = InpCom{};
    types = types_of({1, 0, 0, 0, 0, 0, 0, 0, 0});
    nph = 1;
    phase_menu::copy_phase(IEXP, types, nph);
  }
  // Only the experiment holds an index slot afterwards.
  void expect_source_released() {
    // Every index slot in use must belong to the experiment's unit, so the source file was closed.
    for (const IsamSlot& s : ISAMCOM.slot) EXPECT_TRUE(s.UNITS == 0 || s.UNITS == IEXP) << s.UNITS;
  }
};

// Phase 2 of the source becomes phase 2 here; "O" replaces atom type ZZ, which the atom data file
// lacks. The copied records drop refinement flags and damping but keep the values, and the source
// file stays unchanged.
TEST_F(PhaseCopy, StandardPhaseWithItsAtomsAndTypes) {
  const std::string before = test::read_file(source());
  Array1<int> types;
  int nph = 0;
  copy(source() + "\n2\nO\n", types, nph);
  expect_source_released();
  EXPECT_EQ(types[2], 2);
  EXPECT_EQ(nph, 2);
  const std::string s = screen();
  const auto recs = records();
  EXPECT_EQ(test::keyed_value(recs, " EXPR NPHAS "), "    1    2    0    0    0    0    0    0    0");
  EXPECT_EQ(keys_from(recs, "CRS2"),
            (std::vector<std::string>{"CRS2    PNAM", "CRS2   NATOM", "CRS2  ABC   ", "CRS2  ANGLES", "CRS2  AT  1A",
                                      "CRS2  AT  1B", "CRS2  AT  2A", "CRS2  AT  2B", "CRS2  AT  2M", "CRS2  EXTSN ",
                                      "CRS2  SG SYM"}));
  EXPECT_EQ(test::keyed_value(recs, "CRS2    PNAM"), "  Quartz");
  EXPECT_EQ(test::keyed_value(recs, "CRS2  ABC   "), "  4.913000  4.913000  5.405000");  // no flag, no damping
  EXPECT_EQ(test::keyed_value(recs, "CRS2  AT  1A"), test::atom_a("SI", 0.47f, "SI1", 3));
  // the type the user chose in place of one the atom data file lacks
  EXPECT_EQ(test::keyed_value(recs, "CRS2  AT  2A"), test::atom_a("O", 0.41f, "O1", 6));
  // The isotropic record is cut after column 63, so its CODE flags are dropped.
  EXPECT_EQ(test::keyed_value(recs, "CRS2  AT  1B"), test::atom_b(0.01f, "I   ").substr(0, 63));
  EXPECT_EQ(test::keyed_value(recs, "CRS2  AT  2M"), "   1.00000   0.00000   0.00000   ZW");
  EXPECT_EQ(test::keyed_value(recs, "CRS2  EXTSN "), "    1        0.50000");
  EXPECT_EQ(test::keyed_value(recs, " EXPR  NATYP"), "    2");
  EXPECT_EQ(test::keyed_value(recs, " EXPR ATYP 1").substr(0, 15), "  SI          1");
  // Both atom types are registered with a count of 1 each, and a scattering factor record for SI
  // is added.
  EXPECT_EQ(test::keyed_value(recs, " EXPR ATYP 2").substr(0, 15), "  O           1");
  EXPECT_NE(test::keyed_value(recs, " AFAC SI    "), "<missing>");
  // The neutron histogram gets the copied phase's type 2, while the X-ray histogram gets 1.
  EXPECT_EQ(test::keyed_value(recs, "HST  1 NPHAS"), "    1    1    0    0    0    0    0    0    0");
  EXPECT_EQ(test::keyed_value(recs, "HST  2 NPHAS"), "    0    1    0    0    0    0    0    0    0");
  EXPECT_EQ(test::keyed_value(recs, "HAP2 1PHSFR "), "     1.0000        N    0");
  EXPECT_EQ(test::read_file(source()), before);
  EXPECT_TRUE(has(s, " Input experiment title is:\n  Source of phases" + std::string(50, ' ') + "\n"));
  EXPECT_TRUE(has(s, " Name of phase no. 2\n Quartz"));
  EXPECT_TRUE(has(s, " Name of phase no. 4\n Lysozyme"));
  EXPECT_TRUE(has(s, " Phase name of copied phase:\n Quartz"));
  EXPECT_TRUE(has(s, " Copied records:\nCRS2    PNAM  Quartz" + std::string(60, ' ') + "\n"));
  EXPECT_TRUE(has(s, "\nCRS2  ABC     4.913000  4.913000  5.405000" + std::string(38, ' ') + "\n"));
  EXPECT_TRUE(has(s, " Atom type not in scattering factor file - ERROR\n"));
}

// The three macromolecular atom records are copied unchanged under the new phase number, keeping
// their hexadecimal serials. N, C and O are registered in any order.
TEST_F(PhaseCopy, MacromolecularAtomsAreOneRecordEach) {
  Array1<int> types;
  int nph = 0;
  copy(source() + "\n4\n", types, nph);
  EXPECT_EQ(types[2], 4);
  const auto recs = records();
  const auto source_recs = test::source_file();
  for (const char* serial : {"0001", "000A", "000B"}) {
    SCOPED_TRACE(serial);
    const std::string key = std::string("CRS2  AT") + serial;
    EXPECT_EQ(test::keyed_value(recs, key), test::keyed_value(source_recs, "CRS4  AT" + std::string(serial)));
  }
  EXPECT_EQ(test::keyed_value(recs, " EXPR  NATYP"), "    3");
  for (const char* t : {"  N           1", "  C           1", "  O           1"}) {
    bool found = false;
    for (int n = 1; n <= 3; ++n) found = found || test::keyed_value(recs, " EXPR ATYP " + test::digit(n)).substr(0, 15) == t;
    EXPECT_TRUE(found) << t;
  }
}

// The second copy opens the source again and takes number 3. Each atom type's count rises to 2.
TEST_F(PhaseCopy, TheSourceIsReleasedSoASecondCopyReadsItAfresh) {
  Array1<int> types;
  int nph = 0;
  copy(source() + "\n2\nO\n", types, nph);
  type(source() + "\n2\nO\n");
  phase_menu::copy_phase(IEXP, types, nph);
  expect_source_released();
  EXPECT_EQ(types[3], 2);
  const auto recs = records();
  EXPECT_EQ(test::keyed_value(recs, "CRS3    PNAM"), "  Quartz");
  EXPECT_EQ(test::keyed_value(recs, " EXPR ATYP 1").substr(0, 15), "  SI          2");
  EXPECT_EQ(test::keyed_value(recs, " EXPR ATYP 2").substr(0, 15), "  O           2");
}

// Carriage return, line feed and escape become blanks, and the trailing DEL leaves nothing in the
// stored value.
TEST_F(PhaseCopy, CopiedNameKeepsNoControlCharacters) {
  std::vector<std::string> lines = test::source_file();
  test::replace(lines, "CRS2    PNAM", "  Qu\r\nartz\x1b[0m\x7f");
  test::write_keyed(source(), lines);
  Array1<int> types;
  int nph = 0;
  copy(source() + "\n2\nO\n", types, nph);
  EXPECT_EQ(test::keyed_value(records(), "CRS2    PNAM"), "  Qu  artz [0m");
}

// BAD.EXP gives phase 2 an atom count of 5000 and phase 3 the unknown type 7. Every refusal must
// leave nph, the type list, the experiment, the source file and the index slots as they were.
TEST_F(PhaseCopy, RefusalsLeaveTheExperimentAsItWas) {
  test::write_keyed(dir.file("NODESCR.EXP"), {rec("     VERSION", "    6"), rec("ZZZZZZZZZZZZ")});
  std::vector<std::string> bad = test::source_file();
  test::replace(bad, "CRS2   NATOM", " 5000");
  test::replace(bad, " EXPR NPHAS ", nphas({0, 2, 7, 4, 0, 0, 0, 0, 0}).substr(12));
  test::write_keyed(dir.file("BAD.EXP"), bad);
  struct Case {
    std::string answers;
    const char* line;
  } cases[] = {
      {"QUIT\n", ""},
      {"?\nquit now\n",
       " This file must be a standard VORN experiment file\n  $    - to run system command\n"
       "  QUIT - to abort this input\n"},
      {dir.file("NONE.EXP") + "\n", " ERROR - Experiment file not found or not readable\n"},
      {dir.file("NODESCR.EXP") + "\n", " ERROR - Experiment file not found or not readable\n"},
      {source() + "\n0\n", " No phase selected to copy\n"},
      {source() + "\n3\n", " No phase selected to copy\n"},
      {source() + "\n12\n", " No phase selected to copy\n"},
      {dir.file("BAD.EXP") + "\n3\n", " No phase selected to copy\n"},  // an unknown type is no phase
      {dir.file("BAD.EXP") + "\n2\n", " *** Phase 2 of that file has no name or no valid atom count - not copied ***\n"},
  };
  // Phase 3 of BAD.EXP has type 7, so it never appears in the listed phases.
  for (const Case& c : cases) {
    show_failures();
    SCOPED_TRACE(c.answers);
    Array1<int> types;
    int nph = 0;
    const std::string before_source = test::read_file(source());
    copy(c.answers, types, nph);
    expect_source_released();
    EXPECT_EQ(nph, 1);
    EXPECT_EQ(types[2], 0);
    const std::string s = take_screen();
    const auto recs = records();
    EXPECT_TRUE(keys_from(recs, "CRS2").empty());
    EXPECT_EQ(test::keyed_value(recs, " EXPR NPHAS "), nphas({1, 0, 0, 0, 0, 0, 0, 0, 0}).substr(12));
    EXPECT_EQ(test::read_file(source()), before_source);
    EXPECT_TRUE(has(s, c.line));
    EXPECT_FALSE(has(s, "Name of phase no. 3"));
  }
}

// With nine phases present, the copy is refused before any file name is asked.
TEST_F(PhaseCopy, NoFreeNumber) {
  open(nine_phases(NINE));
  type(source() + "\n2\n");
  Array1<int> types = types_of(NINE);
  int nph = 9;
  phase_menu::copy_phase(IEXP, types, nph);
  EXPECT_EQ(nph, 9);
  const std::string s = screen();
  EXPECT_TRUE(has(s, " *** No more phases can be inserted ***\n"));
  EXPECT_FALSE(has(s, "Enter experiment file name"));
}

}  // namespace
}  // namespace vorn
