// Atoms added to a phase in one run: DOVRALT's command A, each atom listed after it is
// inserted, and the PDB import with its listing, for 200, 800 and 3200 atoms. The cost of one
// run should grow with the atoms, not with their square.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/quiet_screen.h"

#include "editors/phase/atom_import.h"
#include "editors/phase/atoms.h"
#include "lib/base/array1.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/expfile/expfile.h"

extern char** environ;

namespace {

using namespace vorn;

struct Scratch {
  Scratch() {
    char t[] = "/tmp/vornbenchXXXXXX";
    dir = mkdtemp(t);
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string file(const std::string& name) const { return dir + "/" + name; }
  std::string dir;
};

// Phase 1 of the type given in 'P 1', with no atoms yet.
void write_experiment(const std::string& path, int phtype) {
  const std::vector<std::pair<std::string, std::string>> recs = {
      {"      DESCR ", "  Atoms"},
      {"     VERSION", "    6"},
      {" EXPR  NHST ", "    0"},
      {" EXPR NPHAS ", layout_write("(9I5)", phtype, 0, 0, 0, 0, 0, 0, 0, 0)},
      {"CRS1    PNAM", "  phase one"},
      {"CRS1  SG SYM", "  P 1"},
      {"CRS1  ABC   ", "  5.000000  6.000000  7.000000    N    0"},
      {"CRS1  ANGLES", "   90.0000   90.0000   90.0000"},
      {"CRS1   NATOM", "    0"},
      {"ZZZZZZZZZZZZ", "  Last EXP file record"}};
  std::string data;
  for (const auto& [k, v] : recs) data += fit(k + v, 80) + "\r\n";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// A coordinate of atom i, spread over the cell.
float coord(int i, int axis) { return static_cast<float>((i * (7 + 4 * axis)) % 997) / 997.0f; }

// Runs a program in DIR with standard input from a file; false when it fails. CPU gets the
// processor time it took, so that other programs running meanwhile do not count.
bool spawn_in(const std::string& dir, std::vector<std::string> args, const std::string& input, double& cpu) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  int st = 0;
  rusage ru{};
  if (rc != 0 || wait4(pid, &st, 0, &ru) < 0) return false;
  cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
        1e-6 * static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// Command A adding range(0) atoms to a standard (range(1) = 1) or macromolecular (4) phase,
// timed by the run's processor time.
void BM_CommandA(benchmark::State& state) {
  const int natom = static_cast<int>(state.range(0));
  const int phtype = static_cast<int>(state.range(1));
  Scratch s;
  std::string input = "A\n1\n" + std::to_string(natom) + "\n";
  for (int i = 1; i <= natom; ++i) {
    const std::string xyz = layout_write("(3F9.5)", coord(i, 0), coord(i, 1), coord(i, 2));
    input += phtype == PHASE_MACRO ? "C " + xyz + " 1 0.02 CA ALA 7 A1\n" : "C " + xyz + " / / I /\n";
  }
  input += "X\n";
  std::ofstream(s.file("answers")) << input;
  setenv("VORN", VORN_BENCH_SOURCE_DIR, 1);
  const std::string bin = std::string(VORN_BENCH_BIN_DIR) + "/dovralt";
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& e : std::filesystem::directory_iterator(s.dir))
      if (e.path().filename() != "answers") std::filesystem::remove(e.path());
    write_experiment(s.file("BENCH.EXP"), phtype);
    state.ResumeTiming();
    double cpu = 0;
    if (!spawn_in(s.dir, {bin, "BENCH"}, s.file("answers"), cpu)) state.SkipWithError("dovralt failed");
    state.SetIterationTime(cpu);
  }
  state.SetItemsProcessed(state.iterations() * natom);
}
BENCHMARK(BM_CommandA)
    ->Args({200, 1})
    ->Args({800, 1})
    ->Args({200, 4})
    ->Args({800, 4})
    ->Args({3200, 4})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A PDB file of n carbon atoms of one residue each.
void write_pdb(const std::string& path, int n) {
  std::string t = "CRYST1   50.000   60.000   70.000  90.00  90.00  90.00 P 1           1\n";
  for (int i = 1; i <= n; ++i) {
    t += layout_write("(A6,I5,1X,A4,1X,A3,1X,A1,I4,4X,3F8.3,2F6.2,10X,A2)", "ATOM  ", i % 100000, " CA ", "ALA", "A",
                      i % 10000, 50.0f * coord(i, 0), 60.0f * coord(i, 1), 70.0f * coord(i, 2), 1.0f, 5.0f, " C") +
         "\n";
  }
  t += "END\n";
  std::ofstream(path) << t;
}

void answers(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
  if (!std::freopen(path.c_str(), "r", stdin)) std::abort();
}

// "I B" of the atom dialogue on a macromolecular phase, then the listing of what it imported,
// as the editor runs them: range(0) atoms.
void BM_PdbImport(benchmark::State& state) {
  const int natom = static_cast<int>(state.range(0));
  Scratch s;
  write_pdb(s.file("atoms.pdb"), natom);
  setenv("VORN", VORN_BENCH_SOURCE_DIR, 1);
  constexpr int IEXP = 21;
  Array1<int> phtype(9, 0);
  phtype[1] = PHASE_MACRO;
  for (auto _ : state) {
    state.PauseTiming();
    write_experiment(s.file("BENCH.EXP"), PHASE_MACRO);
    unit_open(IEXP, s.file("BENCH.EXP"), FileStatus::Old, Access::Direct, 82);
    reset_atom_insertion();
    reset_atom_import();
    // File, its first lines confirmed, no water, disorder or hydrogen, the cell's transform;
    // then every page of the listing continued.
    answers(s.file("answers"), s.file("atoms.pdb") + "\n\nN\nN\nN\nC\n" + std::string(natom / 20 + 1, '\n'));
    const int screen = quiet_screen();
    state.ResumeTiming();
    int nat = 0;
    std::string cmd = fit("B", 12);
    ATMINS(IEXP, "CRS1   NATOM", nat, cmd, PHASE_MACRO);
    if (!is_blank(cmd)) ATMLST(IEXP, phtype, 1, nat, cmd);
    state.PauseTiming();
    restore_screen(screen);
    CLOSEISAM(IEXP, "KEEP");
    unit_close(IEXP);
    if (nat != natom) state.SkipWithError("atoms not imported");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * natom);
}
BENCHMARK(BM_PdbImport)->Arg(200)->Arg(800)->Arg(3200)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
