// PDB files into a macromolecular phase. The whole file is read and checked before the first
// atom is written, so an import that cannot be finished leaves the phase as it was.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "editors/phase/atom_import.h"
#include "editors/phase/atom_import_internal.h"
#include "editors/phase/atomtypes.h"
#include "editors/phase/atoms.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/atomdata.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"
#include "lib/numeric/numeric.h"

namespace vorn {
namespace {

using namespace atom_import;

struct PdbMemory {
  std::string fname = std::string(66, ' ');
  int unit = 0;
};
PdbMemory memory;

// Records a new atom type may add: its " EXPR ATYP" record and its " AFAC" family.
constexpr int RECORDS_PER_TYPE = 10;

// fractional = m x Cartesian, m by rows.
struct Transform {
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  void apply(const float cart[3], float frac[3]) const {
    for (int i = 0; i < 3; ++i) frac[i] = m[i][0] * cart[0] + m[i][1] * cart[1] + m[i][2] * cart[2];
  }
};

// The inverse of the PDB orthogonalisation (a along x, b in the x-y plane), the frame that
// SCALEn describes. False when the cell has no volume.
bool pdb_frame(const float cell[3], const float ang[3], Transform& t) {
  const float ca = COSDEG(ang[0]), cb = COSDEG(ang[1]), cg = COSDEG(ang[2]), sg = SINDEG(ang[2]);
  const float v2 = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  if (!(cell[0] > 0 && cell[1] > 0 && cell[2] > 0 && v2 > 0 && sg > 0)) return false;
  const float a = cell[0], b = cell[1], c = cell[2];
  const float vol = a * b * c * std::sqrt(v2);
  t = Transform{};
  t.m[0][0] = 1.0f / a;
  t.m[0][1] = -cg / (a * sg);
  t.m[0][2] = (ca * cg - cb) * b * c / (vol * sg);
  t.m[1][0] = 0.0f;
  t.m[1][1] = 1.0f / (b * sg);
  t.m[1][2] = (cb * cg - ca) * a * c / (vol * sg);
  t.m[2][0] = t.m[2][1] = 0.0f;
  t.m[2][2] = a * b * sg / vol;
  return true;
}

bool is_atom_record(const std::string& line) {
  const std::string name = cols(line, 1, 6);
  return name == "ATOM  " || name == "HETATM";
}

bool is_water(const std::string& residue) {
  return residue == "HOH" || residue == "DOD" || residue == "WAT" || residue == "SOL";
}

// The element symbol of columns 77-78 right-justified, or "" when they hold none.
std::string element_symbol(const std::string& line) {
  std::string sym = upper(cols(line, 77, 78));
  if (sym[1] == ' ' && sym[0] != ' ') sym = std::string(" ") + sym[0];
  return element_number(sym) > 0 ? sym : "";
}

// What the selection and the atom need from one ATOM/HETATM record.
struct PdbAtom {
  std::string type;  // as the file gives it
  MacAtom atom;      // every field but TYPE, CODE and FXU
};

struct Selection {
  bool water = false, disorder = false, hydrogen = false;
};

void refuse(const std::string& why, const std::string& line) {
  say(why);
  say(" " + trim_right(line.substr(0, 80)));
}

// FRAC, X, Y, Z and UISO written without asterisks; values well inside the fields are not
// formatted to find out, since large files hold tens of thousands of atoms.
bool fits_record(const MacAtom& a) {
  auto small = [](float v) { return v > -9.9f && v < 9.9f; };
  if (small(a.X) && small(a.Y) && small(a.Z) && a.FRAC >= 0.0f && a.FRAC < 9.9f && a.UISO >= 0.0f && a.UISO < 9.9f)
    return true;
  return layout_fits("(F6.4,3F8.5,F6.4)", a.FRAC, a.X, a.Y, a.Z, a.UISO);
}

// One record into an atom; false (with the message written) when it does not read or fit.
bool read_atom(const std::string& line, const Transform& t, const std::string& element, PdbAtom& out) {
  int resno = 0;
  float cart[3] = {}, occ = 0, b = 0;
  // A coordinate field left blank would read as 0: the record is as faulty as one that does not read.
  const bool blank_coordinate =
      is_blank(cols(line, 31, 38)) || is_blank(cols(line, 39, 46)) || is_blank(cols(line, 47, 54));
  if (blank_coordinate || !layout_read("(22X,I4,4X,3F8.0,2F6.0)", line, resno, cart[0], cart[1], cart[2], occ, b)) {
    refuse(" *** This atom record does not read:", line);
    return false;
  }
  const bool named_from_13 = cols(line, 13, 13) != " ";
  if (!element.empty()) {
    out.type = trim_left(element);
  } else if (!named_from_13) {
    out.type = cols(line, 14, 14);
  } else {
    const char c13 = line[12];
    out.type = c13 >= '1' && c13 <= '9' && line[13] == 'H' ? "H" : cols(line, 13, 14);
  }
  MacAtom& a = out.atom;
  float frac[3];
  t.apply(cart, frac);
  a.X = frac[0];
  a.Y = frac[1];
  a.Z = frac[2];
  a.FRAC = is_blank(cols(line, 55, 60)) ? 1.0f : occ;
  a.UISO = b / eight_pi_squared();
  a.NAME = blanks(8);
  put(a.NAME, 1, named_from_13 ? cols(line, 13, 16) : cols(line, 14, 16));
  put(a.NAME, 6, cols(line, 18, 20));
  a.GRP = cols(line, 21, 22);
  a.RESNO = resno;
  if (fits_record(a)) return true;
  refuse(" *** This atom does not fit its atom record:", line);
  unit_write(6, "(A,3F12.5,2F10.4)", " X, Y, Z, FRAC, UISO =", a.X, a.Y, a.Z, a.FRAC, a.UISO);
  return false;
}

// Cell and scale matrix from the records before the first atom; false when the file has no atom.
bool read_header(int unit, std::string& line, float cell[3], float ang[3], float s[3][3]) {
  while (read_line(unit, line)) {
    if (is_atom_record(line)) return true;
    const std::string name = cols(line, 1, 6);
    bool ok = true;
    if (name == "CRYST1") {
      ok = layout_read("(6X,3F9.0,3F7.0)", line, cell[0], cell[1], cell[2], ang[0], ang[1], ang[2]);
      if (!ok) cell[0] = cell[1] = cell[2] = 0.0f;
    } else if (name == "SCALE1" || name == "SCALE2" || name == "SCALE3") {
      float* row = s[name[5] - '1'];
      ok = layout_read("(10X,3F10.0)", line, row[0], row[1], row[2]);
      if (!ok) row[0] = row[1] = row[2] = 0.0f;
    }
    if (!ok) refuse(" *** This record does not read and is not used:", line);
  }
  return false;
}

// The transform the user picks among those the file allows.
Transform choose_transform(const float cell[3], const float ang[3], const float s[3][3]) {
  Transform by_cell, by_matrix;
  const bool cell_known = cell[0] > 0 && pdb_frame(cell, ang, by_cell);
  if (cell[0] > 0 && !cell_known) say(" *** The CRYST1 cell has no volume and is not used ***");
  float sm[9];
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) sm[m3(i, j)] = s[i - 1][j - 1];
  const float det = DETMAT3(sm);
  const bool matrix_known = det * det > 0.0f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) by_matrix.m[i][j] = s[i][j];
  if (!cell_known && !matrix_known) return Transform{};

