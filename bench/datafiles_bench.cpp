// Reading one bank of 90000 points, the size of the programs' work arrays, in every point
// layout from 82-byte records, and once through the conversion of a text file.
#include <fcntl.h>
#include <stdlib.h>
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

namespace {

using namespace vorn;

// One bank fills the readers' point limit exactly, so every run checks that a full-size bank comes
// back whole.
constexpr int NPTS = MAXRAWPTS;

// Made once per process and shared by every benchmark, so each layout's file is written only once;
// falls back to /tmp when mkdtemp fails.
std::string dir() {
  static std::string d = [] {
    char t[] = "/tmp/vornbenchXXXXXX";
    return std::string(mkdtemp(t) ? t : "/tmp");
  }();
  return d;
}

// Title, header and data records of one bank in a layout, as 80-character records.
std::vector<std::string> bank(const std::string& layout) {
  std::vector<std::string> r = {"Benchmark pattern"};
  // Counts stay within 1000 to 5999: point 1 gives 1000 + 37 = 1037, and point 136 gives 1000 +
  // 5032 % 5000 = 1032.
  auto count = [](int i) { return 1000 + (i * 37) % 5000; };
  // Ten points per record, each an I2 and an I6 (8 characters), filling 80 columns; the header
  // gives NPTS points in NPTS / 10 records.
  if (layout == "STD") {
    r.push_back(layout_write("(A,I6,A,I6,A)", "BANK 1 ", NPTS, " ", NPTS / 10, " CONS 1000 0.2 0 0"));
    for (int i = 1; i <= NPTS; i += 10) {
      std::string rec;
      for (int k = 0; k < 10; ++k) rec += layout_write("(I2,I6)", 1, count(i + k));
      r.push_back(rec);
    }
  } else if (layout == "TIME") {
    r.push_back("TIME_MAP 1 4 1 TIME_MAP 100");
    r.push_back(layout_write("(4I8)", 1, 10000, 10, 10000 + 10 * NPTS));
    r.push_back(layout_write("(A,I6,A,I6,A)", "BANK 1 ", NPTS, " ", NPTS / 10, " TIME_MAP 1"));
    for (int i = 1; i <= NPTS; i += 10) {
      std::string rec;
      for (int k = 0; k < 10; ++k) rec += layout_write("(I2,I6)", 1, count(i + k));
      r.push_back(rec);
    }
  } else if (layout == "ESD") {
    // Five points per record, a count and a fixed 30.0 in two F8.1 fields, so 16 characters each
    // and NPTS / 5 records.
    r.push_back(layout_write("(A,I6,A,I6,A)", "BANK 1 ", NPTS, " ", NPTS / 5, " CONS 1000 0.2 0 0 ESD"));
    for (int i = 1; i <= NPTS; i += 5) {
      std::string rec;
      for (int k = 0; k < 5; ++k) rec += layout_write("(2F8.1)", static_cast<float>(count(i + k)), 30.0f);
      r.push_back(rec);
    }
  } else if (layout == "ALT") {
    // Four points per record, I8 + I7 + I5 = 20 characters each; the first field rises by 32 per
    // point from 32000.
    r.push_back(layout_write("(A,I6,A,I6,A)", "BANK 1 ", NPTS, " ", NPTS / 4, " RALF 32000 32 64000 0.001 ALT"));
    for (int i = 1; i <= NPTS; i += 4) {
      std::string rec;
      for (int k = 0; k < 4; ++k) rec += layout_write("(I8,I7,I5)", 32000 + 32 * (i + k), count(i + k), 1000);
      r.push_back(rec);
    }
  } else {
    // Any layout other than the four above is written as FXY, or FXYE when named so, one point per
    // record.
    bool e = layout == "FXYE";
    r.push_back(layout_write("(A,I6,A,I6,A)", "BANK 1 ", NPTS, " ", NPTS, e ? " CONS 0 0 0 0 FXYE" : " CONS 0 0 0 0 FXY"));
    for (int i = 1; i <= NPTS; ++i)
      r.push_back(e ? layout_write("(F10.2,I8,F8.2)", 1000.0f + 0.5f * i, count(i), 31.5f)
                    : layout_write("(F10.2,I8)", 1000.0f + 0.5f * i, count(i)));
  }
  return r;
}

// An existing file at the path is reused as it stands, so a bank's records are built only on the
// first call for that layout and form.
std::string file_for(const std::string& layout, bool text) {
  std::string path = dir() + "/" + layout + (text ? ".txt" : ".gsa");
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
    return path;
  }
  std::string out;
  // The text form is right-trimmed with LF endings; the record form is padded to 80 characters
  // plus CR LF, 82 bytes each.
  for (const std::string& rec : bank(layout)) out += text ? trim_right(rec) + "\n" : fit(rec, 80) + "\r\n";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
  return path;
}

void read_bank(benchmark::State& state, const std::string& layout, bool text) {
  // The file is made before the loop, so writing it never enters the timings.
  std::string path = file_for(layout, text);
  std::vector<float> x(NPTS), y(NPTS), var(NPTS);
  std::string title;
  for (auto _ : state) {
    int unit = 20, ierr = 0, nchan = 0;
    int screen = quiet_screen();  // the conversion messages are not part of the figures
    // Unit 20 is opened and closed each iteration, so every measured read includes opening the
    // file.
    OPNDAF(unit, path, ierr);
    RDRAWHST(unit, 1, "PNTR", title, nchan, x, y, 1, var, ierr);
    restore_screen(screen);
    unit_close(unit);
    // A short read, with fewer than NPTS points, counts as a failure like a nonzero error.
    if (ierr != 0 || nchan != NPTS) state.SkipWithError("bank not read");
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * NPTS);
}

void BM_Std(benchmark::State& s) { read_bank(s, "STD", false); }
void BM_StdTimeMap(benchmark::State& s) { read_bank(s, "TIME", false); }
void BM_Esd(benchmark::State& s) { read_bank(s, "ESD", false); }
void BM_Alt(benchmark::State& s) { read_bank(s, "ALT", false); }
void BM_Fxy(benchmark::State& s) { read_bank(s, "FXY", false); }
void BM_Fxye(benchmark::State& s) { read_bank(s, "FXYE", false); }
void BM_FxyTextConverted(benchmark::State& s) { read_bank(s, "FXY", true); }

BENCHMARK(BM_Std)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdTimeMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Esd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Alt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fxy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fxye)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FxyTextConverted)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
