// Full-matrix weighted least squares of the peak list and the background polynomial. Each
// cycle sums the normal equations in double precision (points in blocks, added in block order),
// solves them scaled and takes one step by this rule: the damped shifts first; while a try
// raises the weighted residual or takes a peak out of the fitted range, Marquardt's (lambda on
// the scaled diagonal, raised per try, lowered after a step taken); no try lowers it: the fit
// is at its minimum. A parameter that would go to 0 or below at most halves; a width the fit
// converges onto 0 goes there and is held, and is freed only by a try off its bound that lowers
// the residual. The esds come from the undamped inverse. A first cycle that fails or gains
// nothing leaves everything as it was; a later failure keeps the last cycle.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/numeric/numeric.h"
#include "programs/tanquil/fit/peakfit.h"
#include "programs/tanquil/fit/peakfit_internal.h"
#include "programs/tanquil/profiles/profiles.h"
#include "programs/tanquil/profiles/shapes.h"

namespace vorn {

namespace {

constexpr int BLOCK = 256;   // points summed apart before joining the totals, in this order
constexpr int CHUNK = 64;    // points whose profiles are computed together, peak by peak
constexpr int MARQUARDT_TRIES = 14;    // damped steps a cycle may try after its shifts
constexpr int HALVINGS = 4;            // halvings of converged shifts that rounding raised
constexpr double LAMBDA_FIRST = 1e-3;  // Marquardt's lambda at first and at its lowest
constexpr double LAMBDA_STEP = 4.0;    // its factor up after a failed try, down after a step taken

// A refined peak parameter: place k of peak p is variable v (0-based).
struct PeakVar {
  int k;
  int v;
};

// The agreement sums of one pass over the points.
struct Sums {
  double wy2 = 0, dy = 0, y = 0, wd2 = 0;
  void add(const Sums& o) {
    wy2 += o.wy2;
    dy += o.dy;
    y += o.y;
    wd2 += o.wd2;
  }
};

// What stays fixed through one refinement.
struct Problem {
  ProfileFn prof;
  std::string_view HTYPE;
  float WAVE1, WAVE2, KRATIO, ZERO;
  int NPTS;
  const Array1<float>& XF;
  const Array1<float>& YF;
  const Array1<float>& WF;
  int NBKG, NPEAK, PTYPE;
  bool refbkg, ka2;
  int NV;
  std::vector<std::vector<PeakVar>> pvars;  // per peak, 0-based
  const PeakLayout* lay;
};

// The weighted residual of a pass over the degrees of freedom.
float chisq(const Problem& q, const Sums& s) { return static_cast<float>(s.wd2 / static_cast<double>(q.NPTS - q.NV)); }

// The normal equations of a pass: packed upper triangle by rows, and the right-hand side.
struct Normal {
  std::vector<double> A, B;
  std::vector<std::ptrdiff_t> rowbase;  // A(j, l), l >= j, is at rowbase[j] + l
  explicit Normal(std::size_t nv) : A(nv * (nv + 1) / 2), B(nv), rowbase(nv) {
    for (std::size_t j = 0; j < nv; ++j)
      rowbase[j] = static_cast<std::ptrdiff_t>(j * (2 * nv - j + 1) / 2) - static_cast<std::ptrdiff_t>(j);
  }
  double diag(std::size_t j) const { return A[static_cast<std::size_t>(rowbase[j]) + j]; }
  double at(std::size_t j, std::size_t l) const {
    if (l < j) std::swap(j, l);
    return A[static_cast<std::size_t>(rowbase[j]) + l];
  }
};

// The sums of one block of points, kept apart until they are added to the totals.
struct BlockSums {
  Sums sums;
  std::vector<double> A, B;
  std::vector<std::size_t> idx;
  // Points waiting to be added in whole rows: their derivatives, weights and residuals.
  std::vector<double> rows, rows_w, rows_r;
  int waiting = 0;
  // The profiles of a chunk of points: value and derivatives of peak p (and of its Ka2 partner)
  // at point i of the chunk are at [2 (p - 1) + partner][i].
  std::vector<std::array<float, CHUNK>> prof;
  std::vector<std::array<float[MAXPKPAR], CHUNK>> deriv;
};

constexpr int ROWPTS = 8;  // points whose derivatives are all non-zero, added to the rows together

// Such points, ROWPTS of them (der[k][0..nv-1], w[k], r[k]), in whole rows: each element takes
// the points' products one after another in their order, as it would point by point, while it
// stays in a register, and runs in the widest vector registers the processor has.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void add_whole_rows(std::size_t nv, const double* der, const double* w, const double* r, const std::ptrdiff_t* rowbase,
                    double* A, double* B) {
  for (std::size_t j = 0; j < nv; ++j) {
    double dw[ROWPTS];
    for (int k = 0; k < ROWPTS; ++k) dw[k] = der[static_cast<std::size_t>(k) * nv + j] * w[k];
    double* row = A + rowbase[j];
    for (std::size_t l = j; l < nv; ++l) {
      double a = row[l];
      for (int k = 0; k < ROWPTS; ++k) a += dw[k] * der[static_cast<std::size_t>(k) * nv + l];
      row[l] = a;
    }
    for (int k = 0; k < ROWPTS; ++k) B[j] += dw[k] * r[k];
  }
}

// One such point alone.
void add_whole_row(std::size_t nv, const double* der, double w, double r, const std::ptrdiff_t* rowbase, double* A,
                   double* B) {
  for (std::size_t j = 0; j < nv; ++j) {
    const double dw = der[j] * w;
    double* row = A + rowbase[j];
    for (std::size_t l = j; l < nv; ++l) row[l] += dw * der[l];
    B[j] += dw * r;
  }
}

// The points still waiting, one at a time, before any other point is added.
void flush_rows(std::size_t nv, const Normal& normal, BlockSums& bs) {
  for (int k = 0; k < bs.waiting; ++k)
    add_whole_row(nv, bs.rows.data() + static_cast<std::size_t>(k) * nv, bs.rows_w[static_cast<std::size_t>(k)],
                  bs.rows_r[static_cast<std::size_t>(k)], normal.rowbase.data(), bs.A.data(), bs.B.data());
  bs.waiting = 0;
}

// Points first..last of a pass into bs (and YC), at the parameters PAR and BKG with the Ka2
// positions P2. Reads PAR only: each shape's write-back (a raised gam) was made before.
void pass_block(const Problem& q, const PeakTable& PAR, const BkgTerms& BKG, const std::vector<float>& P2,
                const std::vector<PeakShape>& shapes, const Normal* normal, int first, int last,
                std::vector<float>& YC, BlockSums& bs) {
  const std::size_t nv = static_cast<std::size_t>(q.NV);
  std::vector<std::size_t>& idx = bs.idx;
  Sums sums;
  std::vector<double>& A = bs.A;
  std::vector<double>& B = bs.B;
  std::fill(A.begin(), A.end(), 0.0);
  std::fill(B.begin(), B.end(), 0.0);
  const float x1 = q.XF[1];
  float xp[CHUNK], dx[CHUNK];
  for (int i = first; i <= last; ++i) {
    const int c = (i - first) % CHUNK;
    if (c == 0) {
      // The profiles of every peak at the chunk's points, in the order the points take them.
      const int n = std::min(CHUNK, last - i + 1);
      for (int j = 0; j < n; ++j) xp[j] = 100.0f * q.XF[i + j];
      for (int p = 1; p <= q.NPEAK; ++p)
        for (int partner = 0; partner <= (q.ka2 ? 1 : 0); ++partner) {
          const float pos = partner == 0 ? PAR[p][1] : P2[static_cast<std::size_t>(p - 1)];
          for (int j = 0; j < n; ++j) dx[j] = q.XF[i + j] - pos;
          const std::size_t at = static_cast<std::size_t>(2 * (p - 1) + partner);
          float* value = bs.prof[at].data();
          float(*d)[MAXPKPAR] = bs.deriv[at].data();
          if (!shapes.empty()) {
            shapes[static_cast<std::size_t>(p - 1)].at_points(n, xp, dx, value, d);
          } else {
            for (int j = 0; j < n; ++j) {
              PeakPar copy = PAR[p];  // the routine may write it; its floors were written back before
              q.prof(q.HTYPE, xp[j], q.PTYPE, &copy[1], dx[j], value[j], d[j]);
            }
          }
        }
    }
    // The point's derivatives, made where they wait to go into whole rows.
    double* der = bs.rows.data() + static_cast<std::size_t>(bs.waiting) * nv;
    const float x = q.XF[i];
    float ycal = 0.0f;
    float h = 1.0f;
    for (int k = 1; k <= q.NBKG; ++k) {
      if (k > 1) h = h * (x - x1);
      ycal += h * BKG[k];
      if (q.refbkg) der[static_cast<std::size_t>(k - 1)] = h;
    }
    for (int p = 1; p <= q.NPEAK; ++p) {
      const float inten = PAR[p][2];
      const std::size_t at = static_cast<std::size_t>(2 * (p - 1));
      const float PROF = bs.prof[at][static_cast<std::size_t>(c)];
      const float* deriv = bs.deriv[at][static_cast<std::size_t>(c)];
      ycal += PROF * inten;
      const std::vector<PeakVar>& vars = q.pvars[static_cast<std::size_t>(p - 1)];
      if (!q.ka2) {
        for (const PeakVar& pv : vars)
          der[static_cast<std::size_t>(pv.v)] = pv.k == 2 ? deriv[1] : deriv[pv.k - 1] * inten;
        continue;
      }
      const float PROF2 = bs.prof[at + 1][static_cast<std::size_t>(c)];
      const float* deriv2 = bs.deriv[at + 1][static_cast<std::size_t>(c)];
      ycal += PROF2 * q.KRATIO * inten;
      for (const PeakVar& pv : vars) {
        const float d1 = pv.k == 2 ? deriv[1] : deriv[pv.k - 1] * inten;
        const float d2 = pv.k == 2 ? q.KRATIO * deriv2[1] : q.KRATIO * deriv2[pv.k - 1] * inten;
        der[static_cast<std::size_t>(pv.v)] = d1 + d2;
      }
    }
    YC[static_cast<std::size_t>(i - 1)] = ycal;
    const float Wt = q.WF[i], YO = q.YF[i], R = YO - ycal;
    const double w = Wt, r = R, yo = YO;
    sums.wy2 += w * yo * yo;
    sums.dy += std::fabs(r);
    sums.y += yo;
    sums.wd2 += w * r * r;
    if (!normal) continue;
    // Only the derivatives that are not zero take part in the sums.
    if (std::find(der, der + nv, 0.0) == der + nv) {
      bs.rows_w[static_cast<std::size_t>(bs.waiting)] = w;
      bs.rows_r[static_cast<std::size_t>(bs.waiting)] = r;
      if (++bs.waiting == ROWPTS) {
        add_whole_rows(nv, bs.rows.data(), bs.rows_w.data(), bs.rows_r.data(), normal->rowbase.data(), A.data(),
                       B.data());
        bs.waiting = 0;
      }
    } else {
      flush_rows(nv, *normal, bs);
      std::size_t nz = 0;
      for (std::size_t v = 0; v < nv; ++v)
        if (der[v] != 0.0) idx[nz++] = v;
      for (std::size_t a = 0; a < nz; ++a) {
        const std::size_t j = idx[a];
        const double dw = der[j] * w;
        double* row = A.data() + normal->rowbase[j];
        for (std::size_t b = a; b < nz; ++b) row[idx[b]] += dw * der[idx[b]];
        B[j] += dw * r;
      }
    }
  }
  if (normal) flush_rows(nv, *normal, bs);
  bs.sums = sums;
}

// One pass: the calculated pattern YC at the parameters PAR and BKG, the agreement sums and,
// when normal is given, the normal equations. False (after the message) when a peak has no shape.
bool pass(const Problem& q, PeakTable& PAR, const BkgTerms& BKG, std::vector<float>& YC, Sums& sums,
          Normal* normal) {
  sums = Sums();
  if (normal) {
    std::fill(normal->A.begin(), normal->A.end(), 0.0);
    std::fill(normal->B.begin(), normal->B.end(), 0.0);
  }
  if (q.NPTS < 1) return true;
  // Each peak's shape once: it may raise a parameter to the floor it uses (and
  // write it back), and a kind or type without a shape is found here. The instrument shapes
  // are prepared for the pass; others are called as they are.
  std::vector<PeakShape> shapes(q.prof == CALCPROF ? static_cast<std::size_t>(q.NPEAK) : 0);
  float prof = 0.0f, deriv[MAXPKPAR];
  for (int p = 1; p <= q.NPEAK; ++p) {
    const bool known = shapes.empty()
                           ? q.prof(q.HTYPE, 100.0f * q.XF[1], q.PTYPE, &PAR[p][1], q.XF[1] - PAR[p][1], prof, deriv)
                           : shapes[static_cast<std::size_t>(p - 1)].prepare(q.HTYPE, q.PTYPE, &PAR[p][1]);
    if (!known) {
      unit_write_line(6, " Refinement terminated because of problems");
      return false;
    }
  }
  // The Ka2 partner of each peak: its position follows the Ka1 position.
  std::vector<float> P2(static_cast<std::size_t>(q.NPEAK));
  if (q.ka2)
    for (int p = 1; p <= q.NPEAK; ++p) {
      float dd = 0.0f;
      const float D = CALCDSP("PXC", 1.0f, 0.0f, 100.0f * q.ZERO, q.WAVE1, 100.0f * PAR[p][1], dd);
      P2[static_cast<std::size_t>(p - 1)] = CALCPKPOS("PXC", 1.0f, 0.0f, 100.0f * q.ZERO, q.WAVE2, D) / 100.0f;
    }
  const std::size_t nv = static_cast<std::size_t>(q.NV);
  BlockSums bs;
  bs.A.resize(normal ? normal->A.size() : 0);
  bs.B.resize(normal ? nv : 0);
  bs.idx.resize(nv);
  bs.rows.resize(ROWPTS * nv);
  bs.rows_w.resize(ROWPTS);
  bs.rows_r.resize(ROWPTS);
  bs.prof.resize(2 * static_cast<std::size_t>(q.NPEAK));
  bs.deriv.resize(2 * static_cast<std::size_t>(q.NPEAK));
  for (int first = 1; first <= q.NPTS; first += BLOCK) {
    pass_block(q, PAR, BKG, P2, shapes, normal, first, std::min(q.NPTS, first + BLOCK - 1), YC, bs);
    sums.add(bs.sums);
    if (!normal) continue;
    for (std::size_t e = 0; e < bs.A.size(); ++e) normal->A[e] += bs.A[e];
    for (std::size_t j = 0; j < bs.B.size(); ++j) normal->B[j] += bs.B[j];
  }
  return true;
}

// Name of variable v: its peak and parameter, or its background term.
std::string variable_name(const Problem& q, int v) {
  if (q.refbkg && v < q.NBKG) return layout_write("(A,I2)", "background term", v + 1);
  for (int p = 1; p <= q.NPEAK; ++p)
    for (const PeakVar& pv : q.pvars[static_cast<std::size_t>(p - 1)])
      if (pv.v == v)
        return layout_write("(A,I3,2A)", "peak", p, ", ", q.lay ? std::string(q.lay->names[pv.k - 1])
                                                                  : layout_write("(A,I2)", "parameter", pv.k));
  return "";
}

// Solves the small dense system M x = r in place (M symmetric positive definite, order n, by rows).
void solve_dense(std::vector<double>& M, std::vector<double>& r, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t p = i;
    for (std::size_t k = i + 1; k < n; ++k)
      if (std::fabs(M[k * n + i]) > std::fabs(M[p * n + i])) p = k;
    if (p != i) {
      for (std::size_t c = 0; c < n; ++c) std::swap(M[i * n + c], M[p * n + c]);
      std::swap(r[i], r[p]);
    }
    if (M[i * n + i] == 0.0) continue;
    for (std::size_t k = i + 1; k < n; ++k) {
      const double f = M[k * n + i] / M[i * n + i];
      for (std::size_t c = i; c < n; ++c) M[k * n + c] -= f * M[i * n + c];
      r[k] -= f * r[i];
    }
  }
  for (std::size_t i = n; i-- > 0;) {
    double s = r[i];
    for (std::size_t c = i + 1; c < n; ++c) s -= M[i * n + c] * r[c];
    r[i] = M[i * n + i] != 0.0 ? s / M[i * n + i] : 0.0;
  }
}

