/*
 * Tests the space-group symbol interpreter INTSGSYM, both through test::interpret and by direct
 * calls that write to output units. Table-driven cases check the SymCom fields and stored
 * operators for accepted symbols, and the exact two-line error report for rejected ones. capture
 * runs a call against a scratch unit and reads back every line written to it, so the printed
 * listings can be compared line by line. A final sweep over 237 short symbols checks the operator
 * count per Laue class and group closure for each.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "editors/phase/spacegroup.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "tests/phase/sg_check.h"

namespace vorn {
namespace {

using test::interpret;

// Renders stored operators 1 through NOPS as text triplets such as "-x,y+1/2,-z+1/2", so whole
// operator lists compare as string vectors.
std::vector<std::string> triplets(const SymCom& s) {
  std::vector<std::string> out;
  for (int k = 1; k <= s.NOPS; ++k) out.push_back(triplet(unpack_op(s.OPS, k)));
  return out;
}

// Everything written on a unit while f runs (the unit is a scratch file).
template <class F>
std::vector<std::string> capture(F f, int unit = 31) {
  // The scratch unit is opened with an empty name; a failed open is only recorded as a test
  // failure, and f still runs.
  EXPECT_EQ(unit_open(unit, "", FileStatus::Scratch, Access::Sequential), IO_OK);
  f(unit);
  // Rewinding is required so reading starts at the first written line; otherwise the read would
  // begin at the end and return nothing.
  unit_rewind(unit);
  std::vector<std::string> lines;
  std::string line;
  while (unit_read_line(unit, line) == IO_OK) lines.push_back(line);
  unit_close(unit);
  return lines;
}

// Expected values of the SymCom fields LAUE, UNIQAX, CENTRO, LATTYP, NCENT and POLAR for one
// symbol.
struct Accepted {
  const char* symbol;
  int laue, uniqax, centro, lattyp, ncent, polar;
  std::vector<std::string> ops;  // the stored operators in order; empty: not checked here
};

// Spellings of one group must agree: "P 21/c", "p 21/c", "P21/c", "P 21/C", "P\t21/c" and "P 1
// 21/c 1" all give unique axis 2. Moving the screw axis, as in "P 21/c 1 1", gives unique axis 1.
// "R -3 c" on hexagonal axes has LATTYP 7 with three centring vectors, while the R suffix gives
// LATTYP 1 and one. Centric groups store one operator of each inversion pair, so P 21/c lists two.
const std::vector<Accepted> kAccepted = {
    {"P 1", 1, 0, 0, 1, 1, 7, {"x,y,z"}},
    {"P -1", 1, 0, 1, 1, 1, 0, {"x,y,z"}},
    {"P 21/c", 2, 2, 1, 1, 1, 0, {"x,y,z", "-x,y+1/2,-z+1/2"}},
    {"p 21/c", 2, 2, 1, 1, 1, 0, {"x,y,z", "-x,y+1/2,-z+1/2"}},
    {"P21/c", 2, 2, 1, 1, 1, 0, {"x,y,z", "-x,y+1/2,-z+1/2"}},
    {"P 21/C", 2, 2, 1, 1, 1, 0, {"x,y,z", "-x,y+1/2,-z+1/2"}},
    {"P 1 21/c 1", 2, 2, 1, 1, 1, 0, {"x,y,z", "-x,y+1/2,-z+1/2"}},
    {"P 21/c 1 1", 2, 1, 1, 1, 1, 0, {"x,y,z", "x+1/2,-y,-z+1/2"}},
    {"P 1 1 21/a", 2, 3, 1, 1, 1, 0, {"x,y,z", "-x+1/2,-y,z+1/2"}},
    {"P n a 21", 3, 0, 0, 1, 1, 4, {"x,y,z", "-x+1/2,y+1/2,z+1/2", "x+1/2,-y+1/2,z", "-x,-y,z+1/2"}},
    {"P c c 2", 3, 0, 0, 1, 1, 4, {}},
    {"R -3 c", 9, -1, 1, 7, 3, 0,
     {"x,y,z", "-y,x-y,z", "-x+y,-x,z", "-x+y,y,z+1/2", "-y,-x,z+1/2", "x,x-y,z+1/2"}},
    {"R -3 c R", 7, 0, 1, 1, 1, 0,
     {"x,y,z", "z,x,y", "y,z,x", "y+1/2,x+1/2,z+1/2", "z+1/2,y+1/2,x+1/2", "x+1/2,z+1/2,y+1/2"}},
    {"R 3 R", 6, 0, 0, 1, 1, 8, {"x,y,z", "z,x,y", "y,z,x"}},
    {"R 3 m H", 9, -1, 0, 7, 3, 4, {}},
    {"F m -3 m", 14, 0, 1, 6, 4, 0, {}},
    {"I -4 3 d", 14, 0, 0, 5, 2, 0, {}},
    {"P 63/m m c", 12, 0, 1, 1, 1, 0, {}},
    {"P 4/m m m", 5, 0, 1, 1, 1, 0, {}},
    {"P\t21/c", 2, 2, 1, 1, 1, 0, {"x,y,z", "-x,y+1/2,-z+1/2"}},
    // characters after the fourth field are never looked at
    {"P 1 1 1 #", 1, 0, 0, 1, 1, 7, {"x,y,z"}},
};

// An empty closure_fault string means the stored operators close into a group. The ops list is
// compared only when the table gives one.
TEST(Intsgsym, AcceptedSymbols) {
  for (const Accepted& c : kAccepted) {
    SCOPED_TRACE(c.symbol);
    SymCom s = interpret(c.symbol);
    EXPECT_EQ(s.LAUE, c.laue);
    EXPECT_EQ(s.UNIQAX, c.uniqax);
    EXPECT_EQ(s.CENTRO, c.centro);
    EXPECT_EQ(s.LATTYP, c.lattyp);
    EXPECT_EQ(s.NCENT, c.ncent);
    EXPECT_EQ(s.POLAR, c.polar);
    if (!c.ops.empty()) {
      EXPECT_EQ(triplets(s), c.ops);
    }
    EXPECT_EQ(test::closure_fault(s), "");
  }
}

// Each stored operator is a 15-element column. Elements 1-9 are the matrix by columns and 10-12
// the translation in twelfths, so 1/2 is stored as 6. Elements 13-14 are codes and 15 is a flag.
// For -x,y+1/2,-z+1/2 the matrix diagonal is -1,1,-1 and the translation is 0,6,6.
TEST(Intsgsym, OpsPacking) {
  SymCom s = interpret("P 21/c");
  ASSERT_EQ(s.NOPS, 2);
  // -x,y+1/2,-z+1/2 by columns, translations in twelfths, codes, flag
  const int want[15] = {-1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 6, 6, -139, 78, 5};
  for (int e = 1; e <= 15; ++e) EXPECT_EQ(s.OPS(e, 2), want[e - 1]) << "element " << e;
  EXPECT_EQ(s.OPS(13, 1), 193);
  EXPECT_EQ(s.OPS(15, 1), 0);

  SymCom f = interpret("F m -3 m");
  EXPECT_EQ(f.NOPS, 24);
  // The general multiplicity is stored operators × centring vectors × (2 if centric). For F m -3 m
  // this is 24 × 4 × 2 = 192.
  EXPECT_EQ(f.NOPS * f.NCENT * (f.CENTRO + 1), 192);
  // Each CENTV column is one centring vector. Column 2 is (0,1/2,1/2), and column 1 is the zero
  // vector.
  const float centv[3][4] = {{0, 0, 0.5f, 0.5f}, {0, 0.5f, 0, 0.5f}, {0, 0.5f, 0.5f, 0}};
  for (int i = 1; i <= 3; ++i)
    for (int v = 1; v <= 4; ++v) EXPECT_EQ(f.CENTV(i, v), centv[i - 1][v - 1]);
  for (int k = 1; k <= f.NOPS; ++k) EXPECT_GE(f.OPS(15, k), 0) << k;
}

struct Rejected {
  const char* symbol;
  const char* message;
};

// Messages are compared verbatim after padding, so any change to the wording in INTSGSYM breaks
// these cases. Several symbols share a message, for example "P 2m", "P 6H" and "P 6." all give the
// rotation-construction error.
const std::vector<Rejected> kRejected = {
    {"P 2 2", "3 fields are legal only in R & m3 cubic groups"},
    {"P 4 4 m", "A 4-axis not in the 2nd operator field"},
    {"1 2 3", "Illegal Lattice type, not P, A, B, C, I, F or R"},
    {"P", "Less than 2 operator fields were found"},
    {"P 1 #", "Illegal character in the space group symbol"},
    {"A 4/m m m", "A or B centered tetragonal?   IMPOSSIBLE"},
    {"P a 2 2", "An A-glide mirror normal to A"},
    {"P 2 b 2", "A B-glide mirror normal to B"},
    {"P 2 2 c", "A C-glide mirror normal to C"},
    {"P -4 3 d", "Syntax error. Expected I-43d at this point."},
    {"R 4", "Rhombohedral lattice without a 3-axis"},
    {"P -m", "Minus sign does not preceed 1, 2, 3, 4 or 6"},
    {"P d d 2", "D-glide in a primitive lattice"},
    {"P 6 6 m", "A 6-axis not in the 2nd operator field"},
    {"P 2m", "Improper construction of a rotation operator"},
    {"P 6H", "Improper construction of a rotation operator"},
    {"P 6.", "Improper construction of a rotation operator"},
    {"P 2/1/", "No mirror following a /"},
    {"P -2", "The 2bar operator is not allowed"},
    {"P 5", "Either a 5-axis anywhere or a 3-axis in field"},
    {"P /m", "Either a 5-axis anywhere or a 3-axis in field"},
    {"P 3 1 3", "Either a 5-axis anywhere or a 3-axis in field"},
    {"P .", "Character outside the range of operator symbols"},
    {"P 2 p 2", "Character outside the range of operator symbols"},
    {"P 41 41 41", "A 4-axis not in the 2nd operator field"},
    {"P 6 3 2", "More than 24 matrices needed to define group"},
};

// The description unit is 0 and the error unit is u. A rejected symbol must set UNIQAX to 4 and
// write exactly two lines: the symbol padded to 20 and the message padded to 48.
TEST(Intsgsym, RejectedSymbolsReportTheirMessage) {
  for (const Rejected& c : kRejected) {
    SCOPED_TRACE(c.symbol);
    SymCom s;
    SymWork w;
    std::vector<std::string> lines = capture([&](int u) { INTSGSYM(c.symbol, s, 0, u, w); });
    EXPECT_EQ(s.UNIQAX, 4);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], " ****** Error processing symbol " + fit(c.symbol, 20));
    EXPECT_EQ(lines[1], " " + fit(c.message, 48));
  }
}

// With both units zero, a rejected symbol writes nothing on unit 31 yet is still marked by UNIQAX
// 4.
TEST(Intsgsym, SilentWhenBothUnitsAreZero) {
  std::vector<std::string> lines = capture([&](int) {
    SymCom s;
    SymWork w;
    INTSGSYM("P 2 2", s, 0, 0, w);
    EXPECT_EQ(s.UNIQAX, 4);
  });
  EXPECT_TRUE(lines.empty());
}

// Passes the same unit for the listing and for errors, so both kinds of output arrive interleaved
// in the order written.
std::vector<std::string> description(const std::string& symbol) {
  SymCom s;
  SymWork w;
  return capture([&](int u) { INTSGSYM(symbol, s, u, u, w); });
}

// The multiplicity 4 is 2 stored operators × 1 centring vector × 2 for the centre. Operators print
// two to a line, followed by a closing " " line.
TEST(Intsgsym, DescriptionOfP21c) {
  const std::vector<std::string> want = {
      "",
      " Space group P 21/c              ",
      " The lattice is centric   primitive monoclinic    Laue symmetry 2/m   ",
      "  Multiplicity of a general site is   4",
      "  The unique axis is b",
      "  The symmetry of the point 0,0,0 contains 1bar",
      "",
      " The equivalent positions are:",
      "",
      " ( 1)    X      Y      Z   ( 2)    -X  1/2+Y  1/2-Z ",
      " ",
  };
  EXPECT_EQ(description("P 21/c"), want);
}

// Pna21 is acentric with 4 stored operators, which print as two lines of two. The polar direction
// z appears as an arbitrary-origin line.
TEST(Intsgsym, DescriptionOfPna21) {
  const std::vector<std::string> want = {
      "",
      " Space group P n a 21            ",
      " The lattice is acentric   primitive orthorhombic  Laue symmetry mmm   ",
      "  Multiplicity of a general site is   4",
      "  The location of the origin is arbitrary in z  ",
      "",
      " The equivalent positions are:",
      "",
      " ( 1)    X      Y      Z   ( 2) 1/2-X  1/2+Y  1/2+Z ",
      " ( 3) 1/2+X  1/2-Y     Z   ( 4)    -X     -Y  1/2+Z ",
      " ",
  };
  EXPECT_EQ(description("P n a 21"), want);
}

TEST(Intsgsym, DescriptionLinesPerLaueClass) {
  // three operators a line from Laue class 6 on; the single triclinic operator on its own line
  std::vector<std::string> r = description("R -3 c");
  // The last line is the closing " ", so the operator lines are counted back from the end.
  ASSERT_GE(r.size(), 3u);
  EXPECT_EQ(r[r.size() - 3], " ( 1)    X      Y      Z   ( 2)    -Y     X-Y    Z   ( 3)    Y-X    -X     Z  ");
  EXPECT_EQ(r[r.size() - 2], " ( 4)    Y-X    Y   1/2+Z  ( 5)    -Y     -X  1/2+Z  ( 6)    X      X-Y 1/2+Z ");
  std::vector<std::string> p = description("P 1");
  ASSERT_GE(p.size(), 3u);
  EXPECT_EQ(p[p.size() - 6], "  The location of the origin is arbitrary in xyz");
  EXPECT_EQ(p[p.size() - 2], " ( 1)    X      Y      Z  ");
  std::vector<std::string> rr = description("R 3 R");
  // R 3 R on rhombohedral axes is polar along the body diagonal, so its arbitrary-origin line
  // reads 111.
  EXPECT_EQ(rr[4], "  The location of the origin is arbitrary in 111");
}

// The conflict report comes before the listing and the error header comes after it. The listing
// itself shows 4 stored operators and a multiplicity of 8 (4 × 2 for the centre).
TEST(Intsgsym, TranslationConflictIsReportedAfterTheDescription) {
  SymCom s;
  std::vector<std::string> lines = description("P 1 21/c m");
  const std::vector<std::string> want = {
      " Operator  3 generates Matrix  3 which has a translation conflict with matrix  2",
      "  Matrix  3 is   1  0  0   0 -1  0   0  0  1 0.00 0.00 0.50     6.0",
      "  Matrix  2 is  -1  0  0   0  1  0   0  0 -1 0.00 0.50 0.00    72.0",
      "",
      " Space group P 1 21/c m          ",
      " The lattice is centric   primitive orthorhombic  Laue symmetry mmm   ",
      "  Multiplicity of a general site is   8",
      "  The symmetry of the point 0,0,0 contains 1bar",
      "",
      " The equivalent positions are:",
      "",
      " ( 1)    X      Y      Z   ( 2)    -X  1/2+Y     -Z ",
      " ( 3)    X      Y      -Z  ( 4)    -X  1/2+Y     Z  ",
      " ",
      " ****** Error processing symbol P 1 21/c m          ",
      " A translation conflict between operators        ",
  };
  EXPECT_EQ(lines, want);
  SymWork w;
  // Even when nothing is printed, the translation conflict still marks the result as rejected.
  INTSGSYM("P 1 21/c m", s, 0, 0, w);
  EXPECT_EQ(s.UNIQAX, 4);
}

// The usual short symbol of every space-group type: each must be accepted without a
// translation conflict, store half its Laue group and close into a group.
const char* const kAllGroups[] = {
    "P 1", "P -1",
    "P 2", "P 21", "C 2", "P m", "P c", "C m", "C c", "P 2/m", "P 21/m", "C 2/m", "P 2/c", "P 21/c", "C 2/c",
    "P 2 2 2", "P 2 2 21", "P 21 21 2", "P 21 21 21", "C 2 2 21", "C 2 2 2", "F 2 2 2", "I 2 2 2",
    "I 21 21 21", "P m m 2", "P m c 21", "P c c 2", "P m a 2", "P c a 21", "P n c 2", "P m n 21",
    "P b a 2", "P n a 21", "P n n 2", "C m m 2", "C m c 21", "C c c 2", "A m m 2", "A b m 2", "A m a 2",
    "A b a 2", "F m m 2", "F d d 2", "I m m 2", "I b a 2", "I m a 2", "P m m m", "P n n n", "P c c m",
    "P b a n", "P m m a", "P n n a", "P m n a", "P c c a", "P b a m", "P c c n", "P b c m", "P n n m",
    "P m m n", "P b c n", "P b c a", "P n m a", "C m c m", "C m c a", "C m m m", "C c c m", "C m m a",
    "C c c a", "F m m m", "F d d d", "I m m m", "I b a m", "I b c a", "I m m a",
    "P 4", "P 41", "P 42", "P 43", "I 4", "I 41", "P -4", "I -4", "P 4/m", "P 42/m", "P 4/n", "P 42/n",
    "I 4/m", "I 41/a", "P 4 2 2", "P 4 21 2", "P 41 2 2", "P 41 21 2", "P 42 2 2", "P 42 21 2",
    "P 43 2 2", "P 43 21 2", "I 4 2 2", "I 41 2 2", "P 4 m m", "P 4 b m", "P 42 c m", "P 42 n m",
    "P 4 c c", "P 4 n c", "P 42 m c", "P 42 b c", "I 4 m m", "I 4 c m", "I 41 m d", "I 41 c d",
    "P -4 2 m", "P -4 2 c", "P -4 21 m", "P -4 21 c", "P -4 m 2", "P -4 c 2", "P -4 b 2", "P -4 n 2",
    "I -4 m 2", "I -4 c 2", "I -4 2 m", "I -4 2 d", "P 4/m m m", "P 4/m c c", "P 4/n b m", "P 4/n n c",
    "P 4/m b m", "P 4/m n c", "P 4/n m m", "P 4/n c c", "P 42/m m c", "P 42/m c m", "P 42/n b c",
    "P 42/n n m", "P 42/m b c", "P 42/m n m", "P 42/n m c", "P 42/n c m", "I 4/m m m", "I 4/m c m",
    "I 41/a m d", "I 41/a c d",
    "P 3", "P 31", "P 32", "R 3", "P -3", "R -3", "P 3 1 2", "P 3 2 1", "P 31 1 2", "P 31 2 1",
    "P 32 1 2", "P 32 2 1", "R 3 2", "P 3 m 1", "P 3 1 m", "P 3 c 1", "P 3 1 c", "R 3 m", "R 3 c",
    "P -3 1 m", "P -3 1 c", "P -3 m 1", "P -3 c 1", "R -3 m", "R -3 c",
    "P 6", "P 61", "P 65", "P 62", "P 64", "P 63", "P -6", "P 6/m", "P 63/m", "P 6 2 2", "P 61 2 2",
    "P 65 2 2", "P 62 2 2", "P 64 2 2", "P 63 2 2", "P 6 m m", "P 6 c c", "P 63 c m", "P 63 m c",
    "P -6 m 2", "P -6 c 2", "P -6 2 m", "P -6 2 c", "P 6/m m m", "P 6/m c c", "P 63/m c m", "P 63/m m c",
    "P 2 3", "F 2 3", "I 2 3", "P 21 3", "I 21 3", "P m -3", "P n -3", "F m -3", "F d -3", "I m -3",
    "P a -3", "I a -3", "P 4 3 2", "P 42 3 2", "F 4 3 2", "F 41 3 2", "I 4 3 2", "P 43 3 2", "P 41 3 2",
    "I 41 3 2", "P -4 3 m", "F -4 3 m", "I -4 3 m", "P -4 3 n", "F -4 3 c", "I -4 3 d", "P m -3 m",
    "P n -3 n", "P m -3 n", "P n -3 m", "F m -3 m", "F m -3 c", "F d -3 m", "F d -3 c", "I m -3 m",
    "I a -3 d",
    "R 3 R", "R -3 R", "R 3 2 R", "R 3 m R", "R 3 c R", "R -3 m R", "R -3 c R",
};
// Pins the table at 237 entries, the 230 space-group types plus the seven rhombohedral groups also
// given in the R setting. Adding or dropping a symbol fails at compile time.
static_assert(sizeof(kAllGroups) / sizeof(kAllGroups[0]) == 237);

TEST(Intsgsym, EverySpaceGroupTypeClosesWithoutConflict) {
  // stored operators by Laue class: half the Laue group, the inversion images being left out
  const int half_laue[15] = {0, 1, 2, 4, 4, 8, 3, 6, 3, 6, 6, 6, 12, 12, 24};
  for (const char* symbol : kAllGroups) {
    SCOPED_TRACE(symbol);
    SymCom s;
    SymWork w;
    std::vector<std::string> lines = capture([&](int u) { INTSGSYM(symbol, s, 0, u, w); });
    EXPECT_TRUE(lines.empty()) << lines.front();
    // UNIQAX 4 marks rejection. These two asserts end the iteration before an out-of-range LAUE
    // could index half_laue.
    ASSERT_LE(s.UNIQAX, 3);
    ASSERT_TRUE(s.LAUE >= 1 && s.LAUE <= 14);
    EXPECT_EQ(s.NOPS, half_laue[s.LAUE]);
    EXPECT_EQ(test::closure_fault(s), "");
  }
}

}  // namespace
}  // namespace vorn
