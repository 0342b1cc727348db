// Full-matrix weighted least squares of the peak list and the background polynomial, by the
// bounded solver of lsq_solver.h: this file makes the model (each pass computes the pattern and
// its derivatives, peak by peak over runs of points, and hands every point to the solver's
// sums), prints the cycle lines and says how the fit ended. Positions and intensities are kept
// positive (a shift at most halves them), widths at 0 or above (held there when the fit drives
// them onto 0). A first cycle that fails or gains nothing leaves everything as it was; a later
// failure keeps the last cycle, which is then no plain success.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "programs/tanquil/fit/lsq_solver.h"
#include "programs/tanquil/fit/peakfit.h"
#include "programs/tanquil/fit/peakfit_internal.h"
#include "programs/tanquil/profiles/profiles.h"
#include "programs/tanquil/profiles/shapes.h"

namespace vorn {

namespace {

constexpr int CHUNK = 64;  // points whose profiles are computed together, peak by peak

// A refined peak parameter: place k of peak p is variable v (0-based).
struct PeakVar {
  int k;
  int v;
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

// The solver's variables into the peak table and the background, and back.
void put_variables(const Problem& q, const std::vector<double>& x, PeakTable& PAR, BkgTerms& BKG) {
  if (q.refbkg)
    for (int j = 1; j <= q.NBKG; ++j) BKG[j] = static_cast<float>(x[static_cast<std::size_t>(j - 1)]);
  for (int p = 1; p <= q.NPEAK; ++p)
    for (const PeakVar& pv : q.pvars[static_cast<std::size_t>(p - 1)])
      PAR[p][pv.k] = static_cast<float>(x[static_cast<std::size_t>(pv.v)]);
}
std::vector<double> get_variables(const Problem& q, const PeakTable& PAR, const BkgTerms& BKG) {
  std::vector<double> x(static_cast<std::size_t>(q.NV));
  if (q.refbkg)
    for (int j = 1; j <= q.NBKG; ++j) x[static_cast<std::size_t>(j - 1)] = BKG[j];
  for (int p = 1; p <= q.NPEAK; ++p)
    for (const PeakVar& pv : q.pvars[static_cast<std::size_t>(p - 1)]) x[static_cast<std::size_t>(pv.v)] = PAR[p][pv.k];
  return x;
}

// The points whose profiles a chunk computes: value and derivatives of peak p (and of its Ka2
// partner) at point i of the chunk are at [2 (p - 1) + partner][i].
struct Chunk {
  std::vector<std::array<float, CHUNK>> prof;
  std::vector<std::array<float[MAXPKPAR], CHUNK>> deriv;
};

// One pass at the parameters PAR and BKG: every point's calculated value, and its derivatives
// when the sink wants them, to the sink. Each peak's shape is prepared once: it may raise a
// parameter to the floor it uses (and write it back). False (after the message) when a peak
// has no shape.
bool pass(const Problem& q, PeakTable& PAR, const BkgTerms& BKG, LsqSink& sink) {
  if (q.NPTS < 1) return true;
  std::vector<PeakShape> shapes(q.prof == CALCPROF ? static_cast<std::size_t>(q.NPEAK) : 0);
  float prof0 = 0.0f, deriv0[MAXPKPAR];
  for (int p = 1; p <= q.NPEAK; ++p) {
    const bool known = shapes.empty()
                           ? q.prof(q.HTYPE, 100.0f * q.XF[1], q.PTYPE, &PAR[p][1], q.XF[1] - PAR[p][1], prof0, deriv0)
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
  Chunk ch;
  ch.prof.resize(2 * static_cast<std::size_t>(q.NPEAK));
  ch.deriv.resize(2 * static_cast<std::size_t>(q.NPEAK));
  const float x1 = q.XF[1];
  float xp[CHUNK], dx[CHUNK];
  for (int i = 1; i <= q.NPTS; ++i) {
    const int c = (i - 1) % CHUNK;
    if (c == 0) {
      // The profiles of every peak at the chunk's points, in the order the points take them.
      const int n = std::min(CHUNK, q.NPTS - i + 1);
      for (int j = 0; j < n; ++j) xp[j] = 100.0f * q.XF[i + j];
      for (int p = 1; p <= q.NPEAK; ++p)
        for (int partner = 0; partner <= (q.ka2 ? 1 : 0); ++partner) {
          const float pos = partner == 0 ? PAR[p][1] : P2[static_cast<std::size_t>(p - 1)];
          for (int j = 0; j < n; ++j) dx[j] = q.XF[i + j] - pos;
          const std::size_t at = static_cast<std::size_t>(2 * (p - 1) + partner);
          float* value = ch.prof[at].data();
          float(*d)[MAXPKPAR] = ch.deriv[at].data();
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
    // The point's derivatives, made where the sink keeps them.
    double* der = sink.row();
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
      const float PROF = ch.prof[at][static_cast<std::size_t>(c)];
      const float* deriv = ch.deriv[at][static_cast<std::size_t>(c)];
      ycal += PROF * inten;
      const std::vector<PeakVar>& vars = q.pvars[static_cast<std::size_t>(p - 1)];
      if (!q.ka2) {
        for (const PeakVar& pv : vars)
          der[static_cast<std::size_t>(pv.v)] = pv.k == 2 ? deriv[1] : deriv[pv.k - 1] * inten;
        continue;
      }
      const float PROF2 = ch.prof[at + 1][static_cast<std::size_t>(c)];
      const float* deriv2 = ch.deriv[at + 1][static_cast<std::size_t>(c)];
      ycal += PROF2 * q.KRATIO * inten;
      for (const PeakVar& pv : vars) {
        const float d1 = pv.k == 2 ? deriv[1] : deriv[pv.k - 1] * inten;
        const float d2 = pv.k == 2 ? q.KRATIO * deriv2[1] : q.KRATIO * deriv2[pv.k - 1] * inten;
        der[static_cast<std::size_t>(pv.v)] = d1 + d2;
      }
    }
    sink.add(ycal);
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


// Whether a peak's position lies within the fitted points.
bool in_range(const Problem& q, float x) {
  if (q.NPTS < 1) return true;
  const float lo = std::min(q.XF[1], q.XF[q.NPTS]), hi = std::max(q.XF[1], q.XF[q.NPTS]);
  return x >= lo && x <= hi;
}

// Place of the parameter called name in the layout; 0 when it has none.
int place(const Problem& q, std::string_view name) {
  if (q.lay)
    for (int k = 3; k <= q.lay->npar; ++k)
      if (name == q.lay->names[k - 1]) return k;
  return 0;
}

// How far a held width is tried off its bound, from the peak's full width at half maximum (its
// sig and gam) at the point, never from the derivative at the bound: that vanishes for an asy
// of 0 (a shift of the position) and is the floor's for a sig of 0. A quarter of that width,
// and at least one point spacing, as a length for asy and gam and as a variance for sig; 0
// (one esd) for the other widths.
double trial_distance(const Problem& q, const PeakTable& PAR, int p, int k) {
  if (!q.lay || q.NPTS < 2) return 0.0;
  const char kind = q.HTYPE.size() >= 3 ? q.HTYPE[2] : ' ';
  const double unit = kind == 'C' ? 100.0 : kind == 'T' ? 1000.0 : 1.0;  // of the widths, per position unit
  const double step = unit * std::fabs(static_cast<double>(q.XF[2]) - static_cast<double>(q.XF[1]));
  const int ksig = place(q, "sig"), kgam = place(q, "gam");
  const double sig = ksig > 0 ? std::max(static_cast<double>(PAR[p][ksig]), 0.0) : 0.0;
  const double gam = kgam > 0 ? std::max(static_cast<double>(PAR[p][kgam]), 0.0) : 0.0;
  const double quarter = std::max(0.25 * (GFWHM * std::sqrt(sig) + gam), step);
  const std::string_view name = q.lay->names[k - 1];
  if (name == "asy" || name == "gam") return quarter;
  if (name == "sig") return (quarter / GFWHM) * (quarter / GFWHM);
  return 0.0;
}

// The widest esd a variable can have and still be determined by the fitted points: the range
// for a position, and for the lengths asy and gam of constant wavelength the range in their
// unit; 0 for no such limit.
float widest_esd(const Problem& q, int k) {
  if (q.NPTS < 2) return 0.0f;
  const float range = std::fabs(q.XF[q.NPTS] - q.XF[1]);
  if (k == 1) return range;
  const char kind = q.HTYPE.size() >= 3 ? q.HTYPE[2] : ' ';
  if (kind == 'C' && q.lay && k <= q.lay->npar &&
      (std::string_view(q.lay->names[k - 1]) == "asy" || std::string_view(q.lay->names[k - 1]) == "gam"))
    return 100.0f * range;
  return 0.0f;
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
  const std::size_t nv = static_cast<std::size_t>(NV);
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

  // Positions and intensities stay positive, widths at 0 or above, held there by the fit.
  LsqSetup setup;
  setup.npts = NPTS;
  setup.y = NPTS > 0 ? &YF[1] : nullptr;
  setup.w = NPTS > 0 ? &WF[1] : nullptr;
  setup.lower.assign(nv, -HUGE_VAL);
  setup.hold.assign(nv, 0);
  // Far from the fit (an intensity of 1) the background and intensities go first.
  setup.lead.assign(nv, 1);
  for (int p = 1; p <= NPEAK; ++p)
    for (const PeakVar& pv : q.pvars[static_cast<std::size_t>(p - 1)]) {
      setup.lower[static_cast<std::size_t>(pv.v)] = 0.0;
      setup.hold[static_cast<std::size_t>(pv.v)] = held_at_bound(pv.k, 0.0f);
      setup.lead[static_cast<std::size_t>(pv.v)] = pv.k == 2;
    }
  PeakTable work = PAR;
  BkgTerms bwork = BKG;
  setup.trial = [&](std::size_t v, const std::vector<double>& x) {
    put_variables(q, x, work, bwork);
    for (int p = 1; p <= NPEAK; ++p)
      for (const PeakVar& pv : q.pvars[static_cast<std::size_t>(p - 1)])
        if (static_cast<std::size_t>(pv.v) == v) return trial_distance(q, work, p, pv.k);
    return 0.0;
  };
  setup.refused = [&](int p) {
    std::vector<int> keep;  // the position of the peak a try takes out of the range
    if (p >= 1 && p <= NPEAK)
      for (const PeakVar& pv : q.pvars[static_cast<std::size_t>(p - 1)])
        if (pv.k == 1) keep.push_back(pv.v);
    return keep;
  };
  setup.damping = [](double chisq) { return static_cast<double>(peak_damping(static_cast<float>(chisq))); };
  // A peak whose position lay within the fitted points stays there: a try that takes it out
  // is refused with the peak's number.
  std::vector<char> inside(static_cast<std::size_t>(NPEAK) + 1);
  for (int p = 1; p <= NPEAK; ++p) inside[static_cast<std::size_t>(p)] = in_range(q, PAR[p][1]);
  const LsqModel model = [&](std::vector<double>& x, LsqSink& sink) {
    put_variables(q, x, work, bwork);
    for (int p = 1; p <= NPEAK; ++p)
      if (inside[static_cast<std::size_t>(p)] && !in_range(q, work[p][1])) return p;
    if (!pass(q, work, bwork, sink)) return -1;
    x = get_variables(q, work, bwork);  // the values computed with, floors included
    return 0;
  };
  LsqSolver solver(setup, model);
  if (const int code = solver.start(get_variables(q, PAR, BKG)); code != 0) {
    if (code > 0) unit_write_line(6, " Refinement terminated because of problems");
    give_up(std::vector<float>(static_cast<std::size_t>(NPTS)));
    return;
  }
  const std::vector<float> y0 = solver.values();

  // The parameters and esds of the solver's point; a width on its bound is held there, with
  // esd 0, and said so.
  auto adopt = [&] {
    put_variables(q, solver.x(), PAR, BKG);
    const std::vector<double>& E = solver.esd();
    const std::vector<char> held = solver.held();
    if (refbkg)
      for (int j = 1; j <= NBKG; ++j) BKGESD[j] = static_cast<float>(E[static_cast<std::size_t>(j - 1)]);
    for (int p = 1; p <= NPEAK; ++p) {
      for (int k = 1; k <= MAXPKPAR; ++k) ESD[p][k] = 0.0f;
      for (const PeakVar& pv : q.pvars[static_cast<std::size_t>(p - 1)]) {
        const std::size_t v = static_cast<std::size_t>(pv.v);
        ESD[p][pv.k] = held[v] ? 0.0f : static_cast<float>(E[v]);
        if (held[v]) unit_write(6, "(3A)", " ", variable_name(q, pv.v), " held at its bound");
      }
    }
  };

  bool moved = false;
  int converged = 0;  // the cycle whose shifts were negligible
  for (int c = 1; c <= NCYC; ++c) {
    // An empty or zero pattern leaves the indices at 0 rather than dividing by zero.
    double wy2 = 0.0, dy = 0.0, ysum = 0.0;
    const std::vector<float>& yc = solver.values();
    for (int i = 1; i <= NPTS; ++i) {
      const float YO = YF[i], R = YO - yc[static_cast<std::size_t>(i - 1)];
      const double w = WF[i], yo = YO;
      wy2 += w * yo * yo;
      dy += std::fabs(static_cast<double>(R));
      ysum += yo;
    }
    const double wd2 = solver.wd2();
    const float RP = ysum != 0.0 ? static_cast<float>(100.0 * dy / ysum) : 0.0f;
    const float RWP = wy2 > 0.0 ? static_cast<float>(100.0 * std::sqrt(wd2 / wy2)) : 0.0f;
    const float CHISQ = static_cast<float>(solver.chisq());
    const float DAMP = peak_damping(CHISQ);
    unit_write(6, "(' Cycle',I4,' RP= ',G10.3,' RPW= ',G10.3,' CHISQ= ',G10.3,' DAMP= ',F6.4)", c, RP, RWP,
               CHISQ, DAMP);

    const LsqCycle r = solver.cycle();
    if (r.end == LsqEnd::failed) {
      give_up(y0);
      return;
    }
    if (r.end == LsqEnd::singular) {
      unit_write(6, "(/I5,' Columns of the ',I5,' Column matrix are 0.0')", r.zeroed, r.order);
      for (int v : r.dropped) {
        unit_write(6, "(9X,'Variable A(',I2,') was deleted from the L.S.')", v + 1);
        unit_write(6, "(11X,3A)", "(", variable_name(q, v), ")");
      }
      unit_write_line(6, " Refinement terminated because of problems");
      if (!moved) {
        give_up(y0);
        return;
      }
      // The cycles before it stand, but the fit is no plain success.
      unit_write(6, "(A,I4,A,I4,A)", " Refinement stopped in cycle", c, ": the results of cycle", c - 1,
                 " are kept");
      keep_calculated(solver.values());
      IERR = 2;
      return;
    }
    if (r.first_tried && !r.first_taken && r.end != LsqEnd::converged) {
      if (r.first_refused > 0 && r.first_refused <= NPEAK)
        unit_write(6, "(A,I3,A)", " Shifts took peak", r.first_refused, " out of the fitted range");
      else if (r.first_refused == 0 && r.first_chisq > r.chisq)
        unit_write(6, "(A,G10.3)", " Shifts raised CHISQ to", static_cast<float>(r.first_chisq));
    }
    moved = moved || r.moved;
    adopt();
    if (r.end == LsqEnd::converged && converged == 0) converged = c;
    if (r.end == LsqEnd::no_descent) {
      if (!moved) {
        unit_write_line(6, " No shifts improved the fit: peaks and background are left as they were");
        give_up(y0);
        return;
      }
      unit_write(6, "(A,I4,A)", " No shifts of cycle", c, " improved the fit: the refinement ends here");
      break;
    }
  }
  keep_calculated(solver.values());
  if (converged > 0) unit_write(6, "(A,I4)", " Refinement converged in cycle", converged);
  // A variable whose esd is wider than the points fitted is not determined by them.
  for (int p = 1; p <= NPEAK; ++p)
    for (const PeakVar& pv : q.pvars[static_cast<std::size_t>(p - 1)]) {
      const float widest = widest_esd(q, pv.k);
      if (widest > 0.0f && !(ESD[p][pv.k] <= widest)) {
        unit_write(6, "(3A)", " ", variable_name(q, pv.v), " is not determined: its esd is wider than the fitted range");
        IERR = 2;
      }
    }
}

void REFPKS(std::string_view HTYPE, float WAVE1, float WAVE2, float KRATIO, float ZERO, int NPTS,
            const Array1<float>& XF, const Array1<float>& YF, const Array1<float>& WF, Array1<float>& YC,
            int NBKG, BkgTerms& BKG, BkgTerms& BKGESD, char BREF, int NPEAK, int PTYPE, PeakTable& PAR,
            const Fixed1<std::string, MAXPEAK>& PFLAG, PeakTable& ESD, int& IERR) {
  refine_peaks(CALCPROF, HTYPE, WAVE1, WAVE2, KRATIO, ZERO, NPTS, XF, YF, WF, YC, NBKG, BKG, BKGESD, BREF, NPEAK, PTYPE,
               PAR, PFLAG, ESD, IERR);
}

}  // namespace vorn
