// Binning of the current raw-data bank: how a channel number becomes a position and back.
// Owns RAWBIN (binning type, coefficients, clock width and the time map of triplets).
// Never stops and never prints except SETBIN's reports; a channel or position it cannot
// place comes back with IOUT = 1.
#pragma once
#include <string>
#include <string_view>

#include "lib/base/array1.h"

namespace vorn {

constexpr int MAXTMAP = 1024;  // triplets in a time map

struct RawBin {
  std::string BINTYP = std::string(4, ' ');
  Array1<float> BCOEF = Array1<float>(4, 0.0f);
  float CLKW = 100.0f;  // a position is a clock count times CLKW / 1000
  int NTMAP = 0;        // triplets in use
  // TMAP[k] for k = 1..1024 is triplet k: [0] first channel, [1] clock count there,
  // [2] clock-count step per channel.
  struct Triplet {
    int v[3] = {0, 0, 0};
    int& operator[](int j) { return v[j]; }
    int operator[](int j) const { return v[j]; }
  };
  Array1<Triplet> TMAP = Array1<Triplet>(MAXTMAP);
};
extern RawBin RAWBIN;

// Set up RAWBIN for a bank of NCHAN channels. IERR 1 when the table cannot be built.
void SETBIN(std::string_view BINTYP, const Array1<float>& BCOEF, int NCHAN, int& IERR);
// Position and width of channel I.
void CHANPOS(int I, float& POS, float& STEP, int& IOUT);
// Channel holding position POS, its width and (table types, linear RALF) where it begins.
// A NaN position has no channel (IOUT 1, ICHAN 0).
void FNDCHAN(double POS, int& ICHAN, float& STEP, float& POS0, int& IOUT);
// The position FNDCHAN is given for a position X typed (or shown) in units SCALE times larger
// than the raw file's: the shortest decimal that reads back as X, times SCALE, in double. Clock
// counts pass 2^24 on long scans, where a float product of 38.94 and 100 lies below the channel
// that 38.94 begins.
double typed_position(float X, float SCALE);

}  // namespace vorn
