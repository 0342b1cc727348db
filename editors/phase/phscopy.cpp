// Command R of the phase menu: a phase copied record by record from another experiment file.
#include <string>
#include <utility>
#include <vector>

#include "lib/expfile/defaults.h"
#include "editors/phase/atomtypes.h"
#include "editors/phase/phsmnu_internal.h"
#include "lib/base/layout.h"
#include "lib/base/os.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"

namespace vorn::phase_menu {
namespace {

// The other file holds an index slot while it is open; only CLOSEISAM gives the slot back.
// When it is this run's own file, the records are read where the run keeps them (its changes
// so far are not on disk until the run ends).
class SourceFile {
 public:
  SourceFile(int unit, int iexp) : unit_(unit) {
    OsFileInfo a, b;
    if (unit_file_info(unit, a) && unit_file_info(iexp, b) && a.same_file(b)) {
      CLOSEISAM(unit_, "KEEP");
      unit_ = iexp;
      own_ = true;
    }
  }
  ~SourceFile() {
    if (!own_) CLOSEISAM(unit_, "KEEP");
  }
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  int unit() const { return unit_; }

 private:
  int unit_;
  bool own_ = false;
};

// The file name, or false when the user gives up.
bool ask_file_name(std::string& name) {
  for (;;) {
    name.assign(256, ' ');
    ASKSTR("Enter experiment file name to copy phase info. (<?>,$,QUIT)|", 0, name);
    const std::string answer = trim_right(name);
    const std::string upper_answer = upper(answer);
    if (answer.empty() || answer == "?" || answer == "<?>") {
      say(" This file must be a standard VORN experiment file");
      say("  $    - to run system command");
      say("  QUIT - to abort this input");
    } else if (answer == "$") {
      SYSCMD();
    } else if (upper_answer.compare(0, 4, "QUIT") == 0) {
      return false;
    } else {
      name = answer;
      return true;
    }
  }
}

// Largest atom count of a phase of the type.
int atom_limit(int type) { return type == MACROMOLECULAR ? 65535 : 999; }

// The source's phase types: entries outside the known types 0-4 are no phase that can be copied.
void read_source_types(int src, Array1<int>& types) {
  RDNPHAS(src, types);
  for (int p = 1; p <= NPHASES; ++p)
    if (types[p] < 0 || types[p] > MACROMOLECULAR) types[p] = 0;
}

// A source phase is copied only with its name and a readable atom count: without them this
// experiment would get a phase that the other editors stop on.
bool source_phase_whole(int src, int m, int type, std::string& name) {
  std::string value;
  if (read_exact(src, phase_key(m, "  PNAM"), value) != 0) return false;
  name = phase_name(value);
  int natom = -1;
  if (read_exact(src, phase_key(m, " NATOM"), value) != 0 || !layout_read("(I5)", value, natom)) return false;
  return natom >= 0 && natom <= atom_limit(type);
}

// The atom type of an atom record registered here (one more atom), and the type it got.
void register_atom_type(int iexp, std::string& value) {
  std::string atype = cols(value, 3, 10);
  ATYADD(iexp, atype, 1);
  put(value, 3, fit(atype, 8));
}

// Refinement flags and damping do not travel with a phase; the atoms' types must exist here;
// the records, from another file, are stored without control characters (names, symbols).
void adjust_value(int iexp, const std::string& field, int type, std::string& value) {
  value = blank_controls(value);
  if (field == "ABC   ") {
    put(value, 31, blanks(10));
  } else if (field.compare(0, 2, "AT") == 0) {
    // A macromolecular atom is one record whose last key column is a hexadecimal serial digit.
    if (type == MACROMOLECULAR) {
      register_atom_type(iexp, value);
      return;
    }
    switch (field[5]) {
      case 'A': register_atom_type(iexp, value); break;
      case 'B': put(value, 64, blanks(3)); break;
      case 'M': put(value, 32, blanks(2)); break;
      default: break;
    }
  } else if (field == "EXTSN ") {
    put(value, 8, blanks(3));
  }
}

}  // namespace

void copy_phase(int iexp, Array1<int>& phtype, int& nph) {
  const int n = lowest_free_phase(phtype);
  if (n == 0) {
    say(" *** No more phases can be inserted ***");
    return;
  }
  std::string fname;
  if (!ask_file_name(fname)) return;
  int unit = 0, ierr = 0;
  OPNEXP("READ", "KEEP", fname, unit, ierr);
  if (ierr != 0) {
    say(" ERROR - Experiment file not found or not readable");
    return;
  }
  SourceFile src(unit, iexp);
  std::string title;
  if (read_exact(src.unit(), "      DESCR ", title) != 0) {
    say(" ERROR - Experiment file not found or not readable");
    return;
  }
  say(" Input experiment title is:");
  say(title);
  Array1<int> types(NPHASES, 0);
  read_source_types(src.unit(), types);
  std::string value;
  for (int p = 1; p <= NPHASES; ++p) {
    if (types[p] == 0) continue;
    read_exact(src.unit(), phase_key(p, "  PNAM"), value);  // a missing name lists blank
    show_phase_name(p, phase_name(value));
  }

  int m = 0;
  ASKINT("Select phase number to copy (0 to abort)", 0, m);
  if (m < 1 || m > NPHASES || types[m] == 0) {
    say(" No phase selected to copy");
    return;
  }
  std::string name;
  if (!source_phase_whole(src.unit(), m, types[m], name)) {
    unit_write(SCREEN, "(A,I1,A)", " *** Phase ", m, " of that file has no name or no valid atom count - not copied ***");
    return;
  }
  say(" Phase name of copied phase:");
  say(" " + name);
  say(" Copied records:");

  // Read whole before writing: the source may be the file being written.
  const std::string from = PHSKEY(m), to = PHSKEY(n);
  std::vector<std::pair<std::string, std::string>> records;
  std::string key;
  for (int rc = find_prefix(src.unit(), from, key, value); rc == 0 && key.compare(0, 6, from) == 0;
       rc = read_next(src.unit(), key, value))
    records.emplace_back(cols(key, 7, 12), value);
  for (auto& [field, record] : records) {
    adjust_value(iexp, field, types[m], record);
    WRITEXP(iexp, to + field, record);
    say(to + field + record);
  }

  phtype[n] = types[m];
  nph += 1;
  write_phase_types(iexp, phtype);
  HSTDEF(iexp);
  update_histogram_lists(iexp, n, [](int, const std::string&) { return std::optional<int>(1); });
}

}  // namespace vorn::phase_menu
