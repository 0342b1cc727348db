/*
 * Represents a space-group operator as an integer rotation stored by columns and a translation in
 * twelfths, parses and prints it as a coordinate triplet, composes two operators, and moves one
 * into or out of an OPS column. Every path that yields a translation ends in mod12, so stored
 * translations stay in 0-11 and can index the fraction table.
 */
#include "editors/phase/symop.h"

#include <cctype>

namespace vorn {

// C++ % keeps the sign of the dividend, hence the correction: -13 % 12 is -1, which is returned as
// 11.
int mod12(int t) {
  int m = t % 12;
  return m < 0 ? m + 12 : m;
}

SymOp SymOp::identity() {
  SymOp op;
  op.r(1, 1) = op.r(2, 2) = op.r(3, 3) = 1;
  return op;
}

int SymOp::packed_rotation_code() const {
  int code = 0;
  for (int i = 1; i <= 3; ++i) {
    // The three elements of each row give 2a+3b+4c, between -9 and 9. For -x,y,z the identity's
    // rows 2,3,4 become -2,3,4, and the code is -162+27+4 = -131.
    int row = 2 * r(i, 1) + 3 * r(i, 2) + 4 * r(i, 3);
    code = code * 9 + row;
  }
  // rows weigh 81, 9, 1
  return code;
}

int SymOp::ternary_rotation_code() const {
  int code = 0;
  int w = 1;
  // Storage order is by columns. Read as balanced-ternary digits, each distinct rotation gets its
  // own code, in the range -9841 to 9841.
  for (int e : R) {
    code += w * e;
    w *= 3;
  }
  return code;
}

int SymOp::translation_code() const { return 144 * T[0] + 12 * T[1] + T[2]; }

void SymOp::reduce() {
  for (int& c : T) c = mod12(c);
}

SymOp SymOp::after(const SymOp& p) const {
  SymOp out;
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      int s = 0;
      for (int k = 1; k <= 3; ++k) s += r(i, k) * p.r(k, j);
      out.r(i, j) = s;
    }
    int s = T[static_cast<std::size_t>(i - 1)];
    for (int k = 1; k <= 3; ++k) s += r(i, k) * p.t(k);
    out.T[static_cast<std::size_t>(i - 1)] = s;
  }
  // Example: z+1/2 after z+1/2 sums to 12 twelfths, which is reduced to 0.
  out.reduce();
  return out;
}

namespace {

// One component "-x+y+1/2": axis coefficients and a translation in twelfths.
bool parse_component(std::string_view s, int coef[3], int& twelfths) {
  coef[0] = coef[1] = coef[2] = 0;
  twelfths = 0;
  std::size_t i = 0;
  bool any = false;
  while (i < s.size()) {
    int sign = 1;
    if (s[i] == '+' || s[i] == '-') {
      sign = s[i] == '-' ? -1 : 1;
      ++i;
    } else if (any) {
      return false;
    }
    if (i >= s.size()) return false;
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    if (c >= 'x' && c <= 'z') {
      coef[c - 'x'] += sign;
      ++i;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      int num = 0;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) num = num * 10 + (s[i++] - '0');
      if (i >= s.size() || s[i] != '/') return false;
      ++i;
      int den = 0;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) den = den * 10 + (s[i++] - '0');
      // Only denominators that divide 12 are accepted: 2/3 gives 8 twelfths and 1/5 fails. A bare
      // number without "/" has already failed above.
      if (den <= 0 || 12 % den != 0) return false;
      twelfths += sign * num * (12 / den);
    } else {
      return false;
    }
    any = true;
  }
  return any;
}

const char* const kFraction[12] = {"", "1/12", "1/6", "1/4", "1/3", "5/12", "1/2", "7/12", "2/3", "3/4", "5/6", "11/12"};

}  // namespace

bool parse_triplet(std::string_view text, SymOp& op) {
  SymOp out;
  std::size_t start = 0;
  for (int i = 1; i <= 3; ++i) {
    std::size_t end = text.find(',', start);
    // Exactly two commas are allowed: the first two components need one after them, and the third
    // must have none.
    if ((i < 3) != (end != std::string_view::npos)) return false;
    std::string_view part = text.substr(start, i < 3 ? end - start : std::string_view::npos);
    std::string clean;
    for (char c : part)
      if (c != ' ') clean += c;
    int coef[3];
    int tw;
    if (!parse_component(clean, coef, tw)) return false;
    for (int j = 1; j <= 3; ++j) out.r(i, j) = coef[j - 1];
    out.T[static_cast<std::size_t>(i - 1)] = tw;
    start = end + 1;
  }
  out.reduce();
  op = out;
  return true;
}

std::string triplet(const SymOp& op) {
  std::string s;
  for (int i = 1; i <= 3; ++i) {
    if (i > 1) s += ',';
    std::string row;
    for (int j = 1; j <= 3; ++j) {
      int c = op.r(i, j);
      if (c == 0) continue;
      if (c < 0) row += '-';
      else if (!row.empty()) row += '+';
      row += static_cast<char>('x' + j - 1);
    }
    if (op.t(i) != 0) {
      row += '+';
      row += kFraction[op.t(i)];
    }
    s += row.empty() ? "0" : row;
  }
  return s;
}

void pack_op(OpsTable& ops, int k, const SymOp& op, int flag) {
  for (int e = 1; e <= 9; ++e) ops(e, k) = op.R[static_cast<std::size_t>(e - 1)];
  for (int e = 1; e <= 3; ++e) ops(9 + e, k) = op.t(e);
  ops(13, k) = op.packed_rotation_code();
  ops(14, k) = op.translation_code();
  ops(15, k) = flag;
}

SymOp unpack_op(const OpsTable& ops, int k) {
  SymOp op;
  for (int e = 1; e <= 9; ++e) op.R[static_cast<std::size_t>(e - 1)] = ops(e, k);
  // Translations pass through mod12, so an entry written outside 0-11 comes back reduced; elements
  // 13-15 are not read.
  for (int e = 1; e <= 3; ++e) op.T[static_cast<std::size_t>(e - 1)] = mod12(ops(9 + e, k));
  return op;
}

}  // namespace vorn
