#include <gtest/gtest.h>

#include <cmath>

#include "lib/numeric/numeric.h"

namespace vorn {
namespace {

// The factor is the float nearest pi/180, not a wider value.
static_assert(DEGFAC == static_cast<float>(3.14159265358979323846 / 180.0));

struct Case {
  const char* what;
  float got;
  float want;
};

TEST(Degree, ExactValues) {
  const Case cases[] = {
      {"SINDEG(30)", SINDEG(30.0f), 0.5f},
      {"COSDEG(60)", COSDEG(60.0f), 0.5f},
      {"TANDEG(45)", TANDEG(45.0f), 1.0f},
      {"COSDEG(180)", COSDEG(180.0f), -1.0f},
      {"AT2DEG(0,0)", AT2DEG(0.0f, 0.0f), 0.0f},
      {"AT2DEG(5,0)", AT2DEG(5.0f, 0.0f), 90.0f},
      {"AT2DEG(-5,0)", AT2DEG(-5.0f, 0.0f), -90.0f},
      {"AT2DEG(0,-1)", AT2DEG(0.0f, -1.0f), 180.0f},
      {"AT2DEG(-1,-1)", AT2DEG(-1.0f, -1.0f), -135.0f},
      {"AT2DEG(1,1)", AT2DEG(1.0f, 1.0f), 45.0f},
      {"ATNDEG(1)", ATNDEG(1.0f), 45.0f},
      {"ATNDEG(-1e30)", ATNDEG(-1.0e30f), -90.0f},
      {"ACSDEG(1.0000001)", ACSDEG(1.0000001f), 0.0f},
      {"ACSDEG(-3)", ACSDEG(-3.0f), 180.0f},
      {"ASNDEG(-2)", ASNDEG(-2.0f), -90.0f},
      {"ASNDEG(5)", ASNDEG(5.0f), 90.0f},
      // Radians rounded to single and divided by the single factor: not quite 30.
      {"ASNDEG(0.5)", ASNDEG(0.5f), 30.0000019f},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(Degree, SingleFactorLeavesRightAnglesSlightlyOff) {
  // 90 * F in double falls short of pi/2 by about 1.2E-8.
  float c = COSDEG(90.0f);
  EXPECT_GT(c, 1.2e-8f);
  EXPECT_LT(c, 1.25e-8f);
  EXPECT_NE(SINDEG(180.0f), 0.0f);
  EXPECT_LT(std::fabs(SINDEG(180.0f)), 3.0e-8f);
}

}  // namespace
}  // namespace vorn
