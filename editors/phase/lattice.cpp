// The metric of a cell, the cell questions by Laue class and the comparison of a cell's metric
// with the crystal system of the space group.
#include <cmath>
#include <string>

#include "editors/common/ask_field.h"
#include "editors/phase/lattice.h"
#include "editors/phase/lattice_internal.h"
#include "editors/phase/lattice_tables.h"
#include "editors/phase/spacegroup.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/numeric/numeric.h"

namespace vorn {

namespace {

constexpr int SCREEN = 6;

void say(std::string_view line) { unit_write(SCREEN, "(A)", line); }

}  // namespace

// Builds the direct metric g (g_ij is edge i times edge j times the cosine of the angle between
// them), takes the volume as sqrt(det g) and packs the inverse of g. Example: a=b=c=2 with all
// angles 90 gives g diagonal 4, det 64, VOL 8, and a reciprocal diagonal of 0.25 with zero cross
// terms.
void CALCMET(const float CELL[3], const float ANG[3], float RG[6], float& VOL) {
  float g[9];
  g[m3(1, 1)] = CELL[0] * CELL[0];
  g[m3(2, 2)] = CELL[1] * CELL[1];
  g[m3(3, 3)] = CELL[2] * CELL[2];
  // The angle between two edges is the one indexed by the third edge: gamma (ANG[2]) couples a and
  // b, beta couples a and c, and alpha couples b and c.
  g[m3(1, 2)] = g[m3(2, 1)] = CELL[0] * CELL[1] * COSDEG(ANG[2]);
  g[m3(1, 3)] = g[m3(3, 1)] = CELL[0] * CELL[2] * COSDEG(ANG[1]);
  g[m3(2, 3)] = g[m3(3, 2)] = CELL[1] * CELL[2] * COSDEG(ANG[0]);
  const float det = DETMAT3(g);
  // The negated comparison also sends a NaN determinant here, so sqrt is never taken of a zero,
  // negative or NaN value.
  if (!(det > 0.0f)) {
    // no cell: a defined metric of zeros, which LATCHK reports through the volume
    VOL = 0.0f;
    for (int i = 0; i < 6; ++i) RG[i] = 0.0f;
    return;
  }
  VOL = std::sqrt(det);
  INVMAT3(g);
  PAKSYM6(g, RG, 0);
}

// Laue class 1 and any class not listed change nothing. For sigmas, a fixed angle becomes 0
// instead of 90 or 120, while a tied edge still copies a's sigma. Example: class 2 with unique
// axis 2 sets alpha and gamma to 90 and leaves beta free.
void fill_fixed(int laue, int uniqax, float c[3], float a[3], bool sigma) {
  const float right = sigma ? 0.0f : 90.0f;
  switch (laue) {
    case 2:
      // A unique axis outside 1-3 leaves every angle free, which matches the triclinic questions
      // that lattab::questions falls back to.
      if (uniqax >= 1 && uniqax <= 3)
        for (int i = 1; i <= 3; ++i)
          if (i != uniqax) a[i - 1] = right;
      break;
    case 3: a[0] = a[1] = a[2] = right; break;
    case 4:
    case 5:
      c[1] = c[0];
      a[0] = a[1] = a[2] = right;
      break;
    case 8: case 9: case 10: case 11: case 12:
      c[1] = c[0];
      a[0] = a[1] = right;
      a[2] = sigma ? 0.0f : 120.0f;
      break;
    case 6:
    case 7:
      c[1] = c[2] = c[0];
      a[1] = a[2] = a[0];
      break;
    case 13:
    case 14:
      c[1] = c[2] = c[0];
      a[0] = a[1] = a[2] = right;
      break;
    default: break;
  }
}

// Each question in the class's table edits one slot of v, indexed 1-6 as a, b, c, alpha, beta,
// gamma, so each answer lands on the parameter its prompt names.
void ask_parameters(float cell[3], float ang[3], bool sigma) {
  const lattab::Questions& q = lattab::questions(SYMCOM.LAUE, SYMCOM.UNIQAX);
  // Runs first so the defaults shown for tied parameters already obey the class, for example b
  // shown equal to a in a tetragonal class.
  fill_fixed(SYMCOM.LAUE, SYMCOM.UNIQAX, cell, ang, sigma);
  float v[6] = {cell[0], cell[1], cell[2], ang[0], ang[1], ang[2]};
  for (int k = 0; k < q.count; ++k) {
    const int mode = sigma ? 1 : (k == 0 ? 0 : 2);
    const int param = q.param[static_cast<std::size_t>(k)];
    // Edges and angles (and their sigmas) are held in F10.6 and F10.4 fields.
    ask_real_for_field(sigma ? q.sigma[static_cast<std::size_t>(k)] : q.cell[static_cast<std::size_t>(k)], mode,
                       param <= 3 ? "(F10.6)" : "(F10.4)", v[param - 1]);
  }
  for (int i = 0; i < 3; ++i) {
    cell[i] = v[i];
    ang[i] = v[3 + i];
  }
  // Runs again so newly typed values reach the tied parameters: a tetragonal a of 4.1 is copied to
  // b here.
  fill_fixed(SYMCOM.LAUE, SYMCOM.UNIQAX, cell, ang, sigma);
}

void LATASK(int IEXP, std::string_view PKEY, float CELL[3], float ANG[3]) {
  (void)IEXP;
  (void)PKEY;
  const lattab::Questions& q = lattab::questions(SYMCOM.LAUE, SYMCOM.UNIQAX);
  // An angle as the last question marks a class with a free angle. The orthorhombic, uniaxial and
  // cubic tables end on an edge and get the Angstrom-only heading.
  const bool angles = q.param[static_cast<std::size_t>(q.count - 1)] > 3;
  say(angles ? " Enter real lattice parameters (Angstroms & degrees)" : " Enter real lattice parameters (Angstroms)");
  if (CELL[0] > 0.0f) say("        ( enter / if current values are OK )");
  ask_parameters(CELL, ANG, false);
}

namespace {

void cannot_proceed() {
  say(" You cannot proceed under these conditions - ");
  say(" enter more appropriate lattice parameters and/or space group");
}

void lower(std::string_view lattice) {
  say(std::string(" Space group symmetry is lower than ") + std::string(lattice));
  say(" You may have to manually distort your lattice before refinement");
}

// Returns 1 so callers can pass it on as the IERR of a rejected combination; lower only warns and
// sets nothing.
int higher(std::string_view lattice) {
  say(std::string(" Space group symmetry is higher than ") + std::string(lattice));
  cannot_proceed();
  return 1;
}

int inconsistent(std::string_view line) {
  say(line);
  cannot_proceed();
  return 1;
}

}  // namespace

// Tests zero cross terms first (cubic, tetragonal, orthorhombic), then equal a* and b* (hexagonal,
// rhombohedral), then one vanishing pair of cross terms (monoclinic), and otherwise triclinic. A
// group lower than the lattice only warns and returns 0; a higher or mismatching group returns 1.
int lattice_check(const float RG[6], float VOL, int LAUE, int UNIQAX) {
  constexpr float TOL = 1.0E-6f;
  auto same = [](float x, float y) { return std::fabs(x - y) <= TOL; };
  auto nil = [](float x) { return std::fabs(x) <= TOL; };
  if (!(VOL > 0.0f)) return inconsistent(" Lattice parameters do not form a cell");
  if (nil(RG[3]) && nil(RG[4]) && nil(RG[5])) {
    if (same(RG[0], RG[1]) && same(RG[0], RG[2])) {
      say(" Lattice symmetry is cubic");
      if (LAUE <= 12) lower("cubic");
      else say(" Space group symmetry is cubic");
      return 0;
    }
    if (same(RG[0], RG[1])) {
      say(" Lattice symmetry is tetragonal");
      // A tetragonal metric matches Laue 4 and 5. Classes 1-3 are lower, while classes 6 and above
      // ask for more symmetry than this metric has.
      if (LAUE <= 3) lower("tetragonal");
      else if (LAUE >= 6) return higher("tetragonal");
      else say(" Space group symmetry is tetragonal");
      return 0;
    }
    say(" Lattice symmetry is orthorhombic");
    if (LAUE <= 2) lower("orthorhombic");
    else if (LAUE >= 4) return higher("orthorhombic");
    else say(" Space group symmetry is orthorhombic");
    return 0;
  }
  if (same(RG[0], RG[1])) {
    // For a hexagonal cell with a=b and gamma 120, gamma* is 60, so 2G*12 = 2a*²·cos60 = a*² =
    // G*11.
    if (same(RG[3], RG[0])) {
      say(" Lattice is hexagonal/trigonal");
      // Triclinic groups and monoclinic groups with unique axis c are lower than hexagonal; only
      // Laue 8-12 match.
      if (LAUE == 1 || (LAUE == 2 && UNIQAX == 3)) lower("hexagonal/trigonal");
      else if (LAUE >= 8 && LAUE <= 12) say(" Space group symmetry is hexagonal/trigonal");
      else return inconsistent(" Space group symmetry is not consistent with hexagonal/trigonal lattice");
      return 0;
    }
    if (same(RG[0], RG[2]) && same(RG[3], RG[4]) && same(RG[4], RG[5])) {
      say(" Lattice symmetry is rhombohedral");
      if (LAUE == 1) lower("rhombohedral");
      else if (LAUE == 6 || LAUE == 7) say(" Space group symmetry is rhombohedral");
      else return inconsistent(" Space group symmetry is not consistent with rhombohedral lattice");
      return 0;
    }
  } else {
    // unique axis a: RG5 and RG4 vanish; b: RG4 and RG6; c: RG6 and RG5
    const int pairs[3][2] = {{4, 3}, {3, 5}, {5, 4}};
    for (int axis = 1; axis <= 3; ++axis) {
      if (!nil(RG[pairs[axis - 1][0]]) || !nil(RG[pairs[axis - 1][1]])) continue;
      say(" Lattice symmetry is monoclinic");
      // A monoclinic group with a different unique axis is rejected, not treated as lower.
      if (LAUE == 2 && UNIQAX == axis) say(" Space group symmetry is monoclinic");
      else if (LAUE == 2) return inconsistent(" Unique axis not properly defined");
      else if (LAUE == 1) lower("monoclinic lattice");
      else return higher("monoclinic lattice");
      return 0;
    }
  }
  say(" Lattice is triclinic");
  if (LAUE == 1) {
    say(" Space group symmetry is triclinic");
    return 0;
  }
  return inconsistent(" Space group symmetry is higher than triclinic lattice");
}

}  // namespace vorn
