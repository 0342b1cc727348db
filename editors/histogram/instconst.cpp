// The diffractometer constants editor. H (load) always comes before L after the histogram
// changes; the record is rewritten in its type's layout after C, D and V, so a constant keeps
// only the precision of its field.
#include "editors/histogram/instconst.h"

#include "editors/common/ask_field.h"
#include "editors/common/constraints.h"
#include "editors/common/hstsel.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"

namespace vorn {
namespace {

void say(std::string_view text) { unit_write(6, "(A)", text); }

enum class Kind { Tof, CwNeutron, CwXray, Eds, Other };

// The type is padded to four columns and its third column picks the kind, with the second column
// splitting constant wavelength into x-ray and neutron. For example, "PXC " gives t[2]='C' and
// t[1]='X', so CwXray; "PNT " gives Tof; a type with none of T, C or E there is Other.
Kind kind_of(std::string_view htype) {
  const std::string t = fit(htype, 4);
  if (t[2] == 'T') return Kind::Tof;
  if (t[2] == 'C') return t[1] == 'X' ? Kind::CwXray : Kind::CwNeutron;
  if (t[2] == 'E') return Kind::Eds;
  return Kind::Other;
}

bool constant_wavelength(Kind k) { return k == Kind::CwNeutron || k == Kind::CwXray; }
// EDS counts as x-ray here, so POLA and IPOL are offered for EDS histograms as well as for
// constant-wavelength x-ray ones.
bool xray(Kind k) { return k == Kind::CwXray || k == Kind::Eds; }

// One histogram's " ICONS" as last read. c holds DIFC, DIFA, ZERO; lambda 1, lambda 2, zero;
// or the detector 2-theta.
struct Constants {
  // Which constant each slot holds depends on the kind. For EDS only c[0] is used.
  float c[3] = {0.0f, 0.0f, 0.0f};
  // Refinement flags, one column per slot: column 0 for DIFC, LAM, the ratio or TTH; column 1 for
  // DIFA or POLA; column 2 for ZERO.
  std::string flags = "   ";
  // Damping digit, read and written in a one-column I1 field.
  int damp = 0;
  // POLA, IPOL and KRAT are read only for the constant-wavelength and EDS layouts. For other kinds
  // they stay zero.
  float pola = 0.0f;
  int ipol = 0;
  float krat = 0.0f;
};

// The histogram being edited and its constants as last loaded. The record key follows ihst.
struct Session {
  int iexp = 0;
  int ihst = 0;
  Kind kind = Kind::Other;
  Constants k;
  std::string key() const { return HSTKEY(ihst) + " ICONS"; }
};

void read_constants(Session& s, const std::string& value) {
  Constants& k = s.k;
  // The reset matters because a field that a kind's layout does not read must stay zero or blank
  // and not keep the previous histogram's value.
  k = Constants();
  switch (s.kind) {
    case Kind::Tof:
      layout_read("(3F10.0,2X,A3,4X,I1)", value, k.c[0], k.c[1], k.c[2], k.flags, k.damp);
      break;
    case Kind::CwNeutron:
    case Kind::CwXray:
      layout_read("(3F10.0,2X,A3,4X,I1,F10.0,I5,F10.0)", value, k.c[0], k.c[1], k.c[2], k.flags, k.damp, k.pola,
                  k.ipol, k.krat);
      // A blank or zero ratio field is taken as 0.5.
      if (k.krat == 0.0f) k.krat = 0.5f;
      break;
    case Kind::Eds:
      layout_read("(F10.0,22X,A3,4X,I1,F10.0,I5)", value, k.c[0], k.flags, k.damp, k.pola, k.ipol);
      break;
    case Kind::Other:
      layout_read("(32X,A3,4X,I1)", value, k.flags, k.damp);
      break;
  }
  // The flags are forced to three columns so that refinement_flags can index positions 0 to 2.
  k.flags = fit(k.flags, 3);
}

// A constant read in a wider form than its field holds (from the instrument file) stops the run
// rather than being stored as asterisks.
void write_constants(const Session& s) {
  const Constants& k = s.k;
  // Each kind has a fixed decimal count, so a value is rounded to it. For example, DIFC 7000.123
  // is stored as 7000.12. The neutron layout has no POLA, IPOL or KRAT fields, so those read
  // values are not written back.
  switch (s.kind) {
    case Kind::Tof:
      write_fields(s.iexp, s.key(), "(3F10.2,2X,A3,4X,I1)", k.c[0], k.c[1], k.c[2], k.flags, k.damp);
      break;
    case Kind::CwNeutron:
      write_fields(s.iexp, s.key(), "(2F10.7,F10.5,2X,A3,4X,I1)", k.c[0], k.c[1], k.c[2], k.flags, k.damp);
      break;
    case Kind::CwXray:
      write_fields(s.iexp, s.key(), "(2F10.7,F10.5,2X,A3,4X,I1,F10.5,I5,F10.5)", k.c[0], k.c[1], k.c[2], k.flags,
                   k.damp, k.pola, k.ipol, k.krat);
      break;
    case Kind::Eds:
      write_fields(s.iexp, s.key(), "(F10.6,22X,A3,4X,I1,F10.5,I5)", k.c[0], k.flags, k.damp, k.pola, k.ipol);
      break;
    case Kind::Other:
      break;  // no layout to write it in
  }
}

void load(Session& s, const Array1<std::string>& htyp) {
  // The kind is taken again on each load, because the histogram may have changed since the last
  // one.
  s.kind = kind_of(htyp[s.ihst]);
  std::string value;
  // A missing " ICONS" record is handed to STPBADKEY before anything is parsed.
  if (read_exact(s.iexp, s.key(), value) != 0) STPBADKEY(s.iexp, s.key(), 1);
  read_constants(s, value);
}

void show_flags(const Session& s, std::string_view which) {
  unit_write(6, "(' ',A,'refinement flags are ',A,/,' The damping flag =',I2)", which, s.k.flags, s.k.damp);
}

void list(const Session& s) {
  const Constants& k = s.k;
  static const char* const IPOL_TEXT[4] = {
      " Polarization ratio X-ray Lp correction", " Monochromator 2-theta X-ray Lp correction",
      " No Lp correction", " Intensity conserved image plate Lp correction"};
  switch (s.kind) {
    case Kind::Tof:
      unit_write(6, "(/,' Histogram no.',I3,'  DIFC = ',F10.2,' DIFA = ',F6.2,' ZERO = ',F8.2)", s.ihst, k.c[0],
                 k.c[1], k.c[2]);
      break;
    case Kind::CwNeutron:
    case Kind::CwXray:
      unit_write(6,
                 "(/,' Histogram no.',I3,' LAM(1) = ',F10.6,' LAM(2) = ',F10.6,/,17X,' KRATIO = ',F10.5,"
                 "' ZERO   = ',F10.2,/,17X,' POLA   = ',F10.5,' IPOL   =',I5)",
                 s.ihst, k.c[0], k.c[1], k.krat, k.c[2], k.pola, k.ipol);
      // The text table is indexed only for IPOL 0 to 3, so a value outside that range read from
      // the file prints no text.
      if (k.ipol >= 0 && k.ipol <= 3) say(IPOL_TEXT[k.ipol]);
      break;
    case Kind::Eds:
      unit_write(6, "(/,' Histogram no.',I3,' 2-THETA = ',F10.5,' POLA   = ',F10.5,' IPOL   =',I5)", s.ihst, k.c[0],
                 k.pola, k.ipol);
      // EDS has text only for IPOL 0 and 1.
      if (k.ipol == 0 || k.ipol == 1) say(IPOL_TEXT[k.ipol]);
      break;
    case Kind::Other:
      break;
  }
  show_flags(s, "Current ");
}

std::string current(const std::string& what, const std::string& shown) {
  return "Current value of " + what + " = " + shown + ", give new value (/ if OK)";
}

// The field passed is the layout that the value is later written in, for example "(F10.2)" for
// DIFC, which matches the TOF write layout.
void ask_value(const std::string& prompt, std::string_view field, float& v) { ask_real_for_field(prompt, 0, field, v); }

void change(Session& s) {
  Constants& k = s.k;
  switch (s.kind) {
    case Kind::Tof: say(" Which TOF diffractometer constant do you want to change (DIFC, DIFA or ZERO)?"); break;
    case Kind::CwNeutron: say(" Which CW diffractometer constant do you want to change (LAM or ZERO)?"); break;
    case Kind::CwXray:
      say(" Which x-ray diffractometer constant do you want to change (LAM, POLA, ZERO, KRAT or IPOL)?");
      break;
    case Kind::Eds: say(" Which EDS x-ray diffractometer constant do you want to change (TTH, POLA, or IPOL)?"); break;
    case Kind::Other: break;
  }
  // The answer is four columns wide, so the shorter names are compared with their trailing blank
  // ("LAM ", "TTH ").
  std::string name(4, ' ');
  ASKSTR("(Upper case only)", 0, name);
  const bool tof = s.kind == Kind::Tof, cw = constant_wavelength(s.kind);
  if (tof && (name == "DIFC" || name == "DIFA")) {
    // DIFC is slot 0 and DIFA is slot 1.
    float& v = k.c[name == "DIFC" ? 0 : 1];
    ask_value(current(name, layout_write("(F8.2)", v)), "(F10.2)", v);
  } else if (name == "ZERO" && (tof || cw)) {
    // The ZERO field is F10.2 for TOF and F10.5 for constant wavelength, matching the widths in
    // write_constants.
    ask_value(current(name, layout_write("(F8.2)", k.c[2])), tof ? "(F10.2)" : "(F10.5)", k.c[2]);
  } else if (name == "LAM " && cw) {
    // LAM(1) can be edited only for a single wavelength, that is when LAM(2) is zero. A doublet
    // keeps both wavelengths fixed.
    if (k.c[1] == 0.0f)
      ask_value("Current value of LAM(1) = " + layout_write("(F10.7)", k.c[0]) + ",give new value (/ if OK)",
                "(F10.7)", k.c[0]);
    else
      say(" X-ray Ka wavelengths cannot be changed");
  } else if (name == "POLA" && xray(s.kind)) {
    ask_value(current("POLA", layout_write("(F8.5)", k.pola)), "(F10.5)", k.pola);
  } else if (name == "IPOL" && xray(s.kind)) {
    ASKINT("Current value of IPOL = " + layout_write("(I5)", k.ipol) + ", give new value (0-3, / if OK)", 0, k.ipol);
    // An IPOL outside 0 to 3 is replaced by 0.
    if (k.ipol < 0 || k.ipol > 3) k.ipol = 0;
  } else if (name == "KRAT" && s.kind == Kind::CwXray && k.c[1] != 0.0f) {
    ask_value(current("Ka2/Ka1 ratio", layout_write("(F8.5)", k.krat)), "(F10.5)", k.krat);
  } else if (name == "TTH " && s.kind == Kind::Eds) {
    ask_value(current("detector 2-theta", layout_write("(F9.5)", k.c[0])), "(F10.6)", k.c[0]);
  } else {
    say(" Unknown diffractometer constant - ERROR");
  }
  // The record is rewritten even for an unknown name, so it is always restored to its type's
  // layout and precision.
  write_constants(s);
}

void refinement_flags(Session& s) {
  Constants& k = s.k;
  show_flags(s, "Current ");
  say(" Enter refinement flags for diffractometer constants:   (No spaces in the list)");
  switch (s.kind) {
    case Kind::Tof: say(" C for DIFC, A for DIFA & Z for ZERO"); break;
    case Kind::CwNeutron: say(" L for LAM(1) & Z for ZERO"); break;
    case Kind::CwXray:
      say(" L for LAM (ignored if LAM(2) > 0.0");
      say(" R for Ka2/Ka1 ratio (ignored if LAM(2) = 0.0");
      say(" P for POLA & Z for ZERO");
      break;
    case Kind::Eds: say(" T for TTH & P for POLA"); break;
    case Kind::Other: break;
  }
  std::string answer(8, ' ');
  // An empty answer leaves the buffer blank, which clears every flag.
  ASKSTR("<CR> sets all flags to no refinement", 1, answer);
  UPSTRG(answer);
  const bool tof = s.kind == Kind::Tof, cw = constant_wavelength(s.kind), eds = s.kind == Kind::Eds;
  // A doublet accepts R instead of L for column 0.
  const bool two_lambdas = k.c[1] > 0.0f;
  // Each letter of the flag table with its position and the histograms that accept it.
  const struct {
    char letter;
    int pos;
    bool accepted;
  } table[] = {
      {'C', 0, tof},
      {'L', 0, cw && k.c[1] == 0.0f},
      {'R', 0, s.kind == Kind::CwXray && two_lambdas},
      {'T', 0, eds},
      {'A', 1, tof},
      {'P', 1, cw || eds},
      {'Z', 2, !eds},
  };
  // The flags are rebuilt from the answer alone, so any flag not typed again is cleared.
  k.flags = "   ";
  for (char ch : answer) {
    for (const auto& f : table) {
      if (f.letter == ch && f.accepted) {
        // A later letter for the same column overwrites an earlier one. For example, on an x-ray
        // doublet "LRPZ" skips L and gives "RPZ"; on TOF "CZ" gives "C Z".
        k.flags[static_cast<std::size_t>(f.pos)] = ch;
        break;
      }
    }
  }
  // The flags are not written here. The V command writes them afterwards.
  show_flags(s, "New ");
}

// The full menu adds histogram selection, damping, constraints, reset and flags. The short one
// offers only change, list and exit.
MenuDef menu(bool all, Kind kind) {
  MenuDef m;
  m.prompt = all ? "Give diffractometer constant editing command (<?>,$,C,D,H,K,L,N,R,V,X)"
                 : "Give diffractometer constant editing command (<?>,$,C,L,X)";
  m.letters = all ? "CDHKLNRVX" : "CLX";
  m.help = {" Diffractometer constant editing commands:", "  <?> - Type this help listing",
            "  $   - Enter DCL command", "  C   - Change a diffractometer constant"};
  if (all) {
    m.help.insert(m.help.end(),
                  {"  D n - Enter refinement damping factor \"n\" (n = 0 to 9)",
                   "     The applied shift is (10-n)*10% of the computed shift, n = 0 for full shift",
                   "  H m - Select histogram \"m\"", "  K d - Set constraints on diffractometer constant \"d\""});
  }
  m.help.push_back("  L   - List the diffractometer constants");
  if (all) {
    m.help.insert(m.help.end(), {"  N   - Select next powder histogram", "  R   - Reset diffractometer constants",
                                 "  V   - Set the refinement flags"});
  }
  m.help.push_back("  X   - Exit to overall parameter menu");
  switch (kind) {
    case Kind::Tof:
      m.help.insert(m.help.end(), {" These constants are: DIFC, DIFA & ZERO",
                                   " CAUTION - IF DIFC OR DIFA IS CHANGED CADRENO SHOULD BE RERUN"});
      break;
    case Kind::CwNeutron:
      m.help.insert(m.help.end(),
                    {" These constants are: LAM(1) & ZERO", " CAUTION - IF LAM(1) IS CHANGED CADRENO SHOULD BE RERUN"});
      break;
    case Kind::CwXray:
      m.help.insert(m.help.end(), {" These constants are: LAM, POLA & ZERO",
                                   " CAUTION - IF LAM IS CHANGED CADRENO SHOULD BE RERUN"});
      break;
    case Kind::Eds:
      m.help.insert(m.help.end(),
                    {" These constants are: TTH & POLA", " CAUTION - IF TTH IS CHANGED CADRENO SHOULD BE RERUN"});
      break;
    case Kind::Other: break;
  }
  return m;
}

// The range is checked before indexing, so an index outside HTYP never counts as powder.
bool powder(const Array1<std::string>& htyp, int ihst) { return htyp.in_range(ihst) && htyp[ihst][0] == 'P'; }

}  // namespace

void EDTICONS(int IEXP, int N, const Array1<std::string>& HTYP, std::string_view MODE) {
  // Only a MODE starting with V walks the histograms. An empty MODE edits histogram N.
  const bool all = !MODE.empty() && MODE[0] == 'V';
  say(" Editing of POWDER diffractometer constants");
  say(" WARNING - Changing diffractometer constants may invalidate");
  say("           lattice parameter values");
  say(" WARNING - Indiscriminate refinement of diffractometer");
  say("           constants may give unstable refinements");
  Session s;
  s.iexp = IEXP;
  if (all) {
    // In V mode the first histogram is the one NXTPHST gives when starting from 0.
    NXTPHST(N, HTYP, s.ihst);
  } else {
    s.ihst = N;
  }
  // The same test guards each later selection. A choice that is not powder or is above MAXHST
  // keeps the current histogram.
  if (!powder(HTYP, s.ihst) || s.ihst > MAXHST) {
    say(" No powder histograms available");
    return;
  }
  // The first pass through H loads the starting histogram without asking. After N and R it loads
  // the histogram just reached.
  bool reuse = true;  // the next H keeps the current histogram
  char cmd = 'H';
  // H, C, N and R go straight to their follow-up command with continue and skip the menu. H and C
  // end in L, so each load or change is listed.
  for (;;) {
    switch (cmd) {
      case 'H': {
        if (!reuse) {
          int ihst = s.ihst;
          ASKPHST(N, HTYP, ihst);
          if (powder(HTYP, ihst) && ihst <= MAXHST) s.ihst = ihst;
        }
        reuse = false;
        load(s, HTYP);
        cmd = 'L';
        continue;
      }
      case 'L': list(s); break;
      case 'C':
        change(s);
        cmd = 'L';
        continue;
      case 'N':
      case 'R':
        if (cmd == 'N') {
          int ihst = s.ihst;
          NXTPHST(N, HTYP, ihst);
          if (powder(HTYP, ihst) && ihst <= MAXHST) s.ihst = ihst;
        } else {
          std::string value;
          // The reset copies the " ICONR" value unchanged into " ICONS". The following H then
          // reloads and lists it without asking for a histogram.
          if (read_exact(IEXP, HSTKEY(s.ihst) + " ICONR", value) == 0)
            WRITEXP(IEXP, s.key(), value);
          else
            say(" Replace not done - defaults not in file");
        }
        reuse = true;
        cmd = 'H';
        continue;
      case 'V':
        refinement_flags(s);
        // The flags are written right after they are set, in the type's layout.
        write_constants(s);
        break;
      case 'D':
        // The new damping is written together with the current constants.
        ASKDAMP("diffractometer constant", s.k.damp);
        show_flags(s, "Current ");
        write_constants(s);
        break;
      case 'K': EDTDCONS(IEXP, N, HTYP); break;
      case 'X': return;
      default: break;
    }
    // The menu is rebuilt on each pass because the kind, and so the help text, can change with the
    // histogram.
    cmd = menu_ask(menu(all, s.kind), 1);
  }
}

void EDTDCONS(int IEXP, int NHST, const Array1<std::string>& HTYP) {
  MenuDef m;
  m.prompt = "Enter diffractometer parameter type (<?>,A,C,L,P,R,T,X,Z)";
  m.letters = "ACLPRTXZ";
  m.dollar = false;
  m.help_answers = false;
  m.error_line = " ERROR - unrecognized command";
  m.help = {" Diffractometer parameter types:",     "  <?> - Type this help listing",
            "  A   - TOF diffractometer \"A\" constant", "  C   - TOF diffractometer \"C\" constant",
            "  L   - CW single wavelength",           "  P   - X-ray polarization coefficient",
            "  R   - X-ray Ka2/Ka1 ratio",            "  T   - Detector 2-theta",
            "  X   - Exit to diffractometer constant editing", "  Z   - Diffractometer zero point"};
  // Each letter names the constant kind and the label that EDTCONS receives. X is handled before
  // the table is searched.
  static const struct {
    char letter;
    const char* kind;
    const char* name;
  } KINDS[] = {{'A', "DIFA", "difa"},          {'C', "DIFC", "difc"},
               {'L', "LAM1", "lambda(1)"},     {'P', "POLA", "x-ray polarization"},
               {'R', "KRAT", "Ka2/Ka1 ratio"}, {'T', "TTH ", "det. 2-theta"},
               {'Z', "ZERO", "zero point"}};
  for (;;) {
    const char c = menu_ask(m, 1);
    if (c == 'X') return;
    for (const auto& k : KINDS)
      if (k.letter == c) EDTCONS(IEXP, NHST, HTYP, k.kind, k.name);
  }
}

}  // namespace vorn
