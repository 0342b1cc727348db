#include <gtest/gtest.h>

#include "lib/numeric/numeric.h"

namespace vorn {
namespace {

TEST(Degree, Placeholder) { EXPECT_FLOAT_EQ(SINDEG(30.0f), 0.5f); }

}  // namespace
}  // namespace vorn
