// The keyed store on experiment files of up to 30000 records: index build, lookups, the
// rewrite, and a whole DOVRALT run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/expfile/expfile.h"

extern char** environ;

namespace {

using namespace vorn;

constexpr int NREC = 30000;

// An experiment of NREC records in no particular order: title, version, atoms of nine
// phases, histogram records, the last record.
std::vector<std::string> experiment_keys(int nrec) {
  std::vector<std::string> keys = {"      DESCR ", "     VERSION", " EXPR  NHST ", "ZZZZZZZZZZZZ"};
  // Twelve characters each, and no two alike, as in a file the rewrite has put in order.
  for (int i = 0; static_cast<int>(keys.size()) < nrec; ++i) {
    const int c = i / 3;
    keys.push_back(i % 3 == 0 ? layout_write("(A,I2,A,I4)", "HST ", c % 99 + 1, "BK", c / 99)
                              : layout_write("(A,I1,A,I4)", "CRS", i % 9 + 1, "  AT", i / 9));
  }
  std::mt19937 rng(3);
  std::shuffle(keys.begin(), keys.end(), rng);
  return keys;
}

std::string write_experiment(const std::string& dir, const std::vector<std::string>& keys) {
  std::string data;
  for (const auto& k : keys) {
    std::string value = k == "     VERSION" ? "    6" : k == " EXPR  NHST " ? "    0" : "  1.0000 0.2500 0.1250";
    data += fit(k + value, 80) + "\r\n";
  }
  std::string path = dir + "/BENCH.EXP";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
  return path;
}

struct Scratch {
  explicit Scratch(int nrec = NREC) {
    char t[] = "/tmp/vornbenchXXXXXX";
    dir = mkdtemp(t);
    keys = experiment_keys(nrec);
    path = write_experiment(dir, keys);
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string dir, path;
  std::vector<std::string> keys;
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

void open_unit(int unit) { unit_open(unit, scratch().path, FileStatus::Old, Access::Direct, 82); }

void BM_IndexBuild(benchmark::State& state) {
  std::string v;
  for (auto _ : state) {
    open_unit(20);
    read_exact(20, "ZZZZZZZZZZZZ", v);
    CLOSEISAM(20, "KEEP");
  }
}
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond);

void BM_ExactRead(benchmark::State& state) {
  const auto& keys = scratch().keys;
  open_unit(20);
  std::string v;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(read_exact(20, keys[i], v));
    i = (i + 7919) % keys.size();
  }
  CLOSEISAM(20, "KEEP");
}
BENCHMARK(BM_ExactRead);

void BM_PrefixThenNextReads(benchmark::State& state) {
  open_unit(20);
  std::string key, v;
  for (auto _ : state) {
    read_prefix(20, "CRS5  AT", v);
    for (int n = 0; n < 100; ++n) read_next(20, key, v);
  }
  CLOSEISAM(20, "KEEP");
}
BENCHMARK(BM_PrefixThenNextReads);

void BM_WriteNewKeys(benchmark::State& state) {
  // 100 new keys spread over the file, then the file is rebuilt for the next round.
  for (auto _ : state) {
    state.PauseTiming();
    Scratch s(NREC - 100);
    unit_open(20, s.path, FileStatus::Old, Access::Direct, 82);
    std::string v;
    read_exact(20, "ZZZZZZZZZZZZ", v);
    state.ResumeTiming();
    for (int n = 0; n < 100; ++n) WRITEXP(20, layout_write("(A,I1,A,I4)", "CRS", n % 9 + 1, "  AU", n), "x");
    state.PauseTiming();
    CLOSEISAM(20, "KEEP");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WriteNewKeys)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_Rewrite(benchmark::State& state) {
  open_unit(20);
  int unit = 20;
  for (auto _ : state) REWRTEXP(unit, "DELETE");
  CLOSEISAM(unit, "KEEP");
}
BENCHMARK(BM_Rewrite)->Unit(benchmark::kMillisecond);

// Runs a program in a directory with standard input from a file; false when it fails.
bool spawn_in(const std::string& dir, std::vector<std::string> args, const std::string& input) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The programs look for their files in the working directory.
  const std::string old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  std::filesystem::current_path(old);
  posix_spawn_file_actions_destroy(&fa);
  int st = 0;
  if (rc != 0 || waitpid(pid, &st, 0) < 0) return false;
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// CPU seconds (user and system) of the children waited for so far.
double children_cpu() {
  struct rusage ru;
  getrusage(RUSAGE_CHILDREN, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

// A DOVRALT run that changes nothing (command X) on a file of range(0) records, and side by side
// with it, round by round, the ideal run (bench/expfile_ideal.cpp) on the same file: each
// reports its own wall and CPU time per run, and the DOVRALT rows their ratios to the ideal's.
// The file already holds the control record, as every file after its first run does.
void BM_DovraltRun(benchmark::State& state) {
  Scratch run(static_cast<int>(state.range(0)));
  run.keys.push_back("  GNLS CDAT1");
  const std::string bin = std::string(VORN_BENCH_BIN_DIR) + "/dovralt";
  const std::string ideal = std::string(VORN_BENCH_BIN_DIR) + "/expfile_ideal";
  const std::string answers = run.dir + "/answers";
  std::ofstream(answers) << "X\n";
  const auto fresh = [&] {
    write_experiment(run.dir, run.keys);
    for (const auto& e : std::filesystem::directory_iterator(run.dir))
      if (e.path().extension().string().rfind(".O", 0) == 0) std::filesystem::remove(e.path());
    ::sync();
  };
  double cpu[2] = {0, 0}, wall[2] = {0, 0};
  // which 0: DOVRALT, 1: the ideal run.
  const auto timed = [&](int which) {
    const double c0 = children_cpu();
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = which == 0 ? spawn_in(run.dir, {bin, "BENCH"}, answers)
                               : spawn_in(run.dir, {ideal, "BENCH.EXP", "BENCH.O01"}, "/dev/null");
    wall[which] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpu[which] += children_cpu() - c0;
    if (!ok) state.SkipWithError(which == 0 ? "dovralt failed" : "the ideal run failed");
  };
  for (auto _ : state) {
    state.PauseTiming();
    fresh();
    timed(1);
    fresh();
    state.ResumeTiming();
    timed(0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = cpu[0] / n * 1e3;
  state.counters["wall_ms"] = wall[0] / n * 1e3;
  state.counters["ideal_cpu_ms"] = cpu[1] / n * 1e3;
  state.counters["ideal_wall_ms"] = wall[1] / n * 1e3;
  state.counters["cpu_ratio"] = cpu[1] > 0 ? cpu[0] / cpu[1] : 0;
  state.counters["wall_ratio"] = wall[1] > 0 ? wall[0] / wall[1] : 0;
}
// The run adds its history record: the largest starts one below the index's limit.
BENCHMARK(BM_DovraltRun)->Arg(29000)->Arg(NREC - 2)->Unit(benchmark::kMillisecond)->Iterations(10);

// The same file copied three times with cp.
void BM_ThreeCopies(benchmark::State& state) {
  Scratch run(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const char* to : {"C1.EXP", "C2.EXP", "C3.EXP"})
      if (!spawn_in(run.dir, {"cp", "BENCH.EXP", to}, "/dev/null")) state.SkipWithError("cp failed");
  }
}
BENCHMARK(BM_ThreeCopies)->Arg(29000)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
