#include "editors/phase/symop.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(SymOp, Codes) {
  SymOp id = SymOp::identity();
  EXPECT_EQ(id.packed_rotation_code(), 193);
  EXPECT_EQ(id.ternary_rotation_code(), 6643);
}

}  // namespace
}  // namespace vorn
