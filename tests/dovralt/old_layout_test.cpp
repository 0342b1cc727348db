// Experiment files of the layouts before the end record existed (versions 0 to 3), as such files
// are: no "ZZZZZZZZZZZZ" record, and for version 0 no "     VERSION" record either. DOVRALT
// converts them instead of calling them incomplete.
#include <gtest/gtest.h>

#include "tests/support/support.h"

namespace vorn {
namespace {

using test::rec;

// Each key is exactly 12 characters wide, the same width as every other record key these tests
// write and look up.
const std::string DESCR = "      DESCR ", VERSION = "     VERSION", LAST = "ZZZZZZZZZZZZ";

// Holds one conversion run: the directory holding ABC.EXP, the program's result, and the records
// read back afterwards. value looks up a key among those read-back records.
struct OldRun {
  test::TempDir d;
  test::RunResult r;
  std::vector<std::string> recs;
  std::string value(const std::string& key) const { return test::keyed_value(recs, key); }
};

// Writes the old file, runs DOVRALT on it and reads back what it left. The experiment is named
// "abc" while the file is ABC.EXP, and the only typed input is "X". Any change read back is
// therefore what the run did to the file on its own.
void convert(OldRun& run, const std::vector<std::string>& lines) {
  test::write_keyed(run.d.file("ABC.EXP"), lines);
  run.r = test::run(test::bin("dovralt"), {"abc"}, "X\n", run.d.path(), {{"VORN", VORN_TEST_SOURCE_DIR}});
  run.recs = test::read_keyed(run.d.file("ABC.EXP"));
}

// An old atom-type value: name, 40 dropped columns, then the columns that are kept.
std::string old_atom_type(const std::string& name, const std::string& kept51, const std::string& kept62) {
  // Builds a 68-column value: the name from column 1, a 40-character filler over columns 11 to 50,
  // kept51 from column 51 and kept62 from column 62. An empty kept62 replaces nothing and leaves
  // those columns blank.
  std::string v(68, ' ');
  v.replace(0, name.size(), name);
  v.replace(10, 40, "old columns 11 to 50 of the atom type...");
  v.replace(50, kept51.size(), kept51);
  v.replace(61, kept62.size(), kept62);
  return v;
}

// A file of VERSION converted without being called incomplete, now current and ended.
void expect_converted(const OldRun& run, const std::string& version) {
  // These checks are shared by every converted file: no "incomplete" message, the version message,
  // the VERSION record now 6, and the end record added.
  EXPECT_FALSE(test::has(run.r.out, "incomplete")) << run.r.out;
  EXPECT_TRUE(test::has(run.r.out, "  It is version   " + version + " and current files are version   6\n"))
      << run.r.out;
  EXPECT_EQ(run.value(VERSION), "    6");
  EXPECT_EQ(run.value(LAST), "  Last record in the file");
}

// PREFOR is the old record layout and PREFO1 the converted one. The version-3 and version-0 tests
// both expect the first to become the second.
const std::string PREFOR = "   1.00000   0.00000   0.00000   1.00000    Y    2";
const std::string PREFO1 = "   1.00000   1.00000   0.00000   0.00000   1.00000   YN    2";
// Nine 5-column fields with only the first set, as the NPHAS value of a one-phase experiment.
const std::string NPHAS = "    1    0    0    0    0    0    0    0    0";

// The version record carries more than the number after it; only its first five columns are
// expected to be read as the version.
TEST(OldLayout, VersionThreeWithoutTheEndRecordIsConverted) {
  OldRun run;
  convert(run, {rec(DESCR, "  Version three"), rec(VERSION, "    3     Mon Jan 11 10:12:14 1993"),
                rec(" EXPR  NHST ", "    1"), rec(" EXPR  HTYP1", "  PXC "), rec(" EXPR NPHAS ", NPHAS),
                rec("HAP1 1SCALE ", "   1.00000"), rec("HAP1 1PREFOR", PREFOR), rec("LNCN  1", "  12"),
                rec("LEQV SCAL  1", "    1    2")});
  // ASSERT stops here, so the record checks below never run on a failed conversion.
  ASSERT_EQ(run.r.status, 0) << run.r.out << run.r.err;
  expect_converted(run, "3");
  EXPECT_TRUE(test::has(run.r.out, "The EXP file was converted to version 6\n")) << run.r.out;
  // Old records become new ones. SCALE becomes PHSFR and PREFOR becomes PREFO1, and the old LEQV
  // SCAL record reappears under PHSFR. NAXIS is added, and the 7-character LNCN key comes back
  // padded to 12 with "  12" rewritten as "  1  2".
  const std::pair<std::string, std::string> expected[] = {
      {"LNCN  1     ", "  1  2"},
      {"HAP1 1PHSFR ", "   1.00000"},
      {"HAP1 1PREFO1", PREFO1},
      {"HAP1 1NAXIS ", "    1"},
      {"LEQV PHSFR 1", "    1    2"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(run.value(key), value) << key;
  // The replaced records must be gone, not left alongside the new ones.
  for (const char* gone : {"HAP1 1SCALE ", "HAP1 1PREFOR", "LEQV SCAL  1"}) EXPECT_EQ(run.value(gone), "<missing>") << gone;
}

TEST(OldLayout, VersionZeroWithoutVersionOrEndRecordIsConverted) {
  OldRun run;
  // The 5 in this old record is carried into the new BAKGD record. Exactly five of the six old
  // values survive: four on BAKGD1 and the fifth on BAKGD2, while 0.6E+01 is dropped.
  const std::string bakgd1 = "   0.100000E+01   0.200000E+01   0.300000E+01  5  Y    0    N";
  convert(run, {rec(DESCR, "  Version zero"), rec(" EXPR  NATYP", "    3"),
                rec(" EXPR ATYP 1", old_atom_type("  FE", "ABCDEFGHIJK", "1234567")),
                rec(" EXPR ATYP 2", old_atom_type("  O", "LMNOPQRSTUV", "")),
                // blank from column 33 on, yet still in the old form
                rec(" EXPR ATYP 3", "  C       QQQQQQQQQQQQQQQQQQQQQQ"), rec(" EXPR FFAC1A", "old form factor"),
                rec(" EXPR FFAC2A", "old form factor"), rec(" EXPR  NHST ", "    1"), rec(" EXPR  HTYP1", "  PXC "),
                rec(" EXPR NPHAS ", NPHAS), rec("HST  1BAKGD1", bakgd1),
                rec("HST  1BAKGD2", "     0.4000E+01     0.5000E+01     0.6000E+01"), rec("HST  1EXTPOW", "  0.5"),
                rec("HAP1 1SCALE ", "   1.00000"), rec("HAP1 1PREFOR", PREFOR)});
  ASSERT_EQ(run.r.status, 0) << run.r.out << run.r.err;
  expect_converted(run, "0");
  // Worked example from old_atom_type: FE's "ABCDEFGHIJK" moves from columns 51–61 to 11–21, and
  // "1234567" moves from 62–68 to 26–32. The 40 dropped columns vanish, and ATYP 3, blank after
  // its filler, is left with just its name.
  const std::pair<std::string, std::string> expected[] = {
      {" EXPR ATYP 1", "  FE      ABCDEFGHIJK    1234567"},
      {" EXPR ATYP 2", "  O       LMNOPQRSTUV"},
      {" EXPR ATYP 3", "  C"},
      {"HST  1BAKGD ", "    1    5    Y    0    N"},
      {"HST  1BAKGD1", "   0.100000E+01   0.200000E+01   0.300000E+01   0.400000E+01"},
      {"HST  1BAKGD2", "   0.500000E+01"},
      {"HAP1 1EXTPOW", "  0.5"},
      {"HAP1 1PHSFR ", "   1.00000"},
      {"HAP1 1PREFO1", PREFO1},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(run.value(key), value) << key;
  // One AFAC record is expected per atom type; only whether it exists is checked, not its content.
  for (const char* afac : {" AFAC FE    ", " AFAC  O    ", " AFAC  C    "}) EXPECT_NE(run.value(afac), "<missing>") << afac;
  // No record keyed " EXPR FFAC..." may remain, so the old form-factor records are removed rather
  // than kept.
  for (const auto& line : run.recs) EXPECT_NE(line.substr(0, 10), " EXPR FFAC") << line;
}

// Not every file without the end record is an old one.
TEST(OldLayout, AVersionFourFileWithoutTheEndRecordIsStillIncomplete) {
  OldRun run;
  convert(run, {rec(DESCR, "  Version four"), rec(VERSION, "    4")});
  // Version 4 is past the old layouts, so the missing end record fails the run with status 1
  // instead of triggering conversion.
  EXPECT_EQ(run.r.status, 1) << run.r.out;
  EXPECT_TRUE(test::has(run.r.out, " *** ERROR - Experiment file is incomplete ***\n")) << run.r.out;
  // The file is left at version 4, with no conversion written.
  EXPECT_EQ(run.value(VERSION), "    4");
}

}  // namespace
}  // namespace vorn
