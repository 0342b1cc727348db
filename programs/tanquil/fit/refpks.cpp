// Full-matrix weighted least squares of the peak list and the background polynomial: each cycle
// computes the pattern and its derivatives once per point and peak, sums the normal equations
// in double precision (so that an exact dependence between variables shows at once), solves
// them with the scaled normal-matrix routines and applies damped shifts that keep every peak
// parameter from going negative. A parameter whose shift is cut at that bound has the other
// shifts solved again for the cut one; shifts that raise the weighted residual are halved,
// shifts that take a peak out of the fitted range are refused, and a refinement that cannot
// lower the residual leaves everything as it was. A pass sums the points in blocks, each block
// apart and then added to the totals in block order.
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

namespace vorn {

namespace {

constexpr int BLOCK = 256;   // points summed apart before joining the totals, in this order
constexpr int CHUNK = 64;    // points whose profiles are computed together, peak by peak
constexpr int HALVINGS = 4;  // smaller shifts tried when a cycle's shifts raise the residual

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

// The damped shifts of a cycle, DAMP times the solution, with the bound of the peak parameters:
// a shift that would take a value to 0 or below is cut to minus half the value (the value
// halves). The others then get the shifts that are best with the cut ones held at theirs:
// for the inverse M of the normal matrix, s_free += M(free, held) M(held, held)^-1 (c - s_held).
// Returns the variables held, in order.
std::vector<int> bounded_shifts(const Problem& q, const PeakTable& PAR, const Normal& inv, double DAMP,
                                std::vector<double>& shift) {
  const std::size_t nv = static_cast<std::size_t>(q.NV);
  std::vector<double> full(nv);
  for (std::size_t v = 0; v < nv; ++v) full[v] = DAMP * inv.B[v];
  shift = full;
  std::vector<int> held;
  std::vector<double> cut;  // the shift each held variable keeps
  std::vector<char> is_held(nv, 0);
  for (std::size_t round = 0; round < nv; ++round) {
    bool more = false;
    for (int p = 1; p <= q.NPEAK; ++p)
      for (const PeakVar& pv : q.pvars[static_cast<std::size_t>(p - 1)]) {
        const std::size_t v = static_cast<std::size_t>(pv.v);
        if (is_held[v]) continue;
        const float value = PAR[p][pv.k], s = static_cast<float>(shift[v]);
        if (value + s > 0.0f) continue;
        is_held[v] = 1;
        held.push_back(pv.v);
        cut.push_back(static_cast<double>(shifted_peak_value(value, s)) - static_cast<double>(value));
        more = true;
      }
    if (!more) break;
    const std::size_t n = held.size();
    std::vector<double> M(n * n), r(n);
    for (std::size_t a = 0; a < n; ++a) {
      r[a] = cut[a] - full[static_cast<std::size_t>(held[a])];
      for (std::size_t b = 0; b < n; ++b)
        M[a * n + b] = inv.at(static_cast<std::size_t>(held[a]), static_cast<std::size_t>(held[b]));
    }
    solve_dense(M, r, n);
    for (std::size_t v = 0; v < nv; ++v) {
      if (is_held[v]) continue;
      double s = full[v];
      for (std::size_t a = 0; a < n; ++a) s += inv.at(v, static_cast<std::size_t>(held[a])) * r[a];
      shift[v] = s;
    }
    for (std::size_t a = 0; a < n; ++a) shift[static_cast<std::size_t>(held[a])] = cut[a];
  }
  return held;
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

// The parameters after the shifts times f.
void apply_shifts(const Problem& q, const std::vector<double>& shift, double f, PeakTable& PAR, BkgTerms& BKG) {
  if (q.refbkg)
    for (int j = 1; j <= q.NBKG; ++j) BKG[j] += static_cast<float>(f * shift[static_cast<std::size_t>(j - 1)]);
  for (int p = 1; p <= q.NPEAK; ++p)
    for (const PeakVar& pv : q.pvars[static_cast<std::size_t>(p - 1)])
      PAR[p][pv.k] = shifted_peak_value(PAR[p][pv.k], static_cast<float>(f * shift[static_cast<std::size_t>(pv.v)]));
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

  // What a refinement that fails or makes nothing better leaves in place.
  const PeakTable PAR0 = PAR, ESD0 = ESD;
  const BkgTerms BKG0 = BKG, BKGESD0 = BKGESD;
  const std::size_t nv = static_cast<std::size_t>(NV), npts = static_cast<std::size_t>(NPTS);
  std::vector<float> ycur(npts), ytry(npts);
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

  Normal nm(nv), inv(nv);
  std::vector<double> S(nv), W(nv), shift(nv);
  std::vector<int> IPIV(nv);
  Sums cur, tried;
  if (!pass(q, PAR, BKG, ycur, cur, &nm)) {
    give_up(ycur);
    return;
  }
  const std::vector<float> y0 = ycur;
  bool moved = false;
  for (int c = 1; c <= NCYC; ++c) {
    // An empty or zero pattern leaves the indices at 0 rather than dividing by zero.
    const float RP = cur.y != 0.0 ? static_cast<float>(100.0 * cur.dy / cur.y) : 0.0f;
    const float RWP = cur.wy2 > 0.0 ? static_cast<float>(100.0 * std::sqrt(cur.wd2 / cur.wy2)) : 0.0f;
    const float CHISQ = static_cast<float>(cur.wd2 / static_cast<double>(NPTS - NV));
    const float DAMP = peak_damping(CHISQ);
    unit_write(6, "(' Cycle',I4,' RP= ',G10.3,' RPW= ',G10.3,' CHISQ= ',G10.3,' DAMP= ',F6.4)", c, RP, RWP,
               CHISQ, DAMP);

    inv.A = nm.A;
    inv.B = nm.B;
    double DLOG = 0.0;
    SCALNM(NV, 0, 1.0, inv.A.data(), inv.B.data(), S.data());
    SOLVNM(NV, inv.A.data(), inv.B.data(), DLOG, IPIV.data(), 1, W.data(), 0);
    UNSCLNM(NV, 0, 1.0, S.data(), inv.A.data(), inv.B.data());

    if (IPIV[0] > 0) {
      // Replay the row interchanges to name the variables that were dropped.
      std::vector<int> LIST(nv);
      for (std::size_t j = 0; j < nv; ++j) LIST[j] = static_cast<int>(j) + 1;
      for (std::size_t j = 2; j <= nv; ++j)
        if (IPIV[j - 1] > 0 && IPIV[j - 1] <= NV) std::swap(LIST[j - 2], LIST[static_cast<std::size_t>(IPIV[j - 1] - 1)]);
      for (int j = NV - std::min(IPIV[0], NV) + 1; j <= NV; ++j) {
        const int v = LIST[static_cast<std::size_t>(j - 1)];
        unit_write(6, "(9X,'Variable A(',I2,') was deleted from the L.S.')", v);
        unit_write(6, "(11X,3A)", "(", variable_name(q, v - 1), ")");
      }
      unit_write_line(6, " Refinement terminated because of problems");
      give_up(y0);
      return;
    }

    const float SIGFAC = std::sqrt(CHISQ);
    auto esd = [&](int v) {
      return SIGFAC * static_cast<float>(std::sqrt(std::max(inv.diag(static_cast<std::size_t>(v)), 0.0)));
    };
    if (refbkg)
      for (int j = 1; j <= NBKG; ++j) BKGESD[j] = esd(j - 1);
    for (int p = 1; p <= NPEAK; ++p) {
      for (int k = 1; k <= MAXPKPAR; ++k) ESD[p][k] = 0.0f;
      for (const PeakVar& pv : q.pvars[static_cast<std::size_t>(p - 1)]) ESD[p][pv.k] = esd(pv.v);
    }

    for (int v : bounded_shifts(q, PAR, inv, DAMP, shift))
      unit_write(6, "(3A)", " ", variable_name(q, v), " held at its bound: halved, the other shifts solved for it");

    // Shifts that take a peak out of the fitted range, where no point holds it, are beyond what
    // the linear step can tell (a far-off intensity gives such position shifts): refused.
    PeakTable trial = PAR;
    BkgTerms btrial = BKG;
    apply_shifts(q, shift, 1.0, trial, btrial);
    const int gone = peak_leaving_range(q, PAR, trial);
    if (gone > 0) unit_write(6, "(A,I3,A)", " Shifts took peak", gone, " out of the fitted range");
    // Else the shifts, halved while they raise the weighted residual (beyond its rounding).
    // Shifts all under a twentieth of their esds are those of a converged fit, which the data
    // cannot tell from none: a rise they give of less than a tenth of CHISQ (what a third of an
    // esd costs) is the rounding of the calculated pattern (a float position moves by whole
    // steps), so smaller shifts are tried without a word.
    bool converged = true;
    for (std::size_t v = 0; v < nv; ++v)
      if (!(std::fabs(shift[v]) < 0.05 * static_cast<double>(esd(static_cast<int>(v))))) converged = false;
    bool better = false;
    double f = 1.0;
    for (int t = 0; t <= HALVINGS && !better && gone == 0; ++t, f *= 0.5) {
      trial = PAR;
      btrial = BKG;
      apply_shifts(q, shift, f, trial, btrial);
      if (!pass(q, trial, btrial, ytry, tried, c < NCYC ? &nm : nullptr)) {
        give_up(y0);
        return;
      }
      better = tried.wd2 <= cur.wd2 * (1.0 + 1e-6) + 1e-12 * cur.wy2;
      if (better) {
        PAR = trial;
        BKG = btrial;
        cur = tried;
        std::swap(ycur, ytry);
        moved = true;
      } else if (!converged || tried.wd2 - cur.wd2 >= 0.1 * static_cast<double>(CHISQ)) {
        const float chisq = static_cast<float>(tried.wd2 / static_cast<double>(NPTS - NV));
        unit_write(6, "(A,G10.3,A)", " Shifts raised CHISQ to", chisq, t < HALVINGS ? " - halved" : "");
      }
    }
    if (!better) {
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
