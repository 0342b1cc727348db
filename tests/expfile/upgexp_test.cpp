/*
 * Tests UPGEXP, which converts an experiment file from an older layout version up to version 6.
 * The conversion renames records, reformats or splits values, adds default records and deletes
 * records that are no longer used, and it sets iver to the new version. Each test compares the
 * live records, with dead records dropped and trailing blanks cut, against the expected records,
 * and some also compare the captured output. Several tests run the conversion twice, or cut it
 * short with a failed write, to show that running it again from the same version gives the same
 * records as a single full run.
 */
#include <map>

#include <gtest/gtest.h>

#include "lib/base/text.h"
#include "lib/base/units.h"
#include "tests/expfile/fixture.h"

namespace vorn {
namespace {

using test::KeyedFile;
using test::rec;
using Records = std::map<std::string, std::string>;

// The live records by key, values without trailing blanks.
Records live(const KeyedFile& f) {
  Records r;
  for (const std::string& line : f.records())
    if (line.compare(0, 12, DELETED_KEY) != 0) r[line.substr(0, 12)] = trim_right(line.substr(12));
  return r;
}

// iver is both passed in and read back. The returned text is whatever the conversion printed.
std::string upgrade(const KeyedFile& f, int& iver) {
  ::testing::internal::CaptureStdout();
  UPGEXP(f.unit, iver);
  unit_flush_stdout();
  return ::testing::internal::GetCapturedStdout();
}

const std::string NHST1P = rec(" EXPR  NHST ", "    1"), HTYP1P = rec(" EXPR  HTYP1", "  PXC ");
const std::string NPHAS1 = rec(" EXPR NPHAS ", "    1    0    0    0    0    0    0    0    0");
const std::string PREFOR = "   1.00000   0.00000   0.00000   1.00000    Y    2";
// PREFO1_DEFAULT is the orientation record a pair gets when it had no PREFOR record, as the pair
// for histogram 2 below shows.
const std::string PREFO1_DEFAULT = "   1.00000   1.00000   0.00000   0.00000   1.00000   NN    0";

std::vector<std::string> version5() {
  return {NHST1P, HTYP1P, NPHAS1, rec("HAP1 1SCALE ", "   1.00000"), rec("HAP1 1PREFOR", PREFOR),
          rec("LEQV SCAL  1", "    1    2"), rec("LEQV SCAL1 2", "  2:3"), rec("LEQV SCAL2 1", "  1:4"),
          rec("LEQV PRFO   ", "    1"), rec("LEQV PRFO  1", "  1:2"), rec("INST  ABCDEF", "  x"),
          rec("ZZZZZZZZZZZZ", "  Last")};
}

TEST(Upgrade, VersionFiveRenamesFractionsOrientationConstraintsAndInstrumentRecords) {
  KeyedFile f(version5());
  int iver = 5;
  const std::string out = upgrade(f, iver);
  EXPECT_EQ(iver, 6);
  // The deleted record is echoed padded to 80 columns: its 17 columns plus 63 blanks.
  EXPECT_EQ(out,
            " ***** Record: \nLEQV SCAL2 1  1:4" + std::string(63, ' ') + "\n deleted *****\n"
            "The EXP file was converted to version 6\n");
  const Records r = live(f);
  // SCALE becomes PHSFR, and the constraint families SCAL and PRFO become PHSFR and POR1. PREFOR
  // gains two fields, going from "1 0 0 1 Y 2" to "1 1 0 0 1 YN 2", and an NAXIS record of 1 is
  // added. The instrument key gains a "1" in column 6.
  const Records expected = {
      {" EXPR  NHST ", "    1"},
      {" EXPR  HTYP1", "  PXC"},
      {" EXPR NPHAS ", "    1    0    0    0    0    0    0    0    0"},
      {"HAP1 1PHSFR ", "   1.00000"},
      {"HAP1 1PREFO1", "   1.00000   1.00000   0.00000   0.00000   1.00000   YN    2"},
      {"HAP1 1NAXIS ", "    1"},
      {"LEQV PHSFR 1", "    1    2"},
      {"LEQV PHSFR 2", "  2:3"},
      {"LEQV POR1   ", "    1"},
      {"LEQV POR1  1", "  1:2"},
      {"INST 1ABCDEF", "  x"},
      {"ZZZZZZZZZZZZ", "  Last"},
  };
  EXPECT_EQ(r, expected);
}

TEST(Upgrade, SingleCrystalFractionsAndAPairWithoutOrientation) {
  // Histogram 1 is single crystal (SXC) and histogram 2 is powder (PNC). The scale of each pair
  // takes a different path.
  KeyedFile f({rec(" EXPR  NHST ", "    2"), rec(" EXPR  HTYP1", "  SXC  PNC "), NPHAS1,
               rec("HAP1 1SCALE1", "   2.00000"), rec("HAP1 2SCALE ", "   3.00000")});
  int iver = 5;
  upgrade(f, iver);
  const Records r = live(f);
  EXPECT_EQ(r.at("HAP1 1ELMFR1"), "   2.00000");
  EXPECT_EQ(r.at("HST  1  INST"), "    1");
  EXPECT_EQ(r.at("HAP1 2PHSFR "), "   3.00000");
  EXPECT_EQ(r.at("HAP1 2PREFO1"), PREFO1_DEFAULT);
  EXPECT_EQ(r.at("HAP1 2NAXIS "), "    1");
  // The single-crystal pair gets an ELMFR1 record but no orientation records, and both old scale
  // records are gone.
  EXPECT_EQ(r.count("HAP1 1PREFO1"), 0u);  // single crystal: no orientation records
  EXPECT_EQ(r.count("HAP1 1SCALE1") + r.count("HAP1 2SCALE "), 0u);
}

TEST(Upgrade, WithoutAHistogramListOnlyTheVersionChanges) {
  std::vector<std::string> lines = version5();
  lines.erase(lines.begin(), lines.begin() + 2);  // no " EXPR  NHST " and no type record
  KeyedFile f(lines);
  const Records before = live(f);
  int iver = 5;
  EXPECT_EQ(upgrade(f, iver), "The EXP file was converted to version 6\n");
  EXPECT_EQ(iver, 6);
  // Without a histogram count, the conversion changes no record, and only the reported version
  // moves to 6.
  EXPECT_EQ(live(f), before);
}

TEST(Upgrade, VersionThreeGetsTheEndRecordAndNormalisedNumberFields) {
  // Fields of 4 columns: "12  " -> "1  2", " 5  " -> "0  5"; blanks and letters stay.
  const std::string lncn = "  12  " + std::string(12, ' ') + " 5  " + std::string(12, ' ') + "AB  ";
  KeyedFile f({rec("LNCN  1", lncn), rec("LEQV HOLD  1", "  12"), rec("LEQV HOLD  2", "   7"),
               rec("LEQV HOLDL 1", "  12")});
  int iver = 3;
  EXPECT_EQ(upgrade(f, iver), "The EXP file was converted to version 6\n");
  const Records r = live(f);
  EXPECT_EQ(r.at("ZZZZZZZZZZZZ"), "  Last record in the file");
  // The 7-column key "LNCN  1" pads to 12 columns. Each 4-column field is reformatted on its own,
  // and "AB  " is only trimmed.
  EXPECT_EQ(r.at("LNCN  1     "), "  1  2" + std::string(12, ' ') + "0  5" + std::string(12, ' ') + "AB");
  EXPECT_EQ(r.at("LEQV HOLD  1"), "  1  2");
  EXPECT_EQ(r.at("LEQV HOLD  2"), "  0  7");
  EXPECT_EQ(r.at("LEQV HOLDL 1"), "  12");  // not in the blank-column family
}

// The phase list may still be in its older 15I3 layout: phases 1 and 3 here, not phase 2.
TEST(Upgrade, ExtinctionPerPhaseReadsEitherLayoutOfThePhaseList) {
  for (const std::string& nphas : {std::string("    1    0    1    0    0    0    0    0    0"),
                                   std::string("  1  0  1  0  0  0  0  0  0")}) {
    SCOPED_TRACE(nphas);
    KeyedFile f({NHST1P, HTYP1P, rec(" EXPR NPHAS ", nphas), rec("HST  1EXTPOW", "  0.5")});
    int iver = 2;
    upgrade(f, iver);
    const Records r = live(f);
    EXPECT_EQ(r.count("HAP1 1EXTPOW"), 1u);
    EXPECT_EQ(r.count("HAP2 1EXTPOW"), 0u);
    EXPECT_EQ(r.count("HAP3 1EXTPOW"), 1u);
  }
}

TEST(Upgrade, VersionOneBackgroundSplitsCountAndCoefficients) {
  // The old first record holds three coefficients, a count of 5 and the remaining fields. The
  // second holds three more values, and only the first of those is a coefficient.
  const std::string old1 = layout_write("(3E15.6,I3,2X,A1,4X,I1,4X,A)", 1.0f, 2.0f, 3.0f, 5, "Y", 0, "N");
  KeyedFile f({NHST1P, HTYP1P, rec("HST  1BAKGD1", old1), rec("HST  1BAKGD2", layout_write("(3E15.4)", 4.0f, 5.0f, 6.0f))});
  int iver = 1;
  upgrade(f, iver);
  const Records r = live(f);
  // The new header record takes the count and flags. The five coefficients are packed four to a
  // record, so 1 to 4 go into BAKGD1 and 5 goes into BAKGD2.
  EXPECT_EQ(r.at("HST  1BAKGD "), "    1    5    Y    0    N");
  EXPECT_EQ(r.at("HST  1BAKGD1"), layout_write("(4E15.6)", 1.0f, 2.0f, 3.0f, 4.0f));
  EXPECT_EQ(r.at("HST  1BAKGD2"), trim_right(layout_write("(4E15.6)", 5.0f)));
}

// A conversion cut short after any write of the background step (the next write fails, as a
// killed run would have stopped there) is completed by running it again.
TEST(Upgrade, ABackgroundStepCutShortIsCompletedByRunningItAgain) {
  const std::vector<std::string> lines = {
      NHST1P, HTYP1P, rec("HST  1BAKGD1", layout_write("(3E15.6,I3,2X,A1,4X,I1,4X,A)", 1.0f, 2.0f, 3.0f, 6, "Y", 2, "N")),
      rec("HST  1BAKGD2", layout_write("(3E15.4)", 4.0f, 5.0f, 6.0f))};
  Records whole;
  {
    KeyedFile f(lines);
    int iver = 1;
    upgrade(f, iver);
    whole = live(f);
  }
  // Each cut fails the next write at a different point of the background step. The failure stops
  // the program with the device error, and a full run afterwards must reach the same records as an
  // uncut run.
  for (int cut = 1; cut <= 3; ++cut) {
    SCOPED_TRACE(cut);
    KeyedFile f(lines);
    int iver = 1;
    EXPECT_STOP(
        {
          units_fail_write_after(cut);
          UPGEXP(f.unit, iver);
        },
        1, "No space left on device");
    iver = 1;
    upgrade(f, iver);
    EXPECT_EQ(live(f), whole);
  }
}

// The hook below counts its calls and collects each name it is given, so the test can check what
// reached the atom setup.
int setups = 0;
std::string setup_names;
void record_setup(int, const std::string& name) {
  ++setups;
  setup_names += "[" + name + "]";
}

TEST(Upgrade, VersionZeroCutsAtomTypesAndDropsTheOldFormFactors) {
  // The old record has the symbol in columns 1 to 4, text in columns 11 to 30, and fields in
  // columns 51 to 61 and 62 to 68.
  std::string old(68, ' ');
  put(old, 1, "  FE");
  put(old, 11, "old columns 11 to 50");
  put(old, 51, "ABCDEFGHIJK");
  put(old, 62, "1234567");
  KeyedFile f({rec(" EXPR  NATYP", "    1"), rec(" EXPR ATYP 1", old), rec(" EXPR FFAC1A", "x"),
               rec(" EXPR FFAC1B", "y")});
  set_upgrade_atom_setup(record_setup);
  setups = 0;
  setup_names.clear();
  int iver = 0;
  upgrade(f, iver);
  set_upgrade_atom_setup(nullptr);
  EXPECT_EQ(iver, 6);
  const Records r = live(f);
  // Columns 11 to 50 are dropped. Old columns 51 to 61 move to 11 to 21, and 62 to 68 move to 26
  // to 32.
  EXPECT_EQ(r.at(" EXPR ATYP 1"), "  FE      ABCDEFGHIJK    1234567");
  // The hook receives the 8 columns that follow the two leading blanks.
  EXPECT_EQ(setup_names, "[FE      ]");
  EXPECT_EQ(r.count(" EXPR FFAC1A") + r.count(" EXPR FFAC1B"), 0u);
}

// The old form is told by what the conversion never leaves: anything in columns 22-25 or past
// column 32. A record blank from column 33 on may still be old.
TEST(Upgrade, VersionZeroAtomTypesBlankPastColumn32AreConvertedToo) {
  std::string converted(68, ' ');
  put(converted, 1, "  SI      ABCDEFGHIJK    1234567");
  // Type 1 has Q's in columns 22 to 25, so it counts as old. Its columns from 51 on are blank, so
  // only "  C" is left.
  KeyedFile f({rec(" EXPR  NATYP", "    2"), rec(" EXPR ATYP 1", "  C       QQQQQQQQQQQQQQQQQQQQQQ"),
               rec(" EXPR ATYP 2", converted)});
  int iver = 0;
  upgrade(f, iver);
  Records r = live(f);
  EXPECT_EQ(r.at(" EXPR ATYP 1"), "  C");
  EXPECT_EQ(r.at(" EXPR ATYP 2"), trim_right(converted));  // already converted: kept
  iver = 0;
  upgrade(f, iver);
  // A second run from version 0 leaves both records as the first run left them.
  EXPECT_EQ(live(f), r);
}

// A second upgrade from the same version, as after a run killed during the first, changes
// nothing that the first converted.
TEST(Upgrade, RunningAgainOnWhatItLeftChangesNothing) {
  const std::string old1 = layout_write("(3E15.6,I3,2X,A1,4X,I1,4X,A)", 1.0f, 2.0f, 3.0f, 6, "Y", 2, "N");
  std::string atyp(68, ' ');
  put(atyp, 1, "  SI");
  put(atyp, 51, "ABCDEFGHIJK");
  std::vector<std::string> lines = version5();
  lines.insert(lines.end(), {rec(" EXPR  NATYP", "    1"), rec(" EXPR ATYP 1", atyp), rec("HST  1BAKGD1", old1),
                             rec("HST  1EXTPOW", "  0.5"), rec("LNCN  1", "  12")});
  KeyedFile f(lines);
  int iver = 0;
  upgrade(f, iver);
  const Records once = live(f);
  iver = 0;
  upgrade(f, iver);
  EXPECT_EQ(live(f), once);
  // The histogram extinction record moved to the pair of phase 1 exactly once, not twice.
  EXPECT_EQ(once.at("HAP1 1EXTPOW"), "  0.5");
}

}  // namespace
}  // namespace vorn
