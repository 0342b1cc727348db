// Questions with defaults over the shared answer line, the free-format number parser and the
// free-format reader of standard input.
#include <climits>
#include <cmath>

#include "lib/base/layout.h"
#include "lib/base/stop.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/dialog/line_source.h"
#include "lib/numeric/numeric.h"

namespace vorn {
namespace {

constexpr int SCREEN = 6;

// What a question found on the answer line.
enum class Found {
  Token,  // TOKEN and LTOK hold the answer
  Keep,   // the value stays as it is
  Blank,  // a character question answered blank
};

// Steps shared by the three questions: read a line when needed, take the next token, and
// apply the empty-token, pending "/" and trailing "/" rules. m is the working MODE.
Found take_token(std::string_view prompt, int& m, bool numeric) {
  InpCom& in = INPCOM;
  // LTOK indexes TOKEN below: keep TOKEN at its declared length whatever a caller left there.
  if (in.TOKEN.size() != 255) in.TOKEN = fit(in.TOKEN, 255);
  for (;;) {
    if (m == 0 || in.IPOS == 0) {
      ASKLIN(prompt, in.LINE);
      in.IPOS = 1;
      if (numeric) std::fill(in.TOKEN.begin(), in.TOKEN.end(), ' ');
    }
    const int start = in.IPOS;
    const bool pending = numeric && !in.TOKEN.empty() && in.TOKEN[0] == '/' && m != -1;
    if (!pending) GETTOK(in.LINE, in.IPOS, in.TOKEN, in.LTOK);
    if (in.LTOK <= 0) {
      const bool comma = in.TOKEN[0] == ',';
      if (numeric) {
        if (comma || m == 2) return Found::Keep;
      } else if (start == 1 || m == 2) {
        return comma ? Found::Keep : Found::Blank;
      }
      m = 0;
      continue;
    }
    if (numeric && in.TOKEN[0] == '/') return Found::Keep;
    // '5/' answers with 5 and leaves the "/" pending for the questions after it.
    if (in.LTOK > 1 && in.TOKEN[static_cast<std::size_t>(in.LTOK - 1)] == '/') {
      in.LTOK -= 1;
      in.IPOS -= 2;
    }
    return Found::Token;
  }
}

void report_bad_token(const std::string& token) {
  unit_write(SCREEN, "(2A)", " Error in the string: ", "\a");
  // Without the token field's trailing blanks, which would wrap the line on a terminal.
  unit_write(SCREEN, "(2A)", " ", trim_right(token));
}

// An integer field of exactly the token's width: optional sign, then digits; a lone sign is 0.
bool read_integer(std::string_view s, int& value) {
  if (s.empty() || s.size() > 99) return false;
  std::size_t i = 0;
  bool minus = false;
  if (s[0] == '+' || s[0] == '-') {
    minus = s[0] == '-';
    i = 1;
  }
  long long v = 0;
  const long long limit = minus ? -static_cast<long long>(INT_MIN) : INT_MAX;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = 10 * v + (s[i] - '0');
    if (v > limit) return false;
  }
  value = static_cast<int>(minus ? -v : v);
  return true;
}

// Adds a decimal digit to a non-negative accumulator; false on overflow.
bool add_digit(int& acc, int d) {
  if (acc > (INT_MAX - d) / 10) return false;
  acc = 10 * acc + d;
  return true;
}

// 10 to the power p by repeated squaring, in extended precision.
long double power_of_ten(long long p) {
  long double base = p > 0 ? 10.0L : 0.1L;
  unsigned long long n = static_cast<unsigned long long>(p > 0 ? p : -p);
  long double r = 1.0L;
  while (n > 0) {
    if (n & 1) r *= base;
    base *= base;
    n >>= 1;
  }
  return r;
}

}  // namespace

void ASKSTR(std::string_view prompt, int mode, std::string& answer) {
  if (answer.empty()) answer.assign(255, ' ');
  int m = mode;
  switch (take_token(prompt, m, false)) {
    case Found::Token: assign(answer, std::string_view(INPCOM.TOKEN).substr(0, static_cast<std::size_t>(INPCOM.LTOK))); break;
    case Found::Blank: std::fill(answer.begin(), answer.end(), ' '); break;
    case Found::Keep: break;
  }
}

void ASKINT(std::string_view prompt, int mode, int& ival) {
  const int def = ival;
  int m = mode;
  for (;;) {
    if (take_token(prompt, m, true) == Found::Keep) return;
    int v = 0;
    if (read_integer(std::string_view(INPCOM.TOKEN).substr(0, static_cast<std::size_t>(INPCOM.LTOK)), v)) {
      ival = v;
      return;
    }
    ival = def;
    report_bad_token(INPCOM.TOKEN);
    m = 0;
  }
}

void ASKREAL(std::string_view prompt, int mode, float& val) {
  const float def = val;
  int m = mode;
  for (;;) {
    if (take_token(prompt, m, true) == Found::Keep) return;
    int p = 1, ierr = 0;
    float v = PRSREAL(INPCOM.TOKEN, p, INPCOM.LTOK, 0, def, ierr);
    if (ierr == 0) {
      val = v;
      return;
    }
    val = def;
    report_bad_token(INPCOM.TOKEN);
    m = 0;
  }
}

