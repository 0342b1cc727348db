// Layout texts are parsed once into a tree of edit items and cached; writing and reading walk
// the tree with Fortran's rules of format control (repeats, groups, reversion, '/').
#include "layout.h"

#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "stop.h"

namespace vorn {
namespace {

struct Node {
  enum Type { Group, I, F, E, D, G, A, L, X, T, TL, TR, Slash, Lit, P, Colon } type = Lit;
  int repeat = 1;
  int w = -1;  // -1: no width given (A)
  int d = 0;
  int e = 0;   // exponent digits (Ew.dEe), 0 = default
  int m = -1;  // minimum digits (Iw.m)
  int k = 0;   // scale (kP)
  std::string text;
  std::vector<Node> kids;
};

struct Layout {
  std::vector<Node> top;
  int revert = 0;  // index in top where reversion restarts
  bool ok = true;
};

class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}
  bool parse(Layout& lay) {
    skip();
    if (!eat('(')) return false;
    if (!list(lay.top)) return false;
    skip();
    if (i_ != s_.size()) return false;
    lay.revert = 0;
    for (std::size_t j = 0; j < lay.top.size(); ++j)
      if (lay.top[j].type == Node::Group) lay.revert = static_cast<int>(j);
    return true;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;

  void skip() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
  }
  bool eat(char c) {
    skip();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  char peek() {
    skip();
    return i_ < s_.size() ? up(s_[i_]) : '\0';
  }
  static char up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
  bool number(int& n) {
    skip();
    std::size_t j = i_;
    long v = 0;
    while (j < s_.size() && s_[j] >= '0' && s_[j] <= '9') {
      v = v * 10 + (s_[j] - '0');
      if (v > 100000) return false;
      ++j;
    }
    if (j == i_) return false;
    i_ = j;
    n = static_cast<int>(v);
    return true;
  }
  bool list(std::vector<Node>& out) {
    for (;;) {
      skip();
      if (i_ >= s_.size()) return false;
      char c = s_[i_];
      if (c == ')') {
        ++i_;
        return true;
      }
      if (c == ',') {
        ++i_;
        continue;
      }
      if (c == '\'' || c == '"') {
        Node n;
        n.type = Node::Lit;
        ++i_;
        for (;;) {
          if (i_ >= s_.size()) return false;
          if (s_[i_] == c) {
            if (i_ + 1 < s_.size() && s_[i_ + 1] == c) {
              n.text += c;
              i_ += 2;
              continue;
            }
            ++i_;
            break;
          }
          n.text += s_[i_++];
        }
        out.push_back(std::move(n));
        continue;
      }
      if (c == '/') {
        ++i_;
        Node n;
        n.type = Node::Slash;
        out.push_back(n);
        continue;
      }
      if (c == ':') {
        ++i_;
        Node n;
        n.type = Node::Colon;
        out.push_back(n);
        continue;
      }
      bool neg = false;
      if (c == '-' || c == '+') {
        neg = c == '-';
        ++i_;
      }
      int count = 1;
      bool have = number(count);
      char t = peek();
      if (t == 'P') {
        ++i_;
        Node n;
        n.type = Node::P;
        n.k = have ? (neg ? -count : count) : 0;
        out.push_back(n);
        continue;
      }
      if (neg) return false;
      if (t == 'X') {
        ++i_;
        Node n;
        n.type = Node::X;
        n.w = have ? count : 1;
        out.push_back(n);
        continue;
      }
      if (t == 'H') {
        if (!have) return false;
        ++i_;
        if (i_ + static_cast<std::size_t>(count) > s_.size()) return false;
        Node n;
        n.type = Node::Lit;
        n.text = std::string(s_.substr(i_, static_cast<std::size_t>(count)));
        i_ += static_cast<std::size_t>(count);
        out.push_back(n);
        continue;
      }
      if (t == '/') {
        ++i_;
        for (int r = 0; r < count; ++r) {
          Node n;
          n.type = Node::Slash;
          out.push_back(n);
        }
        continue;
      }
      if (t == '(') {
        ++i_;
        Node n;
        n.type = Node::Group;
        n.repeat = count;
        if (!list(n.kids)) return false;
        out.push_back(std::move(n));
        continue;
      }
      Node n;
      n.repeat = count;
      ++i_;
      switch (t) {
        case 'I': n.type = Node::I; break;
        case 'F': n.type = Node::F; break;
        case 'E': n.type = Node::E; break;
        case 'D': n.type = Node::D; break;
        case 'G': n.type = Node::G; break;
        case 'A': n.type = Node::A; break;
        case 'L': n.type = Node::L; break;
        case 'T':
          if (peek() == 'L') {
            ++i_;
            n.type = Node::TL;
          } else if (peek() == 'R') {
            ++i_;
            n.type = Node::TR;
          } else {
            n.type = Node::T;
          }
          if (!number(n.w)) return false;
          n.repeat = 1;
          out.push_back(n);
          continue;
        default: return false;
      }
      int w = -1;
      if (number(w)) {
        n.w = w;
        if (peek() == '.') {
          ++i_;
          if (!number(n.d)) return false;
          if (n.type == Node::I) {
            n.m = n.d;
            n.d = 0;
          }
        }
        if ((n.type == Node::E || n.type == Node::G) && peek() == 'E') {
          ++i_;
          if (!number(n.e)) return false;
        }
      } else if (n.type != Node::A) {
        return false;
      }
      out.push_back(std::move(n));
    }
  }
};

const Layout& parsed(std::string_view text) {
  static std::map<std::string, std::unique_ptr<Layout>, std::less<>> cache;
  // Most layouts are literals that come back at the same address: a small table by address
  // finds them before the map does (the text is still compared).
  struct Recent {
    const char* at = nullptr;
    std::string_view text;
    const Layout* lay = nullptr;
  };
  static Recent recent[64];
  Recent& r = recent[(reinterpret_cast<std::uintptr_t>(text.data()) / 8 + text.size()) % 64];
  if (r.at == text.data() && r.text == text) return *r.lay;
  auto it = cache.find(text);
  if (it == cache.end()) {
    auto lay = std::make_unique<Layout>();
    Parser p(text);
    lay->ok = p.parse(*lay);
    it = cache.emplace(std::string(text), std::move(lay)).first;
  }
  r = {text.data(), it->first, it->second.get()};
  return *it->second;
}

const Layout& checked(std::string_view text) {
  const Layout& lay = parsed(text);
  if (!lay.ok) {
    std::fprintf(stderr, " *** Bad record layout: %.*s\n", static_cast<int>(text.size()), text.data());
    stop_error("Bad record layout");
  }
  return lay;
}

// ---- number output ----

// Every field is written into OUT, which the writer keeps from field to field, so that
// writing a field allocates nothing once OUT has grown to the widest field.
void stars(std::string& out, int w) { out.assign(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

// TEXT right-justified in W columns; asterisks when it is wider.
void right(std::string& out, std::string_view text, int w) {
  if (static_cast<int>(text.size()) > w) return stars(out, w);
  out.assign(static_cast<std::size_t>(w) - text.size(), ' ');
  out += text;
}

// The blanks before a number of LEN characters in W columns; false (and asterisks) when it
// does not fit.
bool pad(std::string& out, std::size_t len, int w) {
  if (static_cast<int>(len) > w) {
    stars(out, w);
    return false;
  }
  out.assign(static_cast<std::size_t>(w) - len, ' ');
  return true;
}

// Decimal digits of a > 0: a = 0.D * 10^X, at least `prec` digits (exactly rounded by printf).
void exact_digits(double a, int prec, std::string& D, int& X) {
  std::vector<char> buf(static_cast<std::size_t>(prec) + 32);
  std::snprintf(buf.data(), buf.size(), "%.*e", prec - 1, a);
  D.clear();
  const char* p = buf.data();
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') D += *p;
  X = (*p == 'e') ? std::atoi(p + 1) + 1 : 1;
}

// Add one unit in the last place of a digit string; true when it carried out of the front.
bool increment(std::string& s) {
  for (std::size_t j = s.size(); j-- > 0;) {
    if (s[j] == '9') {
      s[j] = '0';
    } else {
      ++s[j];
      return false;
    }
  }
  s.insert(s.begin(), '1');
  return true;
}

// The rounding below on printf's digits with 40 guard digits: for the values that do not fit
// the integer arithmetic of the quick path (very large or very small, or many digits).
void round_sig_printf(double a, int n, std::string& D, int& X) {
  std::string all;
  exact_digits(a, n + 40, all, X);
  D = all.substr(0, static_cast<std::size_t>(n));
  if (all[static_cast<std::size_t>(n)] >= '5' && increment(D)) {
    D.pop_back();
    ++X;
  }
}

std::string round_fixed_printf(double a, int d) {
  std::string all;
  int X;
  exact_digits(a, 40, all, X);
  int keep = X + d;
  if (keep < 0) return "0";
  if (keep == 0) return all[0] >= '5' ? "1" : "0";
  if (keep + 1 > static_cast<int>(all.size())) exact_digits(a, keep + 40, all, X);
  std::string r = all.substr(0, static_cast<std::size_t>(keep));
  if (all[static_cast<std::size_t>(keep)] >= '5') increment(r);
  return r;
}

// The quick path: a double is m * 2^e exactly, so a / 10^p is the fraction
// (m * 2^max(e,0) * 10^max(-p,0)) / (2^max(-e,0) * 10^max(p,0)), whose quotient and remainder in
// 128-bit integers give the rounding half away from zero exactly, ties included.
__extension__ typedef unsigned __int128 u128;

constexpr int MAXPOW = 38;  // 10^38 < 2^127

// Powers of ten as doubles, near enough to pick a decimal exponent that is then checked.
constexpr int TENS = 300;
struct NearTens {
  double v[2 * TENS + 1];
  constexpr NearTens() : v() {
    v[TENS] = 1;
    for (int i = 1; i <= TENS; ++i) {
      v[TENS + i] = v[TENS + i - 1] * 10;
      v[TENS - i] = v[TENS - i + 1] / 10;
    }
  }
};
constexpr NearTens NEAR_TENS;

struct Pow10 {
  u128 v[MAXPOW + 1];
  int bits[MAXPOW + 1];  // bit length of v
  constexpr Pow10() : v(), bits() {
    u128 x = 1;
    for (int k = 0; k <= MAXPOW; ++k) {
      v[k] = x;
      int b = 0;
      for (u128 y = x; y != 0; y >>= 1) ++b;
      bits[k] = b;
      x *= 10;
    }
  }
};
constexpr Pow10 POW10;

struct Binary {
  std::uint64_t m;  // odd
  int e;
  int bits;  // bit length of m
  int E;     // 2^(E-1) <= a < 2^E
};

// A finite a > 0 from its bits.
Binary binary_of(double a) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(a);
  const int field = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int e = -1074;  // subnormal
  if (field != 0) {
    m |= std::uint64_t{1} << 52;
    e = field - 1075;
  }
  const int z = std::countr_zero(m);
  m >>= z;
  e += z;
  const int bits_m = 64 - std::countl_zero(m);
  return {m, e, bits_m, e + bits_m};
}

// q = a / 10^p truncated, and whether the rest is at least half of 10^p; false when the
// numbers do not fit.
inline bool scaled(const Binary& b, int p, u128& q, bool& up) {
  if (p > MAXPOW || -p > MAXPOW) return false;
  const int k = p < 0 ? -p : 0, pp = p > 0 ? p : 0;
  const int ea = b.e > 0 ? b.e : 0, s = b.e < 0 ? -b.e : 0;
  if (pp == 0 && ea == 0 && s < 64 && b.bits + POW10.bits[k] <= 64) {
    // Most numbers fit 64 bits (a float has 24), so the quotient is a shift of a product.
    const std::uint64_t A = b.m * static_cast<std::uint64_t>(POW10.v[k]);
    q = A >> s;
    up = s > 0 && ((A >> (s - 1)) & 1) != 0;
    return true;
  }
  if (b.bits + ea + POW10.bits[k] > 126 || s + POW10.bits[pp] > 126) return false;
  const u128 A = (static_cast<u128>(b.m) << ea) * POW10.v[k];
  if (pp == 0) {
    q = A >> s;
    up = s > 0 && ((A >> (s - 1)) & 1) != 0;
    return true;
  }
  const u128 B = POW10.v[pp] << s;
  q = A / B;
  const u128 rem = A - q * B;
  up = rem >= B - rem;
  return true;
}

// The n lowest decimal digits of q into D[0..n), the highest first.
void put_digits(u128 q, char* D, int n) {
  if (q <= UINT64_MAX) {
    static constexpr char PAIRS[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    std::uint64_t x = static_cast<std::uint64_t>(q);
    int i = n;
    if (x <= UINT32_MAX) {
      // Up to ten digits: 32-bit divisions, which are quicker.
      std::uint32_t y = static_cast<std::uint32_t>(x);
      for (; i >= 2; i -= 2, y /= 100) {
        const char* p = PAIRS + 2 * (y % 100);
        D[i - 2] = p[0];
        D[i - 1] = p[1];
      }
      if (i == 1) D[0] = static_cast<char>('0' + y % 10);
      return;
    }
    // Four digits a step: one long division each, the pairs from small numbers.
    for (; i >= 4; i -= 4, x /= 10000) {
      const unsigned four = static_cast<unsigned>(x % 10000);
      const char* hi = PAIRS + 2 * (four / 100);
      const char* lo = PAIRS + 2 * (four % 100);
      D[i - 4] = hi[0];
      D[i - 3] = hi[1];
      D[i - 2] = lo[0];
      D[i - 1] = lo[1];
    }
    for (; i >= 2; i -= 2, x /= 100) {
      const char* p = PAIRS + 2 * (x % 100);
      D[i - 2] = p[0];
      D[i - 1] = p[1];
    }
    if (i == 1) D[0] = static_cast<char>('0' + x % 10);
  } else {
    for (int i = n; i-- > 0; q /= 10) D[i] = static_cast<char>('0' + static_cast<int>(q % 10));
  }
}

// |a| rounded half away from zero to n significant digits (1 <= n <= MAXPOW) into D:
// a ~ 0.D * 10^X. False when the numbers do not fit the quick path.
bool quick_sig(double a, int n, char* D, int& X) {
  const Binary b = binary_of(a);
  // 2^(E-1) <= a < 2^E: the decimal exponent is this or one more; a table of powers of ten
  // (near enough: the digit count below settles it) mostly picks the right one first.
  X = (((b.E - 1) * 78913) >> 18) + 1;  // 78913 / 2^18 is log10(2) to six places
  if (X >= -TENS && X <= TENS && a >= NEAR_TENS.v[static_cast<std::size_t>(X + TENS)]) ++X;
  for (int tries = 0; tries < 3; ++tries) {
    u128 q;
    bool up;
    if (!scaled(b, X - n, q, up)) return false;
    if (q >= POW10.v[n]) {
      ++X;
      continue;
    }
    if (q < POW10.v[n - 1]) {
      --X;
      continue;
    }
    if (up && ++q == POW10.v[n]) {
      q = POW10.v[n - 1];
      ++X;
    }
    put_digits(q, D, n);
    return true;
  }
  return false;
}

// The n significant digits of |a| > 0 and X as above: in BUF when the quick path takes them,
// else in SPARE.
std::string_view sig_digits(double a, int n, int& X, char (&buf)[MAXPOW], std::string& spare) {
  if (n >= 1 && n <= MAXPOW && quick_sig(a, n, buf, X)) return std::string_view(buf, static_cast<std::size_t>(n));
  round_sig_printf(a, n, spare, X);
  return spare;
}

// round(a * 10^d) as a digit string, half away from zero.
std::string round_fixed(double a, int d) {
  if (a == 0) return "0";
  u128 q;
  bool up;
  if (!scaled(binary_of(a), -d, q, up)) return round_fixed_printf(a, d);
  if (up) ++q;
  int n = 1;
  while (n <= MAXPOW && q >= POW10.v[n]) ++n;
  std::string R(static_cast<std::size_t>(n), '0');
  put_digits(q, R.data(), n);
  return R;
}

bool special(double v, int w, std::string& out) {
  if (std::isnan(v)) {
    if (w >= 3) right(out, "NaN", w);
    else stars(out, w);
    return true;
  }
  if (std::isinf(v)) {
    bool neg = v < 0;
    const char* t = w >= (neg ? 9 : 8) ? (neg ? "-Infinity" : "Infinity") : (neg ? "-Inf" : "Inf");
    right(out, t, w);
    return true;
  }
  return false;
}

void fmt_I(std::string& out, long long v, int w, int m) {
  if (w < 0) w = 12;
  if (m == 0 && v == 0) {
    out.assign(static_cast<std::size_t>(w), ' ');
    return;
  }
  unsigned long long u = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  char buf[24];
  const std::string_view dg(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, u).ptr - buf));
  const std::size_t zeros = m > 0 && dg.size() < static_cast<std::size_t>(m) ? static_cast<std::size_t>(m) - dg.size() : 0;
  if (!pad(out, (v < 0 ? 1 : 0) + zeros + dg.size(), w)) return;
  if (v < 0) out += '-';
  out.append(zeros, '0');
  out += dg;
}

void fmt_F(std::string& out, double v, int w, int d, int k) {
  if (special(v, w, out)) return;
  if (k != 0) v *= std::pow(10.0, k);
  if (!std::isfinite(v)) return stars(out, w);  // a scale that overflows
  bool neg = std::signbit(v) && v != 0;
  const std::string R = round_fixed(std::fabs(v), d);
  if (R.find_first_not_of('0') == std::string::npos) neg = false;
  const std::size_t nd = static_cast<std::size_t>(d);
  const std::size_t ip = R.size() > nd ? R.size() - nd : 0;  // digits before the point
  // A fraction keeps its leading zero when the field has room for it.
  const std::size_t len = (neg ? 1 : 0) + (ip > 0 ? ip : 1) + 1 + nd;
  const bool lead0 = ip == 0 && static_cast<int>(len) <= w;
  if (!pad(out, ip == 0 && !lead0 ? len - 1 : len, w)) return;
  if (neg) out += '-';
  if (ip > 0) out.append(R, 0, ip);
  else if (lead0) out += '0';
  out += '.';
  if (ip > 0) {
    out.append(R, ip, std::string::npos);
  } else {
    out.append(nd - R.size(), '0');
    out += R;
  }
}

char* fill(char* p, std::size_t n, char c) {
  for (std::size_t i = 0; i < n; ++i) *p++ = c;
  return p;
}

char* copy(char* p, std::string_view t) {
  for (char c : t) *p++ = c;
  return p;
}

void fmt_E(std::string& out, double v, int w, int d, int e, int k, char letter) {
  if (!std::isfinite(v) && special(v, w, out)) return;
  if (k <= -d || k >= d + 2) return stars(out, w);
  const int nsig = k <= 0 ? d + k : d + 1;
  const bool neg = std::signbit(v) && v != 0;
  char buf[MAXPOW];
  std::string spare;
  std::string_view D;
  int ex = 0;
  if (v == 0) {
    spare.assign(static_cast<std::size_t>(nsig), '0');
    D = spare;
  } else {
    int X;
    D = sig_digits(std::fabs(v), nsig, X, buf, spare);
    ex = X - k;
  }
  // The mantissa: "0." and -k zeros before the digits, or k digits before the point.
  const std::size_t mant = k <= 0 ? 2 + static_cast<std::size_t>(-k) + D.size() : D.size() + 1;
  const int ax = ex < 0 ? -ex : ex;
  const char sg = ex < 0 ? '-' : '+';
  char ebuf[24];
  const std::string_view dg(ebuf, static_cast<std::size_t>(std::to_chars(ebuf, ebuf + sizeof ebuf, ax).ptr - ebuf));
  std::size_t es;  // the exponent: letter, sign and digits, or a sign and three digits
  if (e > 0) {
    if (static_cast<int>(dg.size()) > e) return stars(out, w);
    es = 2 + static_cast<std::size_t>(e);
  } else if (ax <= 999) {
    es = 4;
  } else {
    return stars(out, w);
  }
  const std::size_t len = (neg ? 1 : 0) + mant + es;
  const bool lead0 = k <= 0 && static_cast<int>(len) <= w;
  const std::size_t used = k <= 0 && !lead0 ? len - 1 : len;
  if (static_cast<int>(used) > w) return stars(out, w);
  out.assign(static_cast<std::size_t>(w), ' ');
  char* p = out.data() + (static_cast<std::size_t>(w) - used);
  if (neg) *p++ = '-';
  if (k <= 0) {
    if (lead0) *p++ = '0';
    *p++ = '.';
    p = copy(fill(p, static_cast<std::size_t>(-k), '0'), D);
  } else {
    p = copy(p, D.substr(0, static_cast<std::size_t>(k)));
    *p++ = '.';
    p = copy(p, D.substr(static_cast<std::size_t>(k)));
  }
  if (e > 0) {
    *p++ = letter;
    *p++ = sg;
    p = fill(p, static_cast<std::size_t>(e) - dg.size(), '0');
  } else if (ax <= 99) {
    *p++ = letter;
    *p++ = sg;
    if (ax < 10) *p++ = '0';
  } else {
    *p++ = sg;
  }
  copy(p, dg);
}

void fmt_G(std::string& out, double v, int w, int d, int e, int k) {
  if (special(v, w, out)) return;
  int n = e > 0 ? e + 2 : 4;
  if (d == 0) return fmt_E(out, v, w, d, e, k, 'E');
  int X = 0;
  if (v != 0) {
    char buf[MAXPOW];
    std::string spare;
    sig_digits(std::fabs(v), d, X, buf, spare);
  }
  if (v == 0 || (X >= 0 && X <= d)) {
    fmt_F(out, v, w - n, v == 0 ? d - 1 : d - X, 0);
    if (out.find('*') != std::string::npos) return stars(out, w);
    out.append(static_cast<std::size_t>(n), ' ');
    return;
  }
  fmt_E(out, v, w, d, e, k, 'E');
}

void fmt_A(std::string& out, std::string_view s, int w) {
  if (w < 0) {
    out.assign(s);
  } else if (static_cast<std::size_t>(w) > s.size()) {
    out.assign(static_cast<std::size_t>(w) - s.size(), ' ');
    out += s;
  } else {
    out.assign(s.substr(0, static_cast<std::size_t>(w)));
  }
}

double num(const OutVal& v) { return v.kind == OutVal::Int ? static_cast<double>(v.i) : v.d; }

void edit_out(std::string& out, const Node& n, const OutVal& v, int k) {
  int w = n.w;
  switch (n.type) {
    case Node::I:
      if (v.kind != OutVal::Int) return stars(out, w);
      return fmt_I(out, v.i, w, n.m);
    case Node::F:
      if (v.kind == OutVal::Text) return stars(out, w);
      return fmt_F(out, num(v), w, n.d, k);
    case Node::E:
    case Node::D:
      if (v.kind == OutVal::Text) return stars(out, w);
      return fmt_E(out, num(v), w, n.d, n.e, k, n.type == Node::D ? 'D' : 'E');
    case Node::G:
      if (v.kind == OutVal::Text) return fmt_A(out, v.s, w);
      if (v.kind == OutVal::Int) return fmt_I(out, v.i, w, -1);
      return fmt_G(out, v.d, w, n.d, n.e, k);
    case Node::A:
      if (v.kind != OutVal::Text) return stars(out, w < 0 ? 1 : w);
      return fmt_A(out, v.s, w);
    case Node::L: {
      bool t = v.kind == OutVal::Int ? v.i != 0 : (v.kind == OutVal::Text ? !v.s.empty() : v.d != 0);
      return right(out, t ? "T" : "F", w < 0 ? 2 : w);
    }
    default: out.clear();
  }
}

// Whether a field holds its value so that it reads back: a number that is finite and not
// asterisks, a text in a text field. A text of asterisks in an A field is the text itself.
bool held(const Node& n, const OutVal& v, const std::string& s) {
  if (n.type == Node::L) return true;
  if (v.kind == OutVal::Text) return n.type == Node::A || n.type == Node::G;
  if (v.kind != OutVal::Int && !std::isfinite(v.d)) return false;
  return s.empty() || s.find_first_not_of('*') != std::string::npos;
}

// ---- format control shared by output and input ----

template <class Io>
void run_nodes(const std::vector<Node>& nodes, std::size_t from, Io& io) {
  for (std::size_t j = from; j < nodes.size(); ++j) {
    const Node& n = nodes[j];
    for (int r = 0; r < n.repeat; ++r) {
      if (io.done) return;
      switch (n.type) {
        case Node::Group: run_nodes(n.kids, 0, io); break;
        case Node::I:
        case Node::F:
        case Node::E:
        case Node::D:
        case Node::G:
        case Node::A:
        case Node::L:
          if (!io.more()) {
            io.done = true;
            return;
          }
          io.data(n);
          io.used = true;
          break;
        case Node::Lit: io.lit(n.text); break;
        case Node::Slash: io.next_record(); break;
        case Node::X:
        case Node::TR: io.pos += static_cast<std::size_t>(n.w); break;
        case Node::TL: io.pos = io.pos > static_cast<std::size_t>(n.w) ? io.pos - static_cast<std::size_t>(n.w) : 0; break;
        case Node::T: io.pos = n.w > 0 ? static_cast<std::size_t>(n.w - 1) : 0; break;
        case Node::P: io.k = n.k; break;
        case Node::Colon:
          if (!io.more()) io.done = true;
          break;
      }
      if (io.done) return;
    }
  }
}

template <class Io>
void run_layout(const Layout& lay, Io& io) {
  io.used = false;
  run_nodes(lay.top, 0, io);
  while (!io.done && io.more() && io.used) {
    io.used = false;
    io.next_record();
    if (io.done) break;
    run_nodes(lay.top, static_cast<std::size_t>(lay.revert), io);
  }
}

struct Writer {
  // The records go into RECS from its first string on; strings already there lend their room.
  Writer(std::span<const OutVal> it, std::vector<std::string>& out) : items(it), recs(out) { room(); }
  static constexpr std::size_t RECORD = 96;  // room for a record or a line, most of the time
  std::span<const OutVal> items;
  std::size_t next = 0;
  std::vector<std::string>& recs;
  std::size_t nrec = 0;  // records written into recs
  std::string cur;
  std::string& field = scratch();  // kept from write to write: its room is reused
  std::size_t pos = 0;
  int k = 0;
  bool done = false, used = false;
  bool overflow = false;

