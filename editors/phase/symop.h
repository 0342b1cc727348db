// One space-group operator: integer rotation, translation in twelfths of the cell edges, and the
// packing of an operator into the 15 elements of an OPS entry, shared by the space-group interpreter,
// site symmetry, data limits and the profile editor. Owns no state. Never stores a translation
// outside 0-11 twelfths: every operation reduces it.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "lib/base/array1.h"

namespace vorn {

inline constexpr int MAXOPS = 24;  // operators stored per space group
inline constexpr int OPSLEN = 15;  // integers per OPS entry
inline constexpr int MAXCENT = 4;  // centring vectors, (0,0,0) included

// OPS(element, operator): per operator R by columns (1-9), translation in twelfths (10-12),
// packed rotation code (13), translation code (14), operation-flag index (15).
using OpsTable = Table2<int, OPSLEN, MAXOPS>;
// CENTV(component, vector): centring vectors as fractions; vector 1 is (0,0,0).
using CentTable = Table2<float, 3, MAXCENT>;

struct SymOp {
  std::array<int, 9> R{};  // rotation by columns: R11, R21, R31, R12, ...; each -1, 0 or 1
  std::array<int, 3> T{};  // translation in twelfths, 0-11

  int r(int i, int j) const { return R[static_cast<std::size_t>(3 * (j - 1) + (i - 1))]; }
  int& r(int i, int j) { return R[static_cast<std::size_t>(3 * (j - 1) + (i - 1))]; }
  int t(int i) const { return T[static_cast<std::size_t>(i - 1)]; }

  static SymOp identity();
  // OPS element 13: 81 (2 R11 + 3 R12 + 4 R13) + 9 (2 R21 + ...) + (2 R31 + ...); identity 193.
  int packed_rotation_code() const;
  // The site-symmetry code: the nine elements in OPS order as balanced-ternary digits weighted
  // 1, 3, ..., 6561; identity 6643. Not the same number as packed_rotation_code.
  int ternary_rotation_code() const;
  // OPS element 14: 144 t1 + 12 t2 + t3.
  int translation_code() const;
  // This operator applied after p: R = this.R * p.R, t = this.R p.t + this.t, reduced to 0-11.
  SymOp after(const SymOp& p) const;
  // Translation components brought into 0-11.
  void reduce();
  bool operator==(const SymOp&) const = default;
};

// Twelfths brought into 0-11 for any integer.
int mod12(int t);

// Parse a coordinate triplet such as "-x+y,y,z+1/2" (case ignored, translations n/2, n/3, n/4, n/6,
// n/12). False on anything else. Used for the tables written as text and by tests.
bool parse_triplet(std::string_view text, SymOp& op);
// The triplet in lower case, "x,-y+1/2,z+1/2".
std::string triplet(const SymOp& op);

// Store op as entry k (1-MAXOPS) of OPS with its codes and the given flag index; read it back.
void pack_op(OpsTable& ops, int k, const SymOp& op, int flag);
SymOp unpack_op(const OpsTable& ops, int k);

}  // namespace vorn
