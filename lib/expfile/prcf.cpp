#include "lib/expfile/prcf.h"

#include <algorithm>

#include "lib/base/layout.h"
#include "lib/base/text.h"

namespace vorn {

int prcf_ncof(std::string_view header) {
  int ncof = 0;
  // An unreadable count reads as 0, the same as a blank one.
  if (!layout_read("(I5)", cols(header, 6, 10), ncof)) ncof = 0;
  return std::clamp(ncof, 0, MAXPRCF);
}

int prcf_nrec(int ncof) { return (std::clamp(ncof, 0, MAXPRCF) - 1) / 4 + 1; }

}  // namespace vorn