// The value of each variable that is a peak parameter, whether it is one, and whether it is a
// width (a shape parameter, after position and intensity).
struct PeakValues {
  std::vector<float> value;
  std::vector<char> peak, width;
  PeakValues(const Problem& q, const PeakTable& PAR)
      : value(static_cast<std::size_t>(q.NV)), peak(value.size()), width(value.size()) {
    for (int p = 1; p <= q.NPEAK; ++p)
      for (const PeakVar& pv : q.pvars[static_cast<std::size_t>(p - 1)]) {
        value[static_cast<std::size_t>(pv.v)] = PAR[p][pv.k];
        peak[static_cast<std::size_t>(pv.v)] = 1;
        width[static_cast<std::size_t>(pv.v)] = pv.k >= 3;
      }
  }
};

// A weighted residual no larger than another beyond its rounding.
bool no_worse(double wd2, double than, double wy2) { return wd2 <= than * (1.0 + 1e-6) + 1e-12 * wy2; }

// The variables held at their bound: they take no part in the cycle's solution.
std::vector<char> held_variables(const Problem& q, const PeakTable& PAR) {
  std::vector<char> held(static_cast<std::size_t>(q.NV));
  for (int p = 1; p <= q.NPEAK; ++p)
    for (const PeakVar& pv : q.pvars[static_cast<std::size_t>(p - 1)])
      held[static_cast<std::size_t>(pv.v)] = held_at_bound(pv.k, PAR[p][pv.k]);
  return held;
}

