// The atom listing: pages of up to 20 lines with the header of the phase type, the site
// symmetry of every standard atom, and stored multiplicities brought up to date.
#include <algorithm>

#include "editors/phase/atoms.h"
#include "editors/phase/sitesym.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/defaults.h"
#include "lib/expfile/expfile.h"

namespace vorn {
namespace {

void say(std::string_view line) { unit_write(6, "(A)", line); }

void header(int pt) {
  if (pt == PHASE_MACRO) {
    say("   SER TYPE     X       Y       Z     FRAC     UISO NAME RES  NO GRP  CODE FXU");
    return;
  }
  say(" SER TYPE    X       Y       Z      FRAC   NAME    UISO    CODE  STSYM MULT FXU");
  if (pt == 2 || pt == 3) say("             MX      MY      MZ     MCODE");
}

std::string ch(const std::string& s, int i) { return cols(s, i, i); }

// The atoms of the phase with serials below FIRST, counted up to LIMIT: an atom is there when
// its record B (standard) or its one record (macromolecular) is.
int atoms_below(int iexp, const std::string& prefix, bool macro, int first, int limit) {
  int n = 0;
  std::string value;
  for (int iser = 1; iser < first && n < limit; ++iser) {
    std::string key = macro ? macro_atom_key(prefix, iser) : atom_key(prefix, iser);
    if (!macro) key[11] = 'B';
    if (read_exact(iexp, key, value) == 0) ++n;
  }
  return n;
}

// Rows of one standard atom; the lines they take.
int standard_rows(int serial, const AtomRec& a, const std::string& stsym, int mult, bool moment) {
  int lines = 0;
  const std::string flag = ch(a.CODE, 1);
  if (flag == "I") {
    unit_write(6, "(1X,I3,1X,A,4F8.5,1X,A,F8.5,1X,4A,1X,A,I3,1X,3A)", serial, fit(a.TYPE, 8), a.X, a.Y, a.Z,
               a.FRAC, fit(a.NAME, 8), a.U[0], flag, ch(a.CODE, 2), ch(a.CODE, 3), ch(a.CODE, 4), stsym, mult,
               ch(a.FXU, 1), ch(a.FXU, 2), ch(a.FXU, 3));
    lines = 1;
  } else if (flag == "A") {
    unit_write(6, "(1X,I3,1X,A,4F8.5,1X,A,9X,4A,1X,A,I3,1X,3A,/,1X,'U11,U22,U33,U12,U13,U23 =',6F9.5)", serial,
               fit(a.TYPE, 8), a.X, a.Y, a.Z, a.FRAC, fit(a.NAME, 8), flag, ch(a.CODE, 2), ch(a.CODE, 3),
               ch(a.CODE, 4), stsym, mult, ch(a.FXU, 1), ch(a.FXU, 2), ch(a.FXU, 3), a.U[0], a.U[1], a.U[2],
               a.U[3], a.U[4], a.U[5]);
    lines = 2;
  } else {
    return 0;  // a displacement type this system does not know gets no row
  }
  if (moment) {
    unit_write(6, "(9X,3F8.3,7X,A,3X,A)", a.MOM[0], a.MOM[1], a.MOM[2], ch(a.CODE, 5), ch(a.FXU, 4));
    ++lines;
  }
  return lines;
}

}  // namespace

void ATMLST(int IEXP, const Array1<int>& PHTYPES, int IPHASE, int NATOM, std::string_view CMD) {
  if (IPHASE < 1 || IPHASE > MAXPHS) return;
  const int pt = PHTYPES.in_range(IPHASE) ? PHTYPES[IPHASE] : 0;
  const std::string cmd = fit(CMD, 12);
  int n1 = 0, n2 = 0;
  std::string name(8, ' ');
  const int ref = PRSATREF(cmd, n1, n2, name);
  if (!is_blank(cmd) && ref == 3) return;

  const std::string prefix = PHSKEY(IPHASE);
  const bool macro = pt == PHASE_MACRO;
  const int last = macro ? MAXSER_MACRO : MAXSER_STANDARD;
  int lines = 100, found = 0;
  bool listed = false;
  std::string reply(1, ' ');
  // The scan counts atoms from serial 1 and ends at the NATOM-th. A serial or a range only
  // needs its own serials read: below serial NATOM + 1 fewer than NATOM atoms can precede any
  // serial, so the atoms below the range are counted only when the range goes higher.
  int first = 1, end = last;
  if (ref == 0 || ref == 1) {
    first = std::max(n1, 1);
    end = std::min(n2, last);
    if (end > NATOM && first <= end) found = atoms_below(IEXP, prefix, macro, first, NATOM);
  }
  for (int iser = first; reply != "Q" && found < NATOM && iser <= end; ++iser) {
    AtomRec a;
    MacAtom m;
    bool exists = false, whole = false, moment = false;
    if (macro) {
      exists = RDMACATM(IEXP, macro_atom_key(prefix, iser), m) == 0;
    } else {
      const std::string key = atom_key(prefix, iser);
      exists = RDATOM(IEXP, key, a, whole) == 0;
      if (exists) moment = RDMAGMOM(IEXP, key, a) == 0;
    }
    if (!exists) continue;
    ++found;
    const std::string& type = macro ? m.TYPE : a.TYPE;
    if (!(is_blank(cmd) || text_equal(type, name) || (n1 <= iser && iser <= n2))) continue;

    listed = true;
    if (lines > 20) {
      lines = 1;
      header(pt);
    }
    if (macro) {
      unit_write(6, "(1X,I5,1X,A,5F8.5,1X,A,I4,1X,A2,4X,3A1,1X,3A)", iser, fit(m.TYPE, 8), m.X, m.Y, m.Z, m.FRAC,
                 m.UISO, fit(m.NAME, 8), m.RESNO, fit(m.GRP, 2), ch(m.CODE, 1), ch(m.CODE, 2), ch(m.CODE, 3),
                 ch(m.FXU, 1), ch(m.FXU, 2), ch(m.FXU, 3));
      lines += 1;
    } else {
      const float xyz[3] = {a.X, a.Y, a.Z};
      int mult = 0;
      std::string stsym(8, ' ');
      site_symbol_and_multiplicity(xyz, stsym, mult);
      lines += standard_rows(iser, a, stsym, mult, moment);
      // Only an atom whose records read whole is rewritten: otherwise fields that did not read
      // would be replaced by what they were before the read.
      if (whole && static_cast<float>(mult) != a.MULT) {
        a.MULT = static_cast<float>(mult);
        WRATOM(IEXP, atom_key(prefix, iser), a);
      }
    }
    if (lines >= 21 && lines <= 99) {
      reply = " ";
      ASKSTR("Enter <CR> to continue or \"Q\" to quit", 0, reply);
      UPSTRG(reply);
      lines = 100;
    }
  }
  if (!listed) say(" *** No atoms found for " + cmd + " - ERROR - ***");
}

}  // namespace vorn
