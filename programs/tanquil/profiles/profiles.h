// Peak profiles of the peak fitting: one call gives the unit-area value of a peak at a point
// and its derivatives with respect to the peak's parameters. Owns only the cached quadrature rules.
// Never stops the program: an unknown kind and type is reported on the terminal and returned as false.
#pragma once
#include <string_view>

namespace vorn {

// Profile of one peak at one point.
//   HTYPE  histogram type; character 3 is the kind (T, C, E), characters 2-3 "NC", "XC", "XE"
//   XP     the point's position x 100 (2-theta in hundredths of a degree for constant wavelength)
//   PTYPE  profile type 1-5
//   PAR    PAR[0..9] = PAR(1..10) of the peak: position, intensity, then the shape parameters;
//          time-of-flight types 3-5 raise a gam (PAR(6)) below 0.1 to 0.1 here
//   DX     point position minus peak position (ms, degrees or keV)
// Results: PROF, the unit-area value (per microsecond, per hundredth of a degree or per keV), and
// DERIV[0..9] = DERIV(1..10): DERIV(1) with respect to the peak position (per position unit),
// DERIV(2) = PROF, DERIV(3..) with respect to PAR(3..) in order; unused entries are 0.
// Returns false, after " **** Unknown peak shape function nnn - Programmer error ****" on unit 6,
// for a kind and type without a shape; PROF and DERIV are then 0.
bool CALCPROF(std::string_view HTYPE, float XP, int PTYPE, float PAR[10], float DX, float& PROF,
              float DERIV[10]);

// One peak's profile at many points with the same parameters (a pass of a refinement): at()
// gives what CALCPROF gives, with the work that depends only on the parameters done once by
// prepare(). prepare() raises PAR to the floors its shape uses as CALCPROF does, and is false,
// after CALCPROF's message, for a kind and type without a shape.
class PeakShape {
 public:
  bool prepare(std::string_view HTYPE, int PTYPE, float PAR[10]);
  void at(float XP, float DX, float& PROF, float DERIV[10]) const;
  // at() for the N points XP[i], DX[i] into PROF[i] and DERIV[i].
  void at_points(int N, const float* XP, const float* DX, float* PROF, float (*DERIV)[10]) const;

 private:
  char htype_[4] = {' ', ' ', ' ', ' '};
  int ptype_ = 0;
  double par_[10] = {};
  bool mixed_ = false;  // a pseudo-Voigt whose widths are mixed once
  alignas(double) unsigned char mix_[128] = {};  // those widths (the shapes' PvWidths, opaque here)
};

}  // namespace vorn
