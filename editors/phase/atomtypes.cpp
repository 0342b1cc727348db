// The experiment's atom-type table and the scattering data of one type.
#include "editors/phase/atomtypes.h"

#include <algorithm>
#include <span>

#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/atomdata.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"

namespace vorn {
namespace {

const std::string NATYP_KEY = " EXPR  NATYP";

std::string atyp_key(int n) { return " EXPR ATYP" + layout_write("(I2)", n); }

void say(const std::string& text) { unit_write(6, "(A)", text); }

struct TypeRecord {
  std::string name = blanks(8);
  int count = 0;
  std::string desc = blanks(53);
};

bool read_type(int iexp, int n, TypeRecord& r) {
  std::string v;
  if (read_exact(iexp, atyp_key(n), v) != 0) return false;
  r = TypeRecord{};
  layout_read("(2X,A,I5,A)", v, r.name, r.count, r.desc);  // a bad count reads as what it got
  return true;
}

void write_type(int iexp, int n, const TypeRecord& r) {
  WRITEXP(iexp, atyp_key(n), layout_write("(2X,A,I5,A)", r.name, r.count, r.desc));
}

int read_ntyp(int iexp) {
  std::string v;
  int n = 0;
  if (read_exact(iexp, NATYP_KEY, v) != 0 || !layout_read("(I5)", v, n)) return 0;
  return std::clamp(n, 0, MAXATYP);
}

void write_ntyp(int iexp, int n) { WRITEXP(iexp, NATYP_KEY, layout_write("(I5)", n)); }

// The name as it is stored: hydrogen isotopes by their letter, special types by two characters.
// Every type passes here before it is registered: no control character reaches a record or a key.
std::string stored_name(const std::string& atype) {
  std::string name = fit(blank_controls(atype), 8);
  if (name.compare(0, 2, "D_") == 0 || name.compare(0, 2, "T_") == 0 || name[0] == 'Q') name = fit(name.substr(0, name[0] == 'Q' ? 2 : 1), 8);
  return name;
}

std::string ask_new_type() {
  std::string answer = blanks(8);
  ASKSTR("Enter new atom type", 0, answer);
  UPSTRG(answer);
  return stored_name(answer);
}

// A special type's X-ray form factor is a table; without one it gets f = 1 from sin(theta)/lambda 0 to 2.
void ensure_special_table(int iexp, const std::string& name) {
  const std::string two = cols(name, 1, 2);
  std::string v;
  if (read_exact(iexp, " FFX  " + two + "    ", v) == 0) return;
  WRITEXP(iexp, " FFX  " + two + "    ", "    2");
  WRITEXP(iexp, " FFX  " + two + "   1", "     1.0     1.0");
  WRITEXP(iexp, " STLX " + two + "   1", "     0.0     2.0");
}

void list_types(int iexp) {
  say(" Select one of the following atom types:");
  OutList names;
  std::vector<std::string> held;
  held.reserve(MAXATYP);
  for (int n = 1; n <= MAXATYP; ++n) {
    TypeRecord r;
    if (read_type(iexp, n, r)) held.push_back(r.name);
  }
  for (const std::string& s : held) names.add(s);
  for (const std::string& line : layout_records("(1X,9A8)", names)) unit_write_line(6, line);
}

}  // namespace

int ATYADD(int IEXP, std::string& ATYPE, int NCHG) {
  std::string name = stored_name(ATYPE);
  const int ntyp = read_ntyp(IEXP);
  for (;;) {
    int free_slot = 0;
    for (int n = 1; n <= MAXATYP; ++n) {
      TypeRecord r;
      if (!read_type(IEXP, n, r)) {
        if (free_slot == 0) free_slot = n;
        continue;
      }
      if (!text_equal(r.name, name)) continue;
      if (NCHG != 0) {
        r.count += NCHG;
        write_type(IEXP, n, r);
        if (r.count < 1 && NCHG < 0) DELATYP(IEXP, name);
      }
      ATYPE = name;
      return 0;
    }
    if (free_slot == 0) {
      say(" No more atom types can be used - ERROR");
      list_types(IEXP);
      name = ask_new_type();
      continue;
    }
    TypeRecord r;
    r.name = name;
    r.count = std::max(NCHG, 0);
    if (name[0] == 'Q') {
      ensure_special_table(IEXP, name);
    } else {
      const AtomDataStatus st = find_atom_type(IEXP, name, r.desc);
      if (st == AtomDataStatus::NoFile) {
        ATYPE = name;
        return 1;  // another name would fare no better
      }
      if (st != AtomDataStatus::Ok) {
        say(" Atom type not in scattering factor file - ERROR");
        name = ask_new_type();
        continue;
      }
    }
    write_type(IEXP, free_slot, r);
    write_ntyp(IEXP, std::min(ntyp + 1, MAXATYP));
    ATYPE = name;
    return 0;
  }
}

void DELATYP(int IEXP, const std::string& ATYPE) {
  const std::string name = fit(ATYPE, 8);
  int ntyp = read_ntyp(IEXP);
  for (int n = 1; n <= MAXATYP; ++n) {
    TypeRecord r;
    if (!read_type(IEXP, n, r) || !text_equal(r.name, name)) continue;
    if (r.count < 1) {
      ntyp = std::max(ntyp - 1, 0);
      delete_exact(IEXP, atyp_key(n));
    }
    write_ntyp(IEXP, ntyp);
    return;
  }
}

void RDAFAC(int IEXP, const std::string& ATYPE, float& AW, float& B, Array1<float>& FX, Array1<float>& ABS) {
  FX.resize(9);
  ABS.resize(7);
  FX.fill(0);
  ABS.fill(0);
  AW = 0;
  B = 0;
  const AtomName n = parse_atom_type(ATYPE);
  if (n.ierr != 0) return;  // special types and bad names have no records of the family

  // a missing record leaves a blank value, which reads as zeros
  auto value = [&](AfacKind kind) {
    std::string v;
    if (read_exact(IEXP, afac_key(n, kind), v) != 0) v = blanks(68);
    return v;
  };
  layout_read("(9F7.0)", value(AfacKind::XRay), FX);
  float xab[5] = {};
  std::span<float> xs(xab, 5);
  layout_read("(F7.0,4F6.0)", value(AfacKind::XAB), xs);
  for (int i = 1; i <= 5; ++i) ABS[i] = xab[i - 1];

  const std::string iso = value(AfacKind::Neutron);
  if (is_blank(cols(iso, 65, 66))) {
    layout_read("(F7.0,3F6.0)", iso, AW, B, ABS[6], ABS[7]);
    return;
  }
  // an isotope with absorption resonances: length and absorption at the thermal energy E0
  float R = 0, U = 0, E1 = 0, G = 0, A2 = 0, E2 = 0, A3 = 0, E3 = 0;
  layout_read("(F7.0,2F6.0,F7.0,6F6.0)", iso, AW, B, R, U, E1, G, A2, E2, A3, E3);
  const float E0 = 81.80703f;
  const float A[3] = {1.0f, A2, A3}, E[3] = {E1, E2, E3};
  float sb = 0, sv = 0, sw = 0;
  for (int k = 0; k < 3; ++k) {
    const float d = E0 - E[k];
    const float L = G * G + d * d;
    if (L <= 0) continue;  // no width and no detuning: the term is undefined, not infinite
    sb += A[k] * d / L;
    sv += A[k] / L;
    sw += A[k] * d / (L * L);
  }
  B = B + R * sb;
  const float V = 2.0e4f * U * sv;
  const float W = 6.544e6f * U * sw;
  ABS[7] = W;
  ABS[6] = V - W;
}

}  // namespace vorn
