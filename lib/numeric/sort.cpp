// Index sort of reals: a quicksort on the index array with an explicit stack. The partition is
// kept exactly as users have always seen it, because the order of equal values shows in listings.
#include <utility>
#include <vector>

#include "lib/numeric/numeric.h"

namespace vorn {

void SORTREAL(int n, const float* a, int* indx) {
  if (n <= 0) return;
  // 1-based views: value of index entry k, and the entry itself.
  auto at = [&](int k) -> int& { return indx[k - 1]; };
  auto val = [&](int k) { return a[at(k) - 1]; };
  for (int k = 1; k <= n; ++k) at(k) = k;

  // The larger part is always the one deferred, so the stack stays near log2(n) ranges.
  std::vector<std::pair<int, int>> pending;
  int l = 1, r = n;
  for (;;) {
    while (r - l >= 2) {
      int m = (l + r) / 2;
      int p = at(m);
      float v = a[p - 1];
      at(m) = at(l);
      int i = l + 1, j = r;
      while (i <= j) {
        if (val(i) <= v) {
          ++i;
          continue;
        }
        while (j >= i && val(j) >= v) --j;
        if (j < i) {
          j = i - 1;
          break;
        }
        std::swap(at(i), at(j));
        --j;
        ++i;
      }
      at(l) = at(j);
      at(j) = p;
      if (2 * j - l - r > 0) {
        pending.emplace_back(l, j - 1);
        l = j + 1;
      } else {
        pending.emplace_back(j + 1, r);
        r = j - 1;
      }
    }
    if (r == l + 1 && val(l) - val(r) > 0.0f) std::swap(at(l), at(r));
    if (pending.empty()) return;
    l = pending.back().first;
    r = pending.back().second;
    pending.pop_back();
  }
}

}  // namespace vorn
