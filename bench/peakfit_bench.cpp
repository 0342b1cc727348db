// The peak refinement on 9000 energy-dispersive points holding 6 pseudo-Voigt peaks on a
// 3-term background: position, intensity and both widths of every peak and the background
// refined, 27 variables. One cycle, and a whole fit of 10 cycles from the start values with
// its set-up. The cycle lines go to /dev/null; the timings go to standard error, each with the
// largest relative error of a peak parameter after the fit (rel_err).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include <benchmark/benchmark.h>

#include "lib/base/array1.h"
#include "lib/base/text.h"
#include "lib/dialog/dialog.h"
#include "programs/tanquil/fit/peakfit.h"
#include "programs/tanquil/profiles/profiles.h"

namespace {

using namespace vorn;

constexpr int NPTS = 9000;
constexpr int NPEAK = 6;

struct Problem {
  Array1<float> x{NPTS}, y{NPTS}, w{NPTS}, yc{NPTS};
  PeakTable truth, start;
  Fixed1<std::string, MAXPEAK> flag;
  Problem() {
    for (int p = 1; p <= NPEAK; ++p) {
      const float pos = 22.0f + 8.0f * static_cast<float>(p);
      truth[p][1] = pos;
      truth[p][2] = 500.0f * static_cast<float>(p);
      truth[p][3] = 0.01f * (1.0f + 0.1f * static_cast<float>(p));  // sig, square keV
      truth[p][4] = 0.15f;                                           // gam, keV
      start[p] = truth[p];
      start[p][1] = pos * 1.002f;
      start[p][2] *= 0.8f;
      start[p][3] *= 1.2f;
      start[p][4] *= 0.8f;
      flag[p] = "YYYYNNNNNN";
    }
    for (int i = 1; i <= NPTS; ++i) {
      x[i] = 20.0f + 0.01f * static_cast<float>(i - 1);
      float v = 50.0f + 0.2f * (x[i] - 20.0f) + 0.001f * (x[i] - 20.0f) * (x[i] - 20.0f);
      for (int p = 1; p <= NPEAK; ++p) {
        float prof = 0.0f, d[MAXPKPAR];
        CALCPROF("PXER", 100.0f * x[i], 2, &truth[p][1], x[i] - truth[p][1], prof, d);
        v += truth[p][2] * prof;
      }
      y[i] = v;
      w[i] = 1.0f / v;
    }
  }
  // Largest relative distance of a fitted peak parameter from the truth.
  double fit(const char* cycles) {
    PeakTable par = start, esd;
    BkgTerms bkg, bkgesd;
    bkg[1] = 40.0f;
    INPCOM.LINE = fit_text(cycles);
    INPCOM.IPOS = 1;
    int ierr = 0;
    REFPKS("PXER", 0.0f, 0.0f, 0.0f, 0.0f, NPTS, x, y, w, yc, 3, bkg, bkgesd, 'Y', NPEAK, 2, par, flag, esd, ierr);
    benchmark::DoNotOptimize(par);
    if (ierr != 0) std::cerr << "refinement failed\n";
    double worst = 0.0;
    for (int p = 1; p <= NPEAK; ++p)
      for (int k = 1; k <= 4; ++k)
        worst = std::max(worst, std::fabs(static_cast<double>(par[p][k] - truth[p][k]) / truth[p][k]));
    return worst;
  }
  static std::string fit_text(const char* s) { return vorn::fit(s, 255); }
};

Problem& problem() {
  static Problem p;
  return p;
}

// The argument is the number of refinement cycles answered.
void BM_Refine(benchmark::State& state) {
  Problem& p = problem();
  const std::string cycles = std::to_string(state.range(0));
  double err = 0.0;
  for (auto _ : state) err = p.fit(cycles.c_str());
  state.counters["rel_err"] = err;
}
BENCHMARK(BM_Refine)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  benchmark::ConsoleReporter reporter;
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
