// Profile-coefficient records (PRCF): the header's coefficient count and how many
// coefficient records it announces, four coefficients to a record.
// Owns the count limit of the record family. Never trusts a count read from a file.
#pragma once
#include <string_view>

namespace vorn {

constexpr int MAXPRCF = 36;  // coefficients per histogram-phase pair

// NCOF of a header value (value columns 6-10), clipped to 0..MAXPRCF.
int prcf_ncof(std::string_view header);
// Coefficient records for NCOF coefficients: (NCOF-1) div 4 + 1, so 0 still gives one.
int prcf_nrec(int ncof);

}  // namespace vorn
