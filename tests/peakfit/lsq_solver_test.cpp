// The bounded least-squares solver on its own: small synthetic problems solved from the same
// starts by the solver and by scipy's bounded least_squares (solver_check.py beside this file),
// which must reach the same weighted sum of squares.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "programs/tanquil/fit/lsq_solver.h"
#include "tests/support/support.h"

namespace vorn {
namespace {

// Value of model `name` at t, and its derivatives in d.
double value(const std::string& name, const std::vector<double>& v, double t, double* d) {
  // Each branch writes one derivative per variable, so v and d must hold that model's count: 2 for
  // line, 3 for decay and gauss, 4 for pair and lorentz.
  if (name == "line") {
    d[0] = 1.0;
    d[1] = t;
    return v[0] + v[1] * t;
  }
  if (name == "decay") {
    const double e = std::exp(-v[1] * t);
    d[0] = e;
    d[1] = -v[0] * t * e;
    d[2] = 1.0;
    return v[0] * e + v[2];
  }
  if (name == "gauss") {
    // u is the offset from the centre v[2]. Because du/dv[2] = -1, the centre's derivative comes
    // out as +2·v[0]·v[1]·u·e.
    const double u = t - v[2], e = std::exp(-v[1] * u * u);
    d[0] = e;
    d[1] = -v[0] * u * u * e;
    d[2] = 2.0 * v[0] * v[1] * u * e;
    return v[0] * e;
  }
  if (name == "pair") {
    const double e1 = std::exp(-v[1] * t), e2 = std::exp(-v[3] * t);
    d[0] = e1;
    d[1] = -v[0] * t * e1;
    d[2] = e2;
    d[3] = -v[2] * t * e2;
    return v[0] * e1 + v[2] * e2;
  }
  // lorentz
  const double z = (t - v[1]) / v[2], q = 1.0 / (1.0 + z * z);
  // Any name other than the four above lands here. dq/dz = -2zq², and z falls by 1/v[2] per unit
  // of v[1] and by z/v[2] per unit of v[2], which gives the two positive terms below.
  d[0] = q;
  d[1] = v[0] * q * q * 2.0 * z / v[2];
  d[2] = v[0] * q * q * 2.0 * z * z / v[2];
  d[3] = 1.0;
  return v[0] * q + v[3];
}

// One synthetic case. truth makes the data, start is given to both the solver and the script, and
// lower and hold go straight into LsqSetup, one entry per variable.
struct Problem {
  const char* name;  // what the case shows
  const char* model;
  std::vector<double> truth, start, lower;
  std::vector<char> hold;
  double t0, t1, sigma;
  int held_at_end;  // the variable the end holds at its bound, -1 for none
};

TEST(LsqSolver, ReachesTheReferenceEndPoint) {
  const std::string python = "/usr/bin/python3";
  if (!test::exists(python) || test::run(python, {"-c", "import numpy, scipy.optimize"}, "").status != 0)
    GTEST_SKIP() << "no scipy for /usr/bin/python3 (Debian's python3-scipy)";
  // A lower bound of -HUGE_VAL means no bound; it fails std::isfinite, so the problem file writes
  // it as "-inf".
  const double none = -HUGE_VAL;
  // In "bound active at the minimum" the true slope is -0.3 but its lower bound is 0, so the
  // minimum lies on the bound and variable 1 must end held.
  const Problem problems[] = {
      {"start far off", "decay", {10, 0.5, 1}, {1, 5, 0}, {0, 0, none}, {0, 1, 0}, 0.0, 10.0, 0.05, -1},
      {"bound active at the minimum", "line", {2, -0.3}, {1, 1}, {none, 0}, {0, 1}, 0.0, 5.0, 0.1, 1},
      {"bound released", "line", {2, 0.3}, {1, 0}, {none, 0}, {0, 1}, 0.0, 5.0, 0.1, -1},
      {"peak width off its bound", "gauss", {5, 2, 5}, {1, 0.5, 4.8}, {0, 0, none}, {0, 1, 0}, 3.0, 7.0, 0.05, -1},
      {"near-singular pair", "pair", {5, 1.0, 3, 1.3}, {4, 0.8, 4, 1.6}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0, 6.0, 0.01,
       -1},
      {"peak three widths off", "lorentz", {10, 5, 0.5, 1}, {3, 3.5, 1, 0}, {0, none, 0, none}, {0, 0, 1, 0}, 0.0,
       10.0, 0.1, -1},
  };
  for (const Problem& c : problems) {
    SCOPED_TRACE(c.name);
    // The points, with a fixed sequence of normal deviates as their noise.
    const int n = 61;
    std::vector<float> y(n), w(n);
    std::vector<double> t(n), d(c.truth.size());
    // The seed is reset for each problem, so every run draws the same deviates.
    std::uint64_t seed = 12345;
    // A linear congruential step. The top 53 bits plus 0.5, divided by 2^53, give a value strictly
    // inside (0, 1), so std::log never sees 0.
    auto uniform = [&seed] {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      return (static_cast<double>(seed >> 11) + 0.5) / 9007199254740992.0;
    };
    for (int i = 0; i < n; ++i) {
      t[static_cast<std::size_t>(i)] = c.t0 + (c.t1 - c.t0) * i / (n - 1);
      // Box-Muller: two uniform draws make one standard normal deviate.
      const double noise = std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform());
      y[static_cast<std::size_t>(i)] =
          static_cast<float>(value(c.model, c.truth, t[static_cast<std::size_t>(i)], d.data()) + c.sigma * noise);
      // The weight is 1/sigma², so the weighted sum of squares is a chi-square; sigma 0.1 gives w
      // = 100.
      w[static_cast<std::size_t>(i)] = static_cast<float>(1.0 / (c.sigma * c.sigma));
    }

    LsqSetup setup;
    setup.npts = n;
    setup.y = y.data();
    setup.w = w.data();
    setup.lower = c.lower;
    setup.hold = c.hold;
    const std::string model = c.model;
    // For each point the callback fills a derivative row from sink, then adds the value. Rows
    // follow the order of y and w, and a non-finite value returns 1 to the solver.
    LsqSolver solver(setup, [&](std::vector<double>& x, LsqSink& sink) {
      for (int i = 0; i < n; ++i) {
        double* der = sink.row();
        const double f = value(model, x, t[static_cast<std::size_t>(i)], der);
        if (!std::isfinite(f)) return 1;
        sink.add(static_cast<float>(f));
      }
      return 0;
    });
    ASSERT_EQ(solver.start(c.start), 0);
    int used = 0;
    const LsqEnd end = solver.solve(200, &used);
    // Either ending is accepted; only the reached sum is compared below.
    EXPECT_TRUE(end == LsqEnd::converged || end == LsqEnd::no_descent) << static_cast<int>(end) << " " << used;

    test::TempDir dir;
    // The file holds "model", then "points n" with n lines of t y w, then "start m" with m lines
    // of start value and lower bound.
    std::string text = std::string("model ") + c.model + "\npoints " + std::to_string(n) + "\n";
    char line[160];
    for (int i = 0; i < n; ++i) {
      // %.17g round-trips t, and %.9g round-trips the floats y and w, so the script fits exactly
      // the solver's data.
      std::snprintf(line, sizeof line, "%.17g %.9g %.9g\n", t[static_cast<std::size_t>(i)],
                    y[static_cast<std::size_t>(i)], w[static_cast<std::size_t>(i)]);
      text += line;
    }
    text += "start " + std::to_string(c.start.size()) + "\n";
    for (std::size_t v = 0; v < c.start.size(); ++v) {
      std::snprintf(line, sizeof line, "%.17g %s\n", c.start[v],
                    std::isfinite(c.lower[v]) ? std::to_string(c.lower[v]).c_str() : "-inf");
      text += line;
    }
    test::write_file(dir.file("problem.txt"), text);
    const test::RunResult run =
        test::run(python, {std::string(VORN_TEST_SOURCE_DIR) + "/tests/peakfit/solver_check.py", dir.file("problem.txt")},
                  "");
    ASSERT_EQ(run.status, 0) << run.err;
    // ref starts at -1, so a script output with no "end" line fails the ASSERT_GT below.
    double ref = -1.0;
    std::vector<double> xref;
    for (const std::string& l : test::lines(run.out)) {
      std::istringstream in(l);
      std::string what;
      double v = 0.0;
      in >> what >> v;
      if (what == "end") ref = v;
      if (what == "x") xref.push_back(v);
    }
    ASSERT_GT(ref, 0.0) << run.out;
    // The solver's sum must lie within 0.1 % of the reference sum.
    EXPECT_NEAR(solver.wd2(), ref, 1e-3 * ref) << used << " cycles";
    const std::vector<char> held = solver.held();
    for (std::size_t v = 0; v < c.start.size(); ++v) {
      // Only the variable named by held_at_end may be held; with -1 no variable may be.
      EXPECT_EQ(held[v] != 0, static_cast<int>(v) == c.held_at_end) << v << " " << solver.x()[v];
      if (held[v]) {
        EXPECT_EQ(solver.esd()[v], 0.0) << v;
      }
    }
  }
}

}  // namespace
}  // namespace vorn
