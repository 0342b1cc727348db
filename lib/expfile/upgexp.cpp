// Conversion of an experiment file of an older layout, one version step after another, record by
// record in the open keyed file.
// Each step can run again on what an interrupted run of it left: a record that gets a new key is
// written under the new key before the old one is deleted, and a record already converted is
// never written over.
#include <algorithm>
#include <array>
#include <vector>

#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/defaults.h"
#include "lib/expfile/expfile.h"

namespace vorn {
namespace {

AtomTypeSetup atom_type_setup = nullptr;

bool exists(int iexp, const std::string& key) {
  std::string v;
  return read_exact(iexp, key, v) == 0;
}

// The keys that begin with PREFIX, in key order.
std::vector<std::string> keys_with_prefix(int iexp, std::string_view prefix) {
  std::vector<std::string> keys;
  std::string key, value;
  if (find_prefix(iexp, prefix, key, value) != 0) return keys;
  do {
    keys.push_back(key);
  } while (read_next(iexp, key, value) == 0 && key.compare(0, prefix.size(), prefix) == 0);
  return keys;
}

// Write VALUE under NEWKEY, then delete OLDKEY.
void move_record(int iexp, const std::string& oldkey, const std::string& newkey, const std::string& value) {
  WRITEXP(iexp, newkey, value);
  delete_exact(iexp, oldkey);
}

// The nine phase types, in either layout of the phase list; 0 for each absent phase.
Array1<int> phase_types(int iexp) {
  Array1<int> t(MAXPHS, 0);
  RDNPHAS(iexp, t);
  return t;
}

// Histogram types; false when the file has no histogram list.
bool histogram_types(int iexp, int& nhst, Array1<std::string>& htyp) {
  if (!exists(iexp, " EXPR  NHST ")) return false;
  RDHSTTYP(iexp, nhst, htyp);
  return true;
}

void step_atom_types(int iexp) {
  std::string v;
  if (read_exact(iexp, " EXPR  NATYP", v) != 0) return;
  int ntyp = 0;
  if (!layout_read("(I5)", cols(v, 1, 5), ntyp)) ntyp = 0;
  int found = 0;
  for (int k = 1; k <= 9 && found < ntyp; ++k) {
    const std::string key = layout_write("(A,I1)", " EXPR ATYP ", k);
    if (read_exact(iexp, key, v) != 0) continue;
    ++found;
    // The conversion leaves columns 22-25 and everything past column 32 blank; an old value
    // with anything there is converted, also when it ends before column 33.
    if (!is_blank(cols(v, 22, 25)) || !is_blank(cols(v, 33, 68))) WRITEXP(iexp, key, cols(v, 1, 10) + cols(v, 51, 61) + blanks(4) + cols(v, 62, 68));
    std::string token(8, ' ');
    int ipos = 1, ltok = 0;
    GETTOK(fit(cols(v, 1, 8), 255), ipos, token, ltok);
    if (atom_type_setup != nullptr && ltok > 0) atom_type_setup(iexp, fit(token.substr(0, static_cast<std::size_t>(ltok)), 8));
  }
  while (delete_prefix(iexp, " EXPR FFAC") == 0) {
  }
}

void step_background(int iexp) {
  int nhst = 0;
  Array1<std::string> htyp(MAXHST, std::string(4, ' '));
  if (!histogram_types(iexp, nhst, htyp)) return;
  for (int n = 1; n <= nhst; ++n) {
    if (htyp[n][0] != 'P') continue;
    const std::string h = HSTKEY(n);
    std::string v0, v1, v2;
    if (read_exact(iexp, h + "BAKGD1", v1) != 0) continue;
    const bool have2 = read_exact(iexp, h + "BAKGD2", v2) == 0;
    // A run killed halfway is repeated on what it left. The records are written in the order
    // count, first, second: each keeps what the next one writes over (the count and flags of the
    // old first record, the fourth coefficient of the old second one). The first and second are
    // known converted by their form: an E15.6 number has its point in its fifth column, the old
    // first record has a blank column 50 and the old second (E15.4) a blank column 5.
    const bool first_new = v1[49] == '.', second_new = have2 && v2[4] == '.';
    std::array<float, 9> c{};  // 1-based; an old count above 6 has no coefficients past 6
    int ncoef = 0;
    if (read_exact(iexp, h + "BAKGD ", v0) == 0) {
      if (!layout_read("(5X,I5)", v0, ncoef)) ncoef = 0;
    } else {
      if (!layout_read("(3E15.6,I3)", v1, c[1], c[2], c[3], ncoef)) {
        unit_write(6, "(3A)", " *** Background record ", h + "BAKGD1", " does not read - left as it is ***");
        continue;
      }
      const std::string flag = cols(v1, 51, 51), further = cols(v1, 61, 61);
      int damp = 0;
      if (!layout_read("(I1)", cols(v1, 56, 56), damp)) damp = 0;
      WRITEXP(iexp, h + "BAKGD ", layout_write("(2I5,4X,A1,I5,4X,A)", 1, ncoef, flag, damp, further));
    }
    if (have2 && !second_new && !layout_read("(3E15.4)", v2, c[4], c[5], c[6])) c[4] = c[5] = c[6] = 0;
    if (!first_new) {
      if (!layout_read("(3E15.6)", v1, c[1], c[2], c[3])) c[1] = c[2] = c[3] = 0;
      WRITEXP(iexp, h + "BAKGD1", layout_write("(4E15.6)", c[1], c[2], c[3], c[4]));
    }
    if (ncoef > 4 && !second_new) {
      OutList out;
      for (int i = 5; i <= std::min(ncoef, 8); ++i) out.add(c[static_cast<std::size_t>(i)]);
      WRITEXP(iexp, h + "BAKGD2", layout_records("(4E15.6)", out).front());
    }
  }
}

void step_extinction(int iexp) {
  const auto ptyp = phase_types(iexp);
  int nhst = 0;
  Array1<std::string> htyp(MAXHST, std::string(4, ' '));
  if (!histogram_types(iexp, nhst, htyp)) return;
  for (int n = 1; n <= nhst; ++n) {
    if (htyp[n][0] != 'P') continue;
    std::string v;
    if (read_exact(iexp, HSTKEY(n) + "EXTPOW", v) != 0) v = blanks(68);
    for (int p = 1; p <= 9; ++p) {
      const std::string key = HAPKEY(p, n) + "EXTPOW";
      if (ptyp[p] > 0 && !exists(iexp, key)) WRITEXP(iexp, key, v);
    }
  }
}

// A four-column number field as one digit and three: "12  " becomes "1  2".
void normalise(std::string& value, int from) {
  int a = 0, b = 0;
  if (!layout_read("(I1,I3)", cols(value, from, from + 3), a, b) || a + b <= 0) return;
  put(value, from, layout_write("(I1,I3)", a, b));
}

void normalise_record(int iexp, const std::string& key, std::initializer_list<int> fields) {
  std::string v;
  if (read_exact(iexp, key, v) != 0) return;
  const std::string old = v;
  for (int f : fields) normalise(v, f);
  if (v != old) WRITEXP(iexp, key, v);
}

void step_constraint_numbers(int iexp) {
  for (const std::string& key : keys_with_prefix(iexp, "LNCN")) normalise_record(iexp, key, {3, 19, 35, 51});
  const std::vector<std::string> hold = keys_with_prefix(iexp, "LEQV HOLD");
  if (hold.empty()) return;
  const std::initializer_list<int> fields = {3, 11, 19, 27, 35, 43, 51, 59};
  if (hold[0][9] != 'L' && hold[0][9] != 'B') normalise_record(iexp, hold[0], fields);
  for (std::size_t i = 1; i < hold.size() && hold[i][9] == ' '; ++i) normalise_record(iexp, hold[i], fields);
}

void step_fractions(int iexp) {
  const auto ptyp = phase_types(iexp);
  int nhst = 0;
  Array1<std::string> htyp(MAXHST, std::string(4, ' '));
  if (!histogram_types(iexp, nhst, htyp)) return;
  std::string key, v;
  for (int n = 1; n <= nhst; ++n) {
    const char kind = htyp[n][0];
    if (kind == 'P' || kind == 'S') {
      for (int p = 1; p <= 9; ++p) {
        if (ptyp[p] == 0) continue;
        const std::string hap = HAPKEY(p, n);
        if (find_prefix(iexp, hap + "SCALE", key, v) != 0) continue;
        move_record(iexp, key, kind == 'P' ? hap + "PHSFR " : hap + "ELMFR" + key.substr(11, 1), v);
      }
    }
    if (kind == 'S' && !exists(iexp, HSTKEY(n) + "  INST")) WRITEXP(iexp, HSTKEY(n) + "  INST", "    1");
    if (kind != 'P') continue;
    for (int p = 1; p <= 9; ++p) {
      if (ptyp[p] <= 0) continue;
      const std::string hap = HAPKEY(p, n);
      if (read_exact(iexp, hap + "PREFOR", v) == 0) {
        WRITEXP(iexp, hap + "PREFO1",
                cols(v, 1, 10) + "   1.00000" + cols(v, 11, 40) + blanks(3) + cols(v, 45, 45) + "N" + cols(v, 46, 50));
        WRITEXP(iexp, hap + "NAXIS ", "    1");
        delete_exact(iexp, hap + "PREFOR");
      } else {
        if (!exists(iexp, hap + "PREFO1"))
          WRITEXP(iexp, hap + "PREFO1", "   1.00000   1.00000   0.00000   0.00000   1.00000   NN    0");
        if (!exists(iexp, hap + "NAXIS ")) WRITEXP(iexp, hap + "NAXIS ", "    1");
      }
    }
  }
  if (exists(iexp, "LEQV PRFO   ")) {
    // The record that says the family is there goes last, so a second run still finds it.
    std::vector<std::string> keys = keys_with_prefix(iexp, "LEQV PRFO");
    std::rotate(keys.begin(), keys.begin() + 1, keys.end());
    for (const std::string& k : keys) {
      if (read_exact(iexp, k, v) == 0) move_record(iexp, k, "LEQV POR1" + k.substr(9, 3), v);
    }
  }
  for (const std::string& k : keys_with_prefix(iexp, "LEQV SCAL")) {
    if (read_exact(iexp, k, v) != 0) continue;
    if (k[9] == ' ' || k[9] == '1') {
      move_record(iexp, k, "LEQV PHSFR" + k.substr(10, 2), v);
    } else {
      delete_exact(iexp, k);
      unit_write(6, "(A)", " ***** Record: ");
      unit_write(6, "(A)", k + v);
      unit_write(6, "(A)", " deleted *****");
    }
  }
  for (const std::string& k : keys_with_prefix(iexp, "INST  ")) {
    if (read_exact(iexp, k, v) == 0) move_record(iexp, k, "INST 1" + k.substr(6, 6), v);
  }
}

}  // namespace

void set_upgrade_atom_setup(AtomTypeSetup setup) { atom_type_setup = setup; }

void UPGEXP(int iexp, int& iver) {
  using Step = void (*)(int);
  static constexpr Step steps[] = {step_atom_types, step_background, step_extinction,
                                   [](int u) { WRITEXP(u, "ZZZZZZZZZZZZ", "  Last record in the file"); },
                                   step_constraint_numbers, step_fractions};
  for (int from = 0; from < 6; ++from) {
    if (iver != from) continue;
    steps[from](iexp);
    iver = from + 1;
  }
  unit_write(6, "(A,I2)", "The EXP file was converted to version", iver);
}

}  // namespace vorn
