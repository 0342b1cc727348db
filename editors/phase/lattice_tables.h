// The per-Laue-class questions of the lattice editor (data in lattice_tables.cpp).
// Owns nothing that changes. Never used for a Laue class outside 1-14 (callers fall back to row 1).
#pragma once
#include <array>
#include <string_view>

namespace vorn::lattab {

// Parameters by index: 1-3 a, b, c; 4-6 alpha, beta, gamma.
struct Questions {
  int count;                              // parameters asked
  std::array<int, 6> param;               // which, in the order asked
  std::array<std::string_view, 6> cell;   // prompt of each cell question
  std::array<std::string_view, 6> sigma;  // prompt of each sigma question
};

// The questions of a Laue class; for class 2 by the unique axis (1-3).
const Questions& questions(int laue, int uniqax);

}  // namespace vorn::lattab
