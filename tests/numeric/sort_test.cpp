/*
 * Tests SORTREAL, which fills indx with the one-based indices of a in ascending order of value and
 * leaves a unchanged. Fixed cases fix the exact order, ties included. Random, ascending and
 * descending arrays check that indx is a permutation of 1..n that reads a in nondecreasing order.
 * A count of zero or less must leave indx untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "lib/numeric/numeric.h"

namespace vorn {
namespace {

struct SortCase {
  std::vector<float> a;
  std::vector<int> indx;
};

// Expected orders traced by hand through the partition; ties are not in input order.
TEST(SortReal, OrderOfThePartition) {
  const SortCase cases[] = {
      {{7.0f}, {1}},
      {{5.0f, 3.0f}, {2, 1}},
      {{3.0f, 5.0f}, {1, 2}},
      {{4.0f, 4.0f}, {1, 2}},
      {{1.0f, 3.0f, 2.0f, 0.0f}, {4, 1, 3, 2}},
      {{5.0f, 9.0f, 5.0f, 1.0f, 7.0f}, {4, 1, 3, 5, 2}},
      {{2.0f, 1.0f, 2.0f, 1.0f, 2.0f}, {2, 4, 5, 1, 3}},
  };
  for (const SortCase& c : cases) {
    std::vector<float> a = c.a;
    std::vector<int> indx(a.size(), -1);
    // indx starts at -1 so any position the sort fails to fill breaks the comparison.
    SORTREAL(static_cast<int>(a.size()), a.data(), indx.data());
    EXPECT_EQ(indx, c.indx) << "n = " << a.size();
    EXPECT_EQ(a, c.a);
  }
}

TEST(SortReal, EmptyLeavesIndexAlone) {
  int indx[2] = {-7, -8};
  float a[1] = {1.0f};
  // Neither a zero nor a negative count may write to indx.
  SORTREAL(0, a, indx);
  SORTREAL(-3, a, indx);
  EXPECT_EQ(indx[0], -7);
  EXPECT_EQ(indx[1], -8);
}

TEST(SortReal, RandomArraysComeOutSortedPermutations) {
  std::mt19937 gen(12345);
  for (int n : {3, 4, 10, 37, 300, 2000}) {
    for (int levels : {2, 1000}) {  // many ties, then few
      std::uniform_int_distribution<int> pick(0, levels - 1);
      std::vector<float> a(static_cast<std::size_t>(n));
      // Multiples of 0.5 from -3 are exact in float, so equal picks give exactly equal keys; with
      // two levels only -3 and -2.5 occur.
      for (float& x : a) x = static_cast<float>(pick(gen)) * 0.5f - 3.0f;
      const std::vector<float> before = a;
      std::vector<int> indx(a.size());
      SORTREAL(n, a.data(), indx.data());
      EXPECT_EQ(a, before);
      std::vector<int> seen = indx;
      std::sort(seen.begin(), seen.end());
      // The sorted indices must be exactly 1..n, each once.
      for (int k = 0; k < n; ++k) ASSERT_EQ(seen[static_cast<std::size_t>(k)], k + 1) << "n = " << n;
      // Reading a through consecutive indices must never decrease.
      for (int k = 1; k < n; ++k)
        ASSERT_LE(a[static_cast<std::size_t>(indx[k - 1] - 1)], a[static_cast<std::size_t>(indx[k] - 1)])
            << "n = " << n << " at " << k;
    }
  }
  // Already sorted and reversed input: the worst shapes for a naive pivot.
  std::vector<float> up(500), down(500);
  // down holds 500 down to 1, so its ascending order is indices 500 down to 1.
  for (int k = 0; k < 500; ++k) up[k] = static_cast<float>(k), down[k] = static_cast<float>(500 - k);
  std::vector<int> iu(500), id(500);
  SORTREAL(500, up.data(), iu.data());
  SORTREAL(500, down.data(), id.data());
  for (int k = 0; k < 500; ++k) {
    EXPECT_EQ(iu[k], k + 1);
    EXPECT_EQ(id[k], 500 - k);
  }
}

}  // namespace
}  // namespace vorn
