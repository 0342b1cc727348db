// One peak's parameters: the editors of the four kinds of data (list, change values, set flags)
// and the start values of a new peak's shape from the instrument profile coefficients.
#include <cmath>
#include <string>

#include "lib/base/layout.h"
#include "lib/base/units.h"
#include "lib/dialog/dialog.h"
#include "lib/numeric/numeric.h"
#include "programs/tanquil/fit/peakfit.h"
#include "programs/tanquil/fit/peakfit_internal.h"

namespace vorn {

namespace {

// Writes one output line per nonzero entry of lay.lines. k numbers the parameters from 1 across
// all lines, so PAR is read 1-based while the flag of parameter k is PFLAG character k-1. For
// constant-wavelength type 1 (lines {2, 2}) this puts #1 and #2 on the first line and #3 and #4 on
// the second.
void list_peak(char kind, int ptype, const PeakLayout& lay, const PeakPar& par, const std::string& flag) {
  const bool tof = kind == 'T';
  int k = 1;
  for (int n : lay.lines) {
    if (n == 0) break;
    std::string line;
    for (int j = 0; j < n && k <= lay.npar; ++j, ++k) {
      // Time-of-flight types 2 and up put a space before the parenthesis; the time-of-flight
      // position is written with one more digit than other values.
      line += layout_write("(A,I1,3A)", " #", k, tof && ptype >= 2 ? " (" : "(", lay.names[k - 1], ") = ");
      line += layout_write(tof && k == 1 ? "(1PE12.5)" : "(1PE12.4)", par[k]);
      line += ' ';
      line += flag[static_cast<std::size_t>(k - 1)];
    }
    unit_write_line(6, line);
  }
}

void change_peak(const PeakLayout& lay, PeakPar& par) {
  for (int g = 0; g < lay.ngroup; ++g) {
    const PeakGroup& grp = lay.group[g];
    // The group's first value may follow on the current line; a '/' left there is not kept.
    for (int j = 0; j < grp.count; ++j) ASKREAL(grp.change[j], j == 0 ? -1 : 1, par[grp.first + j]);
  }
}

// Edits a copy so that a '/' answer can be told apart from a flag, and copies back only characters
// that are not '/'. Each prompt offers the current flag. A '/' ends only its own group: for pos,
// int and alp, answering Y then '/' sets pos to Y and leaves int and alp, and the next group is
// still asked.
void flag_peak(const PeakLayout& lay, std::string& flag) {
  std::string work = flag;
  for (int g = 0; g < lay.ngroup; ++g) {
    const PeakGroup& grp = lay.group[g];
    for (int j = 0; j < grp.count; ++j) {
      const std::size_t at = static_cast<std::size_t>(grp.first + j - 1);
      std::string answer(1, work[at]);
      ASKSTR(grp.flags[j], 1, answer);
      work[at] = answer[0];
      if (answer[0] == '/') break;  // the rest of the group stays as it was
    }
  }
  for (std::size_t k = 0; k < flag.size(); ++k)
    if (work[k] != '/') flag[k] = work[k];
}

// An unknown mode, or a type without a layout, writes a message and changes nothing, except that
// mode C then sets PTYPE to 0. Otherwise PFLAG is made exactly MAXPKPAR characters, padded with
// blanks, so every flag index of the layout is in range, and NPAR is set in every mode.
void edit_peak(char kind, char MODE, int& NPAR, int& PTYPE, PeakPar& PAR, std::string& PFLAG) {
  if (MODE != 'L' && MODE != 'C' && MODE != 'V') {
    unit_write_line(6, " ****** Illegal option - Programming ERROR ******");
    return;
  }
  const PeakLayout* lay = peak_layout(kind, PTYPE);
  if (!lay) {
    unit_write_line(6, kind == 'T' ? " Profile option not installed" : " Profile function not installed");
    if (MODE == 'C') PTYPE = 0;
    return;
  }
  PFLAG.resize(MAXPKPAR, ' ');
  NPAR = lay->npar;
  switch (MODE) {
    case 'L': list_peak(kind, PTYPE, *lay, PAR, PFLAG); break;
    case 'C': change_peak(*lay, PAR); break;
    default: flag_peak(*lay, PFLAG); break;
  }
}

// x / y, and 0 where the coefficients or the angle leave no finite value.
float over(float x, float y) { return y != 0.0f ? x / y : 0.0f; }
float inverse_or_zero(float y) { return over(1.0f, y); }

// θ is half of POS in degrees: t = tan θ, c = cos θ and k = 1/tan 2θ. Types 3 and 5 take S/L and
// H/L from C[7] and C[8]; type 4 takes them from C[10] and C[11] and drops the tan term of gam.
// For POS = 60 with C[1] = C[2] = C[3] = 1, type 1 gets sig = 1/3 + 0.577 + 1 ≈ 1.91. Other types
// leave NPAR and PAR unchanged.
void start_cw(int PTYPE, const ProfileCoefs& C, int& NPAR, PeakPar& PAR, float POS) {
  const float t = TANDEG(POS / 2.0f);
  const float c = COSDEG(POS / 2.0f);
  const float k = inverse_or_zero(TANDEG(POS));
  switch (PTYPE) {
    case 1:
      NPAR = 4;
      PAR[3] = C[4] * k;
      PAR[4] = C[1] * (t * t) + C[2] * t + C[3];
      break;
    case 2:
      NPAR = 5;
      PAR[3] = C[7] * k;
      PAR[4] = over(C[9], c * c) + C[1] * (t * t) + C[2] * t + C[3];
      PAR[5] = over(C[4], c) + C[5] * t;
      break;
    case 3:
    case 5:
      NPAR = 6;
      PAR[3] = C[7];
      PAR[4] = C[8];
      PAR[5] = over(C[4], c * c) + C[1] * (t * t) + C[2] * t + C[3];
      PAR[6] = over(C[5], c) + C[6] * t;
      break;
    case 4:
      NPAR = 6;
      PAR[3] = C[10];
      PAR[4] = C[11];
      PAR[5] = over(C[4], c * c) + C[1] * (t * t) + C[2] * t + C[3];
      PAR[6] = over(C[5], c);
      break;
    default: break;
  }
}

}  // namespace

void EDTPKNT(char MODE, int& NPAR, int& PTYPE, PeakPar& PAR, std::string& PFLAG) {
  edit_peak('T', MODE, NPAR, PTYPE, PAR, PFLAG);
}
void EDTPKNC(char MODE, int& NPAR, int& PTYPE, PeakPar& PAR, std::string& PFLAG) {
  edit_peak('C', MODE, NPAR, PTYPE, PAR, PFLAG);
}
void EDTPKXC(char MODE, int& NPAR, int& PTYPE, PeakPar& PAR, std::string& PFLAG) {
  edit_peak('C', MODE, NPAR, PTYPE, PAR, PFLAG);
}
void EDTPKXE(char MODE, int& NPAR, int& PTYPE, PeakPar& PAR, std::string& PFLAG) {
  edit_peak('E', MODE, NPAR, PTYPE, PAR, PFLAG);
}

// Shape parameters are polynomials in d, d² and d⁴. For type 1 at d = 2, alp = C[1] + C[2]/2 and
// bet = C[3] + C[4]/16. Type 2 works through L = |2 d SINTH| and reciprocals, which give 0 when
// their denominator is 0.
void INIPKNT(int PTYPE, const ProfileCoefs& C, int& NPAR, PeakPar& PAR, float D, float SINTH) {
  const float d = D;
  const float d2 = d * d;
  const float d4 = d2 * d2;
  // A peak at d = 0 (its position at the zero) gets no 1/d terms rather than infinite widths.
  switch (PTYPE) {
    case 1:
      NPAR = 5;
      PAR[3] = C[1] + over(C[2], d);
      PAR[4] = C[3] + over(C[4], d4);
      PAR[5] = C[5] + C[6] * d2 + C[7] * d4;
      break;
    case 2: {
      NPAR = 7;
      const float L = std::fabs(2.0f * d * SINTH);
      PAR[3] = inverse_or_zero(C[1] + C[2] * L);
      PAR[4] = inverse_or_zero(C[3]);
      const float den = L * L * C[4];
      // A zero switch coefficient is an exponent of minus infinity: no switch-over.
      PAR[5] = den != 0.0f ? std::exp(-81.799f / den) : 0.0f;
      PAR[6] = C[5] + C[6] * d2 + C[7] * d4;
      PAR[7] = C[8] + C[9] * d + C[10] * d2;
      break;
    }
    case 3:
    case 5:
      NPAR = 6;
      PAR[3] = C[1];
      PAR[4] = C[2] + over(C[3], d4);
      PAR[5] = C[4] + C[5] * d2 + C[6] * d4;
      PAR[6] = C[7] + C[8] * d + C[9] * d2;
      break;
    case 4:
      NPAR = 6;
      PAR[3] = C[1];
      PAR[4] = C[2] + over(C[3], d4);
      PAR[5] = C[4] * d2 + C[5] * d4;
      PAR[6] = C[6] * d2;
      break;
    default: break;
  }
}

void INIPKNC(int PTYPE, const ProfileCoefs& C, int& NPAR, PeakPar& PAR, float, float POS) {
  start_cw(PTYPE, C, NPAR, PAR, POS);
}
// D is not used: the constant-wavelength start values depend on the position alone.
void INIPKXC(int PTYPE, const ProfileCoefs& C, int& NPAR, PeakPar& PAR, float, float POS) {
  start_cw(PTYPE, C, NPAR, PAR, POS);
}

// The start width is quadratic in the peak's energy PAR[1], and type 2 adds a gam that is linear
// in it. Types other than 1 and 2 change nothing, NPAR included.
void INIPKXE(int PTYPE, const ProfileCoefs& C, int& NPAR, PeakPar& PAR) {
  const float E = PAR[1];
  if (PTYPE != 1 && PTYPE != 2) return;
  NPAR = PTYPE == 1 ? 3 : 4;
  PAR[3] = C[1] * (E * E) + C[2] * E + C[3];
  if (PTYPE == 2) PAR[4] = C[6] + C[7] * E;
}

}  // namespace vorn
