// The phase menu: a new phase first, then (with nine phases) the commands that edit, list, copy
// and delete phases.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "lib/expfile/defaults.h"
#include "editors/common/ask_field.h"
#include "editors/phase/atomtypes.h"
#include "editors/phase/lattice.h"
#include "editors/phase/phsmnu.h"
#include "editors/phase/phsmnu_internal.h"
#include "editors/phase/spacegroup.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"

namespace vorn {
namespace {

using namespace phase_menu;

// Every listed phase must have a PNAM record; a missing one is passed to STPBADKEY.
std::string need_name(int iexp, int n) {
  const std::string key = phase_key(n, "  PNAM");
  std::string value;
  if (read_exact(iexp, key, value) != 0) STPBADKEY(iexp, key, 1);
  return phase_name(value);
}

// Space group and cell until the cell agrees with the group's crystal system.
void ask_group_and_cell(int iexp, int iterm, const std::string& pkey, bool typed_cell) {
  float cell[6] = {0, 0, 0, 0, 0, 0};
  int ierr = 0;
  // Each pass asks for the space group, then optionally a typed cell written straight to the
  // records, then runs LATPAR and LATCHK. A cell the group rejects starts the whole round again,
  // and on a repeat the typed cell keeps the previous round's values.
  do {
    SGPENT(iexp, iterm, pkey);
    if (typed_cell) {
      // The records hold them in F10.6 and F10.4 fields: six numbers that do not fit are read again.
      const std::array<float, 6> before = std::to_array(cell);
      for (;;) {
        unit_write(SCREEN, "(2A)", " ", "Enter a,b,c,alpha,beta,gamma");
        read_free_reals(6, cell);
        // All six values must fit together; one overlong value rejects the whole answer.
        if (layout_fits("(3F10.6,3F10.4)", cell[0], cell[1], cell[2], cell[3], cell[4], cell[5])) break;
        unit_write(SCREEN, "(A)", FIELD_REFUSAL);
        std::copy(before.begin(), before.end(), cell);  // a value left out keeps what it was
      }
      // A typed cell is written with flag N and damping 0, which LATPAR then reads back as its
      // defaults and rewrites.
      write_fields(iexp, pkey + "ABC   ", "(3F10.6,4X,A,I5)", cell[0], cell[1], cell[2], "N", 0);
      write_fields(iexp, pkey + "ANGLES", "(3F10.4)", cell[3], cell[4], cell[5]);
    }
    LATPAR(iexp, pkey);
    LATCHK(iexp, ierr, pkey);
  } while (ierr != 0);
}

// Command I. False when nine phases exist (the menu follows); true when the menu is to be left.
bool insert_phase(int iexp, int iterm, Array1<int>& phtype, int& nph) {
  // Writes the name and an atom count of 0 before the group and cell are asked. It then writes the
  // default axis 0 0 1, the histogram flags, type 1 (non-magnetic) and the DSGL CDAT record. Any
  // completed insertion returns true, so PHSMNU leaves right after it.
  const int n = lowest_free_phase(phtype);
  if (n == 0) {
    say(" *** No more phases can be inserted ***");
    return false;
  }
  unit_write(SCREEN, "(A,I1,A)", " Enter identifying name for new phase number ", n,
             nph > 0 ? ". Blank line aborts insertion." : ". ");
  std::string name(68, ' ');
  ASKLIN(" ", name);
  name = blank_controls(name);
  // With no phase yet, a blank name is accepted, so the first phase cannot be aborted.
  if (nph > 0 && is_blank(name)) {
    say(" Phase insertion is aborted --------- **********");
    return true;
  }
  const std::string pkey = PHSKEY(n);
  WRITEXP(iexp, pkey + "  PNAM", "  " + fit(name, 66));
  WRITEXP(iexp, pkey + " NATOM", layout_write("(I5)", 0));
  ask_group_and_cell(iexp, iterm, pkey, true);
  WRITEXP(iexp, pkey + "SPAXIS", layout_write("(3I5)", 0, 0, 1));
  // The callback answers 1 for every histogram, whatever its old value and type.
  update_histogram_lists(iexp, n, [](int, const std::string&) { return std::optional<int>(1); });
  phtype[n] = 1;
  nph += 1;
  write_phase_types(iexp, phtype);
  // The key carries the phase digit, for example "  DSGL CDAT3" for phase 3.
  WRITEXP(iexp, layout_write("(A,I1)", "  DSGL CDAT", n), "  DRAD ARAD NOFO");
  HSTDEF(iexp);
  return true;
}

// Command E.
void edit_phase(int iexp, int iterm, int iphase) {
  // A slash in the first column of the answer keeps the old name. No cell is typed here: the
  // stored cell changes only through LATPAR's questions.
  say(" Current phase name:");
  unit_write(SCREEN, "(2A)", " ", need_name(iexp, iphase));
  say(" Give new name ( enter / if OK) ");
  std::string line(68, ' ');
  ASKLIN(" ", line);
  line = blank_controls(line);
  if (line[0] != '/') WRITEXP(iexp, phase_key(iphase, "  PNAM"), "  " + fit(line, 66));
  ask_group_and_cell(iexp, iterm, PHSKEY(iphase), false);
}

// Command L.
void list_phases(int iexp, const Array1<int>& phtype) {
  // Type 1 is non-magnetic; type 2 gives nuclear and magnetic peaks, and type 3 gives magnetic
  // peaks only.
  for (int n = 1; n <= NPHASES; ++n) {
    if (phtype[n] <= 0) continue;
    show_phase_name(n, need_name(iexp, n));
    if (phtype[n] == 1) {
      say(" The phase is non-magnetic");
      continue;
    }
    say(" The phase is magnetic. ");
    if (phtype[n] == 2) say(" Both nuclear and magnetic peaks will be included in powder pattern calculations");
    if (phtype[n] == 3) say(" Only magnetic peaks will be included in powder pattern calculations");
  }
}

// Command M.
void toggle_magnetic(int iexp, Array1<int>& phtype, int iphase) {
  int n = iphase;
  ASKINT("Give phase number for magnetic flag toggle", 1, n);
  // An out-of-range number or an unused phase leaves everything unchanged and prints no message.
  if (n < 1 || n > NPHASES || phtype[n] <= 0) return;
  int& type = phtype[n];
  if (type == MACROMOLECULAR) {
    // Its atoms are kept in the one-record form of macromolecular phases: another type would
    // read them in the wrong layout.
    unit_write(SCREEN, "(A,I1,A)", " *** Phase ", n, " is a macromolecular phase - its type is not changed ***");
    return;
  }
  // Any magnetic type goes back to 1; type 1 becomes 2, or 3 when the answer is Y.
  if (type > 1) {
    type = 1;
    say(" The phase is now non-magnetic");
    say("   and only nuclear peaks will be included in powder pattern calculations. ");
  } else {
    type = 2;
    say(" The phase is magnetic. ");
    std::string answer(1, ' ');
    ASKSTR("For powder pattern gereration,| do you want to generate only magnetic reflections for this phase "
           "(Y/<N>)?",
           1, answer);
    UPSTRG(answer);
    if (answer[0] == 'Y') type = 3;
    if (type == 2)
      say(" Both nuclear and magnetic peaks will be included when generating reflections forpowder patterns");
    else
      say(" Only magnetic peaks will be generated in the powder patterns");
  }
  write_phase_types(iexp, phtype);
  const int newtype = type;
  // Only histograms whose type has N in column 2 are changed, and a histogram with flag 0 keeps
  // it. All other histograms keep their values through nullopt.
  update_histogram_lists(iexp, n, [newtype](int old, const std::string& htype) -> std::optional<int> {
    if (cols(htype, 2, 2) != "N") return std::nullopt;
    return old != 0 ? newtype : old;
  });
}

// The phase, when there is one to work on.
bool choose_phase(const Array1<int>& phtype, int& iphase) {
  // The selection is accepted only when it names an existing phase.
  PHSSEL(phtype, iphase);
  return iphase >= 1 && iphase <= NPHASES && phtype[iphase] > 0;
}

// Without phases only I, R and X are accepted, and the help leaves out the commands that need a
// phase.
MenuDef menu_for(bool phases) {
  MenuDef menu;
  menu.prompt = phases ? "Enter phase edit command(<?>,$,D,E,F,M,I,L,R,S,X)" : "Enter phase edit command(<?>,$,I,R)";
  menu.letters = phases ? "DEFILMRSX" : "IRX";
  std::vector<std::string>& h = menu.help;
  h = {" Phase editing commands:", "  <?> - Type this help listing", "  $   - Enter DCL command"};
  if (phases) {
    h.push_back("  D n - Delete all data for phase \"n\"");
    h.push_back("  E n - Edit phase data for phase \"n\"");
    h.push_back("  F n - Enter unit cell contents data for phase \"n\"");
  }
  h.push_back("  I   - Insert new phase");
  if (phases) {
    h.push_back("  M n - Toggle magnetic flag for phase \"n\"");
    h.push_back("  L   - List phase names");
  }
  h.push_back("  R   - Read phase info. from another experiment file");
  if (phases) {
    h.push_back("  S n - Enter unit cell sigmas");
    h.push_back("  X   - Exit to MORLAN main menu");
  }
  h.push_back(" At least one phase must be defined before leaving this menu");
  return menu;
}

int count_phases(const Array1<int>& phtype) {
  int n = 0;
  for (int p = 1; p <= NPHASES; ++p)
    if (phtype[p] != 0) ++n;
  return n;
}

}  // namespace

// A file without the phase-count record first gets one of zeros. A new phase is always offered
// before the menu, so the menu is reached only when no phase number is free.
void PHSMNU(int IEXP, int ITERM) {
  Array1<int> phtype(NPHASES, 0);
  int nph = 0, iphase = 0;
  std::string value;
  if (read_exact(IEXP, NPHAS_KEY, value) != 0) {
    say(" There is no phase information present");
    write_phase_types(IEXP, phtype);
  } else {
    RDNPHAS(IEXP, phtype);
    say(" There is phase information present");
    nph = count_phases(phtype);
    PHSSEL(phtype, iphase);
  }
  if (insert_phase(IEXP, ITERM, phtype, nph)) return;

  for (;;) {
    // nph can drop to 0 after D, which shrinks the menu and clears the selected phase.
    const bool phases = nph > 0;
    if (!phases) {
      say(" *** No phase exists ***");
      iphase = 0;
    }
    switch (menu_ask(menu_for(phases), 1)) {
      case 'X':
        return;
      case 'I':
        if (insert_phase(IEXP, ITERM, phtype, nph)) return;
        break;
      case 'D':
        PHSDEL(IEXP, nph, phtype);
        // The changed types are written after each deletion.
        write_phase_types(IEXP, phtype);
        break;
      case 'E':
        if (choose_phase(phtype, iphase)) edit_phase(IEXP, ITERM, iphase);
        break;
      case 'F':
        if (choose_phase(phtype, iphase)) CELCMP(IEXP, iphase, phtype);
        break;
      case 'L':
        list_phases(IEXP, phtype);
        break;
      case 'M':
        toggle_magnetic(IEXP, phtype, iphase);
        break;
      case 'R':
        // copy_phase updates phtype and nph itself.
        copy_phase(IEXP, phtype, nph);
        break;
      case 'S':
        if (choose_phase(phtype, iphase)) {
          // The sigmas are asked in this phase's crystal system, not in that of the last phase shown.
          RDPHSYM(IEXP, iphase, SYMCOM, SPGSYM.SGSYM);
          LATSIG(IEXP, PHSKEY(iphase));
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace vorn
