// Default records of powder histograms and histogram-phase pairs, written only where missing,
// so that new phases and new histograms always meet complete records.
#include <algorithm>
#include <string>
#include <vector>

#include "lib/expfile/defaults.h"
#include "lib/expfile/prcf.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/expfile/expfile.h"

namespace vorn {
namespace {

struct Record {
  const char* field;
  const char* value;
};

const Record PAIR_DEFAULTS[] = {
    {"PHSFR ", "     1.0000        N    0"},
    {"EXTPOW", "    0.00000E+00    N    0"},
    {"RADDAM", "    0.00000E+00    N    0      0.00"},
    {"NAXIS ", "    1"},
};
const char* const PREFO_DEFAULT = "   1.00000   1.00000   0.00000   0.00000   1.00000   NN";
const char* const ZONE_DEFAULT = "    0    0    0    0";

char column(std::string_view type, int c) { return cols(type, c, c)[0]; }

bool found(int iexp, const std::string& key, std::string& value) { return read_exact(iexp, key, value) == 0; }

// The histogram's default profile record: set 1 first, then the histogram's own.
std::string default_profile(int iexp, int h, const std::string& set1, const std::string& own) {
  std::string value;
  if (found(iexp, HSTKEY(h) + set1, value)) return value;
  const std::string key = HSTKEY(h) + own;
  if (!found(iexp, key, value)) STPBADKEY(iexp, key, 1);
  return value;
}

void write_pair(int iexp, int p, int h, const std::string& damp) {
  const std::string pair = HAPKEY(p, h);
  const std::string header = default_profile(iexp, h, "PRCF1 ", "PRCF  ");
  // Every record is found before the first is written: a stop for a missing one must not
  // leave a pair header that later runs would take as a complete pair.
  std::vector<std::string> coef;
  for (int k = 1; k <= prcf_nrec(prcf_ncof(header)); ++k) {
    const std::string digit = layout_write("(I1)", k);
    coef.push_back(default_profile(iexp, h, "PRCF1" + digit, "PRCF " + digit));
  }
  WRITEXP(iexp, pair + "PRCF  ", cols(header, 1, 20));
  for (int k = 1; k <= static_cast<int>(coef.size()); ++k)
    WRITEXP(iexp, pair + "PRCF " + layout_write("(I1)", k), coef[static_cast<std::size_t>(k - 1)]);
  for (const Record& r : PAIR_DEFAULTS) WRITEXP(iexp, pair + r.field, r.value);
  WRITEXP(iexp, pair + "PREFO1", std::string(PREFO_DEFAULT) + damp);
  WRITEXP(iexp, pair + " ZONE ", ZONE_DEFAULT);
}

void write_background(int iexp, int h, std::string_view htype, const Array1<int>& phtype) {
  const std::string hst = HSTKEY(h);
  WRITEXP(iexp, hst + "BAKGD ", column(htype, 3) == 'T' ? "    4    4    Y    0    Y" : "    2    3    Y    0    Y");
  WRITEXP(iexp, hst + "BAKGD1", "   0.100000E+01");
  WRITEXP(iexp, hst + "ABSCOR", "   0.000000E+00   0.000000E+00    N    0");
  WRITEXP(iexp, hst + "HSCALE", "   1.000000E+00    Y    0");
  WRITEXP(iexp, hst + " NPHAS", layout_write("(9I5)", phtype));
  WRITEXP(iexp, hst + " EPHAS", "    0    0    0    0    0    0    0    0    0    Y");
}

void write_angles(int iexp, int h, std::string_view htype) {
  const std::string hst = HSTKEY(h);
  WRITEXP(iexp, hst + "CHI   ", column(htype, 2) == 'N' ? "   90.0000" : "    0.0000");
  WRITEXP(iexp, hst + "PHI   ", "    0.0000");
  WRITEXP(iexp, hst + "DETAZM", "    0.0000");
  WRITEXP(iexp, hst + "OMEGA ", cols(htype, 2, 3) == "XC" ? "    0.0000    Y" : "    0.0000");
}

}  // namespace

void RDNPHAS(int iexp, Array1<int>& phtype) {
  if (phtype.size() < MAXPHS) phtype.resize(MAXPHS);
  std::string value;
  read_exact(iexp, " EXPR NPHAS ", value);
  // A 9I5 value leaves column 3 blank for any phase type; the older 15I3 one has a digit there.
  Array1<int> types(MAXPHS, 0);
  layout_read(cols(value, 3, 3)[0] == ' ' ? "(9I5)" : "(15I3)", value, types);
  for (int p = 1; p <= MAXPHS; ++p) phtype[p] = types[p];
}

void HSTDEF(int iexp) {
  Array1<int> phtype(MAXPHS, 0);
  RDNPHAS(iexp, phtype);
  int nhst = 0;
  Array1<std::string> htyp(MAXHST, std::string(4, ' '));
  RDHSTTYP(iexp, nhst, htyp);
  const int n = std::min(std::max(nhst, 0), htyp.size());
  auto powder = [&](int h) { return column(htyp[h], 1) == 'P'; };

  // Phase by phase: an existing pair lends its damping text to the new pairs after it.
  std::string damp = "    0";
  std::string value;
  for (int p = 1; p <= MAXPHS; ++p) {
    if (phtype[p] <= 0) continue;
    for (int h = 1; h <= n; ++h) {
      if (!powder(h)) continue;
      if (found(iexp, HAPKEY(p, h) + "PRCF  ", value)) {
        found(iexp, HAPKEY(p, h) + "PREFO1", value);
        damp = cols(value, 56, 60);
      } else {
        write_pair(iexp, p, h, damp);
      }
    }
  }

  for (int h = 1; h <= n; ++h) {
    if (!powder(h)) continue;
    if (!found(iexp, HSTKEY(h) + "BAKGD ", value)) write_background(iexp, h, htyp[h], phtype);
    if (!found(iexp, HSTKEY(h) + "CHI   ", value)) write_angles(iexp, h, htyp[h]);
    found(iexp, HSTKEY(h) + " ICONS", value);
    WRITEXP(iexp, HSTKEY(h) + " ICONR", value);
  }

  bool magnetic = false;
  for (int p = 1; p <= MAXPHS; ++p) magnetic = magnetic || phtype[p] == 2 || phtype[p] == 3;
  if (!magnetic) return;
  for (int h = 1; h <= n; ++h) {
    if (column(htyp[h], 2) != 'N') continue;
    const std::string key = HSTKEY(h) + "MNREF ";
    int limit = 0;
    float scale = 1.0f;
    if (found(iexp, key, value)) layout_read("(I5,F10.5)", value, limit, scale);
    WRITEXP(iexp, key, layout_write("(I5,F10.5)", limit, scale));
  }
}

}  // namespace vorn
