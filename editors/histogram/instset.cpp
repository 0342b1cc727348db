// Instrument sets reach a histogram whole: every record of the set, in key order, so that
// fields added to instrument files later are carried without a change here.
#include "editors/histogram/instset.h"

#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/expfile/expfile.h"

namespace vorn {

IconsLine icons_line(int iins, int iset, std::string_view ht, std::string_view label, int number) {
  const std::string type = fit(ht, 4);
  const std::string set = INSKEY(iset);
  std::string icons, bnkpar;
  IconsLine line;
  line.complete = read_exact(iins, set + " ICONS", icons) == 0;
  const std::string head = layout_write("(A,I2)", label, number);
  const std::string kind = type.substr(1, 2);
  if (type[2] == 'T') {
    float difc = 0.0f, difa = 0.0f, zero = 0.0f, tth = 0.0f;
    layout_read("(3F10.0)", icons, difc, difa, zero);
    line.complete = read_exact(iins, set + "BNKPAR", bnkpar) == 0;
    layout_read("(10X,F10.0)", bnkpar, tth);
    line.text = head + layout_write("(A,F10.2,A,F10.3)", " DIFC = ", difc, " 2-theta = ", tth);
  } else if (kind == "NC") {
    float lambda = 0.0f, zero = 0.0f;
    layout_read("(F10.0,10X,F10.0)", icons, lambda, zero);
    line.text = head + layout_write("(A,F10.5)", " Lambda = ", lambda);
  } else if (kind == "XC") {
    float lam1 = 0.0f, lam2 = 0.0f, zero = 0.0f, pol = 0.0f;
    layout_read("(3F10.0,10X,F10.0)", icons, lam1, lam2, zero, pol);
    line.text = head + layout_write("(3(A,F10.5))", " Lambda-1 = ", lam1, " Lambda-2 = ", lam2, " Polariz. = ", pol);
  } else if (kind == "XE") {
    float tth = 0.0f, pol = 0.0f;
    layout_read("(F10.0,30X,F10.0)", icons, tth, pol);
    line.text = head + layout_write("(2(A,F10.5))", " 2-Theta = ", tth, " Polariz. = ", pol);
  }
  return line;
}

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