// Solves the normal equations of the variables not held, scaled to a unit diagonal and with
// lambda added to it (Marquardt's damping; 0 for none): inv gets the inverse (zero rows and
// columns for the held ones) and the solution in B (0 for them). False when variables had to
// be dropped (which the damping of a positive lambda rules out); an undamped solution names
// them first, in the numbering of all variables, unless it is only a try.
bool solve_free(const Problem& q, const Normal& nm, const std::vector<char>& held, double lambda, Normal& inv,
                bool a_try = false) {
  const std::size_t nv = static_cast<std::size_t>(q.NV);
  std::vector<std::size_t> F;
  for (std::size_t v = 0; v < nv; ++v)
    if (!held[v]) F.push_back(v);
  const std::size_t m = F.size();
  Normal red(m);
  if (m == nv) {
    red.A = nm.A;
    red.B = nm.B;
  } else {
    for (std::size_t a = 0; a < m; ++a) {
      for (std::size_t b = a; b < m; ++b) red.A[static_cast<std::size_t>(red.rowbase[a]) + b] = nm.at(F[a], F[b]);
      red.B[a] = nm.B[F[a]];
    }
  }
  const int n = static_cast<int>(m);
  std::vector<double> S(m), W(m);
  std::vector<int> IPIV(m);
  if (n > 0) {
    double DLOG = 0.0;
    SCALNM(n, 0, 1.0, red.A.data(), red.B.data(), S.data());
    for (std::size_t a = 0; a < m; ++a) red.A[static_cast<std::size_t>(red.rowbase[a]) + a] += lambda;
    SOLVNM(n, red.A.data(), red.B.data(), DLOG, IPIV.data(), 1, W.data(), 0);
    UNSCLNM(n, 0, 1.0, S.data(), red.A.data(), red.B.data());
  }
  if (n > 0 && IPIV[0] > 0) {
    if (lambda > 0.0 || a_try) return false;
    // Replay the row interchanges to name the variables that were dropped.
    std::vector<int> LIST(m);
    for (std::size_t j = 0; j < m; ++j) LIST[j] = static_cast<int>(j) + 1;
    for (std::size_t j = 2; j <= m; ++j)
      if (IPIV[j - 1] > 0 && IPIV[j - 1] <= n) std::swap(LIST[j - 2], LIST[static_cast<std::size_t>(IPIV[j - 1] - 1)]);
    for (int j = n - std::min(IPIV[0], n) + 1; j <= n; ++j) {
      const std::size_t v = F[static_cast<std::size_t>(LIST[static_cast<std::size_t>(j - 1)] - 1)];
      unit_write(6, "(9X,'Variable A(',I2,') was deleted from the L.S.')", static_cast<int>(v) + 1);
      unit_write(6, "(11X,3A)", "(", variable_name(q, static_cast<int>(v)), ")");
    }
    return false;
  }
  if (m == nv) {
    inv.A = red.A;
    inv.B = red.B;
  } else {
    std::fill(inv.A.begin(), inv.A.end(), 0.0);
    std::fill(inv.B.begin(), inv.B.end(), 0.0);
    for (std::size_t a = 0; a < m; ++a) {
      for (std::size_t b = a; b < m; ++b)
        inv.A[static_cast<std::size_t>(inv.rowbase[F[a]]) + F[b]] = red.A[static_cast<std::size_t>(red.rowbase[a]) + b];
      inv.B[F[a]] = red.B[a];
    }
  }
  return true;
}