  bool more() const { return next < items.size(); }
  void emit(const std::string& s) {
    if (pos == cur.size()) cur += s;
    else {
      if (cur.size() < pos + s.size()) cur.resize(pos + s.size(), ' ');
      cur.replace(pos, s.size(), s);
    }
    pos += s.size();
  }
  static std::string& scratch() {
    thread_local std::string s;
    return s;
  }
  void data(const Node& n) {
    const OutVal& v = items[next++];
    edit_out(field, n, v, k);
    if (!held(n, v, field)) overflow = true;
    emit(field);
  }
  void lit(const std::string& t) { emit(t); }
  void room() {
    cur.clear();
    if (cur.capacity() < RECORD) cur.reserve(RECORD);
  }
  void next_record() {
    if (nrec == recs.size()) recs.emplace_back();
    recs[nrec++].swap(cur);  // cur takes that string's room
    room();
    pos = 0;
  }
};

// ---- number input ----

// Parse a numeric field into a decimal text for strtod; false on a bad field.
bool real_text(std::string_view field, int d, int k, std::string& out) {
  std::string s;
  for (char c : field)
    if (c != ' ') s += c;
  if (s.empty()) {
    out = "0";
    return true;
  }
  std::size_t i = 0;
  std::string sign;
  if (s[i] == '+' || s[i] == '-') sign = s[i++] == '-' ? "-" : "";
  std::string mant;
  bool point = false;
  int digits = 0;
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) {
    if (s[i] == '.') {
      if (point) return false;
      point = true;
    } else {
      ++digits;
    }
    mant += s[i++];
  }
  if (digits == 0) return false;
  long ex = 0;
  bool have_exp = false;
  if (i < s.size()) {
    char c = s[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') ++i;
    else if (c != '+' && c != '-') return false;
    bool eneg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
    if (i >= s.size()) return false;
    while (i < s.size()) {
      if (s[i] < '0' || s[i] > '9') return false;
      ex = ex * 10 + (s[i++] - '0');
      if (ex > 100000) return false;
    }
    if (eneg) ex = -ex;
    have_exp = true;
  }
  if (!point) ex -= d;
  if (!have_exp) ex -= k;
  out = sign + mant + "e" + std::to_string(ex);
  return true;
}

bool int_text(std::string_view field, long long& v) {
  std::string s;
  for (char c : field)
    if (c != ' ') s += c;
  v = 0;
  if (s.empty()) return true;
  std::size_t i = 0;
  bool neg = false;
  if (s[i] == '+' || s[i] == '-') neg = s[i++] == '-';
  if (i >= s.size()) return false;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    if (v > 2147483648LL) return false;
  }
  if (neg) v = -v;
  return v >= INT_MIN && v <= INT_MAX;
}

