// The atom data file reader and the " AFAC" key builder.
#include "lib/datafiles/atomdata.h"

#include "lib/base/layout.h"
#include "lib/base/os.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"

#include <vector>

namespace vorn {
namespace {

bool is_capital(char c) { return c >= 'A' && c <= 'Z'; }

void say(const std::string& text) { unit_write(6, "(A)", text); }

// The type name up to and including its first blank, as the refusal messages show it.
std::string upto_blank(const std::string& atype) {
  const std::size_t b = atype.find(' ');
  return b == std::string::npos ? atype : atype.substr(0, b + 1);
}

bool is_hydrogen_isotope(const AtomName& n) { return n.sym == " D" || n.sym == " T"; }

// The lines of one element: those after its group's first line, the next group's first
// line included, at most ATM_MAXLINES.
struct Group {
  std::vector<std::string> lines;  // 80 characters each
  std::string value(const std::string& key) const {
    for (const std::string& l : lines)
      if (text_equal(cols(l, 1, 12), key)) return cols(l, 13, 80);
    return std::string();
  }
  bool has(const std::string& key) const {
    for (const std::string& l : lines)
      if (text_equal(cols(l, 1, 12), key)) return true;
    return false;
  }
};

enum class ReadResult { Found, Absent, Unreadable };

// Takes the first free unit from 11 upward. unit_read_line gives only IO_OK or IO_END on a file,
// because a failed read stops the run, so the loop ends at end of file or at a break. Lines are
// skipped until columns 1-2 hold z in I2 form (z=6 gives " 6"). Each later line is kept, and the
// loop stops after keeping the first line whose number differs.
ReadResult read_group(const std::string& path, int z, const std::string& sym, Group& group) {
  int unit = 11;
  FNDUNIT(unit);
  // Only read: a missing file is never made.
  if (unit_open_input(unit, path, Access::Sequential) != IO_OK) {
    std::string name;
    int err = 0;
    unit_last_failure(unit, name, err);
    say(" **** The atom data file " + path + " cannot be opened: " + os_reason(err) + " ****");
    say(" **** It is data/atmdata.dat in the directory named by the environment variable VORN ****");
    return ReadResult::Unreadable;
  }
  const std::string zkey = layout_write("(I2)", z);
  std::string line;
  bool in_group = false;
  bool cut = false;
  while (unit_read_line(unit, line) == IO_OK) {
    const bool mine = cols(line, 1, 2) == zkey;
    if (!in_group) {
      in_group = mine;  // the group's first line is read only for its number
      continue;
    }
    // When the group is full, cut is set only if the line not yet kept still carries this
    // element's number, so a group ending exactly at ATM_MAXLINES gives no warning.
    if (static_cast<int>(group.lines.size()) == ATM_MAXLINES) {
      cut = mine;
      break;
    }
    group.lines.push_back(fit(line, 80));
    if (!mine) break;
  }
  unit_close(unit);
  if (!in_group) {
    say(" **** Element " + sym + " is not in the atom data file ****");
    return ReadResult::Absent;
  }
  if (cut)
    unit_write(6, "(3A,I3,A)", " **** Element ", sym, ": more than", ATM_MAXLINES,
               " lines in the atom data file; the rest are ignored ****");
  return ReadResult::Found;
}

}  // namespace

// The first three table entries all give 1, and entry p after them gives p-2. A symbol not in the
// table gives 0.
int element_number(std::string_view sym2) {
  const std::string s = fit(sym2, 2);
  for (int p = 1; p <= NELEM; ++p)
    if (ELEMENT_TABLE[static_cast<std::size_t>(p - 1)] == s) return p <= 3 ? 1 : p - 2;
  return 0;
}

// Counts up to two leading capitals, so "CA" is read as "CA" rather than " C", and "Fe" gives " F"
// followed by the refused 'e'. "FE+3" gives sym "FE" and suffix "+3", and "C_13" gives sym " C"
// and iso "13". The '_' is searched across all eight characters, so "FE+3_56" keeps both the
// suffix and "56".
AtomName parse_atom_type(std::string_view atype) {
  const std::string a = fit(atype, 8);
  AtomName n;
  int letters = 0;
  while (letters < 2 && is_capital(a[static_cast<std::size_t>(letters)])) ++letters;
  if (letters == 0) return n;
  n.sym = letters == 1 ? std::string(" ") + a[0] : a.substr(0, 2);
  n.z = element_number(n.sym);
  // "CV" fails the lookup, so it falls back to one letter and then reaches the 'V' branch below
  // with suffix "V ".
  if (n.z == 0 && n.sym == "CV") {  // carbon in valence form, not an element "CV"
    letters = 1;
    n.sym = " C";
    n.z = 6;
  }
  if (n.z == 0) {
    n.ierr = 2;
    return n;
  }
  const std::size_t p = static_cast<std::size_t>(letters);
  const char c = a[p];
  if (c == 'V' && (n.sym == " C" || n.sym == "SI")) {
    n.suffix = "V ";
  } else if (c == '+' || c == '-') {
    n.suffix = cols(a, letters + 1, letters + 2);
  } else if (c != '_' && c != ' ') {
    return n;  // ierr 1
  }
  const std::size_t u = a.find('_');
  if (u != std::string::npos) {
    n.has_iso = true;
    n.iso = fit(a.substr(u + 1), 6);
  }
  n.ierr = 0;
  return n;
}

// Any z=1 name, D and T included, maps to " H". Fe+3 gives "26 FE+3" padded to 12 characters, and
// valence carbon gives " 6  CV ".
std::string atmdata_xray_key(const AtomName& n) {
  std::string k = layout_write("(I2)", n.z) + " " + (n.z == 1 ? std::string(" H") : n.sym) + n.suffix;
  return fit(k, 12);
}

// Other elements take columns 1-5 of the X-ray key plus "_", e.g. "26 FE_". Any isotope is placed
// from column 7, so "C_13" gives " 6  C_13".
std::string atmdata_neutron_key(const AtomName& n) {
  std::string k;
  if (n.sym == " D")
    k = " 1  H_2";
  else if (n.sym == " T")
    k = " 1  H_3";
  else
    k = cols(atmdata_xray_key(n), 1, 5) + "_";
  k = fit(k, 12);
  if (n.has_iso) put(k, 7, n.iso);
  return k;
}

// The prefix " AFAC " takes six of the 12 columns, so a four-character label with " M" fills the
// key exactly. "FE+3" gives " AFAC FE+3".
std::string afac_key(const AtomName& n, AfacKind kind) {
  const std::string label = n.sym + n.suffix;
  std::string k;
  switch (kind) {
    case AfacKind::XRay: k = " AFAC " + label; break;
    case AfacKind::MagJ0: k = " AFAC " + label + " M"; break;
    case AfacKind::MagJ2: k = " AFAC " + label + " N"; break;
    case AfacKind::Neutron:
      // D and T carry their isotope in the symbol; one record each, whatever was typed after "_"
      k = " AFAC " + n.sym + "_" + (n.has_iso && !is_hydrogen_isotope(n) ? n.iso.substr(0, 3) : "");
      break;
    case AfacKind::XAB: k = " AFAC " + n.sym + "_XAB"; break;
    case AfacKind::XF1: k = " AFAC " + n.sym + "_XF1"; break;
    case AfacKind::XF2: k = " AFAC " + n.sym + "_XF2"; break;
    case AfacKind::SIZ: k = " AFAC " + n.sym + "_SIZ"; break;
  }
  return fit(k, 12);
}

// An empty key stands for any type parse_atom_type refuses.
std::string afac_key(std::string_view atype, AfacKind kind) {
  const AtomName n = parse_atom_type(atype);
  return n.ierr == 0 ? afac_key(n, kind) : std::string();
}

std::string atmdata_path() {
  const std::optional<std::string> v = os_getenv("VORN");
  // An unset or blank VORN gives "", which find_atom_type turns into a stop of the run.
  if (!v || is_blank(*v)) return std::string();
  return trim_right(*v) + "/data/atmdata.dat";
}

AtomDataStatus find_atom_type(int IEXP, const std::string& ATYPE, std::string& TEXT) {
  const std::string atype = fit(ATYPE, 8);
  // Preset so that every failing return leaves TEXT blank.
  TEXT = blanks(53);
  const AtomName n = parse_atom_type(atype);
  if (n.ierr == 2) {
    say(" **** Unknown element symbol " + n.sym + " ****");
    return AtomDataStatus::BadName;
  }
  if (n.ierr != 0) {
    say(" **** Atom type " + upto_blank(atype) + " improperly given ****");
    return AtomDataStatus::BadName;
  }
  const std::string path = atmdata_path();
  if (path.empty()) stop_error("ERROR - Environment variable VORN is undefined");

  Group group;
  switch (read_group(path, n.z, n.sym, group)) {
    case ReadResult::Unreadable: return AtomDataStatus::NoFile;
    case ReadResult::Absent: return AtomDataStatus::NotInFile;
    case ReadResult::Found: break;
  }

  const std::string nkey = atmdata_xray_key(n);
  if (!group.has(nkey)) {
    say(" **** No X-ray scattering factors available for " + cols(nkey, 4, 7) + "****");
    return AtomDataStatus::NotInFile;
  }
  // Written before the neutron check, so a NotInFile from that check leaves this X-ray record
  // already in IEXP.
  WRITEXP(IEXP, afac_key(n, AfacKind::XRay), group.value(nkey));

  const std::string tkey = atmdata_neutron_key(n);
  if (!group.has(tkey)) {
    say(" **** No neutron data available for isotope " + cols(tkey, 4, 9) + " ****");
    return AtomDataStatus::NotInFile;
  }
  WRITEXP(IEXP, afac_key(n, AfacKind::Neutron), group.value(tkey));

  // The first eight columns of the X-ray key plus a tag letter, e.g. "26 FE+3 M". These magnetic
  // records are optional and written only when present.
  const std::string mkey = fit(cols(nkey, 1, 8) + "M", 12);
  if (group.has(mkey)) WRITEXP(IEXP, afac_key(n, AfacKind::MagJ0), group.value(mkey));
  const std::string jkey = fit(cols(nkey, 1, 8) + "N", 12);
  if (group.has(jkey)) WRITEXP(IEXP, afac_key(n, AfacKind::MagJ2), group.value(jkey));

  const struct {
    const char* tag;
    AfacKind kind;
  } extras[] = {{"XAB", AfacKind::XAB}, {"XF1", AfacKind::XF1}, {"XF2", AfacKind::XF2}, {"SIZ", AfacKind::SIZ}};
  std::string siz;
  for (const auto& e : extras) {
    // Keyed by columns 1-6 of the neutron key, so the isotope is dropped, e.g. "26 FE_XAB". All
    // four records are always written, as 68 blanks when the file has none.
    std::string v = group.value(fit(cols(tkey, 1, 6) + e.tag, 12));
    if (v.empty()) v = blanks(68);
    WRITEXP(IEXP, afac_key(n, e.kind), v);
    if (e.kind == AfacKind::SIZ) siz = v;
  }
  // TEXT gets the first 53 characters of the SIZ value, which are blank when that record is
  // absent.
  TEXT = cols(siz, 1, 53);
  return AtomDataStatus::Ok;
}

// IERR is 0 only for Ok, and 1 for every failure status.
void FNDATYP(int IEXP, const std::string& ATYPE, int& IERR, std::string& TEXT) {
  IERR = find_atom_type(IEXP, ATYPE, TEXT) == AtomDataStatus::Ok ? 0 : 1;
}

}  // namespace vorn
