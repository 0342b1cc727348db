// DOVRALT command P as a user runs it: a new phase, and the phase menu of an experiment that
// already holds nine phases.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/base/os.h"
#include "tests/phase/phase_records.h"
#include "tests/support/support.h"

namespace vorn {
namespace {

using test::append;
using test::nphas;
using test::rec;

// True when part occurs anywhere in text.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs DOVRALT on experiment "abc" in d, with VORN pointing at the source tree and input as the
// typed lines.
test::RunResult dovralt(const test::TempDir& d, const std::string& input) {
  return test::run(test::bin("dovralt"), {"abc"}, input, d.path(), {{"VORN", VORN_TEST_SOURCE_DIR}});
}

// The 80-character record with that key ("" when absent).
std::string record(const std::vector<std::string>& recs, const std::string& key) {
  // Matches the first 12 characters only and returns the whole record. keyed_value, by contrast,
  // returns just the value.
  for (const std::string& r : recs)
    if (r.compare(0, 12, key) == 0) return r;
  return "";
}

// History value columns 39-68: the change-flag groups.
std::string flags(const std::vector<std::string>& recs) { return record(recs, "    HSTRY  1").substr(12 + 38, 30); }

// 6 + 24 = 30 characters, the same width flags() cuts from the history record.
const std::string P_FLAG = "P P   " + std::string(24, ' ');

// Title and version come first and the end record last, with body between them in the order given.
std::vector<std::string> experiment(const std::vector<std::string>& body) {
  std::vector<std::string> r = {rec("      DESCR ", "  Phases"), rec("     VERSION", "    6")};
  append(r, body);
  r.push_back(rec("ZZZZZZZZZZZZ", "  Last EXP file record"));
  return r;
}

// "Y" and a title create the experiment, and P asks for a name, a symbol and two cell lines. The
// second cell line holds one number for this cubic group, two for R -3 c, four for P 21/c and six
// for P -1.
TEST(DovraltPhase, FirstPhaseOfANewExperiment) {
  test::TempDir d;
  auto r = dovralt(d, "Y\nSilicon powder\nP\nSilicon\nF m -3 m\n5.43 5.43 5.43 90 90 90\n5.43\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(has(r.out, " There is no phase information present\n"));
  EXPECT_TRUE(has(r.out, " Lattice symmetry is cubic\n Space group symmetry is cubic\n"));
  // With no phase yet, P goes straight to insertion and the phase edit menu never appears.
  EXPECT_FALSE(has(r.out, "Enter phase edit command"));
  const auto recs = test::read_keyed(d.file("ABC.EXP"));
  // CELVOL is 5.43³ ≈ 160.103.
  const struct {
    const char* key;
    const char* value;
  } expected[] = {
      {" EXPR NPHAS ", "    1    0    0    0    0    0    0    0    0"},
      {"CRS1    PNAM", "  Silicon"},
      {"CRS1   NATOM", "    0"},
      {"CRS1  SG SYM", "  F m -3 m"},
      {"CRS1  ABC   ", "  5.430000  5.430000  5.430000    N    0"},
      {"CRS1  ANGLES", "   90.0000   90.0000   90.0000"},
      {"CRS1  CELVOL", "        160.103"},
      {"CRS1  SPAXIS", "    0    0    1"},
      {"  DSGL CDAT1", "  DRAD ARAD NOFO"},
  };
  for (const auto& e : expected) EXPECT_EQ(test::keyed_value(recs, e.key), e.value) << e.key;
  EXPECT_EQ(flags(recs), P_FLAG);
}

// Phases 1 and 3 exist, so the NPHAS flags read 1 0 1, and the new phase must take number 2, the
// first free one.
TEST(DovraltPhase, SecondPhaseTakesTheFreeNumberOrIsAbortedByABlankName) {
  std::vector<std::string> body = {rec(" EXPR  NHST ", "    0"), nphas({1, 0, 1, 0, 0, 0, 0, 0, 0})};
  append(body, test::phase(1, "First"));
  append(body, test::phase(3, "Third"));
  const auto original = experiment(body);
  {
    test::TempDir d;
    test::write_keyed(d.file("ABC.EXP"), original);
    auto r = dovralt(d, "P\nCorundum\nR -3 c\n4.76 4.76 12.99 90 90 120\n4.76 12.99\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, " Enter identifying name for new phase number 2. Blank line aborts insertion.\n"));
    const auto recs = test::read_keyed(d.file("ABC.EXP"));
    // The second flag is set for the new phase; phases 1 and 3 keep theirs.
    EXPECT_EQ(test::keyed_value(recs, " EXPR NPHAS "), "    1    1    1    0    0    0    0    0    0");
    EXPECT_EQ(test::keyed_value(recs, "CRS2    PNAM"), "  Corundum");
    EXPECT_EQ(test::keyed_value(recs, "CRS2  ABC   "), "  4.760000  4.760000 12.990000    N    0");
    EXPECT_EQ(test::keyed_value(recs, "  DSGL CDAT2"), "  DRAD ARAD NOFO");
    EXPECT_EQ(flags(recs), P_FLAG);
  }
  {
    test::TempDir d;
    test::write_keyed(d.file("ABC.EXP"), original);
    // An empty line at the name prompt aborts the insertion.
    auto r = dovralt(d, "P\n\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, " Phase insertion is aborted --------- **********\n"));
    std::vector<std::string> left;
    // Drops the history record and the GNLS CDAT1 record, which the run writes even when nothing
    // else changes.
    for (const std::string& x : test::read_keyed(d.file("ABC.EXP")))
      if (x.compare(0, 12, "    HSTRY  1") != 0 && x.compare(0, 12, "  GNLS CDAT1") != 0) left.push_back(x);
    std::vector<std::string> before;
    // The original records are brought to the 80-character record width and sorted, because the
    // rewritten file is in key order.
    for (const std::string& x : original) before.push_back(fit(x, 80));
    std::sort(before.begin(), before.end());
    EXPECT_EQ(left, before);  // nothing written, nothing lost
  }
}

// A tab or an escape typed in the symbol is stored as a blank: the record and every listing
// of it stay one plain line.
TEST(DovraltPhase, ControlCharactersTypedInTheSymbolAreStoredAsBlanks) {
  // ESC, tab and DEL each become a blank. The trailing blanks left by ESC and DEL do not appear in
  // the stored values.
  const struct {
    std::string typed, stored, cell;
  } cases[] = {
      {"F d -3 m\x1b", "  F d -3 m", "5.43 5.43 5.43 90 90 90\n5.43\n"},
      {"P\t-1", "  P -1", "5 6 7 80 85 95\n5 6 7 80 85 95\n"},
      {"P 21/c\x7f", "  P 21/c", "5 6 7 90 95 90\n5 6 7 95\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    test::TempDir d;
    auto r = dovralt(d, "Y\nSilicon powder\nP\nSilicon\n" + c.typed + "\n" + c.cell);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(test::keyed_value(test::read_keyed(d.file("ABC.EXP")), "CRS1  SG SYM"), c.stored);
    // Only ESC and DEL are checked in the output here; a tab is not.
    EXPECT_FALSE(has(r.out, "\x1b") || has(r.out, "\x7f")) << r.out;
  }
}

// ---- nine phases: the menu comes up at once ----

class NinePhases : public ::testing::Test {
 protected:
  // The nine-phase records come with their own title and version, which experiment() adds again,
  // so they are cut off. SRC.EXP is the source that the copy tests read phases from.
  void SetUp() override {
    std::vector<std::string> body = test::nine_phases({1, 1, 1, 1, 1, 1, 1, 1, 1});
    body.erase(body.begin(), body.begin() + 2);  // its title and version
    append(body, test::two_histograms({1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1}));
    test::write_keyed(d.file("ABC.EXP"), experiment(body));
    test::write_keyed(d.file("SRC.EXP"), test::source_file());
  }
  // Runs P with the menu answers; checks what every such run shows and leaves.
  std::vector<std::string> run(const std::string& answers) {
    // With nine phases, P shows the full message and the menu at once, so answers are menu
    // commands. Each run also checks the history flags.
    out = dovralt(d, "P\n" + answers);
    EXPECT_EQ(out.status, 0) << out.out << out.err;
    EXPECT_TRUE(has(out.out, " *** No more phases can be inserted ***\n"
                             " Enter phase edit command(<?>,$,D,E,F,M,I,L,R,S,X) >"));
    auto recs = test::read_keyed(d.file("ABC.EXP"));
    EXPECT_EQ(flags(recs), P_FLAG);
    return recs;
  }
  // A fresh directory for each test; out keeps the last run so tests can check its printed text.
  test::TempDir d;
  test::RunResult out;
};

TEST_F(NinePhases, ExitChangesNoPhase) {
  auto recs = run("X\n");
  EXPECT_EQ(test::keyed_value(recs, " EXPR NPHAS "), "    1    1    1    1    1    1    1    1    1");
  EXPECT_EQ(test::keyed_value(recs, "CRS9    PNAM"), "  Phase 9");
}

TEST_F(NinePhases, ListEditSigmasAndMagneticFlag) {
  // E 3 renames phase 3 and keeps the other answers with "/". S 2 sets the sigmas, where two typed
  // values give three stored, the first repeated. M 2 Y sets phase 2's flag to 3, in EXPR NPHAS
  // and in histogram 1 but not histogram 2.
  auto recs = run("L\nE 3\nSpinel\n/\n/\nS 2\n0.001 0.002\nM 2\nY\nX\n");
  EXPECT_TRUE(has(out.out, " Name of phase no. 9\n Phase 9"));
  EXPECT_EQ(test::keyed_value(recs, "CRS3    PNAM"), "  Spinel");
  EXPECT_EQ(test::keyed_value(recs, "CRS2  ABCSIG"), "  0.001000  0.001000  0.002000    N    0");
  EXPECT_EQ(test::keyed_value(recs, "CRS2  ANGSIG"), "    0.0000    0.0000    0.0000");
  EXPECT_EQ(test::keyed_value(recs, " EXPR NPHAS "), "    1    3    1    1    1    1    1    1    1");
  EXPECT_EQ(test::keyed_value(recs, "HST  1 NPHAS"), "    1    3    1    1    1    1    1    1    1");  // neutron
  EXPECT_EQ(test::keyed_value(recs, "HST  2 NPHAS"), "    1    1    1    1    1    1    1    1    1");  // X-ray
}

// Phase 1 keeps both of its atoms, so the refused deletion changed nothing.
TEST_F(NinePhases, DeletionIsRefusedWhileThePhaseHasAtoms) {
  auto recs = run("D 1\nX\n");
  EXPECT_TRUE(has(out.out, " *** Atoms must be deleted from this phase first - ERROR - ***\n"));
  EXPECT_EQ(test::keyed_value(recs, " EXPR NPHAS "), "    1    1    1    1    1    1    1    1    1");
  EXPECT_EQ(test::keyed_value(recs, "CRS1   NATOM"), "    2");
  EXPECT_NE(test::keyed_value(recs, "CRS1  AT  2B"), "<missing>");
}

// D 9 frees number 9 and R copies phase 2 of SRC.EXP into it. The copy brings its atoms and atom
// types and gets default HAP records. The source file keeps its record count and loses its lock
// file when the run ends.
TEST_F(NinePhases, DeleteThenCopyAPhaseWithAtomsFromAnotherFile) {
  auto recs = run("D 9\nR\nSRC.EXP\n2\nO\nX\n");
  EXPECT_TRUE(has(out.out, " Phase name:\n Phase 9"));
  EXPECT_TRUE(has(out.out, " Phase name of copied phase:\n Quartz"));
  EXPECT_EQ(test::keyed_value(recs, " EXPR NPHAS "), "    1    1    1    1    1    1    1    1    2");
  EXPECT_EQ(test::keyed_value(recs, "CRS9    PNAM"), "  Quartz");
  EXPECT_EQ(test::keyed_value(recs, "CRS9  SG SYM"), "  P 32 2 1");
  EXPECT_EQ(test::keyed_value(recs, "CRS9  ABC   "), "  4.913000  4.913000  5.405000");
  EXPECT_EQ(test::keyed_value(recs, "CRS9   NATOM"), "    2");
  EXPECT_EQ(test::keyed_value(recs, "CRS9  AT  1A"), test::atom_a("SI", 0.47f, "SI1", 3));
  EXPECT_EQ(test::keyed_value(recs, "CRS9  AT  2A"), test::atom_a("O", 0.41f, "O1", 6));
  EXPECT_EQ(test::keyed_value(recs, "CRS9  CELVOL"), "<missing>");  // the old phase 9 is gone
  EXPECT_EQ(test::keyed_value(recs, " EXPR  NATYP"), "    2");
  EXPECT_EQ(test::keyed_value(recs, " EXPR ATYP 1").substr(0, 15), "  SI          1");
  EXPECT_EQ(test::keyed_value(recs, " EXPR ATYP 2").substr(0, 15), "  O           1");
  EXPECT_EQ(test::keyed_value(recs, "HST  1 NPHAS"), "    1    1    1    1    1    1    1    1    1");
  EXPECT_EQ(test::keyed_value(recs, "HAP9 1PHSFR "), "     1.0000        N    0");  // default pair records
  EXPECT_EQ(test::read_keyed(d.file("SRC.EXP")).size(), test::source_file().size());
  EXPECT_FALSE(test::exists(d.file("SRC.LCK")));  // the shared lock goes with the run
}

// Names and symbols of a phase copied from another file reach this one without control
// characters, and so does the listing of the copied records.
TEST_F(NinePhases, ControlCharactersOfACopiedPhaseAreStoredAsBlanks) {
  // ESC in the symbol and in an atom label is stored as a blank. "SI\x1b[1m" becomes "SI [1m".
  auto src = test::source_file();
  test::replace(src, "CRS2  SG SYM", "  P 32 2 1\x1b");
  test::replace(src, "CRS2  AT  1A", test::atom_a("SI", 0.47f, "SI\x1b[1m", 3));
  test::write_keyed(d.file("SRC.EXP"), src);
  auto recs = run("D 9\nR\nSRC.EXP\n2\nO\nX\n");
  EXPECT_EQ(test::keyed_value(recs, "CRS9  SG SYM"), "  P 32 2 1");
  EXPECT_EQ(test::keyed_value(recs, "CRS9  AT  1A"), test::atom_a("SI", 0.47f, "SI [1m", 3));
  EXPECT_FALSE(has(out.out, "\x1b")) << out.out;
}

// The run's own file is copied from as the run holds it: a name edited earlier in the run is
// copied, though the file on disk is written only when the run ends.
TEST_F(NinePhases, APhaseCopiedFromTheRunsOwnFileHasItsEditsSoFar) {
  // Phase 3 is renamed to Spinel before the copy. The copy of phase 3 from ABC.EXP itself takes
  // that name even though the file on disk still holds the old one.
  auto recs = run("E 3\nSpinel\n/\n/\nD 9\nR\nABC.EXP\n3\nO\nX\n");
  EXPECT_TRUE(has(out.out, " Phase name of copied phase:\n Spinel")) << out.out;
  EXPECT_EQ(test::keyed_value(recs, "CRS9    PNAM"), "  Spinel");
  EXPECT_EQ(test::keyed_value(recs, "CRS3    PNAM"), "  Spinel");
  EXPECT_EQ(test::keyed_value(recs, "CRS9   NATOM"), test::keyed_value(recs, "CRS3   NATOM"));
}

TEST_F(NinePhases, AnExperimentAnotherRunChangesIsNotCopiedFrom) {
  // A second holder of SRC.LCK, taken before the run (os_lock returning 0) and held until after
  // it.
  OsLock other;
  ASSERT_EQ(os_lock(d.file("SRC.LCK"), true, other), 0);
  auto recs = run("D 9\nR\nSRC.EXP\nX\n");
  os_unlock(other);
  EXPECT_TRUE(has(out.out, " *** Experiment SRC is in use by another program - try again later ***\n")) << out.out;
  // Phase 9 was deleted and nothing was copied in, so its name record is absent.
  EXPECT_EQ(test::keyed_value(recs, "CRS9    PNAM"), "<missing>");
}

TEST(DovraltPhase, EndOfInputWhileTheCellIsReadStopsTheRun) {
  test::TempDir d;
  // Only two of the six cell values are given before input ends.
  auto r = dovralt(d, "Y\nT\nP\nSilicon\nF m -3 m\n5.43 5.43\n");
  EXPECT_EQ(r.status, 1) << r.out;
  // The run created the experiment: as it did not end, there is none, and no backup.
  EXPECT_NE(r.out.find(" *** ABC.EXP is removed: the run that created it did not end normally ***\n"),
            std::string::npos)
      << r.out;
  // The run created ABC.EXP itself, so it leaves nothing behind: no experiment and no backup.
  EXPECT_TRUE(std::filesystem::is_empty(d.path()));
}

}  // namespace
}  // namespace vorn
