// The profile editor of histogram-phase pairs: profile type, coefficients and flags, cut-off,
// damping, broadening axis and stacking-fault vectors. The command letter is the state; every
// command is followed by the store step, so the file holds each change as soon as it is made.
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "editors/common/ask_field.h"
#include "editors/common/hstsel.h"
#include "editors/histogram/profile.h"
#include "editors/phase/phsmnu.h"
#include "editors/phase/spacegroup.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"
#include "lib/numeric/numeric.h"

namespace vorn {
namespace {

void say(std::string_view text) { unit_write(6, "(A)", text); }

using Vec3 = std::array<float, 3>;

// One call's state: the pair being edited and what the store step compares.
struct Pair {
  char mode = 'W';
  int iexp = 0;
  // Histogram count NHST, passed to the selection routines.
  int n = 0;
  // The caller's type table; it must outlive the EDTPRF call.
  const Array1<std::string>* htyp = nullptr;
  Array1<int> phtype = Array1<int>(MAXPHS, 0);
  // Phase and histogram of the pair; together they form the PRCF key.
  int iphase = 0;
  int ihst = 0;
  std::string htype = std::string(4, ' ');
  int itype = 0;
  // Coefficient count being edited; stored_ncof is the count last read or written, and any
  // difference makes store rewrite the header and the coefficients.
  int ncof = 0;
  int stored_ncof = 0;
  // Peak cut-off as a fraction of the maximum: 0.01 is shown as 1.00 percent.
  float cutoff = 0.0f;
  int damp = 0;
  // One refinement flag per coefficient, each 'Y' or 'N' once normalise_flags has run.
  std::string flags = std::string(MAXPRCF, 'N');
  ProfileCoefs coef{};
  std::string pname = std::string(66, ' ');
  // Anisotropic broadening axis, defaulting to 0 0 1, like the record that load creates.
  Vec3 axis{0.0f, 0.0f, 1.0f};
  char stack = 'N';
  // Stacking-fault sublattice vectors, asked only when stack is 'Y'.
  Vec3 u{}, v{};
};

std::string header_key(int iphase, int ihst) { return HAPKEY(iphase, ihst) + "PRCF  "; }

// The type of histogram IHST from the caller's list, blank when the list has no such entry.
std::string type_of(const Pair& p, int ihst) {
  return p.htyp->in_range(ihst) ? fit((*p.htyp)[ihst], 4) : std::string(4, ' ');
}

// The first UPTO flags are upper-cased, then every flag that is not 'Y' becomes 'N'; with UPTO 0,
// "Yy-" gives "YNN".
void normalise_flags(std::string& flags, int upto) {
  for (int i = 0; i < MAXPRCF; ++i) {
    char& f = flags[static_cast<std::size_t>(i)];
    if (i < upto) f = static_cast<char>(std::toupper(static_cast<unsigned char>(f)));
    if (f != 'Y') f = 'N';
  }
}

void coef_editor(char mode, std::string_view htype, int& ncof, int& itype, ProfileCoefs& coef, std::string& flags) {
  ProfileKind kind;
  // Histogram types without a profile kind get no editor, and nothing changes.
  if (!profile_kind(htype, kind)) return;
  using Editor = void (*)(char, int&, int&, ProfileCoefs&, std::string&, int, int);
  // Indexed by the ProfileKind value, so the order here must follow that enumeration.
  const Editor editors[] = {EDTPFXE, EDTPFXC, EDTPFNC, EDTPFNT};
  editors[static_cast<int>(kind)](mode, ncof, itype, coef, flags, SYMCOM.LAUE, SYMCOM.UNIQAX);
}

// ---- the commands ----

void load(Pair& p) {
  p.htype = type_of(p, p.ihst);
  std::string value;
  read_exact(p.iexp, PHSKEY(p.iphase) + "  PNAM", value);
  p.pname = cols(value, 3, 68);
  RDPHSYM(p.iexp, p.iphase, SYMCOM, SPGSYM.SGSYM);
  const std::string skey = PHSKEY(p.iphase) + "SPAXIS";
  // A phase without SPAXIS gets the default record written, so later reads and the store for A
  // find one.
  if (read_exact(p.iexp, skey, value) != 0) {
    value = "    0    0    1    N";
    WRITEXP(p.iexp, skey, value);
  }
  std::string flag(1, ' ');
  p.axis = p.u = p.v = Vec3{};
  layout_read("(3F5.0,4X,A1,6F5.0)", value, p.axis[0], p.axis[1], p.axis[2], flag, p.u[0], p.u[1], p.u[2], p.v[0],
              p.v[1], p.v[2]);
  p.stack = flag[0];
  const std::string hkey = header_key(p.iphase, p.ihst);
  read_exact(p.iexp, hkey, value);
  const PrcfHeader h = prcf_header(value);
  p.itype = h.type;
  p.stored_ncof = h.ncof;
  p.cutoff = h.cutoff;
  p.damp = h.damp;
  p.flags = h.flags;
  // The count being edited starts from the stored one, so a pair of a kind without profile
  // functions is never rewritten with no coefficients.
  p.ncof = p.stored_ncof;
  prcf_read_coefs(p.iexp, hkey, p.stored_ncof, p.coef);
  normalise_flags(p.flags, 0);
}

void list(Pair& p) {
  LSTHSTAT(p.iexp, p.ihst, p.htype);
  say("");
  unit_write(6, "(A,I1)", " Phase no. ", p.iphase);
  unit_write(6, "(2A)", " Phase name: ", p.pname);
  unit_write(6, "(A,3F5.0,A,I2)", " Aniso. broadening axis", p.axis[0], p.axis[1], p.axis[2], " Damp ", p.damp);
  if (p.stack == 'Y') {
    say(" Stacking fault sublattice vectors");
    unit_write(6, "(3F5.0,A,3F5.0,A,3F5.0)", p.axis[0], p.axis[1], p.axis[2], ";", p.u[0], p.u[1], p.u[2], ";",
               p.v[0], p.v[1], p.v[2]);
  }
  coef_editor('L', p.htype, p.ncof, p.itype, p.coef, p.flags);
  unit_write(6, "(A,F5.2,A)", " Cut-off for peaks is ", p.cutoff * 100.0f, " percent of the peak maximum");
}

// A vector of non-zero length; after the error the questions start on a fresh line, so a
// pending "/" cannot answer them for ever.
void ask_vector(const std::string& what, Vec3& x) {
  int mode = 1;
  for (;;) {
    // " SPAXIS" holds each index in five columns.
    ask_real_for_field("Enter " + what + " vector h,k,l", mode, "(F5.0)", x[0]);
    ask_real_for_field("Enter " + what + " vector k,l", 1, "(F5.0)", x[1]);
    ask_real_for_field("Enter " + what + " vector l", 1, "(F5.0)", x[2]);
    // The length is zero only when all three indices are zero.
    if (DOTVEC3(x.data(), x.data()) != 0.0f) return;
    say(" ERROR - axis must have non-zero length");
    mode = 0;
  }
}

void axis(Pair& p) {
  ask_vector("aniso. broadening axis", p.axis);
  // The current choice is offered as the default.
  std::string answer(1, p.stack);
  ASKSTR("Do you want to use stacking fault model (Y/<N>)?", 1, answer);
  UPSTRG(answer);
  p.stack = answer[0];
  // U and V are asked only for the stacking model; otherwise they keep their loaded values.
  if (p.stack != 'Y') return;
  ask_vector("U stacking sublattice", p.u);
  ask_vector("V stacking sublattice", p.v);
}

// Command R; returns the command it counts as (C when a zero set was asked for).
char reset(Pair& p) {
  int n = 0;
  ASKINT(" Enter new profile type number", 1, n);
  while (n < 1 || n > 9) ASKINT(" Enter new profile type number", 0, n);
  // The first of the histogram's nine possible stored sets whose type, ignoring sign, equals n
  // supplies the type, count, cut-off and coefficients; damping and flags are cleared.
  for (int k = 1; k <= 9; ++k) {
    const std::string hkey = prcf_set_key(HSTKEY(p.ihst), k);
    std::string value;
    if (read_exact(p.iexp, hkey, value) != 0) continue;
    const PrcfHeader set = prcf_header(value);
    if (std::abs(static_cast<long>(set.type)) != n) continue;
    p.itype = set.type;
    p.ncof = set.ncof;
    p.cutoff = set.cutoff;
    prcf_read_coefs(p.iexp, hkey, p.ncof, p.coef);
    p.damp = 0;
    p.flags.assign(MAXPRCF, 'N');
    return 'R';
  }
  say(" No values found for reset of profile coefficients; they will be set to zero");
  std::string answer(1, ' ');
  ASKSTR("Do you still want them replaced (Y/<N>)?", 0, answer);
  UPSTRG(answer);
  if (answer[0] != 'Y') {
    say(" Replace not done");
    // Declining still counts as R, so store rewrites the header with the unchanged values.
    return 'R';
  }
  // The zero set uses MAXPRCF coefficients and a 1 percent cut-off before the coefficient editor
  // runs.
  p.itype = n;
  p.ncof = MAXPRCF;
  p.damp = 0;
  p.cutoff = 0.01f;
  p.flags.assign(MAXPRCF, 'N');
  p.coef = ProfileCoefs{};
  coef_editor('C', p.htype, p.ncof, p.itype, p.coef, p.flags);
  return 'C';
}

void cutoff(Pair& p) {
  float pct = p.cutoff * 100.0f;
  int mode = 1;
  for (;;) {
    unit_write(6, "(A,F5.2,2A)", " Current cut-off is ", pct, " percent of peak", " maximum");
    ASKREAL(" Enter new peak cut-off value ( / to accept current value )", mode, pct);
    mode = 0;
    // Allowed range is 0.01..10 percent; a refused value is replaced by 1 as the next default.
    if (pct <= 10.0f && pct >= 0.01f) break;
    say(" Unreasonable value. Allowed range is from 0.01 to 10.0 percent.");
    pct = 1.0f;
  }
  unit_write(6, "(A,F5.2,2A)", " The new cut-off is ", pct, " percent of peak", " maximum");
  p.cutoff = pct / 100.0f;
}

void write_header(int iexp, const std::string& hkey, int itype, int ncof, float cutoff, int damp,
                  const std::string& flags) {
  // The numbers take 5+5+10+5 columns, so the flags start at column 26, where global_flags puts
  // them.
  write_fields(iexp, hkey, "(2I5,F10.5,I5,A36)", itype, ncof, cutoff, damp, fit(flags, MAXPRCF));
}

void global_flags(Pair& p) {
  // The current pair is the default range.
  int ih1 = p.ihst, ih2 = p.ihst, ip1 = p.iphase, ip2 = p.iphase;
  ASKHPRNG(p.n, ih1, ih2, ip1, ip2);
  const std::string pattern_type = type_of(p, ih1);
  std::string value;
  if (read_exact(p.iexp, header_key(ip1, ih1), value) != 0) {
    unit_write(6, "(A,I1,A,I2,A)", " Phase ", ip1, " in histogram ", ih1, " not found - no change made");
    return;
  }
  const std::string itype_text = cols(value, 1, 5);
  PrcfHeader pattern = prcf_header(value);
  int ncof = 0;
  std::string& flags = pattern.flags;
  ProfileCoefs unused{};
  // The flag editor works on the first pair's flags; ncof starts at 0, and normalise_flags
  // upper-cases as many flags as the editor leaves in it.
  coef_editor('V', pattern_type, ncof, pattern.type, unused, flags);
  normalise_flags(flags, ncof);
  for (int h = ih1; h <= ih2; ++h) {
    // Only histograms of the first one's type, and pairs whose first five columns (the profile
    // type) match, receive the flags; missing pairs are skipped.
    if (type_of(p, h) != pattern_type) continue;
    for (int ph = ip1; ph <= ip2; ++ph) {
      const std::string hkey = header_key(ph, h);
      if (read_exact(p.iexp, hkey, value) != 0 || cols(value, 1, 5) != itype_text) continue;
      put(value, 26, flags);
      WRITEXP(p.iexp, hkey, value);
    }
  }
}

void store(Pair& p, char cmd) {
  // A changed count forces both header and coefficient records to be written, whatever the
  // command.
  const bool counted = p.ncof != p.stored_ncof;
  const std::string hkey = header_key(p.iphase, p.ihst);
  // C, D, R, V and W change header fields; other commands leave the header as read.
  if (std::string_view("CDRVW").find(cmd) != std::string_view::npos || counted)
    write_header(p.iexp, hkey, p.itype, p.ncof, p.cutoff, p.damp, p.flags);
  if (cmd == 'C' || cmd == 'R' || counted) {
    p.stored_ncof = p.ncof;
    // Record k holds coefficients 4k-3 to 4k, fewer in the last one: with 6 coefficients, 1-4 and
    // then 5-6.
    for (int k = 1; k <= prcf_nrec(p.ncof); ++k) {
      std::vector<float> c;
      for (int i = 4 * k - 3; i <= std::min(4 * k, p.ncof); ++i) c.push_back(p.coef[i]);
      write_fields(p.iexp, prcf_record_key(hkey, k), "(4E15.6)", c);
    }
  }
  // Only A changes the axis, so only A rewrites SPAXIS.
  if (cmd == 'A') {
    write_fields(p.iexp, PHSKEY(p.iphase) + "SPAXIS", "(3F5.0,4X,A,6F5.0)", p.axis[0], p.axis[1], p.axis[2],
                 std::string(1, p.stack), p.u[0], p.u[1], p.u[2], p.v[0], p.v[1], p.v[2]);
  }
}

MenuDef menu_of(char mode) {
  MenuDef m;
  const bool all = mode == 'V';
  m.prompt = all ? "Profile editing options - (<?>,$,A,C,D,G,H,K,L,N,P,R,V,W,X)"
                 : "Profile editing options - (<?>,$,A,C,L,P,R,W,X)";
  // In mode W, H only reloads and K is taken without being offered.
  m.letters = all ? "ACDGHKLNPRVWX" : "ACHKLPRWX";
  m.help = {" Profile editing options:",
            "  <?> - Type this help listing",
            "  $   - Enter DCL command",
            "  A   - Change anisotropic broadening axis",
            "  C   - Change profile parameter values",
            "  L   - List the current profile values and their refinement flags",
            "  P n - Select new phase \"n\"",
            "  R n - Reset profile coeffs. to default values for type \"n\""};
  if (all)
    m.help.insert(m.help.end(), {"  D a - Set damping factor (0-9) for all profile coeffs.",
                                 "       Applied shifts are (10-a)*10% of calcd. shift",
                                 "  G   - Global setting of refinement flags", "  H m - Select new histogram \"m\"",
                                 "  K p - Set constraints on profile coefficient \"p\"",
                                 "  N   - Select next histogram", "  V   - Request new set of refinement flags"});
  m.help.insert(m.help.end(), {"  W   - Change the peak cut-off value", "  X   - Exit from this mode",
                               " WARNING--- Changes in profile parameters or cutoff",
                               " should be followed by rerunning CADRENO"});
  return m;
}

}  // namespace

void EDTPRF(int IEXP, int N, const Array1<std::string>& HTYP, char MODE) {
  say(" Change profile parameter values and refinement flags");
  if (MODE != 'W' && MODE != 'V') {
    unit_write(6, "(2A)", " Incorrect control option on entry to EDTPRF ", std::string(1, MODE));
    say("FORCED EXIT from subroutine");
    return;
  }
  Pair p;
  p.mode = MODE;
  p.iexp = IEXP;
  p.n = N;
  p.htyp = &HTYP;
  RDNPHAS(IEXP, p.phtype);
  PHSSEL(p.phtype, p.iphase);
  // A zero here means no phase was chosen, so there is nothing to edit.
  if (p.iphase == 0) {
    say(" There are no phases - no profiles to edit");
    return;
  }
  if (MODE == 'V') {
    // Starting from 0, NXTPHST steps to the first powder histogram in use; in mode W the last
    // histogram, N, is edited.
    NXTPHST(N, HTYP, p.ihst);
  } else {
    p.ihst = N;
  }
  // NXTPHST with no histograms leaves 0, which is caught here along with any number the caller's
  // table cannot index.
  if (p.ihst < 1 || p.ihst > MAXHST || !HTYP.in_range(p.ihst)) {
    say(" There is no powder histogram - no profiles to edit");
    return;
  }
  const MenuDef menu = menu_of(MODE);
  // Starting on H loads the first pair before anything is listed.
  char cmd = 'H';
  bool typed = false;  // the first load asks for no histogram
  for (;;) {
    switch (cmd) {
      case 'H':
        // Only a typed H in mode V asks for a histogram. The initial load and the H that follows
        // G, N and P just reload the current pair, and a failed choice keeps the old one.
        if (MODE == 'V' && typed) {
          int ihst = p.ihst;
          ASKPHST(N, HTYP, ihst);
          if (ihst >= 1) p.ihst = ihst;
        }
        load(p);
        break;
      case 'L': list(p); break;
      case 'A': axis(p); break;
      case 'C': coef_editor('C', p.htype, p.ncof, p.itype, p.coef, p.flags); break;
      // reset may turn R into C, which changes what store writes.
      case 'R': cmd = reset(p); break;
      case 'W': cutoff(p); break;
      case 'D': ASKDAMP("profile coefficient", p.damp); break;
      case 'V':
        coef_editor('V', p.htype, p.ncof, p.itype, p.coef, p.flags);
        normalise_flags(p.flags, p.ncof);
        break;
      case 'G': global_flags(p); break;
      case 'N': NXTPHST(N, HTYP, p.ihst); break;
      case 'P': PHSSEL(p.phtype, p.iphase); break;
      case 'K': EDTPFCNS(IEXP); break;
      case 'X': return;
      default: break;
    }
    // Every command except X is stored at once, including L, which writes only when the count
    // differs.
    store(p, cmd);
    typed = false;
    // C, H and R list the result; G, N and P reload the pair first, and the load is then followed
    // by the listing.
    switch (cmd) {
      case 'C':
      case 'H':
      case 'R': cmd = 'L'; break;
      case 'G':
      case 'N':
      case 'P': cmd = 'H'; break;
      default:
        cmd = menu_ask(menu, 1);
        typed = true;
        break;
    }
  }
}

}  // namespace vorn
