// The questions of the lattice editor by Laue class: which parameters are free, in what order they
// are asked, and the prompt of each question for the cell and for its sigmas. A question's prompt
// names the parameters still to come on the same answer line.
#include "editors/phase/lattice_tables.h"

namespace vorn::lattab {

namespace {

constexpr Questions kTriclinic = {
    6, {1, 2, 3, 4, 5, 6},
    {"Enter a, b, c, alpha, beta and gamma", "Enter b, c, alpha, beta and gamma", "Enter c, alpha, beta and gamma",
     "Enter alpha, beta and gamma", "Enter beta and gamma", "Enter gamma"},
    {"Enter Sigmas for a, b, c, alpha, beta and gamma", "Enter Sigmas for b, c, alpha, beta and gamma",
     "Enter Sigmas for c, alpha, beta and gamma", "Enter Sigmas for alpha, beta and gamma",
     "Enter Sigmas for beta and gamma", "Enter Sigmas for gamma"}};

// Monoclinic by unique axis a, b, c.
constexpr std::array<Questions, 3> kMonoclinic = {{
    {4, {1, 2, 3, 4},
     {"Enter a, b, c and Alpha", "Enter b, c and Alpha", "Enter c and Alpha", "Enter Alpha"},
     {"Enter Sigmas for a, b, c and alpha", "Enter Sigmas for b, c and alpha", "Enter Sigmas for c and alpha",
      "Enter Sigmas for alpha"}},
    {4, {1, 2, 3, 5},
     {"Enter a, b, c and Beta", "Enter b, c and Beta", "Enter c and Beta", "Enter Beta"},
     {"Enter Sigmas for a, b, c and beta", "Enter Sigmas for b, c and beta", "Enter Sigmas for c and beta",
      "Enter Sigmas for beta"}},
    {4, {1, 2, 3, 6},
     {"Enter a, b, c and Gamma", "Enter b, c and Gamma", "Enter c and Gamma", "Enter Gamma"},
     {"Enter Sigmas for a, b, c and gamma", "Enter Sigmas for b, c and gamma", "Enter Sigmas for c and gamma",
      "Enter Sigmas for gamma"}},
}};

constexpr Questions kOrthorhombic = {
    3, {1, 2, 3},
    {"Enter a, b and c", "Enter b and c", "Enter c"},
    {"Enter Sigmas for a, b and c", "Enter Sigmas for b and c", "Enter Sigmas for c"}};

// Tetragonal, trigonal on hexagonal axes and hexagonal.
constexpr Questions kUniaxial = {
    2, {1, 3}, {"Enter a and c", "Enter c"}, {"Enter Sigmas for a and c", "Enter Sigmas for c"}};

// Trigonal on rhombohedral axes.
constexpr Questions kRhombohedral = {
    2, {1, 4}, {"Enter a and alpha", "Enter alpha"}, {"Enter Sigma(a) and Sigma(alpha)", "Enter Sigma(alpha)"}};

constexpr Questions kCubic = {1, {1}, {"Enter a"}, {"Enter Sigma(a)"}};

}  // namespace

const Questions& questions(int laue, int uniqax) {
  switch (laue) {
    case 2: return (uniqax >= 1 && uniqax <= 3) ? kMonoclinic[static_cast<std::size_t>(uniqax - 1)] : kTriclinic;
    case 3: return kOrthorhombic;
    case 4: case 5: case 8: case 9: case 10: case 11: case 12: return kUniaxial;
    case 6: case 7: return kRhombohedral;
    case 13: case 14: return kCubic;
    default: return kTriclinic;
  }
}

}  // namespace vorn::lattab