  std::string answer(1, ' ');
  char method = ' ';
  if (cell_known && matrix_known) {
    ASKSTR("Select atom transform method (C=cell,<M>=matrix,N=none)", 0, answer);
    UPSTRG(answer);
    method = answer == "C" || answer == "N" ? answer[0] : 'M';
  } else if (cell_known) {
    ASKSTR("Select atom transform method (<C>=cell, N=none)", 0, answer);
    UPSTRG(answer);
    method = answer == "N" ? 'N' : 'C';
  } else {
    ASKSTR("Select atom transform method (<M>=matrix, N=none)", 0, answer);
    UPSTRG(answer);
    method = answer == "N" ? 'N' : 'M';
  }
  if (method == 'C') return by_cell;
  if (method == 'M') return by_matrix;
  return Transform{};
}

// The atoms that serials 1..n hold now, read once: the import counts the records it adds and
// keeps the codes of those it replaces.
struct OldAtoms {
  std::vector<MacAtom> atom;
  std::vector<char> held;
  int added = 0;
};

OldAtoms old_atoms(int iexp, const std::string& prefix, int n) {
  OldAtoms old;
  old.atom.resize(static_cast<std::size_t>(n));
  old.held.resize(static_cast<std::size_t>(n));
  for (int serial = 1; serial <= n; ++serial) {
    const std::size_t i = static_cast<std::size_t>(serial - 1);
    old.held[i] = RDMACATM(iexp, macro_atom_key(prefix, serial), old.atom[i]) == 0;
    if (!old.held[i]) ++old.added;
  }
  return old;
}

}  // namespace

namespace atom_import {
void reset_pdb() { memory = PdbMemory{}; }
}  // namespace atom_import

