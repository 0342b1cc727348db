// Trigonometry in degrees. The argument is multiplied by the single-precision factor in double,
// so COSDEG(90) is about 1.2E-8 rather than 0: callers' printed values depend on that.
#include <algorithm>
#include <cmath>

#include "lib/numeric/numeric.h"

namespace vorn {

namespace {
double radians(float x) { return static_cast<double>(x) * static_cast<double>(DEGFAC); }
// Library radians rounded to single first, then divided by the factor in single.
float degrees(double r) { return static_cast<float>(r) / DEGFAC; }
float clamp_unit(float x) { return std::clamp(x, -1.0f, 1.0f); }
}  // namespace

float SINDEG(float x) { return static_cast<float>(std::sin(radians(x))); }
float COSDEG(float x) { return static_cast<float>(std::cos(radians(x))); }
float TANDEG(float x) { return static_cast<float>(std::tan(radians(x))); }

float ASNDEG(float x) { return degrees(std::asin(static_cast<double>(clamp_unit(x)))); }
float ACSDEG(float x) { return degrees(std::acos(static_cast<double>(clamp_unit(x)))); }
float ATNDEG(float x) { return degrees(std::atan(static_cast<double>(x))); }

float AT2DEG(float y, float x) {
  if (x == 0.0f) {
    if (y > 0.0f) return 90.0f;
    if (y < 0.0f) return -90.0f;
    return 0.0f;
  }
  return degrees(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

}  // namespace vorn
