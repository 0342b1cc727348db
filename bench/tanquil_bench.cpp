// TANQUIL's bank command and plot on a time-of-flight bank of 90000 points (the size of its
// bank arrays), the plot on giza's null device, beside a plain read of the same bank; the
// bank with and without its text table after it, called here and in a whole run of the program.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/quiet_screen.h"

#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/rawfile.h"
#include "lib/plot/plot.h"
#include "programs/tanquil/tanquil.h"

extern char** environ;

namespace {

using namespace vorn;

constexpr int NPTS = MAXRAWPTS;

std::string dir() {
  static std::string d = [] {
    char t[] = "/tmp/vornbenchXXXXXX";
    return std::string(mkdtemp(t) ? t : "/tmp");
  }();
  return d;
}

void write_records(const std::string& path, const std::vector<std::string>& recs) {
  std::string out;
  for (const std::string& r : recs) out += fit(r, 80) + "\r\n";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
}

// 82-byte records, so no conversion is timed: the bank from 1000 microseconds in 0.5 steps,
// and an instrument set with a type-1 incident spectrum covering it.
void write_files() {
  static bool done = false;
  if (done) return;
  done = true;
  std::vector<std::string> raw = {"Benchmark pattern", "Instrument parameter file: bench.prm",
                                  layout_write("(A,I6,A,I6,A)", "BANK 1 ", NPTS, " ", NPTS, " CONS 0 0 0 0 FXYE")};
  for (int i = 1; i <= NPTS; ++i)
    raw.push_back(layout_write("(F10.2,I8,F8.2)", 1000.0f + 0.5f * static_cast<float>(i), 1000 + (i * 37) % 5000, 31.5f));
  write_records(dir() + "/bench.raw", raw);
  write_records(dir() + "/bench.prm",
                {"INS   BANK      1", "INS   HTYPE   PNTR", "INS  1 ICONS   7000.00     -1.50      2.00",
                 "INS  1BNKPAR     1.500   150.000", "INS  1I ITYP    1    0.5000   60.0000",
                 "INS  1ICOFF1   0.100000E+01   0.200000E+01   0.300000E+00   0.100000E+00",
                 "INS  1ICOFF2   0.200000E-01   0.500000E+00   0.000000E+00   0.000000E+00"});
}

void answers(const std::string& text) {
  const std::string path = dir() + "/answers.txt";
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fputs(text.c_str(), f);
  std::fclose(f);
  if (!std::freopen(path.c_str(), "r", stdin)) std::abort();
}

void BM_PlainRead(benchmark::State& state) {
  write_files();
  std::vector<float> x(NPTS), y(NPTS), var(NPTS);
  std::string title;
  for (auto _ : state) {
    int unit = 20, ierr = 0, nchan = 0;
    OPNDAF(unit, dir() + "/bench.raw", ierr);
    RDRAWHST(unit, 1, "PNTR", title, nchan, x, y, 1, var, ierr);
    unit_close(unit);
    if (ierr != 0 || nchan != NPTS) state.SkipWithError("bank not read");
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * NPTS);
}

// One run for all: graphics set-up and F once, as the program does.
TanquilRun& opened() {
  static TanquilRun t;
  static bool done = false;
  if (done) return t;
  done = true;
  write_files();
  if (chdir(dir().c_str()) != 0) std::abort();
  setenv("VORN_PLOT_DEVICE", "/null", 1);
  int screen = quiet_screen();
  answers("A\nN\nbench.raw\nY\nY\n");
  SETGRAF("TANQUIL");
  tanquil_file(t);
  restore_screen(screen);
  t.IINC = 1;
  return t;
}

// B 1 (read, constants, positions to milliseconds, incident-spectrum weights), then P in
// d-spacing divided by the spectrum: conversion, compression (ratio 1) and the pattern plot.
void BM_ReadConvertPlot(benchmark::State& state) {
  TanquilRun& t = opened();
  int screen = quiet_screen();
  for (auto _ : state) {
    answers("1\n\n");  // the bank, then no further plot
    tanquil_bank(t);
    tanquil_plot(t);
    if (t.NCHAN != NPTS) state.SkipWithError("bank not read");
    benchmark::DoNotOptimize(t.YOUT.data());
  }
  restore_screen(screen);
  state.SetItemsProcessed(state.iterations() * NPTS);
}

// P alone on the bank read once: what the plot pipeline adds to the read.
void BM_ConvertPlot(benchmark::State& state) {
  TanquilRun& t = opened();
  int screen = quiet_screen();
  answers("1\n");
  tanquil_bank(t);
  for (auto _ : state) {
    answers("\n");
    tanquil_plot(t);
    benchmark::DoNotOptimize(t.YOUT.data());
  }
  restore_screen(screen);
  state.SetItemsProcessed(state.iterations() * NPTS);
}

// B 1, and with range(0) = 1 the text table (O) after it: the two runs the table is judged by.
void BM_BankAndTable(benchmark::State& state) {
  TanquilRun& t = opened();
  const bool table = state.range(0) == 1;
  int screen = quiet_screen();
  for (auto _ : state) {
    answers(table ? "1\ntable.txt\n" : "1\n");
    tanquil_bank(t);
    if (table) tanquil_text(t);
    if (t.NCHAN != NPTS) state.SkipWithError("bank not read");
  }
  restore_screen(screen);
  state.SetItemsProcessed(state.iterations() * NPTS);
}

// One row of the table's layout, with numbers like a bank's.
void BM_TableRow(benchmark::State& state) {
  std::vector<float> v(3 * 1024);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = 1000.0f + 37.0f * static_cast<float>(i) / 7.0f;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(layout_write("(3E16.8,I12)", v[i], v[i + 1], v[i + 2], 500));
    i = (i + 3) % v.size();
  }
}

// A whole run of the program on the bank: screen option Z (plots go to the hard copy), the
// files, bank 1, the pattern plotted, and with range(0) = 1 the text table (O) after it. Each run is timed by the processor time it takes,
// so that other programs running meanwhile do not count.
void BM_ProgramRun(benchmark::State& state) {
  write_files();
  const bool table = state.range(0) == 1;
  const std::string input = dir() + (table ? "/run-table.txt" : "/run-plain.txt");
  if (std::FILE* f = std::fopen(input.c_str(), "w")) {
    std::fputs(table ? "Z\nB\nbench.raw\nY\nY\n1\nP\n0 0\nA\n\nO\ntable.txt\nX\n" : "Z\nB\nbench.raw\nY\nY\n1\nP\n0 0\nA\n\nX\n", f);
    std::fclose(f);
  }
  std::string bin = std::string(VORN_BENCH_BIN_DIR) + "/tanquil";
  for (auto _ : state) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&fa, dir().c_str());
    char* argv[] = {bin.data(), nullptr};
    pid_t pid;
    int st = 0;
    rusage ru{};
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv, environ) != 0 || wait4(pid, &st, 0, &ru) < 0 ||
        !WIFEXITED(st) || WEXITSTATUS(st) != 0)
      state.SkipWithError("tanquil failed");
    posix_spawn_file_actions_destroy(&fa);
    state.SetIterationTime(static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                           1e-6 * static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec));
  }
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadConvertPlot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertPlot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BankAndTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableRow);
BENCHMARK(BM_ProgramRun)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
