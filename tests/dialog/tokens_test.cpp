#include <gtest/gtest.h>

#include "lib/dialog/dialog.h"

namespace vorn {
namespace {

TEST(Tokens, Placeholder) { EXPECT_TRUE(true); }

}  // namespace
}  // namespace vorn
