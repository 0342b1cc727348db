// The unit-cell composition editor of one phase and what the composition gives: F(000),
// formula weight, density and linear absorption coefficients.
#include <algorithm>
#include <string>

#include "editors/common/ask_field.h"
#include "editors/phase/atomtypes.h"
#include "editors/phase/formfactor.h"
#include "editors/phase/lattice.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"

namespace vorn {
namespace {

// Avogadro's number / 1e24, as the density formula of the suite has it: g/cm3 from amu per A^3.
constexpr float DENSITY_FACTOR = 0.60228f;

void say(const std::string& text) { unit_write(6, "(A)", text); }

// Slots 1..n of the 1-based name and num arrays hold the composition; find compares names with
// text_equal and returns the slot, or 0 when the type is absent.
struct Composition {
  int n = 0;
  Array1<std::string> name{MAXATYP, blanks(8)};
  Array1<float> num{MAXATYP, 0.0f};
  int find(const std::string& t) const {
    for (int i = 1; i <= n; ++i)
      if (text_equal(name[i], t)) return i;
    return 0;
  }
};

// How a number of atoms is held in the " FRML" records.
constexpr std::string_view NUMBER_FIELD = "(F8.2)";

// Record k holds types 4k-3 to 4k, so MAXATYP 36 needs at most nine records and one digit fits k;
// a count of 10 uses records 1, 2 and 3.
std::string frml_key(const std::string& pkey, int k) { return pkey + " FRML" + layout_write("(I1)", k); }

// False when the phase has no composition record.
bool read_composition(int iexp, const std::string& pkey, Composition& c) {
  // Reset first, so a phase without an ATYPS record reads as an empty composition.
  c = Composition{};
  std::string v;
  if (read_exact(iexp, pkey + " ATYPS", v) != 0) return false;
  int ntc = 0;
  layout_read("(I5)", v, ntc);
  // A bad count is reported and then clamped, so later loops never index past slot MAXATYP.
  if (ntc < 0 || ntc > MAXATYP) {
    unit_write(6, "(A,I5,A,I3,A)", " **** The cell composition gives", ntc, " atom types; only 0 to", MAXATYP,
               " can be used ****");
    ntc = std::clamp(ntc, 0, MAXATYP);
  }
  c.n = ntc;
  for (int k = 1; 4 * (k - 1) < ntc; ++k) {
    // A missing FRML record reads as blanks, which gives blank names and zero numbers for its
    // slots.
    if (read_exact(iexp, frml_key(pkey, k), v) != 0) v = blanks(68);
    const int i = 4 * (k - 1) + 1;
    std::string t[4] = {blanks(8), blanks(8), blanks(8), blanks(8)};
    float x[4] = {};
    layout_read("(4(A,F8.0))", v, t[0], x[0], t[1], x[1], t[2], x[2], t[3], x[3]);
    // The last record may be partly used: with ntc 6, record 2 fills only slots 5 and 6.
    for (int j = 0; j < 4 && i + j <= ntc; ++j) {
      c.name[i + j] = t[j];
      c.num[i + j] = x[j];
    }
  }
  return true;
}

void write_count(int iexp, const std::string& pkey, const Composition& c) {
  write_fields(iexp, pkey + " ATYPS", "(I5)", c.n);
}

void write_formula(int iexp, const std::string& pkey, const Composition& c) {
  for (int k = 1; 4 * (k - 1) < c.n; ++k) {
    OutList pairs;
    for (int i = 4 * (k - 1) + 1; i <= std::min(4 * k, c.n); ++i) {
      pairs.add(c.name[i]);
      pairs.add(c.num[i]);
    }
    bool overflow = false;
    // The overflow flag is set while the pairs are laid out, when a number does not fit F8.2, and
    // it is passed on to write_checked.
    const std::string value = layout_records("(4(A,F8.2))", pairs, overflow).front();
    write_checked(iexp, frml_key(pkey, k), value, overflow);
  }
}

std::string how_many(const std::string& name) { return "How many " + fit(name, 8) + "atoms are in" + " the unit cell?"; }

// Command C: the composition typed afresh.
void change_composition(int iexp, const std::string& pkey) {
  Composition old;
  // The old numbers are defaults by position: whatever type is typed at slot i is offered the old
  // count of slot i.
  read_composition(iexp, pkey, old);
  Composition c;
  for (int i = 1; i <= MAXATYP; ++i) {
    std::string t = blanks(8);
    ASKSTR("Enter atom type for type(" + layout_write("(I2)", i) + ") (<CR> to quit)", 1, t);
    if (is_blank(t)) break;
    UPSTRG(t);
    // NCHG 0 registers the type without changing its atom count, and t comes back as the stored
    // name.
    if (ATYADD(iexp, t, 0) != 0) break;  // no atom data file: no type can be set up
    float x = i <= old.n ? old.num[i] : 0.0f;
    ask_real_for_field(how_many(t), 1, NUMBER_FIELD, x);
    c.n = i;
    c.name[i] = t;
    c.num[i] = x;
    if (i == MAXATYP) say(" No more atom types can be entered");
  }
  // Older FRML records beyond the new count stay, but reading stops at the count, so they are
  // never used.
  write_count(iexp, pkey, c);
  write_formula(iexp, pkey, c);
}

// Command E: the number of one type, or a new type appended.
void edit_composition(int iexp, const std::string& pkey) {
  std::string t = blanks(8);
  ASKSTR("Enter atom type and number in the unit cell", 1, t);
  UPSTRG(t);
  if (is_blank(t)) return;
  Composition c;
  read_composition(iexp, pkey, c);
  int i = c.find(t);
  if (i == 0) {
    if (c.n >= MAXATYP) {
      say(" No more atom types can be entered");
      return;
    }
    std::string yes = blanks(1);
    ASKSTR("Insert new atom type " + t + "? (Y,<N>)", 0, yes);
    UPSTRG(yes);
    if (yes[0] != 'Y') return;
    if (ATYADD(iexp, t, 0) != 0) return;
    // ATYADD may store another name than the one typed ('D_2' becomes 'D'), and that name may
    // already have a slot.
    i = c.find(t);  // the name stored may be one the list already holds
    if (i == 0) {
      i = ++c.n;
      c.name[i] = t;
      c.num[i] = 0;
      // The count is written before the formula, so the appended slot is part of what the next
      // read gives.
      write_count(iexp, pkey, c);
    }
  }
  // The current number of the type is offered as the default.
  ask_real_for_field(how_many(c.name[i]), 1, NUMBER_FIELD, c.num[i]);
  write_formula(iexp, pkey, c);
}

// Command L: the list and what follows from it.
void list_composition(int iexp, int iphase, const std::string& pkey, float vol) {
  Composition c;
  if (!read_composition(iexp, pkey, c)) {
    say(" Unit cell contents not known");
    return;
  }
  unit_write(6, "(A,I1,A)", " Unit cell contents for phase ", iphase, ":");
  OutList pairs;
  for (int i = 1; i <= c.n; ++i) {
    pairs.add(c.name[i]);
    pairs.add(c.num[i]);
  }
  if (c.n > 0)
    for (const std::string& l : layout_records("(4(1X,A,F8.2))", pairs)) unit_write_line(6, l);

  // F(000) for X-rays sums A1+A2+A3+A4+C, the odd FX entries, which is the form factor at
  // sin(theta)/lambda 0; neutrons sum scattering lengths, and the formula weight sums atomic
  // weights, each weighted by the number in the cell.
  float fw = 0, f000n = 0, f000x = 0;
  float mu[7] = {};
  Array1<float> fx, abs;
  for (int i = 1; i <= c.n; ++i) {
    float aw = 0, b = 0;
    RDAFAC(iexp, c.name[i], aw, b, fx, abs);
    const float n = c.num[i];
    fw += n * aw;
    f000n += n * b;
    f000x += n * (fx[1] + fx[3] + fx[5] + fx[7] + fx[9]);
    // Absorption per volume is only summed for a positive volume, so nothing is divided by zero.
    if (vol > 0)
      for (int k = 1; k <= 7; ++k) mu[k - 1] += abs[k] * n / vol;
  }
  unit_write(6, "(A,F8.2,15X,A,F10.2)", " F(000) neutrons =", f000n, "Formula weight =", fw);
  // The negated test also catches a volume that is not a number, not only zero or a negative one.
  if (!(vol > 0)) {
    unit_write(6, "(A,F8.2)", " F(000) xrays    =", f000x);
    say(" **** The cell volume is zero - no density or absorption coefficients ****");
    write_fields(iexp, pkey + " F000 ", "(2F10.3)", f000n, f000x);
    return;
  }
  // With a weight of 100 and a volume of 166.05 A^3 this gives 100 / (166.05 * 0.60228) = 100 /
  // 100.01, about 1.000 g/cm3.
  const float density = fw / (vol * DENSITY_FACTOR);
  unit_write(6, "(A,F8.2,15X,A,F11.3)", " F(000) xrays    =", f000x, "The density is ", density);
  unit_write(6, "(A,5F7.2)", "   X-Ray Abs. Coefs.", mu[0], mu[1], mu[2], mu[3], mu[4]);
  unit_write(6, "(A,F9.2,A,F7.2,A)", " Neutron Abs. Coef.", mu[5], " +", mu[6], " Lambda");
  write_fields(iexp, pkey + " F000 ", "(2F10.3)", f000n, f000x);
  write_fields(iexp, pkey + "DENSTY", "(F10.3)", density);
  write_fields(iexp, pkey + " ABSCO", "(7F9.2)", mu[0], mu[1], mu[2], mu[3], mu[4], mu[5], mu[6]);
}

float cell_volume(int iexp, const std::string& pkey) {
  float cell[3] = {}, ang[3] = {}, rg[6] = {}, vol = 0;
  std::string v;
  // A missing cell or angle record leaves zeros for CALCMET.
  if (read_exact(iexp, pkey + "ABC   ", v) == 0) layout_read("(3F10.0)", v, cell[0], cell[1], cell[2]);
  if (read_exact(iexp, pkey + "ANGLES", v) == 0) layout_read("(3F10.0)", v, ang[0], ang[1], ang[2]);
  CALCMET(cell, ang, rg, vol);
  return vol;
}

}  // namespace

void CELCMP(int IEXP, int IPHASE, [[maybe_unused]] const Array1<int>& PHTYPE) {
  // The phase number is checked before PHSKEY is asked for a key.
  if (IPHASE < 1 || IPHASE > 9) {
    unit_write(6, "(A,I5,A)", " **** Phase", IPHASE, " does not exist ****");
    return;
  }
  const std::string pkey = PHSKEY(IPHASE);
  // The volume is read once on entry; none of the editor's commands changes the cell.
  const float vol = cell_volume(IEXP, pkey);
  const MenuDef menu{
      "Enter unit cell composition edit command (<?>,$,C,E,F,L,X)",
      {" Unit cell composition editing commands:", "  <?> - Type this help listing", "  $   - Enter DCL command",
       "  C   - Change unit cell composition", "  E   - Edit unit cell composition data",
       "  F   - Edit form factor information", "  L   - List unit cell composition",
       "  X   - Exit to phase editing menu", " You are limited to 36 atom types for all phases"},
      "CEFLX",
      true,
      true,
      true,
      "",
  };
  // The first pass lists the composition; every command other than L is followed by a fresh list,
  // and after a list the menu asks again.
  char cmd = 'L';
  for (;;) {
    switch (cmd) {
      case 'C': change_composition(IEXP, pkey); break;
      case 'E': edit_composition(IEXP, pkey); break;
      case 'F': EDTFF(IEXP); break;
      case 'L': list_composition(IEXP, IPHASE, pkey, vol); break;
      // X, or any letter the switch lacks, ends the editor.
      default: return;  // X
    }
    cmd = (cmd == 'L') ? menu_ask(menu, 1) : 'L';
  }
}

}  // namespace vorn
