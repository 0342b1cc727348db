// The histogram editor's state and the helpers its command files share; internal to editors/histogram.
// Owns the Editor type (the copy of one histogram's type, titles, " CHANS" and constants).
// Never reaches callers outside the editor: HSTMNU is the only way in.
#pragma once
#include <array>
#include <string>

#include "lib/base/array1.h"
#include "lib/base/limits.h"

namespace vorn::hstmnu {

constexpr int MAXCHAN = MAXRAWPTS;  // points of the programs' work arrays

struct Editor {
  int ihst = 0;
  std::string htype = std::string(4, ' ');  // local copy; flag "D" marks a dummy
  std::array<std::string, 2> title = {std::string(66, ' '), std::string(66, ' ')};
  Array1<int> chans = Array1<int>(7, 0);    // the seven " CHANS" values
  int bank = 0;
  float icons[3] = {0.0f, 0.0f, 0.0f};      // DIFC, DIFA, ZERO / lambda 1, lambda 2, zero / 2-theta
  float bank_tth = 0.0f;                    // "BNKPAR" 2-theta of a time-of-flight bank
  std::string spectrum = std::string(66, ' ');  // default incident-spectrum file of the run
};

char type_of(const Editor& ed);   // histogram type column 3: T, C or E
bool is_dummy(const Editor& ed);

// Rewrite " CHANS" whole from the editor's values.
void write_chans(int iexp, const Editor& ed);

// Command T of a dummy histogram: ask the range and step, write the simulated pattern's
// records. When the range cannot be simulated only " CHANS" is written, with no points.
void simulate_range(int iexp, Editor& ed);

}  // namespace vorn::hstmnu
