// Small raw data and instrument files of each kind of data, written into a scratch directory.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace vorn::test {

// One FXY bank of n points from x0 in steps of dx (raw units), each point holding `counts`.
inline std::vector<std::string> fxy_bank(int bank, int n, float x0, float dx, float counts) {
  char head[80];
  std::snprintf(head, sizeof head, "BANK %d %d %d CONS %g %g 0 0 FXY", bank, n, n, static_cast<double>(x0),
                static_cast<double>(dx));
  std::vector<std::string> r = {head};
  for (int i = 0; i < n; ++i) {
    char line[40];
    std::snprintf(line, sizeof line, "%10.2f%10.2f", static_cast<double>(x0 + dx * static_cast<float>(i)),
                  static_cast<double>(counts));
    r.push_back(line);
  }
  return r;
}

// A raw file naming its instrument file in record 2, then the banks.
inline std::vector<std::string> raw_file(const std::string& title, const std::string& inst,
                                         const std::vector<std::vector<std::string>>& banks) {
  std::vector<std::string> r = {title, "Instrument parameter file: " + inst};
  for (const auto& b : banks) r.insert(r.end(), b.begin(), b.end());
  return r;
}

// Time of flight: 500 counts per microsecond at 1 microsecond steps from 1000 microseconds.
inline const std::vector<std::string> TOF_INST = {
    "INS   BANK      1",
    "INS   HTYPE   PNTR",
    "INS  1 ICONS   7000.00      0.00      0.00",
    "INS  1BNKPAR     1.500   150.000",
    "INS  1BNKNAM  BANK ONE",
    "INS  1I ITYP    0    0.5000   20.0000",
};
// Constant wavelength, one set, zero point 2 centidegrees.
inline const std::vector<std::string> CW_INST = {
    "INS   BANK      1",
    "INS   HTYPE   PXCR",
    "INS  1 ICONS   1.54060   1.54440       2.0                 0.5    0       0.5",
    "INS  1I ITYP    0    0.0000  180.0000",
};
// Energy dispersive: detector 2-theta 10 degrees.
inline const std::vector<std::string> ED_INST = {
    "INS   BANK      1",
    "INS   HTYPE   PXER",
    // 2-theta, 30 blanks, polarisation, IPOLA
    "INS  1 ICONS  10.00000" + std::string(30, ' ') + "       0.5    1",
    "INS  1I ITYP    0    0.0000  200.0000",
};

// How often TEXT occurs in OUT.
inline std::size_t count(const std::string& out, const std::string& text) {
  std::size_t n = 0;
  for (std::size_t p = out.find(text); p != std::string::npos; p = out.find(text, p + 1)) ++n;
  return n;
}

// A whole TANQUIL run in DIR on the null plot device: the graphics answers (screen option Z with
// PostScript hardcopy unless told otherwise), the raw file confirmed, its instrument file
// accepted, then the bank answer and the commands.
inline RunResult run_tanquil(const TempDir& dir, const std::string& raw, const std::string& rest,
                             const std::string& screen = "Z\nB\n") {
  return run(bin("tanquil"), {}, screen + raw + "\nY\nY\n" + rest, dir.path(), {{"VORN_PLOT_DEVICE", "/null"}});
}

// The three kinds in one directory: tof.raw/tof.prm, cw.raw (two scans)/cw.prm, ed.raw/ed.prm.
inline void write_kinds(const TempDir& dir) {
  write_keyed(dir.file("tof.raw"), raw_file("TOF pattern", "tof.prm", {fxy_bank(1, 10, 1000, 1, 500)}));
  write_keyed(dir.file("tof.prm"), TOF_INST);
  write_keyed(dir.file("cw.raw"),
              raw_file("CW pattern", "cw.prm", {fxy_bank(1, 10, 1000, 5, 100), fxy_bank(2, 10, 2000, 5, 50)}));
  write_keyed(dir.file("cw.prm"), CW_INST);
  write_keyed(dir.file("ed.raw"), raw_file("ED pattern", "ed.prm", {fxy_bank(1, 10, 20, 1, 30)}));
  write_keyed(dir.file("ed.prm"), ED_INST);
}

}  // namespace vorn::test