struct Reader {
  Reader(const std::vector<InRef>& it, const std::function<int(std::string&)>& f) : items(it), fetch(f) {}
  const std::vector<InRef>& items;
  const std::function<int(std::string&)>& fetch;
  std::size_t next = 0;
  std::string cur;
  std::size_t pos = 0;
  int k = 0;
  int status = 0;
  bool done = false, used = false;

  bool more() const { return next < items.size(); }
  std::string field(int w) {
    std::string f(static_cast<std::size_t>(w), ' ');
    for (int j = 0; j < w; ++j)
      if (pos + static_cast<std::size_t>(j) < cur.size()) f[static_cast<std::size_t>(j)] = cur[pos + static_cast<std::size_t>(j)];
    pos += static_cast<std::size_t>(w);
    return f;
  }
  void fail(int st) {
    status = st;
    done = true;
  }
  void data(const Node& n) {
    const InRef& r = items[next++];
    if (n.type == Node::A || (n.type == Node::G && r.kind == InRef::Text)) {
      if (r.kind != InRef::Text) return fail(IO_ERR_FIELD);
      std::string& t = *static_cast<std::string*>(r.p);
      int len = static_cast<int>(t.size());
      int w = n.w < 0 ? len : n.w;
      std::string f = field(w);
      if (w >= len) t = f.substr(static_cast<std::size_t>(w - len));
      else t = f + std::string(static_cast<std::size_t>(len - w), ' ');
      return;
    }
    if (r.kind == InRef::Text) return fail(IO_ERR_FIELD);
    int w = n.w < 0 ? 0 : n.w;
    std::string f = field(w);
    if (n.type == Node::I || n.type == Node::L) {
      long long v;
      if (n.type == Node::L) {
        std::string t = f;
        std::size_t b = t.find_first_not_of(" .");
        v = (b != std::string::npos && (t[b] == 'T' || t[b] == 't')) ? 1 : 0;
      } else if (!int_text(f, v)) {
        return fail(IO_ERR_FIELD);
      }
      store(r, static_cast<double>(v), v);
      return;
    }
    std::string t;
    if (!real_text(f, n.d, k, t)) return fail(IO_ERR_FIELD);
    errno = 0;
    if (r.kind == InRef::Float) {
      float x = std::strtof(t.c_str(), nullptr);
      if (std::isinf(x)) return fail(IO_ERR_FIELD);
      *static_cast<float*>(r.p) = x;
    } else {
      double x = std::strtod(t.c_str(), nullptr);
      if (std::isinf(x)) return fail(IO_ERR_FIELD);
      if (r.kind == InRef::Double) *static_cast<double*>(r.p) = x;
      else {
        if (x > INT_MAX || x < INT_MIN) return fail(IO_ERR_FIELD);
        *static_cast<int*>(r.p) = static_cast<int>(x);
      }
    }
  }
  static void store(const InRef& r, double x, long long v) {
    switch (r.kind) {
      case InRef::Int: *static_cast<int*>(r.p) = static_cast<int>(v); break;
      case InRef::Float: *static_cast<float*>(r.p) = static_cast<float>(x); break;
      case InRef::Double: *static_cast<double*>(r.p) = x; break;
      case InRef::Text: break;
    }
  }
  void lit(const std::string& t) { pos += t.size(); }
  void next_record() {
    int st = fetch(cur);
    pos = 0;
    if (st != 0) fail(st);
  }
  static constexpr int IO_ERR_FIELD = 1;
};

}  // namespace

