// Full-matrix weighted least squares of the peak list and the background polynomial: each cycle
// computes the pattern and its derivatives once per point and peak, accumulates the normal
// equations over the derivatives that are not zero, solves them with the scaled normal-matrix
// routines and applies damped shifts that keep every peak parameter from going negative.
#include <algorithm>
#include <cmath>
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

// A refined peak parameter: place k of peak p is variable v (0-based).
struct PeakVar {
  int k;
  int v;
};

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
  int NV = refbkg ? NBKG : 0;
  std::vector<std::vector<PeakVar>> pvars(static_cast<std::size_t>(NPEAK));
  for (int p = 1; p <= NPEAK; ++p) {
    const std::string& flag = PFLAG[p];
    for (int k = 1; k <= npar; ++k)
      if (static_cast<std::size_t>(k) <= flag.size() && flag[static_cast<std::size_t>(k - 1)] == 'Y')
        pvars[static_cast<std::size_t>(p - 1)].push_back({k, NV++});
  }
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

  const bool ka2 = cols(HTYPE, 2, 3) == "XC" && WAVE2 > 0.0f;
  const std::size_t nv = static_cast<std::size_t>(NV);
  std::vector<float> A(nv * (nv + 1) / 2), B(nv), DER(nv), S(nv), W(nv), val(nv), P2(static_cast<std::size_t>(NPEAK));
  std::vector<int> IPIV(nv), idx(nv);
  // Offset of A(j, 0) for 0-based j, so that A(j, l), l >= j, is at rowbase[j] + l.
  std::vector<std::ptrdiff_t> rowbase(nv);
  for (std::size_t j = 0; j < nv; ++j)
    rowbase[j] = static_cast<std::ptrdiff_t>(j * (2 * nv - j + 1) / 2) - static_cast<std::ptrdiff_t>(j);

  float deriv[MAXPKPAR], deriv2[MAXPKPAR];
  for (int c = 1; c <= NCYC; ++c) {
    std::fill(A.begin(), A.end(), 0.0f);
    std::fill(B.begin(), B.end(), 0.0f);
    float SUMWY2 = 0.0f, SUMDY = 0.0f, SUMY = 0.0f, SUMWD2 = 0.0f;
    // The Ka2 partner of each peak: its position follows the Ka1 position.
    if (ka2)
      for (int p = 1; p <= NPEAK; ++p) {
        float dd = 0.0f;
        const float D = CALCDSP("PXC", 1.0f, 0.0f, 100.0f * ZERO, WAVE1, 100.0f * PAR[p][1], dd);
        P2[static_cast<std::size_t>(p - 1)] = CALCPKPOS("PXC", 1.0f, 0.0f, 100.0f * ZERO, WAVE2, D) / 100.0f;
      }
    const float x1 = NPTS > 0 ? XF[1] : 0.0f;
    for (int i = 1; i <= NPTS; ++i) {
      const float x = XF[i];
      float ycal = 0.0f;
      float h = 1.0f;
      for (int k = 1; k <= NBKG; ++k) {
        if (k > 1) h = h * (x - x1);
        ycal += h * BKG[k];
        if (refbkg) DER[static_cast<std::size_t>(k - 1)] = h;
      }
      for (int p = 1; p <= NPEAK; ++p) {
        float* par = &PAR[p][1];
        const float inten = PAR[p][2];
        float PROF = 0.0f;
        if (!prof(HTYPE, 100.0f * x, PTYPE, par, x - PAR[p][1], PROF, deriv)) {
          unit_write_line(6, " Refinement terminated because of problems");
          IERR = 1;
          return;
        }
        ycal += PROF * inten;
        const std::vector<PeakVar>& vars = pvars[static_cast<std::size_t>(p - 1)];
        for (const PeakVar& pv : vars)
          DER[static_cast<std::size_t>(pv.v)] = pv.k == 2 ? deriv[1] : deriv[pv.k - 1] * inten;
        if (ka2) {
          float PROF2 = 0.0f;
          prof(HTYPE, 100.0f * x, PTYPE, par, x - P2[static_cast<std::size_t>(p - 1)], PROF2, deriv2);
          ycal += PROF2 * KRATIO * inten;
          for (const PeakVar& pv : vars)
            DER[static_cast<std::size_t>(pv.v)] += pv.k == 2 ? KRATIO * deriv2[1] : KRATIO * deriv2[pv.k - 1] * inten;
        }
      }
      YC[i] = ycal;
      const float Wt = WF[i], YO = YF[i], R = YO - ycal;
      SUMWY2 += Wt * YO * YO;
      SUMDY += std::fabs(R);
      SUMY += YO;
      SUMWD2 += Wt * R * R;
      // Only the derivatives that are not zero take part in the sums.
      int nz = 0;
      for (std::size_t v = 0; v < nv; ++v)
        if (DER[v] != 0.0f) {
          idx[static_cast<std::size_t>(nz)] = static_cast<int>(v);
          val[static_cast<std::size_t>(nz)] = DER[v];
          ++nz;
        }
      if (nz == NV) {
        // Every derivative counts: whole rows, which the compiler can run in vector registers.
        for (std::size_t j = 0; j < nv; ++j) {
          const float dj = DER[j];
          float* row = A.data() + rowbase[j];
          for (std::size_t l = j; l < nv; ++l) row[l] += dj * DER[l] * Wt;
          B[j] += dj * Wt * R;
        }
      } else {
        for (int a = 0; a < nz; ++a) {
          const std::size_t j = static_cast<std::size_t>(idx[static_cast<std::size_t>(a)]);
          const float dj = val[static_cast<std::size_t>(a)];
          float* row = A.data() + rowbase[j];
          for (int b = a; b < nz; ++b) row[idx[static_cast<std::size_t>(b)]] += dj * val[static_cast<std::size_t>(b)] * Wt;
          B[j] += dj * Wt * R;
        }
      }
    }

    // An empty or zero pattern leaves the indices at 0 rather than dividing by zero.
    const float RP = SUMY != 0.0f ? 100.0f * SUMDY / SUMY : 0.0f;
    const float RWP = SUMWY2 > 0.0f ? 100.0f * std::sqrt(SUMWD2 / SUMWY2) : 0.0f;
    const float CHISQ = SUMWD2 / static_cast<float>(NPTS - NV);
    const float DAMP = peak_damping(CHISQ);
    unit_write(6, "(' Cycle',I4,' RP= ',G10.3,' RPW= ',G10.3,' CHISQ= ',G10.3,' DAMP= ',F6.4)", c, RP, RWP,
               CHISQ, DAMP);

    float DLOG = 0.0f;
    SCALNM(NV, 0, 1.0f, A.data(), B.data(), S.data());
    SOLVNM(NV, A.data(), B.data(), DLOG, IPIV.data(), 1, W.data(), 0);
    UNSCLNM(NV, 0, 1.0f, S.data(), A.data(), B.data());

    if (IPIV[0] > 0) {
      // Replay the row interchanges to name the variables that were dropped.
      std::vector<int> LIST(nv);
      for (std::size_t j = 0; j < nv; ++j) LIST[j] = static_cast<int>(j) + 1;
      for (std::size_t j = 2; j <= nv; ++j)
        if (IPIV[j - 1] > 0 && IPIV[j - 1] <= NV) std::swap(LIST[j - 2], LIST[static_cast<std::size_t>(IPIV[j - 1] - 1)]);
      for (int j = NV - std::min(IPIV[0], NV) + 1; j <= NV; ++j)
        unit_write(6, "(9X,'Variable A(',I2,') was deleted from the L.S.')", LIST[static_cast<std::size_t>(j - 1)]);
      unit_write_line(6, " Refinement terminated because of problems");
      IERR = 1;
      return;
    }

    const float SIGFAC = std::sqrt(CHISQ);
    auto esd = [&](int v) {
      const float d = A[static_cast<std::size_t>(rowbase[static_cast<std::size_t>(v)] + v)];
      return SIGFAC * std::sqrt(std::max(d, 0.0f));
    };
    if (refbkg)
      for (int j = 1; j <= NBKG; ++j) {
        BKG[j] += DAMP * B[static_cast<std::size_t>(j - 1)];
        BKGESD[j] = esd(j - 1);
      }
    for (int p = 1; p <= NPEAK; ++p) {
      for (int k = 1; k <= MAXPKPAR; ++k) ESD[p][k] = 0.0f;
      for (const PeakVar& pv : pvars[static_cast<std::size_t>(p - 1)]) {
        PAR[p][pv.k] = shifted_peak_value(PAR[p][pv.k], DAMP * B[static_cast<std::size_t>(pv.v)]);
        ESD[p][pv.k] = esd(pv.v);
      }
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