// The esds of a cycle, SIGFAC sqrt(M(v, v)) for the inverse M; with the variables `fixed` at
// their bound, those of the fit with them fixed there, M(v, v) - M(v, H) M(H, H)^-1 M(H, v),
// and 0 for them.
std::vector<float> cycle_esds(const Problem& q, const Normal& inv, float SIGFAC, const std::vector<int>& fixed) {
  const std::size_t nv = static_cast<std::size_t>(q.NV), n = fixed.size();
  std::vector<char> is_fixed(nv, 0);
  for (int v : fixed) is_fixed[static_cast<std::size_t>(v)] = 1;
  std::vector<float> E(nv);
  for (std::size_t v = 0; v < nv; ++v) {
    if (is_fixed[v]) continue;
    double var = inv.diag(v);
    if (n > 0) {
      std::vector<double> M(n * n), r(n);
      for (std::size_t a = 0; a < n; ++a) {
        r[a] = inv.at(static_cast<std::size_t>(fixed[a]), v);
        for (std::size_t b = 0; b < n; ++b)
          M[a * n + b] = inv.at(static_cast<std::size_t>(fixed[a]), static_cast<std::size_t>(fixed[b]));
      }
      std::vector<double> x = r;
      solve_dense(M, x, n);
      for (std::size_t a = 0; a < n; ++a) var -= r[a] * x[a];
    }
    E[v] = SIGFAC * static_cast<float>(std::sqrt(std::max(var, 0.0)));
  }
  return E;
}

// The value each held width is tried at off its bound, from the peak's full width at half
// maximum (its sig and gam), never from the derivative at the bound: that vanishes for an asy
// of 0 (a shift of the position) and is the floor's for a sig of 0. A quarter of that width,
// and at least one point spacing, as a length for asy and gam and as a variance for sig; 0 for
// the other widths, which are tried one esd off their bound instead.
std::vector<double> trial_values(const Problem& q, const PeakTable& PAR, const std::vector<char>& held) {
  std::vector<double> trial(static_cast<std::size_t>(q.NV), 0.0);
  if (!q.lay || q.NPTS < 2) return trial;
  const char kind = q.HTYPE.size() >= 3 ? q.HTYPE[2] : ' ';
  const double unit = kind == 'C' ? 100.0 : kind == 'T' ? 1000.0 : 1.0;  // of the widths, per position unit
  const double step = unit * std::fabs(static_cast<double>(q.XF[2]) - static_cast<double>(q.XF[1]));
  int ksig = 0, kgam = 0;
  for (int k = 3; k <= q.lay->npar; ++k) {
    const std::string_view name = q.lay->names[k - 1];
    if (name == "sig") ksig = k;
    if (name == "gam") kgam = k;
  }
  for (int p = 1; p <= q.NPEAK; ++p)
    for (const PeakVar& pv : q.pvars[static_cast<std::size_t>(p - 1)]) {
      if (!held[static_cast<std::size_t>(pv.v)]) continue;
      const double sig = ksig > 0 ? std::max(static_cast<double>(PAR[p][ksig]), 0.0) : 0.0;
      const double gam = kgam > 0 ? std::max(static_cast<double>(PAR[p][kgam]), 0.0) : 0.0;
      const double quarter = std::max(0.25 * (GFWHM * std::sqrt(sig) + gam), step);
      const std::string_view name = q.lay->names[pv.k - 1];
      double& t = trial[static_cast<std::size_t>(pv.v)];
      if (name == "asy" || name == "gam") t = quarter;
      if (name == "sig") t = (quarter / GFWHM) * (quarter / GFWHM);
    }
  return trial;
}

