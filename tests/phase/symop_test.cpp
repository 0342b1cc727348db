/*
 * Checks the symmetry-operation type: parsing of "x,y,z"-style triplets, its two integer rotation
 * codes, composition with translations kept in twelfths and reduced, storage in and recovery from
 * a column of an ops table, and the table's operation flag for each packed rotation code. The
 * helper op parses a triplet and records a test failure, not an abort, when the parse is refused.
 */
#include "editors/phase/symop.h"

#include <gtest/gtest.h>

#include <set>

#include "editors/phase/sgsym_tables.h"

namespace vorn {
namespace {

SymOp op(const char* text) {
  SymOp o;
  EXPECT_TRUE(parse_triplet(text, o)) << text;
  return o;
}

TEST(SymOp, TheTwoRotationCodes) {
  struct Case {
    const char* rotation;
    int packed, ternary;
  };
  // Expected codes are written out as weighted sums where they are not round; the inversion case
  // shows that negating every entry negates both codes.
  const Case cases[] = {
      {"x,y,z", 193, 6643},
      {"-x,-y,-z", -193, -6643},
      {"-x,y,-z", -139, 1 * -1 + 81 * 1 + 6561 * -1},
      {"x-y,x,z", 81 * (2 - 3) + 9 * 2 + 4, 1 + 3 + 27 * -1 + 6561},
  };
  for (const Case& c : cases) {
    SymOp o = op(c.rotation);
    EXPECT_EQ(o.packed_rotation_code(), c.packed) << c.rotation;
    EXPECT_EQ(o.ternary_rotation_code(), c.ternary) << c.rotation;
  }
}

TEST(SymOp, ProductsKeepTwelfthsReduced) {
  // Applying "x+1/2,-y,z" twice gives a translation of 1, which reduces to the identity.
  EXPECT_EQ(op("x+1/2,-y,z").after(op("x+1/2,-y,z")), SymOp::identity());
  SymOp four = op("-y,x,z+1/4");
  SymOp p = four;
  // Three more applications after the first make four, so z gains 4/4 = 1 and the quarter turn
  // returns to the identity.
  for (int i = 0; i < 3; ++i) p = four.after(p);
  EXPECT_EQ(p, SymOp::identity());
  // q after p: rotate p's translation by q, then add q's
  EXPECT_EQ(triplet(op("-y,x,z").after(op("x+1/4,y,z+1/3"))), "-y,x+1/4,z+1/3");
  EXPECT_EQ(triplet(op("-x+y,-x,z+2/3")), "-x+y,-x,z+2/3");
}

TEST(SymOp, PackingIntoOps) {
  OpsTable ops{};
  SymOp o = op("-x,y+1/2,-z+1/2");
  pack_op(ops, 24, o, 5);
  // Entries 1 to 9 hold the rotation, 10 to 12 the translation in twelfths (1/2 becomes 6), 13 the
  // packed rotation code (-139, as in the rotation-code test) and 15 the last argument to pack_op.
  const int want[15] = {-1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 6, 6, -139, 78, 5};
  for (int e = 1; e <= 15; ++e) EXPECT_EQ(ops(e, 24), want[e - 1]);
  EXPECT_EQ(unpack_op(ops, 24), o);
}

TEST(SymOp, TripletsOutsideTheNotationAreRefused) {
  SymOp o;
  // Refused in turn: empty text, too few and too many parts, an unknown letter, a fraction that is
  // not a whole number of twelfths, an empty part and two letters run together.
  for (const char* bad : {"", "x,y", "x,y,z,x", "x,y,w", "x+1/5,y,z", "x,,z", "xy,y,z"})
    EXPECT_FALSE(parse_triplet(bad, o)) << bad;
}

TEST(OperationFlags, EveryRotationOfTheTableHasItsOwnCode) {
  // one rotation of every flag row, and one that is not in the table
  struct Case {
    const char* rotation;
    int flag;
  };
  const Case cases[] = {{"x,y,z", 0},   {"-y,x-y,z", 0},  {"-x,-y,-z", 7}, {"x-y,x,-z", 7},  {"x,y,-z", 1},
                        {"-x,-y,z", 6}, {"x,-y,z", 2},    {"-x,y,-z", 5},  {"x,x-y,z", 4},   {"-x,-x+y,-z", 3},
                        {"-y,-x,z", 98}, {"y,x,-z", 99},  {"x-y,-y,z", 8}, {"-x+y,y,-z", 12}, {"y,-x+y,z", 16},
                        {"-y,x-y,-z", 23}, {"x-y,y,z", -1}};
  for (const Case& c : cases) EXPECT_EQ(sgtab::operation_flag(op(c.rotation).packed_rotation_code()), c.flag) << c.rotation;
}

}  // namespace
}  // namespace vorn
