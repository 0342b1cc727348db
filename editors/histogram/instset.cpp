// Instrument sets reach a histogram whole: every record of the set, in key order, so that
// fields added to instrument files later are carried without a change here.
#include "editors/histogram/instset.h"

#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/expfile/expfile.h"

namespace vorn {

int copy_instrument_set(int iins, int iset, int iexp, int ihst) {
  if (iset < 1 || iset > 99 || ihst < 1 || ihst > MAXHST) return 0;
  const std::string set = INSKEY(iset), hst = HSTKEY(ihst);
  std::string key, value;
  int copied = 0;
  // The key must begin with the set's own prefix: a key of another family whose columns 5-6
  // happen to read as the set number is not part of the set.
  for (int rc = find_prefix(iins, set, key, value); rc == 0 && cols(key, 1, 6) == set;
       rc = read_next(iins, key, value)) {
    WRITEXP(iexp, hst + cols(key, 7, 12), value);
    ++copied;
  }
  return copied;
}

}  // namespace vorn