void IMPPDB(int IEXP, std::string_view PKEY, int& NATOM) {
  const std::string prefix = cols(PKEY, 1, 6);
  int lrec = 0;
  OPNATM(memory.unit, "PDB", memory.fname, lrec);
  Selection want;
  want.water = ask_yes("Do you want to copy HOH molecules (Y/<N>)?");
  want.disorder = ask_yes("Do you want to copy disordered atoms (Y/<N>)?");
  want.hydrogen = ask_yes("Do you want to copy hydrogen atoms (Y/<N>)?");

  float cell[3] = {}, ang[3] = {}, s[3][3] = {};
  std::string line;
  if (!read_header(memory.unit, line, cell, ang, s)) {
    say(" *** No ATOM or HETATM records in this file - no atoms imported ***");
    return;
  }
  const Transform t = choose_transform(cell, ang, s);

  // Every record up to "END   " is read and checked before anything is written.
  std::vector<PdbAtom> atoms;
  long long taken = 0;
  do {
    if (cols(line, 1, 6) == "END   ") break;
    if (!is_atom_record(line)) continue;
    const std::string element = element_symbol(line);
    const bool hydrogen = !element.empty() ? element == " H" : cols(line, 14, 14) == "H" && cols(line, 13, 14) != "RH";
    const std::string alt = cols(line, 17, 17);
    const bool take = is_water(cols(line, 18, 20))
                          ? want.water
                          : (alt == " " || alt == "A" || want.disorder) && (!hydrogen || want.hydrogen);
    if (!take) continue;
    ++taken;
    if (taken > MAXSER_MACRO) continue;  // counted for the message below, never kept
    PdbAtom a;
    if (!read_atom(line, t, element, a)) {
      say(" *** No atoms imported ***");
      return;
    }
    atoms.push_back(a);
  } while (read_line(memory.unit, line));

  if (taken > MAXSER_MACRO) {
    unit_write(6, "(A,I10,A,I6,A)", " ***", taken, " atoms selected: a phase holds at most", MAXSER_MACRO,
               " - no atoms imported ***");
    return;
  }
  const int n = static_cast<int>(atoms.size());
  std::map<std::string, std::string> types;  // type as the file gives it -> type registered
  std::vector<std::string> first_named;       // the file's types in the order it first names them
  for (const PdbAtom& a : atoms)
    if (types.emplace(a.type, "").second) first_named.push_back(a.type);
  std::string value;
  const int count_record = read_exact(IEXP, prefix + " NATOM", value) != 0 ? 1 : 0;
  const OldAtoms old = old_atoms(IEXP, prefix, n);
  const long long needed = old.added + count_record +
                           static_cast<long long>(RECORDS_PER_TYPE) * static_cast<long long>(types.size());
  const int room = records_free(IEXP);
  if (needed > room) {
    unit_write(6, "(A,I6,A,I8,A)", " *** The experiment file has room for", room, " more records; this import needs",
               needed, " - no atoms imported ***");
    return;
  }
  // Each type is settled with the user once, before any atom is written, in the file's order,
  // so new types are numbered as atom by atom registration would number them.
  for (const std::string& given : first_named) {
    std::string type = upper(given);
    if (ATYADD(IEXP, type, 0) != 0) {
      say(" *** No atoms imported ***");
      return;
    }
    types[given] = fit(type, 8);
  }

  // Type counts change by what each atom replaces; they are written once per type at the end,
  // so a type is never dropped and set up again halfway through the file.
  std::map<std::string, int> change;
  NATOM = 0;
  for (int serial = 1; serial <= n; ++serial) {
    const std::size_t i = static_cast<std::size_t>(serial - 1);
    const bool replaced = old.held[i] != 0;
    const MacAtom& was = old.atom[i];
    MacAtom a = atoms[i].atom;
    a.TYPE = types[atoms[i].type];
    if (!replaced || !text_equal(was.TYPE, a.TYPE)) {
      if (replaced && !is_blank(was.TYPE)) --change[fit(was.TYPE, 8)];
      ++change[a.TYPE];
    }
    a.CODE = replaced ? was.CODE : blanks(3);
    a.FXU = replaced ? was.FXU : "000";
    WRMACATM(IEXP, macro_atom_key(prefix, serial), a);
    NATOM = NATOM + 1;
  }
  for (const auto& [type, delta] : change) {
    std::string t = type;
    if (delta != 0) ATYADD(IEXP, t, delta);
  }
  WRITEXP(IEXP, prefix + " NATOM", layout_write("(I5)", NATOM));
}

}  // namespace vorn
