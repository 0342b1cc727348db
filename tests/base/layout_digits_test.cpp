// The number fields of the layout writer (F, E, G with their scale) against a slow reference
// that takes printf's digits with 40 guard digits and then rounds half away from zero: the same
// bytes for random floats and doubles of every magnitude, for exact ties and the values
// either side of them, in the layouts the programs use.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/base/layout.h"

namespace vorn {
namespace {

// ---- the reference: the writer's number fields as they were first written ----
namespace ref {

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

std::string right(const std::string& s, int w) {
  if (static_cast<int>(s.size()) > w) return stars(w);
  return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

void exact_digits(double a, int prec, std::string& D, int& X) {
  std::vector<char> buf(static_cast<std::size_t>(prec) + 32);
  std::snprintf(buf.data(), buf.size(), "%.*e", prec - 1, a);
  D.clear();
  const char* p = buf.data();
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') D += *p;
  X = (*p == 'e') ? std::atoi(p + 1) + 1 : 1;
}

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

void round_sig(double a, int n, std::string& D, int& X) {
  std::string all;
  exact_digits(a, n + 40, all, X);
  D = all.substr(0, static_cast<std::size_t>(n));
  if (all[static_cast<std::size_t>(n)] >= '5' && increment(D)) {
    D.pop_back();
    ++X;
  }
}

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

std::string fmt_E(double v, int w, int d, int e, int k) {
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
    es = std::string(1, 'E') + sg + std::string(static_cast<std::size_t>(e) - dg.size(), '0') + dg;
  } else if (ax <= 99) {
    es = std::string(1, 'E') + sg + (ax < 10 ? "0" : "") + std::to_string(ax);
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
  if (d == 0) return fmt_E(v, w, d, e, k);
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
  return fmt_E(v, w, d, e, k);
}

}  // namespace ref

// One number field: its layout text and what the reference makes of a value.
struct Field {
  const char* layout;
  char type;
  int w, d, e, k;
  std::string reference(double v) const {
    switch (type) {
      case 'F': return ref::fmt_F(v, w, d, k);
      case 'E': return ref::fmt_E(v, w, d, e, k);
      default: return ref::fmt_G(v, w, d, e, k);
    }
  }
};

// The number fields of the programs' layouts, and a few wider ones that take many digits.
const Field FIELDS[] = {
    {"(F10.6)", 'F', 10, 6, 0, 0},    {"(F8.5)", 'F', 8, 5, 0, 0},      {"(F10.5)", 'F', 10, 5, 0, 0},
    {"(F10.4)", 'F', 10, 4, 0, 0},    {"(F10.3)", 'F', 10, 3, 0, 0},    {"(F10.2)", 'F', 10, 2, 0, 0},
    {"(F10.0)", 'F', 10, 0, 0, 0},    {"(F12.6)", 'F', 12, 6, 0, 0},    {"(F10.7)", 'F', 10, 7, 0, 0},
    {"(F15.3)", 'F', 15, 3, 0, 0},    {"(F6.4)", 'F', 6, 4, 0, 0},      {"(F9.5)", 'F', 9, 5, 0, 0},
    {"(F8.3)", 'F', 8, 3, 0, 0},      {"(F5.0)", 'F', 5, 0, 0, 0},      {"(F4.1)", 'F', 4, 1, 0, 0},
    {"(F5.4)", 'F', 5, 4, 0, 0},      {"(F8.1)", 'F', 8, 1, 0, 0},      {"(F40.20)", 'F', 40, 20, 0, 0},
    {"(E15.6)", 'E', 15, 6, 0, 0},    {"(E16.8)", 'E', 16, 8, 0, 0},    {"(E15.4)", 'E', 15, 4, 0, 0},
    {"(1PE12.4)", 'E', 12, 4, 0, 1},  {"(1PE9.2)", 'E', 9, 2, 0, 1},    {"(1PE12.5)", 'E', 12, 5, 0, 1},
    {"(1PE11.4)", 'E', 11, 4, 0, 1},  {"(E30.22)", 'E', 30, 22, 0, 0},  {"(E12.4E3)", 'E', 12, 4, 3, 0},
    {"(-2PE12.5)", 'E', 12, 5, 0, -2}, {"(G10.3)", 'G', 10, 3, 0, 0},    {"(G15.6)", 'G', 15, 6, 0, 0},
    {"(G15.5)", 'G', 15, 5, 0, 0},    {"(1PG12.4)", 'G', 12, 4, 0, 1},  {"(1PG12.6)", 'G', 12, 6, 0, 1},
    {"(2PF12.4)", 'F', 12, 4, 0, 2},
};

// Every field of the table on one value, as a float when it is one.
void expect_same(double v, bool as_float, int& failures) {
  for (const Field& f : FIELDS) {
    if (f.type == 'F' && f.k != 0 && std::isfinite(v) && !std::isfinite(v * std::pow(10.0, f.k)))
      continue;  // the scaled value overflows: the reference has no digits to round
    const std::string got = as_float ? layout_write(f.layout, static_cast<float>(v)) : layout_write(f.layout, v);
    const std::string want = f.reference(v);
    if (got != want && ++failures <= 20)
      ADD_FAILURE() << f.layout << " of " << (as_float ? "float " : "double ") << std::hexfloat << v << std::defaultfloat
                    << " (" << v << "): \"" << got << "\", expected \"" << want << "\"";
  }
}

// A value with its neighbours below and above, in its own precision.
void expect_same_around(double v, bool as_float, int& failures) {
  if (as_float) {
    const float f = static_cast<float>(v);
    for (float x : {std::nextafter(f, -INFINITY), f, std::nextafter(f, INFINITY)}) expect_same(x, true, failures);
  } else {
    for (double x : {std::nextafter(v, -INFINITY), v, std::nextafter(v, INFINITY)}) expect_same(x, false, failures);
  }
}

// Rounds of random values: VORN_DIGITS_ROUNDS raises it for a long run in an optimised build
// (each round is four values in every field).
int rounds() {
  const char* v = std::getenv("VORN_DIGITS_ROUNDS");
  const long n = v ? std::strtol(v, nullptr, 10) : 0;
  return n > 0 && n < 100000000 ? static_cast<int>(n) : 2000;
}

TEST(LayoutDigits, RandomFloatsAndDoublesOfEveryMagnitude) {
  std::mt19937_64 rng(48);
  std::uniform_real_distribution<double> decades(-14.0, 14.0);
  int failures = 0;
  for (int i = 0, n = rounds(); i < n; ++i) {
    // Any bit pattern (huge, tiny, subnormal, infinite, NaN), then magnitudes that tables hold.
    const std::uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    float f;
    const std::uint32_t fbits = static_cast<std::uint32_t>(bits >> 32);
    std::memcpy(&f, &fbits, sizeof f);
    expect_same(d, false, failures);
    expect_same(f, true, failures);
    const double sign = (bits & 1) ? -1.0 : 1.0;
    const double m = sign * std::pow(10.0, decades(rng));
    expect_same(m, false, failures);
    expect_same(static_cast<float>(m), true, failures);
  }
  EXPECT_EQ(failures, 0);
}

TEST(LayoutDigits, ExactTiesAndTheirNeighbours) {
  // Odd multiples of a power of two are the values whose decimal expansion ends in 5: the ties
  // of the place just before that 5, in every field that rounds there.
  std::mt19937_64 rng(7);
  int failures = 0;
  for (int j = -12; j <= 40; ++j) {
    for (int i = 0; i < 24; ++i) {
      const std::uint64_t c = (rng() >> (40 + rng() % 24)) | 1;  // odd, of 1 to 24 bits
      const double v = std::ldexp(static_cast<double>(c), -j);
      const double sign = (i & 1) ? -1.0 : 1.0;
      expect_same_around(sign * v, false, failures);
      if (static_cast<double>(static_cast<float>(v)) == v) expect_same_around(sign * v, true, failures);
    }
  }
  // Ties a user meets: halves of the last place of the common fields, and round numbers.
  for (double v : {0.5, 2.5, 0.25, 0.125, 0.0625, 1.5, 0.0000005, 0.00000025, 1.0e-8, 0.1, 1.0, 10.0, 100.0, 1.0e7,
                   999999.5, 9.5, 99.5, 0.95, 0.995, 0.9999995, 1.0e16, 1.0e22, 1.0e23, 123456789.5, 12345678.25,
                   5.0e-324, 2.2250738585072014e-308, 1.7976931348623157e308}) {
    expect_same_around(v, false, failures);
    expect_same_around(-v, false, failures);
    expect_same_around(v, true, failures);
  }
  for (double v : {0.0, -0.0}) {
    expect_same(v, false, failures);
    expect_same(v, true, failures);
  }
  EXPECT_EQ(failures, 0);
}

TEST(LayoutDigits, EveryFloatOfTheCommonRangeBesideItsNeighbours) {
  // Consecutive floats around the values a listing shows most: coordinates, occupancies,
  // displacements and counts.
  int failures = 0;
  for (float start : {0.025f, 0.1f, 0.3333333f, 0.5f, 1.0f, 1.5406f, 12.5f, 999.5f, 5000.0f}) {
    float x = start;
    for (int i = 0; i < 200; ++i) x = std::nextafter(x, 0.0f);
    for (int i = 0; i < 400; ++i, x = std::nextafter(x, INFINITY)) expect_same(x, true, failures);
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace vorn
