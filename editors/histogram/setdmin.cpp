// Data limits: the minimum d-spacing, its equivalent on the histogram's axis and the estimate of
// the reflections it gives. Constants and limits come from the file, so every division is
// guarded and every count saturates instead of overflowing.
#include "editors/histogram/setdmin.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <cmath>
#include <string>

#include "editors/common/ask_field.h"
#include "editors/common/hstsel.h"
#include "editors/histogram/exc_regions.h"
#include "editors/phase/lattice.h"
#include "editors/phase/spacegroup.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/binning.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"
#include "lib/numeric/numeric.h"

namespace vorn {
namespace {

// Estimate divisors: volume M and surface S by Laue class 1-14, centring C by lattice type
// 1-7 (P, A, B, C, I, F, R).
constexpr int LAUE_M[] = {2, 4, 8, 8, 16, 6, 12, 6, 12, 12, 12, 24, 24, 24};
constexpr int LAUE_S[] = {4, 4, 6, 8, 8, 6, 6, 6, 6, 6, 6, 8, 8, 8};
constexpr int LATT_C[] = {1, 2, 2, 2, 2, 4, 3};
static_assert(std::size(LAUE_M) == 14 && std::size(LAUE_S) == 14 && std::size(LATT_C) == 7);

const float PI = 4.0f * std::atan(1.0f);

// The integer part, held within the integer range; not-a-number counts as without limit.
int saturate(float v) {
  if (std::isnan(v) || v >= 2147483648.0f) return INT_MAX;
  if (v <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(v);
}

int magnetic_count(float SC, float SD, float d) {
  if (!(d > 0.0f)) return INT_MAX;
  return saturate((SC / d + SD) / (d * d));
}

// Time of flight shows the estimate plus 10, enlarged by 10 %.
int enlarged(int n) {
  long long c = (static_cast<long long>(n) + 10) * 11 / 10;
  return static_cast<int>(std::clamp<long long>(c, INT_MIN, INT_MAX));
}

void show_estimate(int count, std::string_view axis, float d, float x, std::string_view unit) {
  unit_write(6, "(' ~',I5,' reflections for d-minimum & ',A,' of ',F6.3,' A & ',F7.3,A)", count, axis, d, x,
             unit);
}

std::string value_of(int iexp, const std::string& key) {
  std::string v;
  read_exact(iexp, key, v);
  return v;
}

// Time-of-flight constants in milliseconds.
struct Tof {
  float difc = 0, difa = 0, zero = 0;
  // d of time t; false where the denominator vanishes (DIFC 0).
  bool d_of(float t, float& d) const {
    const float X = t - zero;
    const float den = 2.0f * difa * X * difc + difc * difc * difc;
    if (den == 0.0f) return false;
    d = X * (difa * X + difc * difc) / den;
    return true;
  }
  float t_of(float d) const { return difa * (d * d) + difc * d + zero; }
};

// Energy of d at detector angle 2-theta, and back; false where a factor is 0.
bool ed_convert(float s, float x, float& y) {
  const float den = 2.0f * s * x;
  if (den == 0.0f) return false;
  y = 12.398f / den;
  return true;
}

struct Limit {
  float d = 0;
  float axis = 0;  // TOFMIN, TTHMAX or EMAX
};

// The limit goes into " NREF " and the excluded regions: an answer that makes either too
// large for its field is asked again.
bool limit_fits(const Limit& l) { return layout_fits("(F10.4,F10.3)", l.d, l.axis); }

// The question of command D or T; LIMIT_OF gives the limit an answer makes.
void ask_limit(std::string_view prompt, float& answer, const std::function<Limit(float)>& limit_of) {
  ask_real_until(prompt, 0, answer, [&](float a) { return limit_fits(limit_of(a)); });
}

Limit tof_limit(std::string_view cmd, const std::string& icons, float dmin, float tmin, float SA, float SB,
                float SC, float SD) {
  Tof tof;
  layout_read("(3F10.0)", icons, tof.difc, tof.difa, tof.zero);
  tof.difc /= 1000.0f;
  tof.difa /= 1000.0f;
  tof.zero /= 1000.0f;
  float d = std::max(dmin, 0.1f);
  float dt = 0.0f;
  if (tof.d_of(tmin, dt)) d = std::max(d, dt);
  float tofmin = tof.t_of(d);
  float previous = 0.0f;
  while (std::fabs(d - previous) / d > 0.01f) {
    show_estimate(enlarged(estimate_count(SA, SB, SC, SD, d)), "TOF-minimum", d, tofmin, " msec ");
    previous = d;
    auto limit_of = [&](float x) {
      float dd = d;
      if (cmd == "D") dd = x;
      else tof.d_of(x, dd);  // without DIFC the d-spacing stays
      dd = std::max(dd, 0.1f);
      return Limit{dd, tof.t_of(dd)};
    };
    if (cmd == "D") {
      ask_limit("Enter new minimum d-spacing (/ if OK)", d, limit_of);
    } else if (cmd == "T") {
      ask_limit("Enter new minimum TOF in msec. (/ if OK)", tofmin, limit_of);
      tof.d_of(tofmin, d);  // without DIFC the d-spacing stays
    }
    d = std::max(d, 0.1f);
    tofmin = tof.t_of(d);
  }
  return {d, tofmin};
}

// 2-theta maximum of d: 180 when d has no angle.
float cw_tthmax(float lam1, float zero, float d) {
  if (d == 0.0f) return 180.0f + zero;
  return 2.0f * ASNDEG(lam1 / (2.0f * d)) + zero;
}

Limit cw_limit(std::string_view cmd, const std::string& icons, float dmin, float SA, float SB, float SC, float SD,
               float& lam1) {
  float lam2 = 0.0f, zero = 0.0f;
  layout_read("(3F10.0)", icons, lam1, lam2, zero);
  zero = zero / 100.0f;
  float d = std::max({dmin, lam1 / 1.983f, lam2 / 1.983f});
  float tthmax = 180.0f;
  if (d != 0.0f && lam1 / (2.0f * d) < 1.0f) tthmax = 2.0f * ASNDEG(lam1 / (2.0f * d)) + zero;
  float previous = 0.0f;
  while (std::fabs(d - previous) > 0.0005f) {
    show_estimate(estimate_count(SA, SB, SC, SD, d), "2-theta maximum", d, tthmax, " deg. ");
    previous = d;
    // The d-spacing of a 2-theta maximum; an angle at the zero point gives none.
    auto d_of = [&](float tth, float dd) {
      const float s = SINDEG((std::min(tth, 165.0f) - zero) / 2.0f);
      return s != 0.0f ? lam1 / (2.0f * s) : dd;
    };
    auto limit_of = [&](float x) {
      const float dd = std::max(cmd == "D" ? x : d_of(x, d), lam1 / 1.983f);
      return Limit{dd, cw_tthmax(lam1, zero, dd)};
    };
    if (cmd == "D") {
      ask_limit("Enter new minimum d-spacing (/ if OK)", d, limit_of);
    } else if (cmd == "T") {
      ask_limit("Enter new maximum 2-theta in deg. (/ if OK)", tthmax, limit_of);
      tthmax = std::min(tthmax, 165.0f);
      d = d_of(tthmax, d);
    }
    d = std::max(d, lam1 / 1.983f);
    tthmax = cw_tthmax(lam1, zero, d);
  }
  return {d, tthmax};
}

Limit ed_limit(std::string_view cmd, const std::string& icons, float dmin, float SA, float SB, float SC, float SD) {
  float tth = 0.0f;
  layout_read("(F10.0)", icons, tth);
  const float s = SINDEG(tth / 2.0f);
  float emax = 125.0f;
  float d125 = 0.0f;
  ed_convert(s, 125.0f, d125);
  float d = std::max({dmin, d125, 0.1f});
  ed_convert(s, d, emax);  // the energy shown is that of the limit, not always 125 keV
  float previous = 0.0f;
  while (std::fabs(d - previous) > 0.0005f) {
    show_estimate(estimate_count(SA, SB, SC, SD, d), "energy maximum ", d, emax, " keV  ");
    previous = d;
    auto limit_of = [&](float x) {
      Limit l{d, emax};
      if (cmd == "D") l.d = x;
      else ed_convert(s, std::min(x, 125.0f), l.d);
      ed_convert(s, l.d, l.axis);
      return l;
    };
    if (cmd == "D") {
      ask_limit("Enter new minimum d-spacing (/ if OK)", d, limit_of);
    } else if (cmd == "T") {
      ask_limit("Enter new maximum energy in keV (/ if OK)", emax, limit_of);
      emax = std::min(emax, 125.0f);
      ed_convert(s, emax, d);
    }
    ed_convert(s, d, emax);
  }
  return {d, emax};
}

void boundary_regions(int iexp, const std::string& hst, char type, const Limit& lim, float tmin, float tmax) {
  int nexc = 0;
  if (!read_exc_count(iexp, hst, nexc)) return;
  if (nexc >= 1) {
    if (type == 'T')
      write_exc(iexp, hst, 1, 0.0f, lim.axis);
    else
      write_exc(iexp, hst, nexc, lim.axis, EXC_TOP);
    return;
  }
  // No regions yet (or a count of 0): the two boundary regions.
  write_exc_count(iexp, hst, 2);
  if (type == 'T') {
    write_exc(iexp, hst, 1, 0.0f, std::max(tmin, lim.axis));
    write_exc(iexp, hst, 2, std::min(tmax, EXC_TOP), EXC_TOP);
  } else {
    write_exc(iexp, hst, 1, 0.0f, std::max(tmin, 0.0f));
    write_exc(iexp, hst, 2, std::min(tmax, lim.axis), EXC_TOP);
  }
}

void magnetic_limit(int iexp, const std::string& hst, char type, float d, int count, float lam1, float SC,
                    float SD) {
  d = std::max(d, 1.0f);
  std::string value;
  if (read_exact(iexp, hst + "MNREF ", value) == 0) layout_read("(I5,F10.0)", value, count, d);
  float previous = 0.0f;
  while (std::fabs(d - previous) > 0.0005f) {
    unit_write(6, "(' ~',I5,' magnetic reflections for d-minimum of ',F6.3)", magnetic_count(SC, SD, d), d);
    previous = d;
    // F10.5: the default records write this value again with five decimals.
    ask_real_for_field("Enter new minimum mag. d-spacing (/ if OK)", 0, "(F10.5)", d);
    if (type == 'C') d = std::max(d, lam1 / 1.983f);
  }
  write_fields(iexp, hst + "MNREF ", "(I5,F10.4)", count, d);
}

}  // namespace

int estimate_count(float SA, float SB, float SC, float SD, float D) {
  if (!(D > 0.0f)) return INT_MAX;
  return saturate(((SB + SD) + (SA + SC) / D) / (D * D));
}

void ESTNREF(int IEXP, int IHST, Array1<float>& A, Array1<float>& B, Array1<float>& CM, Array1<float>& DM) {
  for (Array1<float>* a : {&A, &B, &CM, &DM}) {
    a->resize(MAXPHS);
    a->fill(0.0f);
  }
  const std::string key = HSTKEY(IHST) + " NPHAS";
  std::string value;
  if (read_exact(IEXP, key, value) != 0) {
    // The experiment's phase list stands in for the histogram's own.
    Array1<int> types(MAXPHS, 0);
    RDNPHAS(IEXP, types);
    value = layout_write("(9I5)", types);
    WRITEXP(IEXP, key, value);
  }
  Array1<int> flags(MAXPHS, 0);
  layout_read("(9I5)", value, flags);
  for (int p = 1; p <= MAXPHS; ++p) {
    if (flags[p] <= 0) continue;
    float cell[3] = {0, 0, 0}, ang[3] = {0, 0, 0}, rg[6], vol = 0.0f;
    layout_read("(3F10.0)", value_of(IEXP, PHSKEY(p) + "ABC   "), cell[0], cell[1], cell[2]);
    layout_read("(3F10.0)", value_of(IEXP, PHSKEY(p) + "ANGLES"), ang[0], ang[1], ang[2]);
    RDPHSYM(IEXP, p, SYMCOM, SPGSYM.SGSYM);
    const int laue = SYMCOM.LAUE, latt = SYMCOM.LATTYP;
    if (laue < 1 || laue > 14 || latt < 1 || latt > 7 || SYMCOM.UNIQAX > 3) {
      unit_write(6, "(A,I2,A)", " *** Phase ", p, " has no usable space group - left out of the estimate");
      continue;
    }
    CALCMET(cell, ang, rg, vol);
    const float F = cell[0] * cell[1] * SINDEG(ang[2]) + cell[0] * cell[2] * SINDEG(ang[1]) +
                    cell[1] * cell[2] * SINDEG(ang[0]);
    const float M = static_cast<float>(LAUE_M[laue - 1]), S = static_cast<float>(LAUE_S[laue - 1]);
    const float C = static_cast<float>(LATT_C[latt - 1]);
    const float volume_term = 4.0f * PI / 3.0f * vol / (M * C);
    const float surface_term = PI * F / (C * S);
    if (flags[p] != 3) {
      A[p] = volume_term;
      B[p] = surface_term;
    }
    if (flags[p] == 2 || flags[p] == 3) {
      CM[p] = volume_term;
      DM[p] = surface_term;
    }
  }
}

void SETDMIN(std::string_view CMD, int IEXP, int IHST, std::string_view HTYPE) {
  const std::string type = fit(HTYPE, 4), hst = HSTKEY(IHST);
  Array1<float> A, B, CM, DM;
  ESTNREF(IEXP, IHST, A, B, CM, DM);
  float SA = 0, SB = 0, SC = 0, SD = 0;
  for (int p = 1; p <= MAXPHS; ++p) {
    SA += A[p];
    SB += B[p];
    SC += CM[p];
    SD += DM[p];
  }
  const float d0 = std::cbrt(1.25f * (SA + SC) / 5000.0f);

  float tmin = 0.0f, tmax = 0.0f;
  layout_read("(5X,2F10.0)", value_of(IEXP, hst + "I ITYP"), tmin, tmax);

  int count = 0;
  float dmin = 0.0f;
  std::string field(8, ' ');
  std::string value;
  if (read_exact(IEXP, hst + " NREF ", value) == 0) {
    layout_read("(I5,F10.4,A8)", value, count, dmin, field);
  } else {
    dmin = std::max(d0, 0.25f);
    field = "    N   ";
  }

  const std::string icons = value_of(IEXP, hst + " ICONS");
  float lam1 = 0.0f;
  Limit lim;
  if (type[2] == 'T')
    lim = tof_limit(CMD, icons, dmin, tmin, SA, SB, SC, SD);
  else if (type[2] == 'C')
    lim = cw_limit(CMD, icons, dmin, SA, SB, SC, SD, lam1);
  else if (type[2] == 'E')
    lim = ed_limit(CMD, icons, dmin, SA, SB, SC, SD);
  else
    lim.d = dmin;

  write_fields(IEXP, hst + " NREF ", "(I5,F10.4,A)", count, lim.d, field);
  if (type[3] != 'D' && (type[2] == 'T' || type[2] == 'C' || type[2] == 'E'))
    boundary_regions(IEXP, hst, type[2], lim, tmin, tmax);
  if (type[2] == 'T') write_first_channel(IEXP, hst, typed_position(lim.axis, 1000.0f));
  if (SC > 0.0f) magnetic_limit(IEXP, hst, type[2], lim.d, count, lam1, SC, SD);
}

}  // namespace vorn
