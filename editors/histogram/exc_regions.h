// Excluded-region records of a powder histogram: the count " NEXC" and the regions "EXC  n",
// and the first used channel in " CHANS" that the boundary region sets.
// Owns the region limit and the top of the last region, shared by the region editor and the
// data limits. Never lets a stored count beyond the limit be read as regions.
#pragma once
#include <string>

namespace vorn {

constexpr int MAXEXC = 50;          // excluded regions per histogram
constexpr float EXC_TOP = 1000.0f;  // upper end of the top region in every unit

// HST: the histogram key prefix (HSTKEY).
std::string exc_key(const std::string& hst, int k);
void write_exc_count(int iexp, const std::string& hst, int n);
void write_exc(int iexp, const std::string& hst, int k, float lo, float hi);
// The stored count, 0 when there is none; false, with a message, for a count beyond MAXEXC:
// the regions are then to be left as they are.
bool read_exc_count(int iexp, const std::string& hst, int& n);
// Columns 1-10 of " CHANS", the leading channels not used, from POS (raw-file units), where the
// used data begin in the bank's binning as last set up. A position before the first point
// leaves no channel unused, one past the last point all of them: never more than the channels
// in the spectrum (field 5). Nothing is written without a binning or for a position that is no
// number.
void write_first_channel(int iexp, const std::string& hst, double pos);

}  // namespace vorn
