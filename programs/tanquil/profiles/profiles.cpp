// CALCPROF: picks the shape by kind and profile type and converts the position unit.
#include "programs/tanquil/profiles/profiles.h"

#include <algorithm>
#include <new>

#include "lib/base/units.h"
#include "programs/tanquil/profiles/shapes.h"

namespace vorn {

namespace {

// Time of flight: positions in ms, the shapes in microseconds.
bool tof_profile(int ptype, double PAR[10], double dx, double& prof, double d[10]) {
  // Positions arrive in ms and the time-of-flight shapes work in microseconds, so DX = 0.002 ms
  // reaches them as x = 2.
  const double x = 1000.0 * dx;
  switch (ptype) {
    case 1:
      CALCTOFA(x, PAR[2], PAR[3], PAR[4], prof, d[0], d[2], d[3], d[4]);
      break;
    case 2:
      CALCTOFB(PAR[2], PAR[3], PAR[4], PAR[5], PAR[6], x, prof, d[0], d[2], d[3], d[4], d[5], d[6]);
      break;
    case 3:
    case 4:
    case 5: {
      CALCTOFC(x, PAR[2], PAR[3], PAR[4], PAR[5], prof, d[0], d[2], d[3], d[4], d[5]);
      break;
    }
    default:
      return false;
  }
  // Chain rule for the unit change: the shape's position derivative is per microsecond, and
  // multiplying by 1000 makes it per ms. Only d[0] carries the position, so no other slot is
  // scaled.
  d[0] *= 1000.0;
  return true;
}

// Constant wavelength: positions in degrees, the shapes in hundredths of a degree.
bool cw_profile(bool xray, int ptype, double XP, const double PAR[10], double dx, double& prof, double d[10]) {
  // Degrees to hundredths of a degree: DX = 0.05 reaches the shape as x = 5, and d[0] is scaled
  // back by 100 below.
  const double x = 100.0 * dx;
  if (ptype == 1) {
    CALCGASY(x, PAR[2], PAR[3], prof, d[0], d[2], d[3]);
  } else if (ptype == 2) {
    CALCPVAS(x, PAR[2], PAR[3], PAR[4], prof, d[0], d[2], d[3], d[4]);
  } else if (ptype == 3 || ptype == 4 || (xray && ptype == 5)) {
    CALCPVAX(x, XP, PAR[2], PAR[3], PAR[4], PAR[5], prof, d[0], d[2], d[3], d[4], d[5]);
  } else {
    return false;
  }
  d[0] *= 100.0;
  return true;
}

bool ed_profile(int ptype, const double PAR[10], double dx, double& prof, double d[10]) {
  if (ptype == 1) {
    CALCGAUS(dx, PAR[2], prof, d[0], d[2]);
  } else if (ptype == 2) {
    double ddx = 0;
    // CALCPV returns the derivative with respect to DX, while CALCGAUS's DPOS is its negative.
    // Flipping the sign gives d[0] the same meaning for both energy-dispersive types.
    CALCPV(dx, PAR[2], PAR[3], prof, ddx, d[2], d[3]);
    d[0] = -ddx;
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool calc_profile(std::string_view HTYPE, double XP, int PTYPE, double PAR[10], double DX, double& PROF,
                  double DERIV[10]) {
  PROF = 0;
  for (int i = 0; i < 10; ++i) DERIV[i] = 0;
  bool known = false;
  if (HTYPE.size() >= 3) {
    const std::string_view kind = HTYPE.substr(1, 2);
    // Any third character 'T' selects time of flight, whatever the second character is. The
    // constant-wavelength and energy-dispersive kinds are matched on characters 1 and 2 together.
    if (HTYPE[2] == 'T')
      known = tof_profile(PTYPE, PAR, DX, PROF, DERIV);
    else if (kind == "NC" || kind == "XC")
      known = cw_profile(kind == "XC", PTYPE, XP, PAR, DX, PROF, DERIV);
    else if (kind == "XE")
      known = ed_profile(PTYPE, PAR, DX, PROF, DERIV);
  }
  // A shape may have written partial results before returning false, so the outputs are cleared
  // again to leave only zeros.
  if (!known) {
    unit_write(6, "(' **** Unknown peak shape function',I3,' - Programmer error ****')", PTYPE);
    PROF = 0;
    for (int i = 0; i < 10; ++i) DERIV[i] = 0;
  }
  // DERIV[1] equals PROF on every return, including 0 when the shape is unknown.
  DERIV[1] = PROF;
  return known;
}

bool CALCPROF(std::string_view HTYPE, float XP, int PTYPE, float PAR[10], float DX, float& PROF,
              float DERIV[10]) {
  double par[10], deriv[10], prof = 0;
  for (int i = 0; i < 10; ++i) par[i] = PAR[i];
  const bool known = calc_profile(HTYPE, XP, PTYPE, par, DX, prof, deriv);
  // Only a raised gam comes back; the other parameters keep their exact float values.
  for (int i = 0; i < 10; ++i)
    if (par[i] != static_cast<double>(PAR[i])) PAR[i] = static_cast<float>(par[i]);
  PROF = static_cast<float>(prof);
  for (int i = 0; i < 10; ++i) DERIV[i] = static_cast<float>(deriv[i]);
  return known;
}

static_assert(sizeof(PvWidths) <= 128 && alignof(PvWidths) <= alignof(double), "the kept widths fit their place");

bool PeakShape::prepare(std::string_view HTYPE, int PTYPE, float PAR[10]) {
  for (int i = 0; i < 4; ++i) htype_[i] = static_cast<std::size_t>(i) < HTYPE.size() ? HTYPE[static_cast<std::size_t>(i)] : ' ';
  ptype_ = PTYPE;
  // One point through CALCPROF: the floors are written back and a missing shape reported.
  float prof = 0.0f, deriv[10];
  // The probe at XP = 0 and DX = 0 runs before par_ is filled, so par_ takes any values CALCPROF
  // wrote back into PAR.
  if (!CALCPROF(HTYPE, 0.0f, PTYPE, PAR, 0.0f, prof, deriv)) return false;
  for (int i = 0; i < 10; ++i) par_[i] = PAR[i];
  // Constant-wavelength pseudo-Voigt with asymmetry: its widths are the same at every point.
  const std::string_view kind(htype_ + 1, 2);
  mixed_ = (kind == "NC" || kind == "XC") && PTYPE == 2;
  // Placement new builds the widths in the raw buffer mix_, and the static_assert above checks
  // that they fit. mix_ holds a live object only while mixed_ is true, which is the only case in
  // which at() and at_points read it.
  if (mixed_) new (mix_) PvWidths(pv_widths(par_[3], par_[4]));
  return true;
}

void PeakShape::at(float XP, float DX, float& PROF, float DERIV[10]) const {
  double deriv[10] = {}, prof = 0;
  if (mixed_) {
    // cw_profile and calc_profile, step by step, with the widths kept.
    const PvWidths& w = *std::launder(reinterpret_cast<const PvWidths*>(mix_));
    const double x = 100.0 * static_cast<double>(DX);
    // par_[2] is the asymmetry and par_[4] is gam. deriv[5..9] keep their zero initialisation,
    // just as calc_profile would leave them.
    CALCPVAS_MIXED(x, par_[2], w, par_[4], prof, deriv[0], deriv[2], deriv[3], deriv[4]);
    deriv[0] *= 100.0;
    deriv[1] = prof;
  } else {
    double par[10];
    for (int i = 0; i < 10; ++i) par[i] = par_[i];
    calc_profile(std::string_view(htype_, 4), XP, ptype_, par, DX, prof, deriv);
  }
  PROF = static_cast<float>(prof);
  for (int i = 0; i < 10; ++i) DERIV[i] = static_cast<float>(deriv[i]);
}

void PeakShape::at_points(int N, const float* XP, const float* DX, float* PROF, float (*DERIV)[10]) const {
  constexpr int CH = 64;
  // The runs are CH points long because they must fit the fixed stack buffers below and
  // pv_symmetric_points' own blocks.
  for (int first = 0; first < N; first += CH) {
    const int n = std::min(CH, N - first);
    // A pseudo-Voigt without asymmetry: at()'s steps for the whole run of points.
    if (mixed_ && par_[2] == 0) {
      double dx[CH], prof[CH], der[CH][4];
      for (int i = 0; i < n; ++i) dx[i] = 100.0 * static_cast<double>(DX[first + i]);
      const PvWidths& w = *std::launder(reinterpret_cast<const PvWidths*>(mix_));
      // A false return means the total width or the mixed FWHM is too small for the batched
      // formulas; the run then goes point by point through at().
      if (pv_symmetric_points(n, dx, w, par_[4], prof, der)) {
        for (int i = 0; i < n; ++i) {
          float* d = DERIV[first + i];
          PROF[first + i] = static_cast<float>(prof[i]);
          d[0] = static_cast<float>(der[i][0] * 100.0);
          d[1] = PROF[first + i];
          // der columns 1..3 are the asymmetry, sig and gam derivatives, landing in DERIV slots
          // 2..4 as in the single-point path.
          for (int k = 0; k < 3; ++k) d[k + 2] = static_cast<float>(der[i][k + 1]);
          for (int k = 5; k < 10; ++k) d[k] = 0.0f;
        }
        continue;
      }
    }
    for (int i = first; i < first + n; ++i) at(XP[i], DX[i], PROF[i], DERIV[i]);
  }
}

}  // namespace vorn
