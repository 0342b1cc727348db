#include "editors/histogram/exc_regions.h"

#include "editors/common/ask_field.h"
#include "lib/base/layout.h"
#include "lib/base/units.h"
#include "lib/expfile/expfile.h"

namespace vorn {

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

}  // namespace vorn
