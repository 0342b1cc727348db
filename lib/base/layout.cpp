// Layout texts are parsed once into a tree of edit items and cached; writing and reading walk
// the tree with Fortran's rules of format control (repeats, groups, reversion, '/').
#include "layout.h"

#include <cerrno>
#include <climits>
#include <cmath>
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
  auto it = cache.find(text);
  if (it != cache.end()) return *it->second;
  auto lay = std::make_unique<Layout>();
  Parser p(text);
  lay->ok = p.parse(*lay);
  const Layout& ref = *lay;
  cache.emplace(std::string(text), std::move(lay));
  return ref;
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

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

std::string right(const std::string& s, int w) {
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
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

// |a| rounded half away from zero to n significant digits: a ~ 0.D * 10^X.
void round_sig(double a, int n, std::string& D, int& X) {
  std::string all;
  exact_digits(a, n + 40, all, X);
  D = all.substr(0, static_cast<std::size_t>(n));
  if (all[static_cast<std::size_t>(n)] >= '5' && increment(D)) {
    D.pop_back();
    ++X;
  }
}

// round(a * 10^d) as a digit string, half away from zero.
std::string round_fixed(double a, int d) {
  if (a == 0) return "0";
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

bool special(double v, int w, std::string& out) {
  if (std::isnan(v)) {
    out = w >= 3 ? right("NaN", w) : stars(w);
    return true;
  }
  if (std::isinf(v)) {
    bool neg = v < 0;
    const char* t = w >= (neg ? 9 : 8) ? (neg ? "-Infinity" : "Infinity") : (neg ? "-Inf" : "Inf");
    out = right(t, w);
    return true;
  }
  return false;
}

std::string fmt_I(long long v, int w, int m) {
  if (w < 0) w = 12;
  if (m == 0 && v == 0) return std::string(static_cast<std::size_t>(w), ' ');
  unsigned long long u = v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  std::string s = std::to_string(u);
  if (m > 0 && static_cast<int>(s.size()) < m) s.insert(0, static_cast<std::size_t>(m) - s.size(), '0');
  if (v < 0) s.insert(s.begin(), '-');
  return right(s, w);
}

std::string fmt_F(double v, int w, int d, int k) {
  std::string out;
  if (special(v, w, out)) return out;
  if (k != 0) v *= std::pow(10.0, k);
  bool neg = std::signbit(v) && v != 0;
  std::string R = round_fixed(std::fabs(v), d);
  if (R.find_first_not_of('0') == std::string::npos) neg = false;
  std::string ip, fr;
  if (static_cast<int>(R.size()) > d) {
    ip = R.substr(0, R.size() - static_cast<std::size_t>(d));
    fr = R.substr(R.size() - static_cast<std::size_t>(d));
  } else {
    fr = std::string(static_cast<std::size_t>(d) - R.size(), '0') + R;
  }
  std::string s = std::string(neg ? "-" : "") + (ip.empty() ? "0" : ip) + "." + fr;
  if (static_cast<int>(s.size()) > w && ip.empty()) s = std::string(neg ? "-" : "") + "." + fr;
  return right(s, w);
}

std::string fmt_E(double v, int w, int d, int e, int k, char letter) {
  std::string out;
  if (special(v, w, out)) return out;
  if (k <= -d || k >= d + 2) return stars(w);
  int nsig = k <= 0 ? d + k : d + 1;
  bool neg = std::signbit(v) && v != 0;
  std::string D;
  int ex = 0;
  if (v == 0) {
    D = std::string(static_cast<std::size_t>(nsig), '0');
  } else {
    int X;
    round_sig(std::fabs(v), nsig, D, X);
    ex = X - k;
  }
  std::string mant;
  bool lead0 = false;
  if (k <= 0) {
    mant = "0." + std::string(static_cast<std::size_t>(-k), '0') + D;
    lead0 = true;
  } else {
    mant = D.substr(0, static_cast<std::size_t>(k)) + "." + D.substr(static_cast<std::size_t>(k));
  }
  std::string es;
  int ax = ex < 0 ? -ex : ex;
  char sg = ex < 0 ? '-' : '+';
  if (e > 0) {
    std::string dg = std::to_string(ax);
    if (static_cast<int>(dg.size()) > e) return stars(w);
    es = std::string(1, letter) + sg + std::string(static_cast<std::size_t>(e) - dg.size(), '0') + dg;
  } else if (ax <= 99) {
    es = std::string(1, letter) + sg + (ax < 10 ? "0" : "") + std::to_string(ax);
  } else if (ax <= 999) {
    es = std::string(1, sg) + std::to_string(ax);
  } else {
    return stars(w);
  }
  std::string s = std::string(neg ? "-" : "") + mant + es;
  if (static_cast<int>(s.size()) > w && lead0) s = std::string(neg ? "-" : "") + mant.substr(1) + es;
  return right(s, w);
}

std::string fmt_G(double v, int w, int d, int e, int k) {
  std::string out;
  if (special(v, w, out)) return out;
  int n = e > 0 ? e + 2 : 4;
  if (d == 0) return fmt_E(v, w, d, e, k, 'E');
  int X = 0;
  if (v != 0) {
    std::string D;
    round_sig(std::fabs(v), d, D, X);
  }
  if (v == 0 || (X >= 0 && X <= d)) {
    std::string f = fmt_F(v, w - n, v == 0 ? d - 1 : d - X, 0);
    if (f.find('*') != std::string::npos) return stars(w);
    return f + std::string(static_cast<std::size_t>(n), ' ');
  }
  return fmt_E(v, w, d, e, k, 'E');
}

std::string fmt_A(std::string_view s, int w) {
  if (w < 0) return std::string(s);
  if (static_cast<std::size_t>(w) > s.size()) return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + std::string(s);
  return std::string(s.substr(0, static_cast<std::size_t>(w)));
}

double num(const OutVal& v) { return v.kind == OutVal::Int ? static_cast<double>(v.i) : v.d; }

std::string edit_out(const Node& n, const OutVal& v, int k) {
  int w = n.w;
  switch (n.type) {
    case Node::I:
      if (v.kind != OutVal::Int) return stars(w);
      return fmt_I(v.i, w, n.m);
    case Node::F:
      if (v.kind == OutVal::Text) return stars(w);
      return fmt_F(num(v), w, n.d, k);
    case Node::E:
    case Node::D:
      if (v.kind == OutVal::Text) return stars(w);
      return fmt_E(num(v), w, n.d, n.e, k, n.type == Node::D ? 'D' : 'E');
    case Node::G:
      if (v.kind == OutVal::Text) return fmt_A(v.s, w);
      if (v.kind == OutVal::Int) return fmt_I(v.i, w, -1);
      return fmt_G(v.d, w, n.d, n.e, k);
    case Node::A:
      if (v.kind != OutVal::Text) return stars(w < 0 ? 1 : w);
      return fmt_A(v.s, w);
    case Node::L: {
      bool t = v.kind == OutVal::Int ? v.i != 0 : (v.kind == OutVal::Text ? !v.s.empty() : v.d != 0);
      return right(t ? "T" : "F", w < 0 ? 2 : w);
    }
    default: return std::string();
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
  explicit Writer(const std::vector<OutVal>& it) : items(it) {}
  const std::vector<OutVal>& items;
  std::size_t next = 0;
  std::vector<std::string> recs;
  std::string cur;
  std::size_t pos = 0;
  int k = 0;
  bool done = false, used = false;
  bool overflow = false;

  bool more() const { return next < items.size(); }
  void emit(const std::string& s) {
    if (cur.size() < pos + s.size()) cur.resize(pos + s.size(), ' ');
    cur.replace(pos, s.size(), s);
    pos += s.size();
  }
  void data(const Node& n) {
    const OutVal& v = items[next++];
    const std::string s = edit_out(n, v, k);
    if (!held(n, v, s)) overflow = true;
    emit(s);
  }
  void lit(const std::string& t) { emit(t); }
  void next_record() {
    recs.push_back(std::move(cur));
    cur.clear();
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

std::vector<std::string> layout_records(std::string_view layout, const OutList& out, bool& overflow) {
  const Layout& lay = checked(layout);
  Writer wr(out.items());
  run_layout(lay, wr);
  wr.recs.push_back(std::move(wr.cur));
  overflow = wr.overflow;
  return wr.recs;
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
