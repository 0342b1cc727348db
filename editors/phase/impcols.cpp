// Column files: any text file whose atom lines the user describes field by field, into a
// standard or a macromolecular phase; and the beta-to-U conversion of its anisotropic values.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "editors/phase/atom_import.h"
#include "editors/phase/atom_import_internal.h"
#include "editors/phase/atomtypes.h"
#include "editors/phase/atoms.h"
#include "editors/phase/sitesym.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"
#include "lib/numeric/numeric.h"

namespace vorn {
namespace {

using namespace atom_import;

constexpr int NFIELDS = 14;
constexpr int MAXTRANS = 9;  // type texts remembered for the run
constexpr int FIELD_TEXT = 20;
// Reserved for the atom types an import may add: each takes its " EXPR ATYP" record and its
// " AFAC" family, and there are at most MAXATYP types.
constexpr int TYPE_RECORDS = 10 * MAXATYP + 1;

enum Field { NAME, OCPY, FX, FY, FZ, UISO, TYPE, U11, U22, U33, U12, U13, U23, IA };
// The macromolecular table reuses the slots after Type.
constexpr Field GRP = U11, RES = U22, RNO = U33;

const std::array<const char*, NFIELDS> STANDARD_LABELS = {"NAME", "Ocpy", "  X ", "  Y ", "  Z ", "UISO", "Type",
                                                          "U11 ", "U22 ", "U33 ", "U12 ", "U13 ", "U23 ", "I/A "};
const std::array<const char*, 10> MACRO_LABELS = {"NAME", "Ocpy", "  X ", "  Y ", "  Z ",
                                                  "UISO", "Type", "GRP ", "RES ", "RNO "};

struct TypePair {
  std::string text, type;
};

struct ColumnMemory {
  std::string fname = std::string(66, ' ');
  int unit = 0;
  int first[NFIELDS][2] = {}, last[NFIELDS][2] = {};
  std::vector<TypePair> table;
  int beta_phase = 0;  // phase whose reciprocal metric is held; 0 none
  float gstar[9] = {};
};
ColumnMemory memory;

// Where one import finds its fields, and how it reads them.
struct Plan {
  bool macro = false;
  int nfields = NFIELDS;
  int nrec = 1;            // lines per atom
  int iso_lines = 1;       // lines of an isotropic atom
  int on_line[NFIELDS] = {};  // 0 not given, 1 or 2 the line of the atom that holds it
  std::string marker;      // anisotropic marker
  bool uiso_b = false, uij_b = false, vacancy = false;
  int lrec = 1;
  const char* label(int f) const { return macro ? MACRO_LABELS[static_cast<std::size_t>(f)] : STANDARD_LABELS[static_cast<std::size_t>(f)]; }
  bool given(int f) const { return on_line[f] != 0; }
};

bool given_on(int f, int l) { return memory.first[f][l] > 0 && memory.last[f][l] >= memory.first[f][l]; }

void show(const Plan& p, const std::string& line) {
  say(" " + line.substr(0, static_cast<std::size_t>(std::min(p.lrec, 80))));
  if (p.lrec > 80) say(" " + line.substr(80, static_cast<std::size_t>(p.lrec - 80)));
}

void ruler() {
  std::string tens = " ";
  for (int k = 1; k <= 7; ++k) tens += std::string(9, ' ') + static_cast<char>('0' + k);
  say(tens);
  std::string units = " ";
  for (int k = 0; k < 7; ++k) units += "1234567890";
  say(units + "123456789");
}

// The columns of field f on line l (0 first, 1 second) of an atom, as the user places them.
void ask_columns(const Plan& p, int f, int l, const std::string& line) {
  for (;;) {
    ruler();
    show(p, line);
    ASKINT(std::string("Enter first and last column numbers for ") + p.label(f), 0, memory.first[f][l]);
    ASKINT(std::string("Enter last column number for ") + p.label(f), 1, memory.last[f][l]);
    if (memory.first[f][l] <= LINE_LEN && memory.last[f][l] <= LINE_LEN) return;
    unit_write(6, "(A,I3,A)", " *** Lines are read to column", LINE_LEN, " - give columns within them ***");
  }
}

// "B" or "U", asked until one of them is given.
bool ask_b_or_u(std::string_view prompt, const char* b_help) {
  for (;;) {
    std::string answer(1, ' ');
    ASKSTR(prompt, 0, answer);
    UPSTRG(answer);
    if (answer == "B" || answer == "U") return answer == "B";
    say(" The allowable flags for Uiso types are");
    say(b_help);
    say("  U - Thermal motion is in Angstroms squared");
  }
}

// The file's lines as the import walks them: the current line and the one after it.
struct Lines {
  int unit = 0;
  std::string current, next;
  bool has_current = false, has_next = false;
  // A line that begins with "TER" ends a chain, never an atom: it is passed over.
  static bool read_atom_line(int unit, std::string& line) {
    if (!read_line(unit, line)) return false;
    return cols(line, 1, 3) != "TER" || read_line(unit, line);
  }
  bool read_next() {
    has_next = read_atom_line(unit, next);
    if (!has_next) next = blanks(LINE_LEN);
    return has_next;
  }
  // After an atom of n lines.
  void advance(int n) {
    if (n == 1) {
      current = next;
      has_current = has_next;
    } else {
      has_current = read_atom_line(unit, current);
    }
    read_next();
  }
};

// A field's text on the atom's lines: its columns, cut to FIELD_TEXT characters; blank when the
// field is not given.
std::string field_text(const Plan& p, int f, const Lines& in) {
  if (!p.given(f)) return blanks(FIELD_TEXT);
  const int l = p.on_line[f] - 1;
  const std::string& line = l == 0 ? in.current : in.next;
  return fit(cols(line, memory.first[f][l], memory.last[f][l]), FIELD_TEXT);
}

// A numeric field's value (0 when not given); false, with the message, when it does not read.
bool field_number(const Plan& p, int f, const Lines& in, float& v) {
  v = 0.0f;
  if (!p.given(f)) return true;
  const std::string text = field_text(p, f, in);
  const int l = p.on_line[f] - 1;
  const int width = std::min(memory.last[f][l] - memory.first[f][l] + 1, FIELD_TEXT);
  int ierr = 0;
  v = PRSRFLD(text, width, ierr);
  if (ierr == 0) return true;
  say(std::string(" *** The ") + trim_left(trim_right(p.label(f))) + " field of this atom does not read as a number: \"" +
      trim_right(text) + "\" ***");
  return false;
}

// The accepted type for a type text of the file; false when no type could be set up.
bool settle_type(int iexp, const std::string& text, std::string& type) {
  for (const TypePair& t : memory.table)
    if (t.text == text) {
      type = t.type;
      return true;
    }
  type = upper(trim_left(text));
  if (ATYADD(iexp, type, 0) != 0) return false;
  type = fit(type, 8);
  if (static_cast<int>(memory.table.size()) < MAXTRANS) memory.table.push_back({text, type});
  return true;
}

// The Type field, or the user's answer without one; then one more atom of that type.
bool atom_type(int iexp, const Plan& p, const Lines& in, std::string& type) {
  const std::string text = fit(field_text(p, TYPE, in), 8);
  if (p.given(TYPE) && !is_blank(text)) {
    if (!settle_type(iexp, text, type)) return false;
  } else {
    type = blanks(8);
    ASKSTR("Enter a TYPE for this atom", 0, type);
    UPSTRG(type);
  }
  return ATYADD(iexp, type, 1) == 0;
}

std::string atom_name(const Plan& p, const Lines& in) {
  std::string name;
  if (p.given(NAME)) {
    for (char c : field_text(p, NAME, in).substr(0, 8))
      if (c != ' ') name += c;
    return fit(name, 8);
  }
  name = blanks(8);
  ASKSTR("Enter a name for this atom", 0, name);
  return fit(name, 8);
}

// The lines of the import's table of fields, and the questions about their units.
Plan plan_import(int phtype, int lrec, Lines& in) {
  Plan p;
  p.lrec = lrec;
  p.macro = phtype == PHASE_MACRO;
  p.nfields = p.macro ? 10 : NFIELDS;
  if (!p.macro) {
    say(" The next record is:");
    show(p, in.next);
    std::string answer(1, ' ');
    ASKSTR("Does the atom data cover two records? (<Y>,N)", 0, answer);
    UPSTRG(answer);
    p.nrec = answer == "N" ? 1 : 2;
  }
  say(p.nrec == 1 ? " There is just one record per atom" : " We assume the second record contains data not in the first record");
  for (int f = 0; f < p.nfields; ++f) ask_columns(p, f, 0, in.current);
  for (int f = 0; f < p.nfields; ++f) {
    if (given_on(f, 0)) {
      p.on_line[f] = 1;
    } else if (p.nrec == 2 && (memory.first[f][0] <= 0 || memory.last[f][0] <= 0)) {
      ask_columns(p, f, 1, in.next);
      if (given_on(f, 1)) p.on_line[f] = 2;
    }
  }
  if (!p.macro) {
    std::string marker(FIELD_TEXT, ' ');
    int lmark = 0;
    ASKQSTR("Enter the string used to define an atom as anisotropic", 0, marker, lmark);
    p.marker = marker.substr(0, static_cast<std::size_t>(lmark));
  }
  if (p.given(UISO) || p.macro) p.uiso_b = ask_b_or_u("Enter data type used for Uiso (<?>,B,U)", "  B - Traditional B values");
  if (!p.macro && p.given(U11)) p.uij_b = ask_b_or_u("Enter data type used for Uij (<?>,B,U)", "  B - Beta values");
  if (!p.macro && p.given(OCPY)) p.vacancy = ask_yes("Is the site occupancy given as a vacancy? (Y,<N>)");
  if (p.nrec == 2 && p.on_line[IA] == 1 && ask_yes("Do all atom records cover two lines? (Y,<N>)")) p.iso_lines = 2;
  return p;
}

// The numbers fit their record fields (no asterisks are ever written into an atom record).
bool standard_fits(const AtomRec& a, bool aniso) {
  bool ok = fits("(F10.6)", a.X) && fits("(F10.6)", a.Y) && fits("(F10.6)", a.Z) && fits("(F10.6)", a.FRAC);
  for (int i = 0; i < (aniso ? 6 : 1); ++i) ok = ok && fits("(F10.6)", a.U[i]);
  return ok;
}
bool macro_fits(const MacAtom& a) {
  return fits("(F8.5)", a.X) && fits("(F8.5)", a.Y) && fits("(F8.5)", a.Z) && fits("(F6.4)", a.FRAC) &&
         fits("(F6.4)", a.UISO) && a.RESNO >= -999 && a.RESNO <= 9999;
}

// Halves away from zero: -3.5 gives -4, 2.5 gives 3; kept inside the int range.
int nearest(float v) {
  const float r = std::round(v);
  return r > 1.0e9f ? 1000000000 : r < -1.0e9f ? -1000000000 : static_cast<int>(r);
}

// The atoms a phase can still take: free serials and room in the keyed file.
int room_for_atoms(int iexp, int natom, bool macro) {
  const int serials = std::max((macro ? MAXSER_MACRO : MAXSER_STANDARD) - std::max(natom, 0), 0);
  const int records = std::max(records_free(iexp) - TYPE_RECORDS, 0) / (macro ? 1 : 2);
  return std::min(serials, records);
}

enum class Outcome { Written, Stop };

// One atom from the current line(s); uses counts the lines it took.
Outcome import_atom(int iexp, const std::string& prefix, int serial, const Plan& p, Lines& in, int& uses) {
  show(p, in.current);
  float frac = 1.0f, xyz[3] = {};
  if (!field_number(p, FX, in, xyz[0]) || !field_number(p, FY, in, xyz[1]) || !field_number(p, FZ, in, xyz[2]))
    return Outcome::Stop;
  if (p.given(OCPY)) {
    if (!field_number(p, OCPY, in, frac)) return Outcome::Stop;
    if (p.vacancy) frac = 1.0f - frac;
  }
  const float e8p2 = eight_pi_squared();

  if (p.macro) {
    MacAtom a;
    a.X = xyz[0], a.Y = xyz[1], a.Z = xyz[2], a.FRAC = frac;
    a.UISO = 0.025f;
    if (p.given(UISO)) {
      if (!field_number(p, UISO, in, a.UISO)) return Outcome::Stop;
      if (p.uiso_b) a.UISO = a.UISO / e8p2;
    }
    float rno = 1.0f;
    if (p.given(RNO) && !field_number(p, RNO, in, rno)) return Outcome::Stop;
    a.RESNO = nearest(rno);
    if (!macro_fits(a)) {
      say(" *** The numbers of this atom do not fit its atom record ***");
      return Outcome::Stop;
    }
    a.NAME = atom_name(p, in);
    if (!atom_type(iexp, p, in, a.TYPE)) return Outcome::Stop;
    a.GRP = field_text(p, GRP, in).substr(0, 2);
    put(a.NAME, 6, field_text(p, RES, in).substr(0, 3));
    a.CODE = blanks(3);
    a.FXU = "000";
    WRMACATM(iexp, macro_atom_key(prefix, serial), a);
    uses = 1;
    return Outcome::Written;
  }

  AtomRec a;
  a.X = xyz[0], a.Y = xyz[1], a.Z = xyz[2], a.FRAC = frac;
  const std::string ia = field_text(p, IA, in);
  const bool aniso = ia.compare(0, p.marker.size(), p.marker) == 0;
  uses = aniso ? p.nrec : (p.on_line[IA] == 1 ? p.iso_lines : p.nrec);
  if (uses == 2 && !in.has_next) {
    say(" *** The file ends before the second line of this atom ***");
    return Outcome::Stop;
  }
  if (aniso) {
    for (int i = 0; i < 6; ++i)
      if (!field_number(p, U11 + i, in, a.U[i])) return Outcome::Stop;
    if (p.uij_b) {
      float beta[6];
      std::copy(a.U, a.U + 6, beta);
      CNVBETA(iexp, prefix, beta, a.U);
    }
  } else {
    if (!field_number(p, UISO, in, a.U[0])) return Outcome::Stop;
    if (p.uiso_b) a.U[0] = a.U[0] / e8p2;
  }
  if (!standard_fits(a, aniso)) {
    say(" *** The numbers of this atom do not fit its atom records ***");
    return Outcome::Stop;
  }
  a.NAME = atom_name(p, in);
  if (!atom_type(iexp, p, in, a.TYPE)) return Outcome::Stop;
  a.CODE = blanks(5);
  put(a.CODE, 1, aniso ? "A" : "I");
  a.FXU = "000 ";
  if (uses == 2) show(p, in.next);
  int mult = 0;
  std::string stsym(8, ' ');
  site_symbol_and_multiplicity(xyz, stsym, mult);
  a.MULT = static_cast<float>(mult);
  WRATOM(iexp, atom_key(prefix, serial), a);
  return Outcome::Written;
}

}  // namespace

namespace atom_import {
void reset_columns() { memory = ColumnMemory{}; }
}  // namespace atom_import

void IMPCOLS(int IEXP, std::string_view PKEY, int& NATOM, int PHTYPE) {
  const std::string prefix = cols(PKEY, 1, 6);
  const bool macro = PHTYPE == PHASE_MACRO;
  int lrec = 0;
  OPNATM(memory.unit, "atom", memory.fname, lrec);
  unit_write(6, "(A,I3)", " Record length is ", lrec);
  if (lrec > 55) {
    ASKINT("How many characters from each record need to be listed?", 0, lrec);
    lrec = std::clamp(lrec, 1, 210);
  }
  Plan shown;
  shown.lrec = lrec;

  Lines in;
  in.unit = memory.unit;
  for (;;) {
    if (!read_line(in.unit, in.current)) {
      say(" *** The file ended before the first atom record - no atoms imported ***");
      return;
    }
    show(shown, in.current);
    std::string answer(1, ' ');
    ASKSTR("Is this the first atom record? (Y,<N>,Q)", 0, answer);
    UPSTRG(answer);
    if (answer == "Q") return;
    if (answer == "Y") break;
  }
  in.has_current = true;
  say(std::string(" ") + "We make no assumptions. You will be asked" + " to identify all data fields needed.");
  say(std::string(" ") + "   Fields not in a record are omitted by " + " entering a \"/\" for the location");
  in.read_next();

  const Plan p = plan_import(PHTYPE, lrec, in);

  const int room = room_for_atoms(IEXP, NATOM, macro);
  if (room < 1) {
    say(" *** No more atoms fit in this phase - no atoms imported ***");
    return;
  }
  int count = 0;
  for (;;) {
    ASKINT("How many atoms are to be read?", 0, count);
    if (count > room) {
      unit_write(6, "(A,I6,A)", " *** At most", room, " more atoms fit in this phase ***");
      continue;
    }
    if (count >= 1) break;
  }

  const int limit = macro ? MAXSER_MACRO : MAXSER_STANDARD;
  int serial = 0;
  for (int done = 0; done < count && in.has_current; ++done) {
    do ++serial;
    while (serial <= limit && atom_serial_used(IEXP, prefix, serial, PHTYPE));
    if (serial > limit) {
      unit_write(6, "(A,I6,A)", " *** No serial up to", limit, " is free in this phase - import stopped ***");
      break;
    }
    int uses = 1;
    if (import_atom(IEXP, prefix, serial, p, in, uses) != Outcome::Written) {
      say(" *** Import stopped ***");
      break;
    }
    NATOM = NATOM + 1;
    in.advance(uses);
  }
  WRITEXP(IEXP, prefix + " NATOM", layout_write("(I5)", NATOM));
}

void CNVBETA(int IEXP, std::string_view PKEY, const float BETA[6], float U[6]) {
  const std::string prefix = cols(PKEY, 1, 6);
  const int phase = prefix[3] - '0';
  if (phase != memory.beta_phase) {
    float cell[3] = {}, ang[3] = {};
    std::string value;
    if (read_exact(IEXP, prefix + "ABC   ", value) != 0) STPBADKEY(IEXP, prefix + "ABC   ", 1);
    layout_read("(3F10.0)", value, cell[0], cell[1], cell[2]);
    if (read_exact(IEXP, prefix + "ANGLES", value) != 0) STPBADKEY(IEXP, prefix + "ANGLES", 1);
    layout_read("(3F10.0)", value, ang[0], ang[1], ang[2]);
    float a[9], b[9];
    MKCELMAT(cell, ang, a, b);
    MULMM3(b, b, memory.gstar);
    memory.beta_phase = phase;
  }
  const float* g = memory.gstar;
  const float as = std::sqrt(g[m3(1, 1)]), bs = std::sqrt(g[m3(2, 2)]), cs = std::sqrt(g[m3(3, 3)]);
  if (!(as > 0 && bs > 0 && cs > 0)) {
    say(" *** The cell of this phase has no reciprocal metric - beta values kept ***");
    std::copy(BETA, BETA + 6, U);
    return;
  }
  const float pi = 4.0f * std::atan(1.0f);
  const float tpi2 = 2.0f * pi * pi, fpi2 = 4.0f * pi * pi;
  float u[6];
  u[0] = BETA[0] / (tpi2 * as * as);
  u[1] = BETA[1] / (tpi2 * bs * bs);
  u[2] = BETA[2] / (tpi2 * cs * cs);
  u[3] = BETA[3] / (fpi2 * as * bs);
  u[4] = BETA[4] / (fpi2 * as * cs);
  u[5] = BETA[5] / (fpi2 * bs * cs);
  // A cell without volume has no reciprocal metric: the values stay as given.
  for (int i = 0; i < 6; ++i) U[i] = std::isfinite(u[i]) ? u[i] : BETA[i];
}

}  // namespace vorn
