/*
 * Tests SGPENT, which asks at the terminal for a space-group symbol and stores it in the phase
 * file, and RDPHSYM, which reads a stored symbol back without asking. Each test opens a phase file
 * through PhaseFile with the given records and types all answers before the call. It then checks
 * the stored SG SYM record, the SPGSYM and SYMCOM results, and the printed prompts, errors and
 * group description.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/phase/spacegroup.h"
#include "lib/base/text.h"
#include "tests/phase/phase_file.h"

namespace vorn {
namespace {

using test::count;
using test::PhaseFile;

// First line of the symbol prompt; counting it in the screen text tells how many times the symbol
// was asked for.
const char* const kQuestion = " Enter space group symbol (ex:  P n a 21, P 42/n c m, R -3 c, P 42/m,";

class Sgpent : public PhaseFile {};

TEST_F(Sgpent, TypedSymbolsAreStoredNormalised) {
  struct Case {
    const char* typed;
    const char* stored;
    int laue;
  };
  // The stored record has two leading blanks and a normalised symbol, for example "p 21/C" becomes
  // "  P 21/c" with Laue class 2. Case is fixed per field and text after "!" is dropped.
  const Case cases[] = {
      {"p 21/C", "  P 21/c", 2},
      {"r -3 m r", "  R -3 m R", 7},
      {"  P 1", "  P 1", 1},
      {"P N A 21", "  P n a 21", 3},
      {"i 41/A m D  ! comment", "  I 41/a m d", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    open({"CRS1  PNAM  Test phase"});
    type(std::string(c.typed) + "\n");
    SGPENT(IEXP, 6, "CRS1  ");
    EXPECT_EQ(value("CRS1  SG SYM"), c.stored);
    // SPGSYM.SGSYM holds the symbol without the two record blanks, padded to the 20-column field.
    EXPECT_EQ(SPGSYM.SGSYM, fit(std::string(c.stored).substr(2), 20));
    EXPECT_EQ(SYMCOM.LAUE, c.laue);
    std::string s = take_screen();
    EXPECT_NE(s.find(" No space group information found"), std::string::npos);
    EXPECT_NE(s.find(" Space group " + SPGSYM.SGSYM), std::string::npos);  // the description
  }
}

TEST_F(Sgpent, NewPhaseMustBeGivenASymbol) {
  open({});
  // A phase with no stored symbol refuses "/" and the blank line, rejects "P 2 2" through the
  // interpreter, and finally takes "P 21/c".
  type("/\n\nP 2 2\nP 21/c\n");
  SGPENT(IEXP, 6, "CRS2  ");
  EXPECT_EQ(value("CRS2  SG SYM"), "  P 21/c");
  std::string s = screen();
  EXPECT_EQ(count(s, " *** A space group symbol must be given - ERROR - ***"), 1);
  // the slash, the blank line, the rejected and the accepted symbol: four questions
  EXPECT_EQ(count(s, kQuestion), 4);
  EXPECT_EQ(count(s, "R -3 m R for rhombohedral setting)"), 4);
  // With nothing stored there is nothing to keep, so the prompt never offers "/".
  EXPECT_EQ(count(s, "( / if OK)"), 0);
  EXPECT_NE(s.find(" ****** Error processing symbol P 2 2"), std::string::npos);
  EXPECT_NE(s.find(" 3 fields are legal only in R & m3 cubic groups"), std::string::npos);
}

TEST_F(Sgpent, SlashKeepsTheStoredSymbolAndShowsIt) {
  open({"CRS1  SG SYM  F m -3 m"});
  // "P 2 b 2" is interpreted and described, but the following "/" keeps the stored F m -3 m. So
  // the prompt with the "/" option appears twice, and SYMCOM ends up describing F m -3 m.
  type("P 2 b 2\n/\n");
  SGPENT(IEXP, 6, "CRS1  ");
  EXPECT_EQ(value("CRS1  SG SYM"), "  F m -3 m");
  EXPECT_EQ(SYMCOM.LAUE, 14);
  EXPECT_EQ(SYMCOM.NOPS, 24);
  std::string s = screen();
  EXPECT_NE(s.find(" The space group for this phase is :F m -3 m"), std::string::npos);
  EXPECT_NE(s.find(" A B-glide mirror normal to B"), std::string::npos);
  EXPECT_EQ(count(s, "R -3 m R for rhombohedral setting)  ( / if OK)"), 2);
  const std::size_t kept = s.find(" Space group information not changed");
  ASSERT_NE(kept, std::string::npos);
  // The description printed after the "not changed" notice must be that of the kept group.
  EXPECT_NE(s.find(" Space group F m -3 m", kept), std::string::npos);
}

TEST_F(Sgpent, RdphsymReadsTheWholeTwentyColumns) {
  // Inner blanks fill the full 20 columns, so the read must not stop at the first gap.
  const std::string symbol = "P    4/m    -3   2/m";
  ASSERT_EQ(symbol.size(), 20u);
  open({"CRS3  SG SYM  " + symbol, "CRS4  SG SYM  P 2 2"});
  SymCom s;
  std::string sg;
  RDPHSYM(IEXP, 3, s, sg);
  EXPECT_EQ(sg, symbol);
  EXPECT_EQ(s.LAUE, 14);
  EXPECT_EQ(s.UNIQAX, 0);
  // an invalid stored symbol is not reported, only flagged
  RDPHSYM(IEXP, 4, s, sg);
  EXPECT_EQ(s.UNIQAX, 4);
  EXPECT_EQ(screen(), "");
}

TEST_F(Sgpent, RdphsymStopsOnAPhaseWithoutSymbol) {
  open({"CRS1  PNAM  Test phase"});
  // With no SG SYM record for the phase, RDPHSYM ends the process with exit code 1.
  EXPECT_EXIT(
      {
        SymCom s;
        std::string sg;
        RDPHSYM(IEXP, 1, s, sg);
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace vorn
