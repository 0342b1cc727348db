// CALCPROF per point for every kind and profile type, over points spread across a peak the
// way a fit walks them (time per point; each iteration is one sweep of 200 points); the
// asymmetric shapes also at asymmetries of one and three widths.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "programs/tanquil/profiles/profiles.h"

namespace {

using namespace vorn;

struct Case {
  const char* name;
  const char* htype;
  int ptype;
  std::vector<float> par;
  float width;  // position units
};

const std::vector<Case> CASES = {
    {"T1", "PNT ", 1, {10, 1, 0.3f, 0.05f, 20}, 0.01f},
    {"T2", "PNT ", 2, {10, 1, 0.3f, 0.04f, 0.4f, 20, 3}, 0.01f},
    {"T3", "PNT ", 3, {10, 1, 0.3f, 0.05f, 20, 3}, 0.01f},
    {"T4", "PNT ", 4, {10, 1, 0.3f, 0.05f, 20, 3}, 0.01f},
    {"T5", "PNT ", 5, {10, 1, 0.3f, 0.05f, 20, 3}, 0.01f},
    {"NC1", "PNC ", 1, {30, 1, 5, 40}, 0.1f},
    {"NC2", "PNC ", 2, {30, 1, 5, 40, 8}, 0.1f},
    {"NC2 asy 1 F", "PNC ", 2, {30, 1, 23, 40, 8}, 0.1f},
    {"NC2 asy 3 F", "PNC ", 2, {30, 1, 69, 40, 8}, 0.1f},
    {"NC1 asy 3 s", "PNC ", 1, {30, 1, 19, 40}, 0.1f},
    {"NC3", "PNC ", 3, {30, 1, 0.02f, 0.01f, 40, 8}, 0.1f},
    {"NC4", "PNC ", 4, {30, 1, 0.02f, 0.01f, 40, 8}, 0.1f},
    {"XC1", "PXC ", 1, {30, 1, 5, 40}, 0.1f},
    {"XC2", "PXC ", 2, {30, 1, 5, 40, 8}, 0.1f},
    {"XC3", "PXC ", 3, {30, 1, 0.02f, 0.01f, 40, 8}, 0.1f},
    {"XC4", "PXC ", 4, {30, 1, 0.02f, 0.01f, 40, 8}, 0.1f},
    {"XC5", "PXC ", 5, {30, 1, 0.02f, 0.01f, 40, 8}, 0.1f},
    {"XC5 low angle", "PXC ", 5, {8, 1, 0.03f, 0.01f, 20, 4}, 0.1f},
    {"XC5 wide", "PXC ", 5, {30, 1, 0.1f, 0.02f, 40, 8}, 0.1f},
    {"XE1", "PXE ", 1, {50, 1, 0.01f}, 0.1f},
    {"XE2", "PXE ", 2, {50, 1, 0.01f, 0.05f}, 0.1f},
};

constexpr int SWEEP = 200;

void profile_points(benchmark::State& state, const Case& c) {
  float par[10] = {};
  for (std::size_t i = 0; i < c.par.size(); ++i) par[i] = c.par[i];
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < SWEEP; ++i) {
      const float dx = c.width * (-5.0f + 10.0f * i / SWEEP);
      float prof, deriv[10];
      CALCPROF(c.htype, 100 * (par[0] + dx), c.ptype, par, dx, prof, deriv);
      sum += prof + deriv[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * SWEEP);
}

const int registered = [] {
  for (const Case& c : CASES)
    benchmark::RegisterBenchmark((std::string("CALCPROF/") + c.name).c_str(), profile_points, c);
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
