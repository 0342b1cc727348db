// The atom record family. Numbers are written with fixed decimals and read back with free
// layouts over the same columns, so a value typed into a record in any number form is taken.
#include <cmath>

#include "editors/common/ask_field.h"
#include "editors/phase/atoms.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/expfile/expfile.h"

namespace vorn {
namespace {

// The key with its last column replaced: the record letter of a standard atom.
std::string with_letter(std::string_view key, char letter) {
  std::string k = fit(key, 12);
  k[11] = letter;
  return k;
}

std::string ch(const std::string& s, int i) { return cols(s, i, i); }

// Read n one-character fields into columns from.. of a text field.
void store_chars(std::string& field, int from, const std::string (&c)[3], int n) {
  for (int i = 0; i < n; ++i) put(field, from + i, c[i]);
}

// Record A's fields into the atom; false when a field does not read (those before it are set).
bool read_a(const std::string& value, AtomRec& a) {
  std::string type(8, ' '), name(8, ' '), f[3] = {" ", " ", " "};
  const bool whole =
      layout_read("(2X,A,4F10.0,A,F4.0,1X,3A)", value, type, a.X, a.Y, a.Z, a.FRAC, name, a.MULT, f[0], f[1], f[2]);
  a.TYPE = type;
  a.NAME = name;
  a.FXU = fit(a.FXU, 4);
  store_chars(a.FXU, 1, f, 3);
  return whole;
}

// Record B's codes and displacements; false when a field does not read.
bool read_b(const std::string& value, AtomRec& a) {
  std::string c[4] = {" ", " ", " ", " "};
  layout_read("(62X,4A)", value, c[0], c[1], c[2], c[3]);
  a.CODE = fit(a.CODE, 5);
  for (int i = 0; i < 4; ++i) put(a.CODE, 1 + i, c[i]);
  if (c[0] == "I") return layout_read("(F10.0)", value, a.U[0]);
  return layout_read("(6F10.0)", value, a.U[0], a.U[1], a.U[2], a.U[3], a.U[4], a.U[5]);
}

}  // namespace

std::string atom_key(std::string_view prefix, int serial) {
  if (serial < 1 || serial > MAXSER_STANDARD) return "";
  return layout_write("(2A,I3,A)", fit(prefix, 6), "AT", serial, "A");
}

std::string macro_atom_key(std::string_view prefix, int serial) {
  if (serial < 1 || serial > MAXSER_MACRO) return "";
  return fit(prefix, 6) + "AT" + INTHEX(serial);
}

int WRATOM(int IEXP, std::string_view KEY, const AtomRec& a) {
  const int mult = static_cast<int>(std::lround(a.MULT));
  const std::string ka = with_letter(KEY, 'A'), kb = with_letter(KEY, 'B');
  // Both values are made before either is written: an atom is stored whole or not at all.
  // Names typed or read from other files are stored without control characters.
  const std::string va =
      stored_value(ka, "(2X,A,4F10.6,A,I4,1X,3A)", fit(blank_controls(a.TYPE), 8), a.X, a.Y, a.Z, a.FRAC,
                   fit(blank_controls(a.NAME), 8), mult, ch(a.FXU, 1), ch(a.FXU, 2), ch(a.FXU, 3));
  const std::string c1 = ch(a.CODE, 1), c2 = ch(a.CODE, 2), c3 = ch(a.CODE, 3), c4 = ch(a.CODE, 4);
  const std::string vb =
      c1 == "I" ? stored_value(kb, "(F10.6,50X,2X,4A)", a.U[0], c1, c2, c3, c4)
                : stored_value(kb, "(6F10.6,2X,4A)", a.U[0], a.U[1], a.U[2], a.U[3], a.U[4], a.U[5], c1, c2, c3, c4);
  WRITEXP(IEXP, ka, va);
  WRITEXP(IEXP, kb, vb);
  return 0;
}

int RDATOM(int IEXP, std::string_view KEY, AtomRec& a, bool& whole) {
  std::string value;
  whole = read_exact(IEXP, with_letter(KEY, 'A'), value) == 0 && read_a(value, a);
  if (read_exact(IEXP, with_letter(KEY, 'B'), value) != 0) {
    whole = false;
    return 1;
  }
  whole = read_b(value, a) && whole;
  return 0;
}

int RDATOM(int IEXP, std::string_view KEY, AtomRec& a) {
  bool whole = false;
  return RDATOM(IEXP, KEY, a, whole);
}

int RDMAGMOM(int IEXP, std::string_view KEY, AtomRec& a) {
  a.CODE = fit(a.CODE, 5);
  a.FXU = fit(a.FXU, 4);
  std::string value;
  std::string c1 = " ", c2 = " ";
  if (read_exact(IEXP, with_letter(KEY, 'M'), value) != 0) {
    a.MOM[0] = a.MOM[1] = a.MOM[2] = 0.0f;
    put(a.CODE, 5, " ");
    put(a.FXU, 4, " ");
    return 1;
  }
  // Two layouts are in use; the newer one has its moment code in record column 53.
  if (cols(value, 41, 41) == "M") {
    layout_read("(3F10.5,10X,2A)", value, a.MOM[0], a.MOM[1], a.MOM[2], c1, c2);
  } else {
    float unused[3];
    layout_read("(3F10.5,2(2X,A1),3F10.0)", value, a.MOM[0], a.MOM[1], a.MOM[2], c1, c2, unused[0], unused[1],
                unused[2]);
  }
  put(a.CODE, 5, c1);
  put(a.FXU, 4, c2);
  return 0;
}

int WRMACATM(int IEXP, std::string_view KEY, const MacAtom& a) {
  write_fields(IEXP, KEY, "(2X,A8,F6.4,3F8.5,F6.4,A8,A2,I4,6A1)", fit(blank_controls(a.TYPE), 8), a.FRAC, a.X, a.Y,
               a.Z, a.UISO, fit(blank_controls(a.NAME), 8), fit(blank_controls(a.GRP), 2), a.RESNO, ch(a.CODE, 1),
               ch(a.CODE, 2), ch(a.CODE, 3), ch(a.FXU, 1), ch(a.FXU, 2), ch(a.FXU, 3));
  return 0;
}

int RDMACATM(int IEXP, std::string_view KEY, MacAtom& a) {
  std::string value;
  if (read_exact(IEXP, KEY, value) != 0) return 1;
  std::string type(8, ' '), name(8, ' '), grp(2, ' '), c[3] = {" ", " ", " "}, f[3] = {" ", " ", " "};
  layout_read("(2X,A8,F6.4,3F8.5,F6.4,A8,A2,I4,6A1)", value, type, a.FRAC, a.X, a.Y, a.Z, a.UISO, name, grp,
              a.RESNO, c[0], c[1], c[2], f[0], f[1], f[2]);
  a.TYPE = type;
  a.NAME = name;
  a.GRP = grp;
  a.CODE = fit(a.CODE, 3);
  a.FXU = fit(a.FXU, 3);
  store_chars(a.CODE, 1, c, 3);
  store_chars(a.FXU, 1, f, 3);
  return 0;
}

}  // namespace vorn
