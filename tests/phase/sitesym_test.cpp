/*
 * Tests FNDSITSYM, which finds for a position its site symmetry, multiplicity and the constraint
 * codes on x, y, z and Uij, and UIJSYM, which forces given Uij values to obey the site. Site
 * gathers the outputs, and small helpers slice the coordinate and Uij parts from the constraint
 * arrays. Hand-picked cases are checked first. A brute-force pass then takes many groups, builds
 * their general positions with test::general_positions and finds each candidate site's stabiliser
 * independently. Multiplicities, free-parameter counts and the directions the constraints allow
 * are checked against that stabiliser. The Uijsym fixture captures what is printed.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "editors/phase/sitesym.h"
#include "editors/phase/spacegroup.h"
#include "tests/support/terminal.h"
#include "tests/phase/sg_check.h"

namespace vorn {
namespace {

using test::interpret;

// Output slots for FNDSITSYM; stsym starts as eight blanks, the width of the site-symmetry symbol
// the tests compare.
struct Site {
  int mult = 0, ipg = 0;
  SiteIcon icon;
  SiteFcon fcon;
  SiteOps iops;
  std::string stsym = std::string(8, ' ');
};

Site site_of(const SymCom& s, std::array<float, 3> xyz) {
  Site r;
  FNDSITSYM(xyz.data(), s, r.mult, r.icon, r.fcon, r.stsym, r.ipg, r.iops);
  return r;
}

// The constraint arrays are read from index 1. Slots 2 to 4 give the parameter numbers and factors
// for x, y, z, and slots 5 to 10 those for U11, U22, U33, U12, U13, U23. Parameter 0 means fixed
// at zero, and equal numbers are tied.
std::array<int, 3> xyz_par(const Site& s) { return {s.icon[2], s.icon[3], s.icon[4]}; }
std::array<float, 3> xyz_fac(const Site& s) { return {s.fcon[2], s.fcon[3], s.fcon[4]}; }
std::array<int, 6> uij_par(const Site& s) {
  return {s.icon[5], s.icon[6], s.icon[7], s.icon[8], s.icon[9], s.icon[10]};
}
std::array<float, 6> uij_fac(const Site& s) {
  return {s.fcon[5], s.fcon[6], s.fcon[7], s.fcon[8], s.fcon[9], s.fcon[10]};
}

TEST(SiteSymmetry, KnownSites) {
  struct Case {
    const char* group;
    std::array<float, 3> xyz;
    const char* stsym;
    int mult;
    std::array<int, 3> xpar;
    std::array<float, 3> xfac;
    std::array<int, 6> upar;
    std::array<float, 6> ufac;
  };
  const float third = 1.0f / 3.0f;
  // Multiplicity counts images in the whole cell, centring included: F m -3 m has 192 general
  // positions and 48 operations fix the origin, giving 4. In P 63/m m c, upar {1,1,2,1,0,0} with
  // ufac {1,1,1,0.5,0,0} means U22 = U11 and U12 = U11/2.
  const Case cases[] = {
      {"P 1", {0.1f, 0.2f, 0.3f}, "    1   ", 1, {1, 2, 3}, {1, 1, 1}, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
      {"P -1", {0, 0, 0}, "   -1   ", 1, {0, 0, 0}, {0, 0, 0}, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
      // just below a cell edge is the edge itself
      {"P -1", {0.99995f, 0, 0}, "   -1   ", 1, {0, 0, 0}, {0, 0, 0}, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
      {"P -1", {-0.5f, 1.5f, 2.0f}, "   -1   ", 1, {0, 0, 0}, {0, 0, 0}, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
      {"P -1", {0.3f, 0, 0}, "    1   ", 2, {1, 2, 3}, {1, 1, 1}, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1}},
      {"F m -3 m", {0, 0, 0}, "   M3M  ", 4, {0, 0, 0}, {0, 0, 0}, {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}},
      {"F m -3 m", {0.25f, 0.25f, 0.25f}, "  -43M  ", 8, {0, 0, 0}, {0, 0, 0}, {1, 1, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0}},
      {"P 63/m m c", {third, 2 * third, 0.25f}, "-6M2 100", 2, {0, 0, 0}, {0, 0, 0}, {1, 1, 2, 1, 0, 0},
       {1, 1, 1, 0.5f, 0, 0}},
      {"P 63/m m c", {third, 2 * third, 0.1f}, " 3M(100)", 4, {0, 0, 1}, {0, 0, 1}, {1, 1, 2, 1, 0, 0},
       {1, 1, 1, 0.5f, 0, 0}},
      {"I 41/a m d", {0, 0, 0}, "2/M(100)", 8, {0, 0, 0}, {0, 0, 0}, {1, 2, 3, 0, 0, 4}, {1, 1, 1, 0, 0, 1}},
      {"R -3 m R", {0.3f, 0.3f, 0.3f}, " 3M(111)", 2, {1, 1, 1}, {1, 1, 1}, {1, 1, 1, 2, 2, 2}, {1, 1, 1, 1, 1, 1}},
      {"P 6", {0.5f, 0, 0.2f}, " 2(001) ", 3, {0, 0, 1}, {0, 0, 1}, {1, 2, 3, 4, 0, 0}, {1, 1, 1, 1, 0, 0}},
      {"P 2/m", {0, 0.5f, 0}, "2/M(010)", 1, {0, 0, 0}, {0, 0, 0}, {1, 2, 3, 0, 4, 0}, {1, 1, 1, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " at " + std::to_string(c.xyz[0]) + "," + std::to_string(c.xyz[1]) +
                 "," + std::to_string(c.xyz[2]));
    const Site s = site_of(interpret(c.group), c.xyz);
    EXPECT_EQ(s.stsym, c.stsym);
    EXPECT_EQ(s.mult, c.mult);
    // In every case the first constraint slot is parameter 1 with factor 1, and the first
    // invariant image is operator 1.
    EXPECT_EQ(s.icon[1], 1);
    EXPECT_EQ(s.fcon[1], 1.0f);
    EXPECT_EQ(xyz_par(s), c.xpar);
    EXPECT_EQ(xyz_fac(s), c.xfac);
    EXPECT_EQ(uij_par(s), c.upar);
    EXPECT_EQ(uij_fac(s), c.ufac);
    EXPECT_EQ(s.iops[1], 1);
  }
}

TEST(SiteSymmetry, HexagonalFamilyRowsCarryTheirOwnBit) {
  // The same site symmetry -1 has a row of its own in hexagonal groups.
  const Site hex = site_of(interpret("P -3"), {0.5f, 0, 0});
  // ipg is the row found for the site; the same symbol -1 gives row 151 under P -3 but row 2 under
  // P -1.
  EXPECT_EQ(hex.ipg, 151);
  EXPECT_EQ(hex.stsym, "   -1   ");
  EXPECT_EQ(site_of(interpret("P -1"), {0.5f, 0, 0}).ipg, 2);
  // A general position of a hexagonal group is the plain row 1.
  EXPECT_EQ(site_of(interpret("P 6/m m m"), {0.11f, 0.27f, 0.39f}).ipg, 1);
}

TEST(SiteSymmetry, InvariantImagesAreListedByGenerationOrder) {
  // P 2/m: images are x,y,z; -x,y,-z; then the inverted pass -x,-y,-z; x,-y,z.
  const Site s = site_of(interpret("P 2/m"), {0, 0, 0});
  // iops[50] holds how many images leave the site in place, and iops[1] onward lists their
  // indices. At the origin all four images of P 2/m do, while on the mirror only 1 (x,y,z) and 4
  // (x,-y,z) do.
  EXPECT_EQ(s.iops[50], 4);
  EXPECT_EQ((std::array<int, 4>{s.iops[1], s.iops[2], s.iops[3], s.iops[4]}), (std::array<int, 4>{1, 2, 3, 4}));
  const Site m = site_of(interpret("P 2/m"), {0.2f, 0, 0.3f});  // on the mirror only
  EXPECT_EQ(m.stsym, "  M(010)");
  EXPECT_EQ(m.iops[50], 2);
  EXPECT_EQ(m.iops[2], 4);
}

// ---- every site of many groups against an independent count of its stabiliser ----

using Mat = std::array<double, 9>;  // column-major, as the operators

Mat rotation(const SymOp& op) {
  Mat m{};
  for (int i = 0; i < 9; ++i) m[static_cast<std::size_t>(i)] = op.R[static_cast<std::size_t>(i)];
  return m;
}
// Element (i, j), zero-based, of a column-major matrix sits at 3j + i.
double at(const Mat& m, int i, int j) { return m[static_cast<std::size_t>(3 * j + i)]; }

// Translations are stored in twelfths of a cell edge, hence the division by 12; op.r takes
// one-based row and column.
void apply(const SymOp& op, const double p[3], double q[3]) {
  for (int i = 0; i < 3; ++i)
    q[i] = op.r(i + 1, 1) * p[0] + op.r(i + 1, 2) * p[1] + op.r(i + 1, 3) * p[2] + op.T[static_cast<std::size_t>(i)] / 12.0;
}

// Distance between two coordinates modulo 1. For example, 0.99995 against 0 gives d = 0.99995,
// which rounds to 1 and leaves 0.00005, so a point just below an edge counts as on it.
double wrap_distance(double a, double b) {
  double d = a - b;
  return std::fabs(d - std::round(d));
}

// Rotations of the operators that map p onto itself modulo the lattice.
std::vector<Mat> stabiliser(const std::vector<SymOp>& all, const double p[3]) {
  std::vector<Mat> st;
  for (const SymOp& op : all) {
    double q[3];
    apply(op, p, q);
    if (wrap_distance(q[0], p[0]) < 1e-4 && wrap_distance(q[1], p[1]) < 1e-4 && wrap_distance(q[2], p[2]) < 1e-4)
      st.push_back(rotation(op));
  }
  return st;
}

// Candidate sites: a grid of special values, and a generic point averaged over the powers of every
// operator (with lattice shifts), which lands on each symmetry element.
std::vector<std::array<double, 3>> candidate_sites(const std::vector<SymOp>& all) {
  // add wraps each point into [0, 1), turns values within 1e-6 of 1 into 0, and drops duplicates
  // by keying on coordinates rounded to 1e-5.
  std::set<std::array<long, 3>> seen;
  std::vector<std::array<double, 3>> sites;
  auto add = [&](double x, double y, double z) {
    std::array<double, 3> p = {x - std::floor(x), y - std::floor(y), z - std::floor(z)};
    for (double& c : p)
      if (c > 1.0 - 1e-6) c = 0;
    std::array<long, 3> k;
    for (int i = 0; i < 3; ++i) k[static_cast<std::size_t>(i)] = std::lround(p[static_cast<std::size_t>(i)] * 1e5);
    if (seen.insert(k).second) sites.push_back(p);
  };
  // 0.1374 is not a special value, so grid points with it probe sites that are free along that
  // axis.
  const double grid[] = {0, 0.125, 0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.75, 0.1374};
  for (double x : grid)
    for (double y : grid)
      for (double z : grid) add(x, y, z);
  const double p0[3] = {0.1374, 0.2917, 0.4053};
  for (const SymOp& op : all)
    for (int l = 0; l < 27; ++l) {
      SymOp h = op;
      h.T = {op.T[0] + 12 * (l % 3 - 1), op.T[1] + 12 * (l / 3 % 3 - 1), op.T[2] + 12 * (l / 9 - 1)};
      double sum[3] = {0, 0, 0}, p[3] = {p0[0], p0[1], p0[2]};
      int n = 0;
      bool back = false;
      // Iterates h from p0 for up to six steps. If p0 comes back after n steps, h permutes this
      // orbit, so the orbit's average is a point h fixes. For the inversion, step 1 adds p0 and
      // maps it to -p0, step 2 adds -p0 and returns, n = 2 and the average is the origin.
      for (; n < 6 && !back; ++n) {
        for (int i = 0; i < 3; ++i) sum[i] += p[i];
        double q[3];
        for (int i = 0; i < 3; ++i)
          q[i] = h.r(i + 1, 1) * p[0] + h.r(i + 1, 2) * p[1] + h.r(i + 1, 3) * p[2] + h.T[static_cast<std::size_t>(i)] / 12.0;
        back = std::fabs(q[0] - p0[0]) < 1e-9 && std::fabs(q[1] - p0[1]) < 1e-9 && std::fabs(q[2] - p0[2]) < 1e-9;
        for (int i = 0; i < 3; ++i) p[i] = q[i];
      }
      if (back) add(sum[0] / n, sum[1] / n, sum[2] / n);  // h has a fixed point: the average
    }
  return sites;
}

// R U R' for a symmetric U given as U11, U22, U33, U12, U13, U23.
std::array<double, 6> transform(const Mat& r, const std::array<double, 6>& u) {
  // Unpacks U into the full symmetric matrix and returns R U R transposed in the same
  // six-component order.
  const double m[3][3] = {{u[0], u[3], u[4]}, {u[3], u[1], u[5]}, {u[4], u[5], u[2]}};
  double t[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      t[i][j] = 0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) t[i][j] += at(r, i, k) * m[k][l] * at(r, j, l);
    }
  return {t[0][0], t[1][1], t[2][2], t[0][1], t[0][2], t[1][2]};
}

// Counts distinct positive parameter numbers: 0 is fixed and repeats are one tied parameter.
int free_parameters(const int* par, int n) {
  std::set<int> p;
  for (int i = 0; i < n; ++i)
    if (par[i] > 0) p.insert(par[i]);
  return static_cast<int>(p.size());
}

// Includes a non-standard setting (P 1 1 2/m) and the rhombohedral-axes forms marked with a
// trailing R.
const char* const kGroups[] = {
    "P 1", "P -1", "P 2", "C 2", "P m", "C c", "P 2/m", "C 2/m", "P 21/c", "C 2/c", "P 1 1 2/m",
    "P 2 2 2", "C 2 2 21", "F 2 2 2", "I 21 21 21", "P m m 2", "C m m 2", "A m a 2", "F d d 2", "I m a 2",
    "P m m m", "P b a n", "P n m a", "C m c m", "C m m a", "F m m m", "F d d d", "I m m m", "I b c a",
    "P 4", "I 41", "P -4", "I -4", "P 4/m", "P 42/n", "I 41/a", "P 4 21 2", "I 41 2 2", "P 4 m m",
    "I 41 c d", "P -4 21 m", "P -4 n 2", "I -4 2 d", "P 4/m m m", "P 4/n b m", "P 42/m n m", "I 4/m m m",
    "I 41/a m d", "I 41/a c d",
    "P 3", "R 3", "P -3", "R -3", "P 3 1 2", "P 3 2 1", "P 31 2 1", "R 3 2", "P 3 m 1", "P 3 1 c",
    "R 3 m", "P -3 1 m", "P -3 m 1", "R -3 m", "R -3 c", "P 6", "P 63", "P -6", "P 6/m", "P 63/m",
    "P 6 2 2", "P 65 2 2", "P 6 m m", "P 63 m c", "P -6 m 2", "P -6 2 c", "P 6/m m m", "P 63/m c m",
    "P 63/m m c",
    "P 2 3", "F 2 3", "I 21 3", "P m -3", "P n -3", "F d -3", "I a -3", "P 4 3 2", "F 41 3 2", "I 41 3 2",
    "P -4 3 m", "F -4 3 c", "I -4 3 d", "P m -3 m", "P n -3 n", "F m -3 m", "F d -3 c", "I m -3 m",
    "I a -3 d", "R 3 R", "R -3 R", "R 3 2 R", "R 3 m R", "R -3 m R", "R -3 c R",
};

TEST(SiteSymmetry, EverySiteAgreesWithItsStabiliser) {
  for (const char* group : kGroups) {
    SCOPED_TRACE(group);
    const SymCom s = interpret(group);
    // Each symbol must be valid: RDPHSYM flags an invalid one with UNIQAX 4.
    ASSERT_LE(s.UNIQAX, 3);
    const std::vector<SymOp> all = test::general_positions(s);
    const int neq = static_cast<int>(all.size());
    int special = 0;
    for (const auto& p : candidate_sites(all)) {
      const std::vector<Mat> st = stabiliser(all, p.data());
      const std::array<float, 3> xyz = {static_cast<float>(p[0]), static_cast<float>(p[1]),
                                        static_cast<float>(p[2])};
      const Site site = site_of(s, xyz);
      SCOPED_TRACE(std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]));
      ASSERT_NE(site.stsym, "ERROR   ");
      // Orbit times stabiliser equals the general positions, for example 4 × 48 = 192 at the
      // origin of F m -3 m.
      ASSERT_EQ(site.mult * static_cast<int>(st.size()), neq);
      if (st.size() > 1) ++special;

      // Free parameters: as many as the site group's average trace says (x, y, z), and as its
      // average symmetric-square character says (Uij).
      double tr = 0, tr_sym2 = 0;
      for (const Mat& r : st) {
        const double t = at(r, 0, 0) + at(r, 1, 1) + at(r, 2, 2);
        double t2 = 0;
        for (int i = 0; i < 3; ++i)
          for (int k = 0; k < 3; ++k) t2 += at(r, i, k) * at(r, k, i);
        tr += t;
        tr_sym2 += (t * t + t2) / 2;
      }
      const int nst = static_cast<int>(st.size());
      ASSERT_EQ(free_parameters(xyz_par(site).data(), 3), std::lround(tr / nst));
      ASSERT_EQ(free_parameters(uij_par(site).data(), 6), std::lround(tr_sym2 / nst));

      // Moving a free coordinate parameter, and any Uij the constraints allow, keeps every
      // operation of the site group.
      const auto xp = xyz_par(site);
      const auto xf = xyz_fac(site);
      // For each parameter number, the direction it moves the site must be fixed by every
      // stabiliser rotation; a number that no coordinate uses gives the zero vector.
      for (int n = 1; n <= 3; ++n) {
        double f[3];
        for (int i = 0; i < 3; ++i) f[i] = xp[static_cast<std::size_t>(i)] == n ? xf[static_cast<std::size_t>(i)] : 0.0;
        for (const Mat& r : st)
          for (int i = 0; i < 3; ++i)
            ASSERT_NEAR(at(r, i, 0) * f[0] + at(r, i, 1) * f[1] + at(r, i, 2) * f[2], f[i], 1e-9);
      }
      // value[0] is 0 so fixed components vanish; the other parameters get distinct values so a
      // wrong tie would break invariance.
      const double value[7] = {0, 0.011, 0.023, 0.037, 0.0041, 0.0053, 0.0067};
      const auto up = uij_par(site);
      const auto uf = uij_fac(site);
      std::array<double, 6> u;
      for (int i = 0; i < 6; ++i)
        u[static_cast<std::size_t>(i)] = uf[static_cast<std::size_t>(i)] * value[up[static_cast<std::size_t>(i)]];
      for (const Mat& r : st) {
        const auto v = transform(r, u);
        for (int i = 0; i < 6; ++i) ASSERT_NEAR(v[static_cast<std::size_t>(i)], u[static_cast<std::size_t>(i)], 1e-9);
      }
    }
    // only P 1 and C c here have no special position at all
    if (std::string(group) != "P 1" && std::string(group) != "C c") {
      EXPECT_GT(special, 0);
    }
  }
}

// ---- Uij made to obey the site ----

class Uijsym : public test::Terminal {};

TEST_F(Uijsym, SiteNotInTheTableIsReportedAndLeftFree) {
  // a four-fold axis without its two-fold square is no group the table knows
  SymCom s;
  // Hand-built group of only the identity and -y,x,z; the point (0,0,0.3) lies on that axis, so
  // both fix it and the multiplicity is 1. The site is reported, marked ERROR with row 0, and
  // every coordinate and Uij stays free.
  s.NOPS = 2;
  s.NCENT = 1;
  s.LAUE = 4;
  SymOp four;
  parse_triplet("-y,x,z", four);
  pack_op(s.OPS, 1, SymOp::identity(), 1);
  pack_op(s.OPS, 2, four, 1);
  const Site site = site_of(s, {0, 0, 0.3f});
  EXPECT_EQ(take_screen(), " *** ISYM =       2048 is not in the table.  ***\n");
  EXPECT_EQ(site.stsym, "ERROR   ");
  EXPECT_EQ(site.ipg, 0);
  EXPECT_EQ(site.mult, 1);
  EXPECT_EQ(xyz_par(site), (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(uij_par(site), (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
}

TEST_F(Uijsym, ResetsEveryValueTheSiteForbidsAndSaysSo) {
  struct Case {
    const char* group;
    std::array<float, 3> xyz;
    std::array<float, 6> u, want;
    std::vector<int> reset;
  };
  const Case cases[] = {
      // 2-fold along c in a hexagonal group: U13 and U23 go
      {"P 6", {0.5f, 0, 0.2f}, {0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f}, {0.01f, 0.02f, 0.03f, 0.004f, 0, 0}, {5, 6}},
      // the same values already obeying the site: nothing changes, nothing is said
      {"P 6", {0.5f, 0, 0.2f}, {0.01f, 0.02f, 0.03f, 0.004f, 0, 0}, {0.01f, 0.02f, 0.03f, 0.004f, 0, 0}, {}},
      // cubic site: U22 and U33 follow U11, the rest go
      {"F m -3 m", {0, 0, 0}, {0.01f, 0.02f, 0.03f, 0.001f, 0.002f, 0.003f}, {0.01f, 0.01f, 0.01f, 0, 0, 0}, {2, 3, 4, 5, 6}},
      // 6-fold axis: U22 = U11 and U12 = U11 / 2
      {"P 6/m m m", {0, 0, 0.3f}, {0.02f, 0.01f, 0.03f, 0.0f, 0, 0}, {0.02f, 0.02f, 0.03f, 0.01f, 0, 0}, {2, 4}},
      // on the 3-fold of a rhombohedral cell U12 = U13 = U23
      {"R -3 m R", {0.3f, 0.3f, 0.3f}, {0.01f, 0.01f, 0.01f, 0.002f, 0.003f, 0.002f}, {0.01f, 0.01f, 0.01f, 0.002f, 0.002f, 0.002f}, {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    // UIJSYM works on the shared SYMCOM, so each case installs its group there. It changes u in
    // place and prints one line per component it changes, numbered 1 to 6 in U11..U23 order.
    SYMCOM = interpret(c.group);
    std::array<float, 6> u = c.u;
    // Under P 6/m m m, U22 goes from 0.01 to 0.02 and U12 from 0 to 0.01, so only 2 and 4 are
    // reported; U13 and U23 are already 0. In R -3 m R only U13 differs from U12 and is reported.
    UIJSYM(c.xyz.data(), u.data());
    EXPECT_EQ(u, c.want);
    std::string want;
    for (int q : c.reset) want += " Anisotropic atom Uij   " + std::to_string(q) + " reset to match site symmetry\n";
    EXPECT_EQ(take_screen(), want);
  }
}

}  // namespace
}  // namespace vorn
