// The solvent scattering correction of each histogram: Asolv, Usolv, their refinement flags
// and a damping factor, one record per histogram.
#include <algorithm>
#include <string>

#include "editors/common/ask_field.h"
#include "editors/common/constraints.h"
#include "editors/common/hstsel.h"
#include "editors/phase/formfactor_internal.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"

namespace vorn {
namespace {

// Holds one histogram's FSOLV record; the defaults, zero values and flags "NN", stand whenever the
// record is missing. flags holds the Asolv flag at index 0 and the Usolv flag at index 1.
struct Solvent {
  float asolv = 0, usolv = 0;
  std::string flags = "NN";
  int damp = 0;
};

std::string fsolv_key(int ihst) { return HSTKEY(ihst) + "FSOLV "; }

// A nonzero result from read_exact means there is no record, and the defaults are returned. The
// layout reads two 10-column reals, skips three columns, then takes the flag text and a 5-column
// damping integer.
Solvent read_solvent(int iexp, int ihst) {
  Solvent s;
  std::string v;
  if (read_exact(iexp, fsolv_key(ihst), v) != 0) return s;
  layout_read("(2F10.0,3X,A,I5)", v, s.asolv, s.usolv, s.flags, s.damp);
  if (is_blank(s.flags)) s.flags = "NN";
  return s;
}

// Writes the same column layout that read_solvent reads. Both value fields report into one
// overflow flag, which write_checked receives along with the record.
void write_solvent(int iexp, int ihst, const Solvent& s) {
  bool overflow = false;
  const std::string v = ff_field(s.asolv, 10, 3, &overflow) + ff_field(s.usolv, 10, 3, &overflow) +
                        layout_write("(3X,A,I5)", s.flags, s.damp);
  write_checked(iexp, fsolv_key(ihst), v, overflow);
}

// One refinement flag as typed and upper-cased; false when the answer is "/".
bool ask_flag(const char* prompt, char& flag) {
  // The current flag is the proposed answer. A blank answer becomes 'N', and on "/" the flag is
  // left as it was.
  std::string answer(1, flag);
  ASKSTR(prompt, 1, answer);
  UPSTRG(answer);
  if (answer[0] == '/') return false;
  flag = answer[0] == ' ' ? 'N' : answer[0];
  return true;
}

}  // namespace

void EDTSOLV(int IEXP) {
  ff_say(" Editing solvent scattering factors");
  int nhst = 0;
  Array1<std::string> htyp;
  RDHSTTYP(IEXP, nhst, htyp);
  // Clamped so that no histogram count beyond the types actually read is used with htyp.
  nhst = std::clamp(nhst, 0, htyp.size());
  if (nhst == 0) {
    ff_say(" No histograms available");
    return;
  }
  int ihst = 0;
  NXTHST(nhst, htyp, ihst);
  // chosen is true while the histogram is already fixed, at the start and after N, so that H
  // rereads its record without asking. Every other command clears it.
  bool chosen = true;
  bool fresh = true;
  Solvent s;
  const MenuDef menu{" Solvent scattering correction editing options - (<?>,C,D,H,K,L,N,V,X)",
                     {" Solvent scattering correction editing options", "  <?> - Type this help listing",
                      "  C   - Change solvent scat. facs.", "  D   - Change damping factors",
                      "  H m - Select new histogram \"m\"", "  K t - Set constraints on solvent scat. facs.",
                      "  L   - List the current values and refinement flags", "  N   - Select next histogram",
                      "  V   - Set refinement flags", "  X   - Exit to overall parameter editing menu"},
                     "CDHKLNVX",
                     false,
                     true,
                     true,
                     ""};
  char cmd = 'H';
  for (;;) {
    switch (cmd) {
      case 'H':
        if (!chosen) {
          int pick = 0;
          // A pick of 0 or less keeps the current histogram, but its record is still reread below.
          ASKHST(nhst, htyp, pick);
          if (pick > 0) ihst = pick;
        }
        s = read_solvent(IEXP, ihst);
        break;
      case 'N': NXTPHST(nhst, htyp, ihst); break;
      case 'L':
        LSTHSTAT(IEXP, ihst, htyp[ihst]);
        ff_say("   Asolv     Usolv    ref.flag damp");
        unit_write(6, "(1X,2F10.3,7X,A,I5)", s.asolv, s.usolv, s.flags, s.damp);
        break;
      case 'C':
        ask_ff_number("Enter Asolv & Usolv", 0, 10, s.asolv);
        ask_ff_number("Enter Usolv", 1, 10, s.usolv);
        write_solvent(IEXP, ihst, s);
        break;
      case 'D':
        ASKDAMP("Fsolv", s.damp);
        write_solvent(IEXP, ihst, s);
        break;
      case 'V':
        // A "/" on the Asolv prompt skips the Usolv prompt, and the record is written back either
        // way.
        if (ask_flag("Enter refinement flag for Asolv and Usolv (Y/<N>)", s.flags[0]))
          ask_flag("Enter refinement flag for Usolv (Y/<N>)", s.flags[1]);
        write_solvent(IEXP, ihst, s);
        break;
      case 'K':
        EDTCONS(IEXP, nhst, htyp, "FS1 ", "Asolv");
        EDTCONS(IEXP, nhst, htyp, "FS2 ", "Usolv");
        break;
      default: return;  // X
    }
    chosen = cmd == 'N';
    // C and H are followed at once by a listing, and N by rereading the new histogram's record,
    // which then lists too; none of these shows the menu prompt.
    if (cmd == 'C' || cmd == 'H') {
      cmd = 'L';
      continue;
    }
    if (cmd == 'N') {
      cmd = 'H';
      continue;
    }
    cmd = menu_ask(menu, fresh ? 0 : 1);
    fresh = false;
  }
}

}  // namespace vorn
