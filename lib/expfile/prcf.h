// Profile-coefficient records (PRCF): the header's coefficient count and how many
// coefficient records it announces, four coefficients to a record; the header's fields and the
// coefficients of a pair, a default set or an instrument set, on any keyed unit.
// Owns the count limit of the record family. Never trusts a count read from a file.
#pragma once
#include <string>
#include <string_view>

#include "lib/base/array1.h"

namespace vorn {

constexpr int MAXPRCF = 36;  // coefficients per histogram-phase pair

// Coefficient i is element i.
using ProfileCoefs = Fixed1<float, MAXPRCF>;

// NCOF of a header value (value columns 6-10), clipped to 0..MAXPRCF.
int prcf_ncof(std::string_view header);
// Coefficient records for NCOF coefficients: (NCOF-1) div 4 + 1, so 0 still gives one.
int prcf_nrec(int ncof);

// The fields of a header value: type (1-5), NCOF (6-10, clipped), cut-off (11-20); a pair's
// header also has the damping factor (21-25) and 36 flags (26-61). Unreadable fields are 0.
struct PrcfHeader {
  int type = 0;
  int ncof = 0;
  float cutoff = 0.0f;
  int damp = 0;
  std::string flags = std::string(MAXPRCF, ' ');
};
PrcfHeader prcf_header(std::string_view value);
// Header key of profile-function set K (1-9) after a histogram or instrument-set prefix
// (`HSTKEY`, `INSKEY`): the prefix, "PRCF", K and a blank.
std::string prcf_set_key(std::string_view prefix, int k);
// Key of coefficient record K (1-9) of the header keyed HEADER_KEY: the digit in key column 12.
std::string prcf_record_key(std::string_view header_key, int k);
// The coefficients of the records after HEADER_KEY that NCOF announces, four to a record, on a
// keyed unit; the rest are 0, and a missing record reads as zeros.
void prcf_read_coefs(int iunit, std::string_view header_key, int ncof, ProfileCoefs& coef);

}  // namespace vorn
