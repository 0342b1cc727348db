// Constraint lists: their records, listing, insertion, deletion and the one-list editor.
//
// Record keys: the 9-character prefix, then columns 10-12: three blanks for the count record,
// two blanks and j for continuation record j, the constraint number in two columns and m for
// term record m. Constraint numbers stay within two columns (at most 99), so a term key (a
// digit in column 11) never equals a continuation key (column 11 blank).
#include "editors/common/constraints.h"

#include <algorithm>
#include <memory>

#include "editors/common/ask_field.h"

#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"

namespace vorn {
namespace {

constexpr int SCREEN = 6;
constexpr int MAXREC = 9;   // term records of a constraint, and continuation records of a list
constexpr int TEXTLEN = 12;

void say(std::string_view text) { unit_write(SCREEN, "(A)", text); }

std::string prefix_of(std::string_view key) { return fit(key, 9); }
std::string count_key(const std::string& prefix) { return prefix + "   "; }
std::string continuation_key(const std::string& prefix, int j) { return prefix + layout_write("(I3)", j); }
std::string term_key(const std::string& prefix, int i, int m) {
  return prefix + layout_write("(I2,I1)", i, m);
}

// Continuation records of a list of NCON constraints.
int continuations(int ncon) { return ncon >= 10 ? (ncon - 10) / 10 + 1 : 0; }

// Number of terms of constraint i: the leading non-blank texts.
int term_count(const Constraints& c, int i) {
  int n = 0;
  while (n < MAXTERM && !is_blank(c.TEXTS(n + 1, i))) ++n;
  return n;
}

// Term records of constraint i; a constraint without terms keeps one empty record.
int term_records(int nterm) { return (nterm - 1) / 3 + 1; }

// A multiplier as stored and listed: 8 columns with 4 decimals.
std::string multiplier(float v) { return layout_write("(F8.4)", v); }

std::string term_text(const Constraints& c, int t, int i) {
  return fit(c.TEXTS(t, i), TEXTLEN) + " " + multiplier(c.MULTS(t, i));
}

void blank_constraint(Constraints& c, int i) {
  for (int t = 1; t <= MAXTERM; ++t) {
    c.TEXTS(t, i) = blanks(TEXTLEN);
    c.MULTS(t, i) = 0.0f;
  }
}

// A count read from the file, limited to 0..most with a message naming the record.
int checked_count(int n, int most, const std::string& key, std::string_view what) {
  if (n >= 0 && n <= most) return n;
  const int kept = std::clamp(n, 0, most);
  unit_write(SCREEN, "(4A,I6,A,I2,A)", " *** Record ", key, ": ", what, n, " - read as ", kept, " ***");
  return kept;
}

// One constraint-number selection part: a number 1-99 read as a real and truncated.
bool selection_number(std::string_view text) {
  int ierr = 0;
  const float v = PRSRFLD(std::string(text), static_cast<int>(text.size()), ierr);
  return ierr == 0 && v >= 1.0f && v < 100.0f;
}

// An answer of a term's phase or histogram part, as INSCONS accepts it.
bool valid_part(std::string_view part) {
  if (part.empty() || part == "ALL") return true;
  const std::size_t colon = part.find(':');
  if (colon == std::string_view::npos) return part.size() <= 2 && selection_number(part);
  if (!selection_number(part.substr(0, colon))) return false;
  return part.size() <= 2 || selection_number(part.substr(colon + 1));
}

// Ask one part of a term until it is valid; the first ask takes the rest of the line.
std::string ask_part(const std::string& prompt) {
  int mode = 1;
  for (;;) {
    std::string answer(6, ' ');
    ASKSTR(prompt, mode, answer);
    UPSTRG(answer);
    const std::string part = answer.substr(0, answer.find(' '));
    if (valid_part(part)) return part;
    mode = 0;
  }
}

// A multiplier that the stored field can hold.
float ask_multiplier() {
  float v = 0.0f;
  ask_real_for_field("Enter constraint value", 1, "(F8.4)", v,
                     " Constraint value must lie from -99.9999 to 999.9999 - try again");
  return v;
}

bool integer_text(std::string_view s, int& n) {
  if (s.empty() || s.size() > 9) return false;
  std::size_t i = s[0] == '+' || s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  int v = 0;
  for (std::size_t k = i; k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') return false;
    v = 10 * v + (s[k] - '0');
  }
  n = s[0] == '-' ? -v : v;
  return true;
}

}  // namespace

Constraints::Constraints() {
  TEXTS.v.fill(blanks(TEXTLEN));
  MULTS.v.fill(0.0f);
}

void RDCONS(int IEXP, std::string_view KEY, Constraints& C) {
  const std::string prefix = prefix_of(KEY);
  C.NCON = 0;
  C.TEXTS.v.fill(blanks(TEXTLEN));
  C.MULTS.v.fill(0.0f);
  std::string value;
  const std::string ckey = count_key(prefix);
  if (read_exact(IEXP, ckey, value) != 0) return;
  int ncon = 0;
  Array1<int> nt(MAXCONS, 0);
  Array1<int> first(MAXREC, 0);
  layout_read("(10I5)", value, ncon, first);
  C.NCON = checked_count(ncon, MAXCONS, ckey, "constraint count");
  for (int i = 1; i <= std::min(C.NCON, MAXREC); ++i) nt[i] = first[i];
  for (int j = 1; j <= continuations(C.NCON); ++j) {
    const std::string jkey = continuation_key(prefix, j);
    if (read_exact(IEXP, jkey, value) != 0) continue;  // their constraints have no terms
    Array1<int> ten(10, 0);
    layout_read("(10I5)", value, ten);
    for (int k = 1; k <= 10 && 10 * j + k - 1 <= C.NCON; ++k) nt[10 * j + k - 1] = ten[k];
  }
  for (int i = 1; i <= C.NCON; ++i) {
    const int records = checked_count(nt[i], MAXREC, ckey, "term record count");
    for (int m = 1; m <= records; ++m) {
      const std::string tkey = term_key(prefix, i, m);
      if (read_exact(IEXP, tkey, value) != 0) continue;
      for (int k = 1; k <= 3; ++k) {
        const int t = 3 * (m - 1) + k;
        std::string text = cols(value, 21 * k - 19, 21 * k - 8);
        const std::size_t dash = text.find('-');
        if (dash != std::string::npos) text[dash] = ':';
        float mult = 0.0f;
        if (!layout_read("(F8.0)", cols(value, 21 * k - 6, 21 * k + 1), mult)) {
          unit_write(SCREEN, "(3A)", " *** Record ", tkey, ": unreadable constraint value - read as 0 ***");
          mult = 0.0f;
        }
        C.TEXTS(t, i) = text;
        C.MULTS(t, i) = mult;
      }
    }
  }
}

void WRCONS(int IEXP, std::string_view KEY, const Constraints& C) {
  const std::string prefix = prefix_of(KEY);
  const int ncon = std::clamp(C.NCON, 0, MAXCONS);
  Array1<int> nt(MAXCONS, 0);
  // Every record is written over its old one before the surplus goes, so the file holds a
  // whole list at each step that matters.
  for (int i = 1; i <= ncon; ++i) {
    const int n = term_count(C, i);
    nt[i] = term_records(n);
    for (int m = 1; m <= nt[i]; ++m) {
      std::string value = " ";
      for (int t = 3 * m - 2; t <= std::min(3 * m, n); ++t) value += term_text(C, t, i);
      WRITEXP(IEXP, term_key(prefix, i, m), value);
    }
  }
  if (ncon > 0) {
    std::string count = layout_write("(I5)", ncon);
    for (int i = 1; i <= std::min(ncon, MAXREC); ++i) count += layout_write("(I5)", nt[i]);
    WRITEXP(IEXP, count_key(prefix), count);
    for (int j = 1; j <= continuations(ncon); ++j) {
      std::string value;
      for (int i = 10 * j; i <= std::min(10 * j + 9, ncon); ++i) value += layout_write("(I5)", nt[i]);
      WRITEXP(IEXP, continuation_key(prefix, j), value);
    }
  } else {
    delete_exact(IEXP, count_key(prefix));
  }
  for (int j = continuations(ncon) + 1; j <= MAXREC; ++j) delete_exact(IEXP, continuation_key(prefix, j));
  for (int i = 1; i <= MAXCONS; ++i)
    for (int m = nt[i] + 1; m <= MAXREC; ++m) delete_exact(IEXP, term_key(prefix, i, m));
}

void LSTCONS(std::string_view KEY, const Constraints& C) {
  const std::string lead = " " + prefix_of(KEY) + " ";
  for (int i = 1; i <= std::clamp(C.NCON, 0, MAXCONS); ++i) {
    const int n = term_count(C, i);
    std::string line = lead + layout_write("(I2)", i);
    for (int t = 1; t <= n; ++t) {
      line += term_text(C, t, i);
      if (t % 3 == 0 && t < n) {
        say(line);
        line = blanks(13);
      }
    }
    say(line);
  }
}

void INSCONS(int PHASED, Constraints& C, std::string_view ITEM) {
  if (C.NCON >= MAXCONS) {
    say(" No more constraints of this type can be used");
    return;
  }
  const int i = ++C.NCON;
  blank_constraint(C, i);
  const std::string phase_prompt =
      "Enter " + std::string(ITEM) + ", histogram and constraint value (<CR> to terminate)";
  for (int t = 1; t <= MAXTERM; ++t) {
    std::string phase;
    if (PHASED != 0) {
      phase = ask_part(phase_prompt);
      if (phase.empty()) return;
    }
    const std::string hist = ask_part("Enter histogram and constraint value(<CR> to terminate)");
    if (hist.empty()) return;
    const std::string text = PHASED != 0 ? " " + phase + "," + hist : " " + hist;
    const float mult = ask_multiplier();
    C.TEXTS(t, i) = fit(text, TEXTLEN);
    C.MULTS(t, i) = mult;
    if (hist == "ALL" && (PHASED == 0 || phase == "ALL")) return;
  }
}

void DELCONS(Constraints& C) {
  std::string answer(8, ' ');
  ASKSTR("Enter parameter constraints to be deleted", 1, answer);
  int n1 = 0, n2 = 0;
  const int ncon = std::clamp(C.NCON, 0, MAXCONS);
  if (PRSRANGE(answer, ncon, n1, n2) != 0) {
    say(" Constraints not found - none deleted");
    return;
  }
  for (int i = n1; i <= n2; ++i) blank_constraint(C, i);
  int kept = 0;
  for (int i = 1; i <= ncon; ++i) {
    if (is_blank(C.TEXTS(1, i))) continue;
    ++kept;
    if (kept == i) continue;
    for (int t = 1; t <= MAXTERM; ++t) {
      C.TEXTS(t, kept) = C.TEXTS(t, i);
      C.MULTS(t, kept) = C.MULTS(t, i);
    }
  }
  for (int i = kept + 1; i <= ncon; ++i) blank_constraint(C, i);
  C.NCON = kept;
  unit_write(SCREEN, "(I3,A)", n2 - n1 + 1, " constraints deleted - remaining constraints renumbered");
}

void HLPCONS(int PHASED) {
  say(" Examples of legal constraints");
  if (PHASED != 0) {
    say("  ALL,ALL 1.0 - to constrain all phases and histograms to have the same values");
    say("               of this coefficient");
    say("  1:4,2:3 1.0 - to constrain phases 1 thru 4 and histograms 2 and 3 to have");
    say("               the same values of this coefficient");
    say("  1,1 1.0 2,1 1.0 - is equivalent to  1:2,1 1.0");
  } else {
    say("  ALL 1.0 - to constrain all histograms to have the same values");
    say("           of this coefficient");
    say("  2:3 1.0 - to constrain histograms 2 and 3 to have");
    say("           the same values of this coefficient");
    say("  1 1.0 2 1.0 - is equivalent to 1:2 1.0");
  }
  say(" Deletion of constraints is either one at a time");
  say("   or all at once if ALL - is given as answer");
  say("   Warning --- Constraint nos. change on deletions");
  say("");
  say("  Currently no checks are made to ensure that you got it right");
}

int PRSRANGE(std::string_view TEXT, int NMAX, int& N1, int& N2) {
  const std::string_view sel = TEXT.substr(0, TEXT.find(' '));
  if (sel.empty()) return 1;
  if (sel == "ALL") {
    N1 = 1;
    N2 = NMAX;
    return 0;
  }
  const std::size_t colon = sel.find(':');
  int n = 0, m = 0;
  if (colon == std::string_view::npos) {
    if (!integer_text(sel, n) || n < 1 || n > NMAX) return 1;
    N1 = N2 = n;
    return 0;
  }
  if (!integer_text(sel.substr(0, colon), n) || !integer_text(sel.substr(colon + 1), m)) return 1;
  if (n < 1 || n > NMAX || m < n || m > NMAX) return 1;
  N1 = n;
  N2 = m;
  return 0;
}

void EDTCONS(int IEXP, int /*NHST*/, const Array1<std::string>& /*HTYP*/, std::string_view KIND,
             std::string_view NAME) {
  static bool asked = false;  // the very first question of a run reads a fresh line
  const std::string name = trim_right(NAME.substr(0, std::min<std::size_t>(NAME.size(), 30)));
  const std::string key = "LEQV " + fit(KIND, 4);
  auto list = std::make_unique<Constraints>();
  RDCONS(IEXP, key, *list);
  const std::string prompt = "Enter " + name + " constraint option desired (<?>,D,H,I,L,X)";
  MenuDef menu;
  menu.prompt = prompt;
  menu.letters = "DHILX";
  menu.dollar = false;
  menu.help = {" Editing " + name + " constraint editing option",
               "  <?> - Type this help listing",
               "  D s - Delete constraints",
               "  H   - List some examples of legal constraint lists",
               "  I   - Insert a new constraint",
               "  L   - List the current set of constraints",
               "  X   - Exit to main constraint menu",
               " The sequence no. \"s\" may be n, n:m or ALL"};
  char cmd = 'L';
  for (;;) {
    switch (cmd) {
      case 'L':
        if (list->NCON > 0)
          LSTCONS(key, *list);
        else
          say(" There are no constraints for " + name + " coefficients");
        break;
      case 'I': INSCONS(0, *list, "histogram"); break;
      case 'D': DELCONS(*list); break;
      case 'H': HLPCONS(0); break;
      case 'X': WRCONS(IEXP, key, *list); return;
      default: break;
    }
    cmd = menu_ask(menu, asked ? 1 : 0);
    asked = true;
  }
}

}  // namespace vorn
