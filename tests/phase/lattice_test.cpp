#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/phase/lattice.h"
#include "editors/phase/spacegroup.h"
#include "tests/dialog/terminal.h"

namespace vorn {
namespace {

TEST(Calcmet, VolumeAndReciprocalMetric) {
  const float cell[3] = {5.43f, 5.43f, 5.43f}, ang[3] = {90, 90, 90};
  float rg[6], vol = -1;
  CALCMET(cell, ang, rg, vol);
  EXPECT_NEAR(vol, 160.103f, 0.0005f);
  EXPECT_NEAR(rg[0], 1.0f / (5.43f * 5.43f), 1e-7f);
  EXPECT_NEAR(rg[3], 0.0f, 1e-7f);

  // hexagonal: the doubled off-diagonal term equals G*11 (gamma* = 60)
  const float hcell[3] = {3.2f, 3.2f, 5.1f}, hang[3] = {90, 90, 120};
  CALCMET(hcell, hang, rg, vol);
  EXPECT_NEAR(rg[3], rg[0], 1e-6f);
  EXPECT_NEAR(rg[0], 4.0f / (3.0f * 3.2f * 3.2f), 1e-6f);
}

TEST(Calcmet, AnImpossibleCellGivesZeroVolumeAndADefinedMetric) {
  const float cell[3] = {1, 1, 1}, ang[3] = {10, 10, 100};  // gamma wider than alpha + beta
  float rg[6] = {7, 7, 7, 7, 7, 7}, vol = -1;
  CALCMET(cell, ang, rg, vol);
  EXPECT_EQ(vol, 0.0f);
  for (float x : rg) EXPECT_EQ(x, 0.0f);
}

}  // namespace
}  // namespace vorn