// The step that tries held widths off their bound and moves the others as the normal matrix
// nm at the bound and the inverse inv of the others say they follow. With trials, the widths
// with a trial value, each to that value; else the others, each one esd out (the esd it would
// have with the others free), and not one that cannot be told apart from the others there.
std::vector<double> off_bound(const Normal& nm, const Normal& inv, const std::vector<char>& held,
                              const std::vector<double>& trial, bool trials, float SIGFAC) {
  const std::size_t nv = held.size();
  std::vector<double> step(nv, 0.0);
  for (std::size_t h = 0; h < nv; ++h) {
    if (!held[h] || trials != (trial[h] > 0.0)) continue;
    std::vector<double> follow(nv, 0.0);  // inv(free, free) A(free, h)
    double schur = nm.diag(h);
    for (std::size_t v = 0; v < nv; ++v) {
      if (held[v]) continue;
      for (std::size_t l = 0; l < nv; ++l)
        if (!held[l]) follow[v] += inv.at(v, l) * nm.at(l, h);
      schur -= nm.at(h, v) * follow[v];
    }
    double delta = trial[h];
    if (!trials) {
      if (!(nm.diag(h) > 0.0) || !(schur > 1e-6 * nm.diag(h))) continue;
      delta = static_cast<double>(SIGFAC) / std::sqrt(schur);
    }
    step[h] = delta;
    for (std::size_t v = 0; v < nv; ++v) step[v] -= follow[v] * delta;
  }
  return step;
}

// The shifts of a try, base plus the solution in inv times f, kept on the allowed side: a
// variable that they would take to 0 or below keeps the shift its bound allows and the others
// are solved for it, s_free += M(free, cut) M(cut, cut)^-1 (c - s_cut) for the inverse M. A
// position, intensity or width at most halves (shifted_peak_value). When the fit has converged
// onto a width's bound (the others' shifts all under a twentieth of their esds E, and the
// width within a twentieth of its esd of the bound) the width goes onto it instead. Held
// variables keep their base shift. Returns the widths put onto their bound.
std::vector<int> bounded_shifts(const Problem& q, const PeakTable& PAR, const Normal& inv, double f,
                                const std::vector<double>& base, const std::vector<float>& E,
                                const std::vector<char>& held, bool may_converge, std::vector<double>& shift) {
  const std::size_t nv = static_cast<std::size_t>(q.NV);
  const PeakValues pv(q, PAR);
  std::vector<double> full(nv);
  for (std::size_t v = 0; v < nv; ++v) full[v] = base[v] + (held[v] ? 0.0 : f * inv.B[v]);
  shift = full;
  std::vector<int> cut, onto;
  std::vector<double> target;  // the shift each cut variable keeps
  auto small = [&](std::size_t v, double d) { return std::fabs(d) < 0.05 * static_cast<double>(E[v]); };
  auto solve_cut = [&] {
    const std::size_t n = cut.size();
    std::vector<double> M(n * n), r(n);
    for (std::size_t a = 0; a < n; ++a) {
      const std::size_t va = static_cast<std::size_t>(cut[a]);
      r[a] = target[a] - full[va];
      for (std::size_t b = 0; b < n; ++b) M[a * n + b] = inv.at(va, static_cast<std::size_t>(cut[b]));
    }
    solve_dense(M, r, n);
    for (std::size_t v = 0; v < nv; ++v) {
      if (held[v]) continue;
      double s = full[v];
      for (std::size_t a = 0; a < n; ++a) s += inv.at(v, static_cast<std::size_t>(cut[a])) * r[a];
      shift[v] = s;
    }
    for (std::size_t a = 0; a < n; ++a) shift[static_cast<std::size_t>(cut[a])] = target[a];
  };
  for (bool more = true; more;) {
    more = false;
    for (std::size_t v = 0; v < nv; ++v) {
      if (!pv.peak[v] || held[v] || pv.value[v] + static_cast<float>(shift[v]) > 0.0f ||
          std::find(cut.begin(), cut.end(), static_cast<int>(v)) != cut.end())
        continue;
      cut.push_back(static_cast<int>(v));
      target.push_back(static_cast<double>(shifted_peak_value(pv.value[v], static_cast<float>(shift[v]))) -
                       static_cast<double>(pv.value[v]));
      more = true;
    }
    if (more) solve_cut();
  }
  bool converged = may_converge;
  for (std::size_t v = 0; v < nv; ++v)
    if (!held[v] && std::find(cut.begin(), cut.end(), static_cast<int>(v)) == cut.end() && !small(v, shift[v]))
      converged = false;
  if (!converged) return onto;
  for (std::size_t a = 0; a < cut.size(); ++a) {
    const std::size_t v = static_cast<std::size_t>(cut[a]);
    if (!pv.width[v] || !small(v, pv.value[v])) continue;
    onto.push_back(cut[a]);
    target[a] = -static_cast<double>(pv.value[v]);
  }
  if (!onto.empty()) solve_cut();
  return onto;
}

