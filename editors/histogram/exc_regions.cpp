/*
 * Reads and writes one histogram's excluded-region records in the experiment file. Each region is
 * stored as a lower and an upper limit next to a count. The first used channel in " CHANS" is
 * derived from a raw-file position through FNDCHAN.
 */
#include "editors/histogram/exc_regions.h"

#include <algorithm>
#include <cmath>

#include "editors/common/ask_field.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/binning.h"
#include "lib/expfile/expfile.h"

namespace vorn {

// I3 right-justifies k, so k 7 gives the key suffix "EXC  7".
std::string exc_key(const std::string& hst, int k) { return hst + layout_write("(A,I3)", "EXC", k); }

void write_exc_count(int iexp, const std::string& hst, int n) {
  WRITEXP(iexp, hst + " NEXC ", layout_write("(I5)", n));
}

void write_exc(int iexp, const std::string& hst, int k, float lo, float hi) {
  write_fields(iexp, exc_key(hst, k), "(2F10.3)", lo, hi);
}

bool read_exc_count(int iexp, const std::string& hst, int& n) {
  n = 0;
  std::string value;
  if (read_exact(iexp, hst + " NEXC ", value) == 0) layout_read("(I5)", value, n);
  if (n <= MAXEXC) return true;
  unit_write(6, "(A,I5,A)", " *** ERROR - ", n, " excluded regions is more than 50 - regions not changed");
  return false;
}

void write_first_channel(int iexp, const std::string& hst, double pos) {
  if (is_blank(RAWBIN.BINTYP) || !std::isfinite(pos)) return;
  int ichan = 0, iout = 0;
  float step = 0.0f, pos0 = 0.0f;
  // Outside the bank FNDCHAN gives 0 before it and 100000 past it.
  FNDCHAN(pos, ichan, step, pos0, iout);
  std::string value;
  read_exact(iexp, hst + " CHANS", value);
  int nchan = 0;
  if (!layout_read("(40X,I10)", value, nchan)) nchan = 0;
  // With field 5 at 4000, FNDCHAN's 100000 past the bank becomes 4000; an unreadable field 5
  // leaves nchan 0, so ichan becomes 0.
  ichan = std::clamp(ichan, 0, std::max(nchan, 0));
  // Only columns 1-10 are replaced; the rest of the record is written back as read.
  put(value, 1, layout_write("(I10)", ichan));
  WRITEXP(iexp, hst + " CHANS", value);
}

}  // namespace vorn