std::size_t layout_records_into(std::string_view layout, const OutList& out, std::vector<std::string>& recs,
                                bool& overflow) {
  const Layout& lay = checked(layout);
  Writer wr(out.items(), recs);
  run_layout(lay, wr);
  wr.next_record();
  overflow = wr.overflow;
  return wr.nrec;
}

std::vector<std::string> layout_records(std::string_view layout, const OutList& out, bool& overflow) {
  std::vector<std::string> recs;
  recs.resize(layout_records_into(layout, out, recs, overflow));
  return recs;
}

std::vector<std::string> layout_records(std::string_view layout, const OutList& out) {
  bool overflow = false;
  return layout_records(layout, out, overflow);
}

std::string layout_joined(std::string_view layout, const OutList& out, bool& overflow) {
  std::string r;
  bool first = true;
  for (const std::string& rec : layout_records(layout, out, overflow)) {
    if (!first) r += '\n';
    r += rec;
    first = false;
  }
  return r;
}

int layout_read_from(std::string_view layout, const InList& in, const std::function<int(std::string&)>& next_record) {
  const Layout& lay = checked(layout);
  Reader rd(in.items(), next_record);
  rd.next_record();
  if (rd.done) return rd.status;
  run_layout(lay, rd);
  return rd.status;
}

bool layout_valid(std::string_view layout) { return parsed(layout).ok; }

}  // namespace vorn