// The parameters after the shifts; the widths `onto` their bound go exactly onto it.
void apply_shifts(const Problem& q, const std::vector<double>& shift, const std::vector<int>& onto, PeakTable& PAR,
                  BkgTerms& BKG) {
  if (q.refbkg)
    for (int j = 1; j <= q.NBKG; ++j) BKG[j] += static_cast<float>(shift[static_cast<std::size_t>(j - 1)]);
  for (int p = 1; p <= q.NPEAK; ++p)
    for (const PeakVar& pv : q.pvars[static_cast<std::size_t>(p - 1)]) {
      float& value = PAR[p][pv.k];
      if (std::find(onto.begin(), onto.end(), pv.v) != onto.end())
        value = 0.0f;
      else
        value = shifted_peak_value(value, static_cast<float>(shift[static_cast<std::size_t>(pv.v)]));
    }
}

// The first peak whose position lay within the fitted points and lies outside them after the
// shifts; 0 when none.
int peak_leaving_range(const Problem& q, const PeakTable& before, const PeakTable& after) {
  if (q.NPTS < 1) return 0;
  const float lo = std::min(q.XF[1], q.XF[q.NPTS]), hi = std::max(q.XF[1], q.XF[q.NPTS]);
  auto inside = [&](float x) { return x >= lo && x <= hi; };
  for (int p = 1; p <= q.NPEAK; ++p)
    if (inside(before[p][1]) && !inside(after[p][1])) return p;
  return 0;
}

// A tried step: its shifts from the parameters it starts at, the widths it puts onto their
// bound, and what the pass at the point it reaches gives.
struct Step {
  std::vector<double> shift;
  std::vector<int> onto;
  PeakTable PAR;
  BkgTerms BKG;
  Sums sums;
  std::vector<float> yc;
  Normal nm;
  Step(std::size_t nv, std::size_t npts) : yc(npts), nm(nv) {}
};

// The step s from the parameters from and bfrom of a cycle that started at start: its shifts
// applied, the range checked, the pass run (with the normal equations when they are wanted).
// 0 when the pass ran, the peak the step takes out of the fitted range, or -1 when the pass
// failed.
int evaluate(const Problem& q, const PeakTable& start, const PeakTable& from, const BkgTerms& bfrom, bool normal,
             Step& s) {
  s.PAR = from;
  s.BKG = bfrom;
  apply_shifts(q, s.shift, s.onto, s.PAR, s.BKG);
  const int left = peak_leaving_range(q, start, s.PAR);
  if (left > 0) return left;
  return pass(q, s.PAR, s.BKG, s.yc, s.sums, normal ? &s.nm : nullptr) ? 0 : -1;
}

// A cycle's start and its undamped solution, which its steps are tried from.
struct Cycle {
  const PeakTable& PAR;
  const BkgTerms& BKG;
  const Sums& sums;
  const Normal& nm;
  const std::vector<char>& held;
  const Normal& inv;
  const std::vector<float>& E;
  float CHISQ, DAMP, SIGFAC;
};

// What the tries came to: no step taken, a step taken, or a pass that failed.
enum class Tried { kept, taken, failed };

// A held asy, sig or gam whose derivative vanishes at its bound (or is the shape's floor
// there) would never leave it by the normal equations, so it is tried at its trial value lift:
// the cycle's shifts with those widths at that value and the others following as the normal
// equations at the bound say (base adds them to the first try's off); then the damped shifts
// solved at the better of that point and the one with only the widths lifted, halved while
// they go too far along a valley. A try is taken (into s) only when it lowers the residual
// below both the cycle's start and best, so that a width the data do not want off its bound
// stays there.
Tried try_off_bound(const Problem& q, const Cycle& c, const std::vector<double>& lift, const std::vector<double>& off,
                    double best, Normal& damped, Step& s) {
  const std::size_t nv = static_cast<std::size_t>(q.NV);
  int where = 0;
  auto lowers = [&](const PeakTable& from, const BkgTerms& bfrom) {
    where = evaluate(q, c.PAR, from, bfrom, true, s);
    return where == 0 && no_worse(s.sums.wd2, c.sums.wd2, c.sums.wy2) && !no_worse(best, s.sums.wd2, c.sums.wy2);
  };
  std::vector<double> base = off_bound(c.nm, c.inv, c.held, lift, true, c.SIGFAC);
  for (std::size_t v = 0; v < nv; ++v) base[v] += off[v];
  s.onto = bounded_shifts(q, c.PAR, c.inv, c.DAMP, base, c.E, c.held, false, s.shift);
  if (lowers(c.PAR, c.BKG)) return Tried::taken;
  if (where < 0) return Tried::failed;
  PeakTable from = s.PAR, lifted = c.PAR;
  BkgTerms bfrom = s.BKG;
  const double first = where == 0 ? s.sums.wd2 : HUGE_VAL;
  for (int p = 1; p <= q.NPEAK; ++p)
    for (const PeakVar& pv : q.pvars[static_cast<std::size_t>(p - 1)])
      if (lift[static_cast<std::size_t>(pv.v)] > 0.0)
        lifted[p][pv.k] = static_cast<float>(lift[static_cast<std::size_t>(pv.v)]);
  if (!pass(q, lifted, c.BKG, s.yc, s.sums, nullptr)) return Tried::failed;
  if (s.sums.wd2 < first) {
    from = lifted;
    bfrom = c.BKG;
  }
  if (!pass(q, from, bfrom, s.yc, s.sums, &s.nm)) return Tried::failed;
  const std::vector<char> still = held_variables(q, from);
  if (!solve_free(q, s.nm, still, 0.0, damped, true)) return Tried::kept;
  const float CHISQL = chisq(q, s.sums);
  s.onto = bounded_shifts(q, from, damped, peak_damping(CHISQL), std::vector<double>(nv, 0.0),
                          cycle_esds(q, damped, std::sqrt(CHISQL), {}), still, false, s.shift);
  for (int h = 0; h <= HALVINGS; ++h) {
    if (lowers(from, bfrom)) return Tried::taken;
    if (where < 0) return Tried::failed;
    for (double& d : s.shift) d *= 0.5;  // the step went too far along a valley
  }
  return Tried::kept;
}

