// Excluded-region records of a powder histogram: the count " NEXC" and the regions "EXC  n".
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

}  // namespace vorn
