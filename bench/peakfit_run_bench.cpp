// Whole runs, side by side: TANQUIL fitting 6 pseudo-Voigt peaks with their Ka2 partners and a
// 3-term background to a 9000-point X-ray scan (27 variables, to convergence: 50 cycles asked,
// the converged ones cost no pass), and Debian's cfityk running the same fit (the same points,
// peaks, partners and background, its fit run to convergence) from a script. Each iteration
// starts the program, feeds it its input and waits for its end; the time is the CPU time of
// the program (user and system, from wait4), its wall time a counter. The last benchmark runs
// the two one after the other in each iteration and gives TANQUIL's CPU time over cfityk's.
// The TANQUIL binary is the one built here unless VORN_TANQUIL names another, so an earlier
// build can be timed beside this one; cfityk is skipped when it is not installed.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "lib/base/array1.h"
#include "lib/base/text.h"
#include "programs/tanquil/fit/peakfit.h"
#include "programs/tanquil/profiles/profiles.h"

extern char** environ;

namespace {

using namespace vorn;

constexpr int NPTS = 9000;
constexpr int NPEAK = 6;
constexpr float X0 = 20.0f, STEP = 0.01f;  // degrees 2-theta
constexpr float WAVE1 = 1.5406f, WAVE2 = 1.5444f, KRATIO = 0.5f;

struct Peak {
  float pos, area, sig, gam;  // sig in square hundredths of a degree, gam in hundredths
};
constexpr Peak TRUTH[NPEAK] = {{30.0f, 20000.0f, 64.0f, 6.0f},  {42.0f, 12000.0f, 70.0f, 7.0f},
                               {55.0f, 30000.0f, 77.0f, 8.0f},  {68.0f, 9000.0f, 85.0f, 9.0f},
                               {80.0f, 15000.0f, 95.0f, 10.0f}, {95.0f, 6000.0f, 110.0f, 12.0f}};

std::string dir() {
  static std::string d = [] {
    char t[] = "/tmp/vornrunXXXXXX";
    return std::string(mkdtemp(t) ? t : "/tmp");
  }();
  return d;
}

void write_file(const std::string& name, const std::string& text) {
  std::FILE* f = std::fopen((dir() + "/" + name).c_str(), "wb");
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

// Records of a keyed file: 80 characters and CR LF each.
std::string records(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += fit(l, 80) + "\r\n";
  return out;
}

std::string format(const char* f, double a, double b = 0.0, double c = 0.0, double d = 0.0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, f, a, b, c, d);
  return buf;
}

// The scan (TANQUIL's FXY raw file and cfityk's x y sigma columns), both programs' inputs.
void write_inputs() {
  static bool done = false;
  if (done) return;
  done = true;
  std::vector<std::string> raw = {"Benchmark scan", "Instrument parameter file: run.prm",
                                  "BANK 1 9000 9000 CONS 2000 1 0 0 FXY"};
  std::string dat;
  unsigned seed = 12345u;
  for (int i = 0; i < NPTS; ++i) {
    const float x = X0 + STEP * static_cast<float>(i);
    const float t = x - X0;
    double y = 50.0 + 0.2 * t - 0.001 * t * t;
    for (const Peak& p : TRUTH) {
      float par[10] = {p.pos, p.area, 0.0f, p.sig, p.gam, 0, 0, 0, 0, 0}, prof = 0.0f, d[10];
      CALCPROF("PXCR", 100.0f * x, 2, par, x - p.pos, prof, d);
      y += p.area * prof;
      float dd = 0.0f;
      const float dsp = CALCDSP("PXC", 1.0f, 0.0f, 0.0f, WAVE1, 100.0f * p.pos, dd);
      const float pos2 = CALCPKPOS("PXC", 1.0f, 0.0f, 0.0f, WAVE2, dsp) / 100.0f;
      CALCPROF("PXCR", 100.0f * x, 2, par, x - pos2, prof, d);
      y += KRATIO * p.area * prof;
    }
    // Counting noise of a fixed sequence, so every run fits the same numbers.
    seed = seed * 1103515245u + 12345u;
    const double u = static_cast<double>((seed >> 8) & 0xffff) / 65536.0 - 0.5;
    y = std::round(y + 3.4 * u * std::sqrt(y));
    raw.push_back(format("%10.2f%10.2f", 100.0 * x, y));
    dat += format("%.2f %.0f %.4f\n", x, y, std::sqrt(std::max(y, 1.0)));
  }
  write_file("run.raw", records(raw));
  write_file("run.prm", records({"INS   BANK      1", "INS   HTYPE   PXCR",
                                 "INS  1 ICONS   1.54060   1.54440       0.0                 0.5    0       0.5",
                                 "INS  1I ITYP    0    0.0000  180.0000", "INS  1PRCF1     2    9      0.01",
                                 "INS  1PRCF11   0.000000E+00   0.000000E+00   0.800000E+02   0.600000E+01",
                                 "INS  1PRCF12   0.000000E+00   0.000000E+00   0.000000E+00   0.000000E+00",
                                 "INS  1PRCF13   0.000000E+00"}));
  write_file("run.dat", dat);

  // TANQUIL: hardcopy screen option on the null device; the scan, a background of 3 terms, the
  // peaks 0.02 degrees and 20 % off, position, intensity, sig and gam of each refined. Every
  // listing of six peaks pauses once before the sixth.
  std::string tq = "Z\nB\nrun.raw\nY\nY\n1\nR\nB 3 Y\n";
  for (int p = 0; p < NPEAK; ++p) {
    const Peak& k = TRUTH[p];
    tq += format("I %.2f\n", k.pos + 0.02f);
    tq += format("C %.0f\n%.2f %.1f\n", p + 1, k.pos + 0.02f, 0.8 * k.area);
    tq += format("0 %.2f %.2f\n", 1.2 * k.sig, 0.8 * k.gam);
  }
  tq += "G\nY Y\nN Y Y\n\nR 50\n\nX\nX\n";
  write_file("tanquil.in", tq);

  // cfityk: the same model with heights and half widths for its pseudo-Voigt, the partner's
  // centre by the same d-spacing at the second wavelength, and its Levenberg-Marquardt fit run
  // until it converges.
  std::string fk = "@0 < run.dat:1:2:3:\nA = 20 <= x and x <= 110\n"
                   "%bg = Quadratic(a0=~40, a1=~0.01, a2=~0)\nF = %bg\n";
  for (int p = 0; p < NPEAK; ++p) {
    const Peak& k = TRUTH[p];
    const double hwhm = 1.2 * std::sqrt(1.2 * k.sig) / 100.0;
    const double height = 0.8 * k.area / (100.0 * 2.0 * hwhm * 1.2);
    const std::string n = std::to_string(p + 1);
    fk += "$h" + n + format(" = ~%.2f\n", height) + "$c" + n + format(" = ~%.2f\n", k.pos + 0.02f) + "$w" + n +
          format(" = ~%.4f\n", hwhm) + "$s" + n + " = ~0.3\n";
    fk += "F += PseudoVoigt(height=$h" + n + ", center=$c" + n + ", hwhm=$w" + n + ", shape=$s" + n + ")\n";
    fk += "F += PseudoVoigt(height=0.5*$h" + n + ", center=360/pi*asin(" + format("%.5f", WAVE2 / WAVE1) +
          "*sin($c" + n + "*pi/360)), hwhm=$w" + n + ", shape=$s" + n + ")\n";
  }
  fk += "fit\n";
  write_file("run.fit", fk);
}

// Runs the program with its standard input from a file and its output to /dev/null: its CPU
// time (user and system) in seconds, or a negative value unless it exits 0.
double run(const std::vector<std::string>& argv, const std::string& input) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, (dir() + "/" + input).c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1.0;
  int status = 0;
  struct rusage ru {};
  if (wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
  return seconds(ru.ru_utime) + seconds(ru.ru_stime);
}

void time_runs(benchmark::State& state, const std::vector<std::string>& argv, const std::string& input) {
  write_inputs();
  if (chdir(dir().c_str()) != 0) std::abort();
  double wall = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu = run(argv, input);
    const auto t1 = std::chrono::steady_clock::now();
    if (cpu < 0.0) {
      state.SkipWithError("the run failed");
      break;
    }
    wall += std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(cpu);
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["wall_ms"] = 1e3 * wall / n;
}

const char* tanquil_binary() {
  const char* other = std::getenv("VORN_TANQUIL");
  return other && *other ? other : VORN_TANQUIL_BINARY;
}

bool have_cfityk() { return system("command -v cfityk > /dev/null 2>&1") == 0; }

void BM_TanquilRun(benchmark::State& state) {
  setenv("VORN_PLOT_DEVICE", "/null", 1);
  time_runs(state, {tanquil_binary()}, "tanquil.in");
}

void BM_CfitykRun(benchmark::State& state) {
  if (!have_cfityk()) {
    state.SkipWithError("cfityk is not installed (Debian package fityk)");
    return;
  }
  time_runs(state, {"cfityk", "-I", "-n", "-q", "run.fit"}, "run.fit");
}

// Both programs in each iteration, one after the other: the time is TANQUIL's CPU time, the
// counter ratio its sum over cfityk's.
void BM_TanquilOverCfityk(benchmark::State& state) {
  if (!have_cfityk()) {
    state.SkipWithError("cfityk is not installed (Debian package fityk)");
    return;
  }
  setenv("VORN_PLOT_DEVICE", "/null", 1);
  write_inputs();
  if (chdir(dir().c_str()) != 0) std::abort();
  double tq = 0.0, fk = 0.0;
  for (auto _ : state) {
    const double a = run({tanquil_binary()}, "tanquil.in"), b = run({"cfityk", "-I", "-n", "-q", "run.fit"}, "run.fit");
    if (a < 0.0 || b < 0.0) {
      state.SkipWithError("a run failed");
      break;
    }
    tq += a;
    fk += b;
    state.SetIterationTime(a);
  }
  if (fk > 0.0) state.counters["ratio"] = tq / fk;
}

double best(const std::vector<double>& v) {
  double m = v.empty() ? 0.0 : v[0];
  for (double x : v) m = std::min(m, x);
  return m;
}

BENCHMARK(BM_TanquilRun)->UseManualTime()->Iterations(1)->Repetitions(5)->ComputeStatistics("best", best)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CfitykRun)->UseManualTime()->Iterations(1)->Repetitions(5)->ComputeStatistics("best", best)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TanquilOverCfityk)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
