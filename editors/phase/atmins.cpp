// The atom insertion dialogue: one atom per call, every question taking the next item of the
// answer line so that a whole atom can be typed on one line.
#include <algorithm>
#include <array>
#include <string>

#include "editors/common/ask_field.h"
#include "editors/phase/atom_import.h"
#include "editors/phase/atomtypes.h"
#include "editors/phase/atoms.h"
#include "editors/phase/sitesym.h"
#include "lib/base/layout.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"

namespace vorn {
namespace {

// What the dialogue remembers for the whole run, across phases.
struct InsertionMemory {
  int lastser = 0;  // serial of the last atom inserted
  float x = 0, y = 0, z = 0;
  int resno = 0;
  std::string grp = std::string(2, ' ');
};
InsertionMemory memory;

void say(std::string_view line) { unit_write(6, "(A)", line); }

// A number as the codec writes it, without the blanks before it: messages and default names
// run it into the text.
std::string digits(int n) { return trim_left(layout_write("(I11)", n)); }

void sub_command_help() {
  say(" Command structure for inserting an atom");
  say("  I s - enter atom with sequence number \"s\"");
  say("  I N - enter atom with next sequence number");
  say("  I B - Read atoms from BNL PDB format");
  say("  I R - Read atoms from non-VORN file or from another EXP file");
}

// Four digits as the listing expects; a macromolecular serial above 9999 keeps all five.
std::string serial_text(int serial) { return layout_write(serial <= 9999 ? "(I4.4)" : "(I5)", serial); }

void not_unique(int serial) {
  say(" *** Atom serial" + digits(serial) + " not unique - ERROR - ***");
}

int serial_limit(int phtype) { return phtype == PHASE_MACRO ? MAXSER_MACRO : MAXSER_STANDARD; }

// A serial above the key's range would be written as asterisks: refuse it.
bool serial_fits(int serial, int phtype) {
  if (serial <= serial_limit(phtype)) return true;
  say(" *** Atom serial " + digits(serial) + " too large - at most " + digits(serial_limit(phtype)) +
      " in this phase - ERROR - ***");
  return false;
}

// The element part of a type name: two characters when the second is a letter.
std::string element_part(const std::string& type) {
  const char c2 = type.size() > 1 ? type[1] : ' ';
  return type.substr(0, c2 >= 'A' && c2 <= 'Z' ? 2 : 1);
}

// TYPE asked until one is given; false when the type could not be registered.
bool ask_type(int iexp, std::string_view prompt, const char* const* help, std::string& type) {
  type = blanks(8);
  while (is_blank(type)) {
    ASKSTR(prompt, 1, type);
    if (is_blank(type) || type[0] == '?') {
      for (const char* const* h = help; *h != nullptr; ++h) say(*h);
      type = blanks(8);
      continue;
    }
    UPSTRG(type);
    if (ATYADD(iexp, type, 1) != 0) return false;
    type = fit(type, 8);
  }
  return true;
}

// Fields of the atom records: standard record A and B, and the macromolecular record.
constexpr std::string_view STANDARD_FIELD = "(F10.6)";
constexpr std::string_view MACRO_XYZ = "(F8.5)";
constexpr std::string_view MACRO_FRAC_UISO = "(F6.4)";

// X, Y, Z with the last atom's coordinates as defaults, each held in FIELD.
template <class Atom>
void ask_coordinates(Atom& a, const std::array<const char*, 3>& prompts, std::string_view field) {
  a.X = memory.x;
  a.Y = memory.y;
  a.Z = memory.z;
  ask_real_for_field(prompts[0], 1, field, a.X);
  ask_real_for_field(prompts[1], 1, field, a.Y);
  ask_real_for_field(prompts[2], 1, field, a.Z);
}

template <class Atom>
void remember_coordinates(const Atom& a) {
  memory.x = a.X;
  memory.y = a.Y;
  memory.z = a.Z;
}

enum class Inserted { Yes, SerialInUse, NoType };

Inserted insert_standard(int iexp, std::string_view prefix, int serial) {
  const std::string key = atom_key(prefix, serial);
  AtomRec a;
  if (RDATOM(iexp, key, a) == 0) {
    not_unique(serial);
    return Inserted::SerialInUse;
  }
  a = AtomRec{};
  a.FXU = "000 ";
  a.CODE = blanks(5);

  static const char* const help[] = {" TYPE  - atom type", " X,Y,Z - fractional crystallographic coordinates",
                                     " FRAC  - atom fraction on this site",
                                     "         (default = 1.0; terminate with / after entry of Z)", nullptr};
  if (!ask_type(iexp, "Enter TYPE, X, Y, Z, FRAC or <?> for help|", help, a.TYPE)) return Inserted::NoType;
  ask_coordinates(a, {"Enter X,Y,Z and FRAC", "Enter Y,Z and FRAC", "Enter Z and FRAC"}, STANDARD_FIELD);
  a.FRAC = 1.0f;
  ask_real_for_field("Enter FRAC (/ for default = 1.0)", 1, STANDARD_FIELD, a.FRAC);

  a.NAME = fit(element_part(a.TYPE) + digits(serial), 8);
  std::string answer = a.NAME;
  ASKSTR("Enter optional name (/ for default = " + a.NAME + ")", 1, answer);
  if (trim_right(answer) != "/") a.NAME = answer;

  std::string flag(1, ' ');
  while (flag != "I" && flag != "A") {
    ASKSTR("Enter FLAG (I or A) and U's (<?> for help)", 1, flag);
    UPSTRG(flag);
    if (flag == "A") {
      a.U[0] = a.U[1] = a.U[2] = 0.01f;
      a.U[3] = a.U[4] = a.U[5] = 0.0f;
      static const char* const prompts[] = {"Enter U11,U22,U33,U12,U13,U23", "Enter U22,U33,U12,U13,U23",
                                            "Enter U33,U12,U13,U23",          "Enter U12,U13,U23",
                                            "Enter U13,U23",                  "Enter U23"};
      for (int k = 0; k < 6; ++k) ask_real_for_field(prompts[k], 1, STANDARD_FIELD, a.U[k]);
      const float xyz[3] = {a.X, a.Y, a.Z};
      UIJSYM(xyz, a.U);
    } else if (flag == "I") {
      a.U[0] = 0.025f;
      ask_real_for_field("Enter UISO (/ for default = 0.025)", 1, STANDARD_FIELD, a.U[0]);
    } else {
      say(" FLAG - Thermal factor type; I for isotropic or A for anisotropic (no default)");
      say(" U's  - atom temperature factors");
      say("      - give either UISO (one value given, default = 0.01) or");
      say("      - U11, U22, U33, U12, U13 and U23 (six values given)");
    }
  }
  put(a.CODE, 1, flag);

  const float xyz[3] = {a.X, a.Y, a.Z};
  int mult = 0;
  std::string stsym(8, ' ');
  site_symbol_and_multiplicity(xyz, stsym, mult);
  a.MULT = static_cast<float>(mult);
  WRATOM(iexp, key, a);
  remember_coordinates(a);
  return Inserted::Yes;
}

Inserted insert_macro(int iexp, std::string_view prefix, int serial) {
  const std::string key = macro_atom_key(prefix, serial);
  MacAtom a;
  if (RDMACATM(iexp, key, a) == 0) {
    not_unique(serial);
    return Inserted::SerialInUse;
  }
  a = MacAtom{};
  a.FXU = "000";
  a.CODE = blanks(3);

  static const char* const help[] = {" TYPE  - atom type", " X,Y,Z - fractional crystallographic coordinates",
                                     " UISO  - isotropic thermal parameter", nullptr};
  if (!ask_type(iexp, "Enter TYPE, X, Y, Z, FRAC, UISO or <?> for help|", help, a.TYPE)) return Inserted::NoType;
  ask_coordinates(a, {"Enter X,Y,Z, FRAC and UISO", "Enter Y,Z, FRAC and UISO", "Enter Z, FRAC and UISO"},
                  MACRO_XYZ);
  a.FRAC = 1.0f;
  ask_real_for_field("Enter FRAC and UISO", 1, MACRO_FRAC_UISO, a.FRAC);
  a.UISO = 0.010f;
  ask_real_for_field("Enter UISO (/ for default = 0.010)", 1, MACRO_FRAC_UISO, a.UISO);

  std::string name = fit(element_part(a.TYPE), 8);
  std::string answer = name;
  ASKSTR("Enter atom name (/ for default = " + name + ")", 1, answer);
  if (trim_right(answer) != "/") name = answer;
  std::string residue = fit("XXX", 8);
  ASKSTR("Enter 3 letter residue symbol (ALA,TYR, etc.)", 1, residue);
  a.NAME = fit(name, 5) + residue.substr(0, 3);

  a.RESNO = memory.resno;
  // The record holds it in four columns (I4): a larger number would be stored as asterisks.
  ASKILIM("Enter residue number", 1, -999, 9999, 0, a.RESNO);
  a.GRP = memory.grp;
  ASKSTR("Enter molecular group tag (2 characters)", 1, a.GRP);
  WRMACATM(iexp, key, a);
  remember_coordinates(a);
  memory.resno = a.RESNO;
  memory.grp = a.GRP;
  return Inserted::Yes;
}

}  // namespace

void reset_atom_insertion() { memory = InsertionMemory{}; }

bool atom_serial_used(int IEXP, std::string_view prefix, int serial, int PHTYPE) {
  if (PHTYPE == PHASE_MACRO) {
    MacAtom m;
    return RDMACATM(IEXP, macro_atom_key(prefix, serial), m) == 0;
  }
  AtomRec a;
  return RDATOM(IEXP, atom_key(prefix, serial), a) == 0;
}

void ATMINS(int IEXP, std::string_view NKEY, int& NATOM, std::string& CMD, int PHTYPE) {
  CMD = fit(CMD, 12);
  // The count as the file holds it: one that does not read, or reads below 0, would number the
  // new atoms from nothing. The run stops on it, naming the record, before anything is written.
  if (std::string held; read_exact(IEXP, fit(NKEY, 12), held) == 0) {
    int count = 0;
    if (!layout_read("(I5)", held, count) || count < 0) STPBADKEY(IEXP, fit(NKEY, 12), 1);
  }
  const std::string prefix = cols(NKEY, 1, 6);
  int n1 = 0, n2 = 0;
  std::string name(8, ' ');
  const int ref = PRSATREF(CMD, n1, n2, name);
  const char first = ref == 2 ? name[0] : ' ';

  if (first == 'R' || first == 'B') {
    CMD = blanks(12);  // stays blank when nothing is imported: nothing to list
    if (first == 'B' && PHTYPE != PHASE_MACRO) {
      say(" PDB format only allowed for protein phase type");
      return;
    }
    n1 = 1;
    if (first == 'R') {
      n1 = NATOM + 1;
      IMPCOLS(IEXP, NKEY, NATOM, PHTYPE);
      if (NATOM < n1) return;
    } else {
      int imported = -1;  // stays so when the import is refused
      IMPPDB(IEXP, NKEY, imported);
      if (imported < 0) return;
      NATOM = imported;
      if (NATOM < 1) return;
    }
    CMD = fit(serial_text(n1) + ":" + serial_text(NATOM), 12);
    return;
  }
  if (first == 'N') {
    // Past every serial in use, so gaps left by deleted atoms never stall the next atom.
    long long next = std::max(static_cast<long long>(NATOM) + 1, static_cast<long long>(memory.lastser) + 1);
    const int limit = serial_limit(PHTYPE);
    while (next <= limit && atom_serial_used(IEXP, prefix, static_cast<int>(next), PHTYPE)) ++next;
    n1 = static_cast<int>(std::min<long long>(next, static_cast<long long>(limit) + 1));
    if (!serial_fits(n1, PHTYPE)) {
      CMD = blanks(12);
      return;
    }
    CMD = fit(serial_text(n1), 12);
  } else if (ref != 0) {
    if ((ref == 1 || ref == 2) && CMD[0] != '?') say(" *** Error in atom definition ***");
    sub_command_help();
    return;
  } else if (!serial_fits(n1, PHTYPE)) {
    return;
  }

  const Inserted done = PHTYPE == PHASE_MACRO ? insert_macro(IEXP, prefix, n1) : insert_standard(IEXP, prefix, n1);
  // The atom data file could not be read: a run that went on without the atom would seem to
  // have added it.
  if (done == Inserted::NoType) {
    say(" *** The atom cannot be inserted without the atom data file - the run is stopped ***");
    stop_error();
  }
  if (done != Inserted::Yes) return;
  memory.lastser = n1;
  NATOM = NATOM + 1;
  write_fields(IEXP, fit(NKEY, 12), "(I5)", NATOM);
}

}  // namespace vorn
