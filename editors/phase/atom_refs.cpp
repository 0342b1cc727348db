// Atom references: a serial, a range n:m, or a name (an atom type). The letters C, S and T
// start a name, since the number parser would read them as cosine, sine and tangent.
#include <cctype>

#include "editors/phase/atoms.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"

namespace vorn {
namespace {

bool function_letter(char c) {
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return c == 'C' || c == 'S' || c == 'T';
}

// A number truncated toward zero, kept inside the int range so a huge one is still "too large".
int truncated(float v) {
  if (!(v > -1.0e9f)) return -1000000000;
  if (v > 1.0e9f) return 1000000000;
  return static_cast<int>(v);
}

// One part of a reference read as a number; false when it is not one.
bool serial_part(const std::string& text, int& n) {
  if (!text.empty() && function_letter(text[0])) return false;
  int ierr = 0;
  const float v = PRSRFLD(text, static_cast<int>(text.size()), ierr);
  if (ierr != 0) return false;
  n = truncated(v);
  return true;
}

void refuse(const std::string& word, const char* why) {
  unit_write(6, "(2A)", " Input atom definition: ", word);
  unit_write(6, "(A)", why);
}

}  // namespace

int PRSATREF(std::string_view TEXT, int& N1, int& N2, std::string& NAME) {
  N1 = N2 = 0;
  NAME = blanks(8);
  const std::size_t blank = TEXT.find(' ');
  const std::string word(TEXT.substr(0, blank));
  const int l = static_cast<int>(word.size());
  if (l == 0) return 3;
  if (l > 12) {
    refuse(word, " *** Atom definition too long - ERROR ***");
    return 3;
  }
  const std::size_t k = word.find(':');
  if (k != std::string::npos) {
    const bool ok1 = serial_part(word.substr(0, k), N1);
    const bool ok2 = serial_part(word.substr(k + 1), N2);
    if (!ok1 || !ok2 || N1 < 1 || N2 < 1) {
      refuse(word, " *** Invalid atom serial nos. - ERROR ***");
      return 3;
    }
    if (N1 > N2) {
      refuse(word, " *** Atom serial nos. in wrong order - ERROR ***");
      return 3;
    }
    if (N1 > MAXSER_MACRO || N2 > MAXSER_MACRO) {
      refuse(word, " *** Atom serial nos. too large - ERROR ***");
      return 3;
    }
    return 1;
  }
  if (!serial_part(word, N1)) {
    N1 = 0;
    NAME = upper(fit(word, 8));
    return 2;
  }
  if (N1 < 1) {
    refuse(word, " *** Atom serial no. too small - ERROR ***");
    return 3;
  }
  if (N1 > MAXSER_MACRO) {
    refuse(word, " *** Atom serial no. too large - ERROR ***");
    return 3;
  }
  N2 = N1;
  return 0;
}

}  // namespace vorn
