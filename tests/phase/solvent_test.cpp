// The solvent scattering editor on small experiment files with one or two histograms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/phase/formfactor.h"
#include "tests/phase/phase_file.h"

namespace vorn::test {
namespace {

// Two histograms, with one histogram-type record holding both types; no solvent record exists yet,
// so each test below starts from the editor's defaults unless it adds one.
const std::vector<std::string> TWO_POWDER = {rec(" EXPR  NHST ", "    2"), rec(" EXPR  HTYP1", "  PXC  PNC ")};

class Solvent : public PhaseFile {
 protected:
  // Closes any file left by an earlier run first, so one test can call this more than once; the
  // script is queued before EDTSOLV because the editor reads its answers from the terminal, and
  // the returned text is everything it wrote.
  std::string run(const std::vector<std::string>& records, const std::string& script) {
    close();
    open(records);
    type(script);
    EDTSOLV(IEXP);
    return take_screen();
  }
};

// With no FSOLV record the table shows zeros, "NN" and damping 0; the header appears twice because
// "C" lists the table again after the change, and only that change creates the record.
TEST_F(Solvent, MissingRecordListsDefaultsAndTheFirstChangeWritesIt) {
  const std::string s = run(TWO_POWDER, "C\n1.5 2\nX\n");
  EXPECT_EQ(count(s, " Editing solvent scattering factors\n"), 1);
  EXPECT_EQ(count(s, "   Asolv     Usolv    ref.flag damp\n"), 2);
  EXPECT_EQ(count(s, "      0.000     0.000       NN    0\n"), 1);
  EXPECT_EQ(count(s, "      1.500     2.000       NN    0\n"), 1);
  EXPECT_EQ(value("HST  1FSOLV "), "     1.500     2.000   NN    0");
}

// The record starts as "NY": "/" keeps every flag, "Y /" sets the first and keeps the second, and
// "y x" gives "YX", so typed letters are stored upper-cased.
TEST_F(Solvent, RefinementFlagsAsTypedUntilASlash) {
  const struct {
    const char *script, *flags;
  } cases[] = {{"V /\nX\n", "NY"}, {"V Y /\nX\n", "YY"}, {"V y x\nX\n", "YX"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    run({TWO_POWDER[0], TWO_POWDER[1], rec("HST  1FSOLV ", "     0.100     0.200   NY    1")}, c.script);
    EXPECT_EQ(value("HST  1FSOLV "), std::string("     0.100     0.200   ") + c.flags + "    1");
  }
}

// "N" moves to histogram 2 and "D 3" changes only its damping, leaving histogram 1 without a
// record; "H 2" selects histogram 2 directly and lists its stored values.
TEST_F(Solvent, NextAndChosenHistogramsHaveTheirOwnRecords) {
  const std::vector<std::string> recs = {TWO_POWDER[0], TWO_POWDER[1],
                                         rec("HST  2FSOLV ", "     0.100     0.200   YY    1")};
  run(recs, "N\nD 3\nX\n");
  EXPECT_EQ(value("HST  2FSOLV "), "     0.100     0.200   YY    3");
  EXPECT_EQ(value("HST  1FSOLV "), "<missing>");
  const std::string s = run(recs, "H 2\nX\n");
  EXPECT_EQ(count(s, "      0.100     0.200       YY    1\n"), 1);
  EXPECT_EQ(count(s, " New histogram selected\n"), 1);
}

TEST_F(Solvent, ConstraintsOnBothParameters) {
  const std::string s = run(TWO_POWDER, "K\nX\nX\nX\n");
  EXPECT_EQ(count(s, " There are no constraints for Asolv coefficients"), 1);
  EXPECT_EQ(count(s, " There are no constraints for Usolv coefficients"), 1);
}

// An empty file gives only the notice, without the options prompt.
TEST_F(Solvent, NoHistogramsNoQuestions) {
  const std::string s = run({}, "");
  EXPECT_EQ(count(s, " No histograms available\n"), 1);
  EXPECT_EQ(count(s, "options"), 0);
}

}  // namespace
}  // namespace vorn::test
