// Instrument sets reach a histogram whole: every record of the set, in key order, so that
// fields added to instrument files later are carried without a change here.
#include "editors/histogram/instset.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "lib/base/layout.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/expfile/defaults.h"
#include "lib/expfile/expfile.h"
#include "lib/expfile/prcf.h"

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
    WRITEXP(iexp, hst + cols(key, 7, 12), blank_controls(value));
    ++copied;
  }
  return copied;
}

namespace {

bool all_finite(std::initializer_list<float> v) {
  return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

// A record's numbers as the programs read them; true for a field name whose value is text.
bool record_reads(const std::string& field, std::string_view ht, const std::string& v) {
  float a = 0, b = 0, c = 0, d = 0, e = 0;
  int i = 0, j = 0;
  const std::string kind = cols(ht, 2, 3);
  if (field == " ICONS") {
    if (kind[1] == 'T') return layout_read("(3F10.0)", v, a, b, c) && all_finite({a, b, c});
    if (kind == "NC") return layout_read("(F10.0,10X,F10.0)", v, a, b) && all_finite({a, b});
    if (kind == "XC")
      return layout_read("(3F10.0,10X,F10.0,I5,F10.0)", v, a, b, c, d, i, e) && all_finite({a, b, c, d, e});
    if (kind == "XE") return layout_read("(F10.0,30X,F10.0,I5)", v, a, b, i) && all_finite({a, b});
    return true;
  }
  if (field == "BNKPAR") return layout_read("(10X,F10.0)", v, a) && all_finite({a});
  if (field == "I ITYP") return layout_read("(I5,2F10.3,I10)", v, i, a, b, j) && all_finite({a, b});
  if (field.starts_with("PRCF") && field[5] == ' ') return layout_read("(2I5,F10.2)", v, i, j, a) && all_finite({a});
  if (field.starts_with("ICOFF") || field.starts_with("PRCF"))
    return layout_read("(4F15.6)", v, a, b, c, d) && all_finite({a, b, c, d});
  return true;
}

}  // namespace

bool set_values_read(int iins, int iset, std::string_view ht) {
  if (iset < 1 || iset > 99) return true;
  const std::string set = INSKEY(iset);
  std::string key, value;
  for (int rc = find_prefix(iins, set, key, value); rc == 0 && cols(key, 1, 6) == set;
       rc = read_next(iins, key, value)) {
    if (record_reads(cols(key, 7, 12), ht, value)) continue;
    unit_write_line(6, " *** Instrument parameter record " + blank_controls(key) +
                           " does not read - histogram not inserted ***");
    return false;
  }
  return true;
}

bool powder_type_known(std::string_view ht) {
  const std::string kind = cols(ht, 1, 3);
  return kind == "PNT" || kind == "PNC" || kind == "PXC" || kind == "PXE";
}

void require_powder_type(std::string_view insnam, std::string_view ht) {
  if (powder_type_known(ht)) return;
  unit_write_line(6, " *** ERROR - Instrument file " + trim_right(insnam) + " has histogram type \"" +
                         blank_controls(fit(ht, 4)) + "\", not a powder type PNT, PNC, PXC or PXE ***");
  stop_error();
}

bool set_gives_profile_records(int iins, int iset, int iexp, int ihst, std::string_view htype) {
  if (cols(htype, 1, 1) != "P") return true;
  std::string value;
  Array1<int> phtype(MAXPHS, 0);
  RDNPHAS(iexp, phtype);
  bool needed = false;
  for (int p = 1; p <= MAXPHS; ++p)
    needed = needed || (phtype[p] > 0 && read_exact(iexp, HAPKEY(p, ihst) + "PRCF  ", value) != 0);
  if (!needed) return true;
  // The record as the histogram will have it after the copy: the set's, else its own.
  auto after_copy = [&](const std::string& field, std::string& v) {
    return (iset >= 1 && iset <= 99 && read_exact(iins, INSKEY(iset) + field, v) == 0) ||
           read_exact(iexp, HSTKEY(ihst) + field, v) == 0;
  };
  std::string header;
  bool ready = after_copy("PRCF1 ", header) || after_copy("PRCF  ", header);
  for (int k = 1; ready && k <= prcf_nrec(prcf_ncof(header)); ++k) {
    const std::string digit = layout_write("(I1)", k);  // at most 9 records
    ready = after_copy("PRCF1" + digit, value) || after_copy("PRCF " + digit, value);
  }
  if (!ready)
    unit_write(6, "(A,I2,A)", " *** Instrument parameter set", iset,
               " has no profile coefficients \"PRCF1\" - histogram not inserted ***");
  return ready;
}

}  // namespace vorn
