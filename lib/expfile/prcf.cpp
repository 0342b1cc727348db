#include "lib/expfile/prcf.h"

#include <algorithm>

#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/expfile/expfile.h"

namespace vorn {

int prcf_ncof(std::string_view header) {
  int ncof = 0;
  // An unreadable count reads as 0, the same as a blank one.
  if (!layout_read("(I5)", cols(header, 6, 10), ncof)) ncof = 0;
  return std::clamp(ncof, 0, MAXPRCF);
}

int prcf_nrec(int ncof) { return (std::clamp(ncof, 0, MAXPRCF) - 1) / 4 + 1; }

PrcfHeader prcf_header(std::string_view value) {
  PrcfHeader h;
  // Each field on its own, so one bad field does not take the others with it.
  if (!layout_read("(I5)", cols(value, 1, 5), h.type)) h.type = 0;
  h.ncof = prcf_ncof(value);
  if (!layout_read("(F10.5)", cols(value, 11, 20), h.cutoff)) h.cutoff = 0.0f;
  if (!layout_read("(I5)", cols(value, 21, 25), h.damp)) h.damp = 0;
  h.flags = cols(value, 26, 61);
  return h;
}

std::string prcf_set_key(std::string_view prefix, int k) {
  return std::string(prefix) + layout_write("(A,I1,A)", "PRCF", std::clamp(k, 1, 9), " ");
}

std::string prcf_record_key(std::string_view header_key, int k) {
  return cols(header_key, 1, 11) + layout_write("(I1)", std::clamp(k, 1, 9));
}

void prcf_read_coefs(int iunit, std::string_view header_key, int ncof, ProfileCoefs& coef) {
  coef = ProfileCoefs{};
  const int n = std::clamp(ncof, 0, MAXPRCF);
  for (int k = 1; k <= prcf_nrec(n); ++k) {
    std::string value;
    if (read_exact(iunit, prcf_record_key(header_key, k), value) != 0) continue;
    float c[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    layout_read("(4E15.6)", value, c[0], c[1], c[2], c[3]);
    // Numbers of the last record past the count are no coefficients.
    for (int j = 0; j < 4 && 4 * k - 3 + j <= n; ++j) coef[4 * k - 3 + j] = c[j];
  }
}

}  // namespace vorn