namespace {

// A number that does not fit its field with a blank before it (an integer of five digits or a
// negative one of four, a real of 10 and more) is written in as many columns as it needs after
// one blank, so that it shows.
void say_out_of_range(std::string_view layout, int v, std::string_view what) {
  std::string number = layout_write(layout, v);
  if (number[0] != ' ') number = " " + std::to_string(v);
  unit_write(SCREEN, "(3A)", " Value", number, what);
}

void say_out_of_range(std::string_view layout, float v, std::string_view what) {
  std::string number = layout_write(layout, v);
  if (number[0] != ' ') {
    number = layout_fits("(F15.3)", v) ? trim_left(layout_write("(F15.3)", v)) : trim_left(layout_write("(1PE12.4)", v));
    number = " " + number;
  }
  unit_write(SCREEN, "(3A)", " Value", number, what);
}

// Asks until the value lies within the limits; a rejected value is the next default.
template <class T>
void ask_within(std::string_view prompt, int mode, T lo, T hi, int iflag, T& v,
                void (*ask)(std::string_view, int, T&), std::string_view layout) {
  int m = mode;
  for (;;) {
    ask(prompt, m, v);
    m = 0;
    bool low = (iflag & 1) ? v <= lo : v < lo;
    bool high = (iflag & 2) ? v >= hi : v > hi;
    if (low) say_out_of_range(layout, v, " too small");
    if (high) say_out_of_range(layout, v, " too large");
    if (!low && !high) return;
  }
}

}  // namespace

void ASKILIM(std::string_view prompt, int mode, int imin, int imax, int iflag, int& ival) {
  ask_within(prompt, mode, imin, imax, iflag, ival, ASKINT, "(I5)");
}

void ASKRLIM(std::string_view prompt, int mode, float vmin, float vmax, int iflag, float& val) {
  ask_within(prompt, mode, vmin, vmax, iflag, val, ASKREAL, "(F6.3)");
}

float PRSREAL(const std::string& text, int& ipos, int nchar, int impdec, float defval, int& ierr) {
  ierr = 1;
  bool digit = false, msign = false, minus = false, point = false;
  bool expo = false, esign = false, eminus = false, frac = false;
  char func = 0;
  float v = 0.0f;
  int d = 0, e = 0, nd = 0;
  if (ipos < 1) ipos = 1;
  for (int examined = 1; examined <= nchar && ipos <= static_cast<int>(text.size()); ++examined) {
    char c = text[static_cast<std::size_t>(ipos - 1)];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    ++ipos;
    if (c >= '0' && c <= '9') {
      int dig = c - '0';
      if (expo) {
        if (!add_digit(e, dig)) return 0.0f;
      } else if (frac) {
        if (!add_digit(d, dig)) return 0.0f;
      } else {
        v = 10.0f * v + static_cast<float>(dig);
        digit = true;
        if (point) ++nd;
      }
    } else if (c == ' ') {
      if (digit) break;
    } else if (c == ',') {
      break;
    } else if (c == '.') {
      if (expo || point || frac) return 0.0f;
      point = true;
    } else if (c == 'E') {
      if (frac || expo || !digit) return 0.0f;
      expo = true;
    } else if (c == '+' || c == '-') {
      if (digit) {
        if (esign) return 0.0f;
        expo = esign = true;
        eminus = c == '-';
      } else {
        if (msign) return 0.0f;
        msign = true;
        minus = c == '-';
      }
    } else if (c == '/') {
      if (expo || point || frac) return 0.0f;
      frac = true;
    } else if (c == 'S' || c == 'C' || c == 'T') {
      if (examined >= 3 || func) return 0.0f;
      func = c;
    } else {
      return 0.0f;
    }
  }
  if (!digit) {
    if (func) return 0.0f;
    ierr = 0;
    return defval;
  }
  if (frac && d == 0) return 0.0f;
  if (!point && !expo && !frac) nd = impdec;
  long long p = (eminus ? -static_cast<long long>(e) : e) - nd;
  v = static_cast<float>(static_cast<long double>(v) * power_of_ten(p));
  if (frac) v = v / static_cast<float>(d);
  if (func == 'S') v = SINDEG(v);
  if (func == 'C') v = COSDEG(v);
  if (func == 'T') v = TANDEG(v);
  if (minus) v = -v;
  // Too many digits or too large an exponent: no float holds the number.
  if (!std::isfinite(v)) return 0.0f;
  ierr = 0;
  return v;
}

float PRSRFLD(const std::string& text, int nchar, int& ierr) {
  int ipos = 1;
  return PRSREAL(text, ipos, nchar, 0, 0.0f, ierr);
}

void read_free_reals(int n, float* values) {
  if (n <= 0 || values == nullptr) return;
  int got = 0;
  bool after_comma = true;  // a comma before any value is a null value
  std::string line;
  for (;;) {
    // Through ASKLIN, as every answer: a recording holds these lines and a replay gives them.
    line.assign(255, ' ');
    ASKLIN(" ", line);
    line = trim_right(line);
    const std::size_t len = line.size();
    std::size_t i = 0;
    while (i < len) {
      char c = line[i];
      if (c == ' ' || c == '\t') {
        ++i;
        continue;
      }
      if (c == ',') {
        if (after_comma && ++got == n) return;
        after_comma = true;
        ++i;
        continue;
      }
      std::size_t s = i;
      while (i < len && line[i] != ' ' && line[i] != '\t' && line[i] != ',') ++i;
      std::string tok = line.substr(s, i - s);
      if (tok == "/") return;
      int p = 1, ierr = 0;
      float v = PRSREAL(tok, p, static_cast<int>(tok.size()), 0, values[got], ierr);
      if (ierr != 0) {
        report_bad_token(fit(tok + (i < len ? std::string(1, line[i]) : std::string()), 255));
        break;  // the rest of this line is not trusted
      }
      values[got] = v;
      after_comma = false;
      if (++got == n) return;
    }
  }
}

}  // namespace vorn