// The step rule of a cycle, its step into s. The first try is the cycle's damped shifts, with
// the held widths that have no trial value tried one esd off their bound (and, once the others
// have converged, those with one tried off it by try_off_bound). While a try raises the
// weighted residual (beyond its rounding) or takes a peak out of the fitted range, the next is
// Marquardt's: the solution of the scaled normal matrix with lambda on its diagonal, lambda
// raised after a failed try and lowered after a step taken, a shorter step turned towards the
// steepest descent. Shifts all under a twentieth of their esds are those of a converged fit:
// when all they do is raise the residual by less than a tenth of CHISQ, the rounding of the
// calculated pattern, they are halved instead, without a word. The normal equations at the
// step's point are summed when wanted: for a further cycle or held widths' esds.
Tried step_rule(const Problem& q, const Cycle& c, bool further, double& lambda, Normal& damped, Step& s, Step& aside) {
  const std::size_t nv = static_cast<std::size_t>(q.NV);
  const std::vector<double> lift = trial_values(q, c.PAR, c.held);
  const std::vector<double> off = off_bound(c.nm, c.inv, c.held, lift, false, c.SIGFAC);
  const std::vector<double> none(nv, 0.0);
  const bool may_lift = std::any_of(lift.begin(), lift.end(), [](double v) { return v > 0.0; });
  const bool normal = further || std::find(c.held.begin(), c.held.end(), 1) != c.held.end();
  bool better = false, rounding = false;
  for (int t = 0; t <= MARQUARDT_TRIES && !better; ++t) {
    const bool halving = rounding && t <= HALVINGS;
    if (halving) {
      for (double& d : s.shift) d *= 0.5;
    } else {
      if (t > 0 && !solve_free(q, c.nm, c.held, lambda, damped)) break;
      s.onto = bounded_shifts(q, c.PAR, t == 0 ? c.inv : damped, t == 0 ? c.DAMP : 1.0, t == 0 ? off : none, c.E,
                              c.held, t == 0, s.shift);
    }
    const int left = evaluate(q, c.PAR, c.PAR, c.BKG, normal, s);
    if (left < 0) return Tried::failed;
    better = left == 0 && no_worse(s.sums.wd2, c.sums.wd2, c.sums.wy2);
    if (t > 0 && !halving) lambda = better ? std::max(lambda / LAMBDA_STEP, LAMBDA_FIRST) : LAMBDA_STEP * lambda;
    if (t > 0) continue;
    bool converged = s.onto.empty();
    for (std::size_t v = 0; v < nv; ++v)
      if (!c.held[v] && !(std::fabs(s.shift[v]) < 0.05 * static_cast<double>(c.E[v]))) converged = false;
    if (converged && may_lift) {
      const Tried lifted = try_off_bound(q, c, lift, off, left == 0 && better ? s.sums.wd2 : c.sums.wd2, damped, aside);
      if (lifted == Tried::failed) return Tried::failed;
      if (lifted == Tried::taken) {
        std::swap(s, aside);
        better = true;
      }
    }
    rounding = left == 0 && !better && converged && s.sums.wd2 - c.sums.wd2 < 0.1 * static_cast<double>(c.CHISQ);
    if (left > 0 && !better)
      unit_write(6, "(A,I3,A)", " Shifts took peak", left, " out of the fitted range");
    else if (!better && !rounding)
      unit_write(6, "(A,G10.3)", " Shifts raised CHISQ to", chisq(q, s.sums));
  }
  return better ? Tried::taken : Tried::kept;
}

}  // namespace

float peak_damping(float CHISQ) {
  const float damp = 2.0f * std::exp(-0.25f * std::log(CHISQ));
  if (!(damp >= 0.1f)) return 0.1f;  // NaN lands here too
  return std::min(damp, 0.9f);
}

float shifted_peak_value(float value, float shift) {
  if (value + shift <= 0.0f) shift = -value / 2.0f;
  const float v = value + shift;
  return v < 0.0f ? 0.0f : v;
}

