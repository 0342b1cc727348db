// The space-group record of a phase: loading its symmetry into SYMCOM and the dialogue that
// asks for a new symbol, checks it with the interpreter and writes it.
#include <cctype>
#include <string>

#include "editors/phase/spacegroup.h"
#include "editors/phase/spacegroup_internal.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"

namespace vorn {

namespace {

constexpr int SCREEN = 6;

std::string symbol_key(std::string_view pkey) { return fit(pkey, 6) + "SG SYM"; }

// As typed, but the lattice letter upper case and the glide and mirror letters after it lower
// case ("p 21/C" is "P 21/c"); an "r" of rhombohedral axes becomes "R".
std::string normalise(std::string_view symbol) {
  std::string s = fit(symbol, 20);
  s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  for (std::size_t i = 1; i < s.size(); ++i) {
    switch (s[i]) {
      case 'A': case 'B': case 'C': case 'D': case 'M': case 'N':
        s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
        break;
      case 'r': s[i] = 'R'; break;
      default: break;
    }
  }
  return s;
}

}  // namespace

void load_phase_symmetry(int IEXP, std::string_view PKEY, SymCom& sym, std::string& SGSYM) {
  const std::string key = symbol_key(PKEY);
  std::string value;
  if (read_exact(IEXP, key, value) != 0) STPBADKEY(IEXP, key, 1);
  SGSYM = cols(value, 3, 22);
  static SymWork work;
  INTSGSYM(SGSYM, sym, 0, 0, work);
}

void RDPHSYM(int IEXP, int IPHASE, SymCom& sym, std::string& SGSYM) {
  load_phase_symmetry(IEXP, PHSKEY(IPHASE), sym, SGSYM);
}

void SGPENT(int IEXP, int IOUT, std::string_view PKEY) {
  static SymWork work;
  const std::string key = symbol_key(PKEY);
  std::string value;
  const bool old = read_exact(IEXP, key, value) == 0;
  if (old) {
    SPGSYM.SGSYM = cols(value, 3, 22);
    unit_write(SCREEN, "(2A)", " The space group for this phase is :", SPGSYM.SGSYM);
    load_phase_symmetry(IEXP, PKEY, SYMCOM, SPGSYM.SGSYM);
  } else {
    unit_write(SCREEN, "(A)", " No space group information found");
  }
  const std::string_view prompt =
      old ? "R -3 m R for rhombohedral setting)  ( / if OK)" : "R -3 m R for rhombohedral setting)";
  bool accepted = false;
  while (!accepted) {
    std::string line(80, ' ');
    std::string answer;
    do {
      unit_write(SCREEN, "(A)", " Enter space group symbol (ex:  P n a 21, P 42/n c m, R -3 c, P 42/m,");
      ASKLIN(prompt, line);
      // Stored as typed: a tab or an escape would stay in the record and in every listing.
      answer = cols(blank_controls(line), 1, 20);
    } while (is_blank(answer));
    int ipos = 1, ltok = 0;
    std::string token;
    GETTOK(answer, ipos, token, ltok);
    if (token[0] == '/') {
      if (!old) {
        unit_write(SCREEN, "(A)", " *** A space group symbol must be given - ERROR - ***");
        continue;
      }
      unit_write(SCREEN, "(A)", " Space group information not changed");
      break;
    }
    const int start = ipos - 1 - ltok;
    const std::string symbol = normalise(cols(answer, start, 20));
    INTSGSYM(symbol, SYMCOM, IOUT, IOUT, work);
    if (SYMCOM.UNIQAX <= 3) {
      SPGSYM.SGSYM = symbol;
      accepted = true;
    }
  }
  if (accepted) {
    WRITEXP(IEXP, key, layout_write("(2X,A)", SPGSYM.SGSYM));
  } else {
    INTSGSYM(SPGSYM.SGSYM, SYMCOM, IOUT, IOUT, work);
  }
}

}  // namespace vorn
