// Test helpers for interpreted space groups: the full set of general positions and its closure.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "editors/phase/spacegroup.h"

namespace vorn::test {

// The interpreter's SYMCOM for a space-group symbol, nothing printed.
inline SymCom interpret(const std::string& symbol) {
  SymCom s;
  SymWork w;
  INTSGSYM(symbol, s, 0, 0, w);
  return s;
}

// Every general position: stored operators, times the centring vectors, doubled by the inversion.
inline std::vector<SymOp> general_positions(const SymCom& s) {
  std::vector<SymOp> all;
  for (int v = 1; v <= s.NCENT; ++v)
    for (int inv = 0; inv <= s.CENTRO; ++inv)
      for (int k = 1; k <= s.NOPS; ++k) {
        SymOp op = unpack_op(s.OPS, k);
        for (int i = 0; i < 3; ++i) {
          if (inv) op.T[i] = -op.T[i];
          op.T[i] += static_cast<int>(s.CENTV(i + 1, v) * 12.0f + 0.5f);
        }
        if (inv)
          for (int& e : op.R) e = -e;
        op.reduce();
        all.push_back(op);
      }
  return all;
}

// Empty when the positions form a group modulo lattice translations, else the first product missing.
inline std::string closure_fault(const SymCom& s) {
  std::vector<SymOp> all = general_positions(s);
  std::set<std::string> have;
  for (const SymOp& op : all) have.insert(triplet(op));
  if (have.size() != all.size()) return "repeated position";
  for (const SymOp& a : all)
    for (const SymOp& b : all) {
      SymOp p = a.after(b);
      if (!have.count(triplet(p))) return triplet(a) + " after " + triplet(b) + " gives " + triplet(p);
    }
  return "";
}

}  // namespace vorn::test