void refine_peaks(ProfileFn prof, std::string_view HTYPE, float WAVE1, float WAVE2, float KRATIO, float ZERO,
                  int NPTS, const Array1<float>& XF, const Array1<float>& YF, const Array1<float>& WF,
                  Array1<float>& YC, int NBKG, BkgTerms& BKG, BkgTerms& BKGESD, char BREF, int NPEAK, int PTYPE,
                  PeakTable& PAR, const Fixed1<std::string, MAXPEAK>& PFLAG, PeakTable& ESD, int& IERR) {
  IERR = 0;
  NBKG = std::clamp(NBKG, 0, MAXBKG);
  NPEAK = std::clamp(NPEAK, 0, MAXPEAK);
  NPTS = std::clamp(NPTS, 0, std::min({XF.size(), YF.size(), WF.size(), YC.size()}));
  const bool refbkg = BREF == 'Y';

  // The variables in order: background terms, then each peak's flagged places. A flag left
  // on a place that the profile type does not have (kept in the global flags from a type with
  // more parameters) names no parameter and is passed over.
  const PeakLayout* lay = peak_layout(HTYPE.size() >= 3 ? HTYPE[2] : ' ', PTYPE);
  const int npar = lay ? lay->npar : MAXPKPAR;
  Problem q{prof, HTYPE, WAVE1, WAVE2, KRATIO, ZERO, NPTS, XF, YF, WF, NBKG, NPEAK, PTYPE, refbkg,
            cols(HTYPE, 2, 3) == "XC" && WAVE2 > 0.0f, refbkg ? NBKG : 0,
            std::vector<std::vector<PeakVar>>(static_cast<std::size_t>(NPEAK)), lay};
  for (int p = 1; p <= NPEAK; ++p) {
    const std::string& flag = PFLAG[p];
    for (int k = 1; k <= npar; ++k)
      if (static_cast<std::size_t>(k) <= flag.size() && flag[static_cast<std::size_t>(k - 1)] == 'Y')
        q.pvars[static_cast<std::size_t>(p - 1)].push_back({k, q.NV++});
  }
  const int NV = q.NV;
  if (NV == 0) {
    unit_write_line(6, " No parameters are flagged for refinement");
    IERR = 1;
    return;
  }
  if (NPTS <= NV) {
    unit_write(6, "(A,I6,A,I4,A)", " Only", NPTS, " points in range for", NV, " variables - no refinement");
    IERR = 1;
    return;
  }

  int NCYC = 1;
  ASKINT("Enter number of refinement cycles", 1, NCYC);
  NCYC = std::max(NCYC, 1);

  // What a refinement that fails in its first cycle, or makes nothing better, leaves in place.
  const PeakTable PAR0 = PAR, ESD0 = ESD;
  const BkgTerms BKG0 = BKG, BKGESD0 = BKGESD;
  const std::size_t nv = static_cast<std::size_t>(NV), npts = static_cast<std::size_t>(NPTS);
  std::vector<float> ycur(npts);
  auto keep_calculated = [&](const std::vector<float>& y) {
    for (int i = 1; i <= NPTS; ++i) YC[i] = y[static_cast<std::size_t>(i - 1)];
  };
  auto give_up = [&](const std::vector<float>& y0) {
    PAR = PAR0;
    ESD = ESD0;
    BKG = BKG0;
    BKGESD = BKGESD0;
    keep_calculated(y0);
    IERR = 1;
  };
  // The esds of the cycle; a width on its bound is held there, with esd 0, and said so.
  auto set_esds = [&](const std::vector<float>& E) {
    if (refbkg)
      for (int j = 1; j <= NBKG; ++j) BKGESD[j] = E[static_cast<std::size_t>(j - 1)];
    const std::vector<char> held = held_variables(q, PAR);
    for (int p = 1; p <= NPEAK; ++p) {
      for (int k = 1; k <= MAXPKPAR; ++k) ESD[p][k] = 0.0f;
      for (const PeakVar& pv : q.pvars[static_cast<std::size_t>(p - 1)]) {
        const std::size_t v = static_cast<std::size_t>(pv.v);
        ESD[p][pv.k] = held[v] ? 0.0f : E[v];
        if (held[v]) unit_write(6, "(3A)", " ", variable_name(q, pv.v), " held at its bound");
      }
    }
  };

  Normal nm(nv), inv(nv), damped(nv);
  Step step(nv, npts), aside(nv, npts);
  Sums cur;
  if (!pass(q, PAR, BKG, ycur, cur, &nm)) {
    give_up(ycur);
    return;
  }
  const std::vector<float> y0 = ycur;
  bool moved = false;
  double lambda = LAMBDA_FIRST;
  for (int c = 1; c <= NCYC; ++c) {
    // An empty or zero pattern leaves the indices at 0 rather than dividing by zero.
    const float RP = cur.y != 0.0 ? static_cast<float>(100.0 * cur.dy / cur.y) : 0.0f;
    const float RWP = cur.wy2 > 0.0 ? static_cast<float>(100.0 * std::sqrt(cur.wd2 / cur.wy2)) : 0.0f;
    const float CHISQ = chisq(q, cur);
    const float DAMP = peak_damping(CHISQ);
    unit_write(6, "(' Cycle',I4,' RP= ',G10.3,' RPW= ',G10.3,' CHISQ= ',G10.3,' DAMP= ',F6.4)", c, RP, RWP,
               CHISQ, DAMP);

    const std::vector<char> held = held_variables(q, PAR);
    if (!solve_free(q, nm, held, 0.0, inv)) {
      unit_write_line(6, " Refinement terminated because of problems");
      if (c == 1) {
        give_up(y0);
        return;
      }
      // The cycles before it stand.
      unit_write(6, "(A,I4,A,I4,A)", " Refinement stopped in cycle", c, ": the results of cycle", c - 1,
                 " are kept");
      keep_calculated(ycur);
      return;
    }
    const float SIGFAC = std::sqrt(CHISQ);
    std::vector<float> E = cycle_esds(q, inv, SIGFAC, {});

    const Tried tried = step_rule(q, {PAR, BKG, cur, nm, held, inv, E, CHISQ, DAMP, SIGFAC}, c < NCYC, lambda, damped,
                                  step, aside);
    if (tried == Tried::failed) {
      give_up(y0);
      return;
    }
    if (tried == Tried::taken) {
      PAR = step.PAR;
      BKG = step.BKG;
      cur = step.sums;
      std::swap(ycur, step.yc);
      std::swap(nm, step.nm);
      moved = true;
      // The widths the step put onto their bound: the others' esds are those of the fit with
      // them fixed there. A width the step took off its bound: the esds are those of the point
      // it went to.
      if (!step.onto.empty()) E = cycle_esds(q, inv, SIGFAC, step.onto);
      const std::vector<char> now = held_variables(q, PAR);
      bool released = false;
      for (std::size_t v = 0; v < nv; ++v) released = released || (held[v] && !now[v]);
      if (released && solve_free(q, nm, now, 0.0, damped, true))
        E = cycle_esds(q, damped, std::sqrt(chisq(q, cur)), {});
    }
    set_esds(E);
    if (tried == Tried::kept) {
      if (!moved) {
        unit_write_line(6, " No shifts improved the fit: peaks and background are left as they were");
        give_up(y0);
        return;
      }
      unit_write(6, "(A,I4,A)", " No shifts of cycle", c, " improved the fit: the refinement ends here");
      break;
    }
  }
  keep_calculated(ycur);
}

void REFPKS(std::string_view HTYPE, float WAVE1, float WAVE2, float KRATIO, float ZERO, int NPTS,
            const Array1<float>& XF, const Array1<float>& YF, const Array1<float>& WF, Array1<float>& YC,
            int NBKG, BkgTerms& BKG, BkgTerms& BKGESD, char BREF, int NPEAK, int PTYPE, PeakTable& PAR,
            const Fixed1<std::string, MAXPEAK>& PFLAG, PeakTable& ESD, int& IERR) {
  refine_peaks(CALCPROF, HTYPE, WAVE1, WAVE2, KRATIO, ZERO, NPTS, XF, YF, WF, YC, NBKG, BKG, BKGESD, BREF, NPEAK, PTYPE,
               PAR, PFLAG, ESD, IERR);
}

}  // namespace vorn
