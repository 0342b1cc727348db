/*
 * Checks how profile coefficients are read. The coefficient count comes from the second field of a
 * header record, and four values are read from each numbered record under that header.
 * Coefficients past the count, or in records that are missing, read as zero.
 */
#include <gtest/gtest.h>

#include "lib/base/layout.h"
#include "lib/expfile/prcf.h"
#include "tests/expfile/fixture.h"

namespace vorn {
namespace {

using test::KeyedFile;
using test::rec;

TEST(ProfileRecords, CoefficientsAreThoseTheHeaderCountsAndMissingRecordsReadAsZeros) {
  const std::string four = layout_write("(4E15.6)", 1.0f, 2.0f, 3.0f, 4.0f);
  const std::string more = layout_write("(4E15.6)", 5.0f, 6.0f, 7.0f, 8.0f);
  KeyedFile f({rec("INS  1PRCF1 ", "    2    6   0.00200"), rec("INS  1PRCF11", four), rec("INS  1PRCF12", more),
               rec("INS  1PRCF2 ", "    1    9   0.00200"), rec("INS  1PRCF21", four), rec("ZZZZZZZZZZZZ")});
  ProfileCoefs c;
  prcf_read_coefs(f.unit, "INS  1PRCF1 ", 6, c);
  // The header counts 6, so PRCF11 gives 1 to 4 and PRCF12 gives 5 and 6. Its 7 and 8 are dropped
  // and read as zero.
  const float want[] = {1, 2, 3, 4, 5, 6, 0, 0};  // 7 and 8 are past the count of 6
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(c[i], want[i - 1]) << i;
  // PRCF21 gives coefficients 1 to 4. PRCF22 and PRCF23 are missing, so 5 to 9 are zero.
  prcf_read_coefs(f.unit, "INS  1PRCF2 ", 9, c);  // its second and third records are missing
  for (int i = 5; i <= 9; ++i) EXPECT_EQ(c[i], 0.0f) << i;
  EXPECT_EQ(c[4], 4.0f);
  EXPECT_EQ(prcf_header("    2    6   0.00200").ncof, 6);
  // A count above MAXPRCF is cut to MAXPRCF.
  EXPECT_EQ(prcf_header("    2   99   0.00200").ncof, MAXPRCF);
}

}  // namespace
}  // namespace vorn
