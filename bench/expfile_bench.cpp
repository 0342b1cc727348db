// The keyed store on experiment files of up to 30000 records: index build, lookups, the
// rewrite, and a whole DOVRALT run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A DOVRALT run that changes nothing (command X) on a file of range(0) records: the start, two
// rewrites, the history record.
void BM_DovraltRun(benchmark::State& state) {
  Scratch run(static_cast<int>(state.range(0)));
  const std::string bin = std::string(VORN_BENCH_BIN_DIR) + "/dovralt";
  const std::string answers = run.dir + "/answers";
  std::ofstream(answers) << "X\n";
  for (auto _ : state) {
    state.PauseTiming();
    write_experiment(run.dir, run.keys);
    for (const auto& e : std::filesystem::directory_iterator(run.dir))
      if (e.path().extension().string().rfind(".O", 0) == 0) std::filesystem::remove(e.path());
    state.ResumeTiming();
    if (!spawn_in(run.dir, {bin, "BENCH"}, answers)) state.SkipWithError("dovralt failed");
  }
}
// The run adds its history and control records: the largest starts two below the index's limit.
BENCHMARK(BM_DovraltRun)->Arg(29000)->Arg(NREC - 2)->Unit(benchmark::kMillisecond)->Iterations(10);

// What the run is measured against: the same file copied three times with cp.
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
