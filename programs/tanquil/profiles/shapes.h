// The peak shapes behind CALCPROF and the special functions they rest on, in double precision.
// Owns the Gauss-Legendre rules of the asymmetric shapes, each made once on first use.
// Never prints or stops: degenerate widths and rates are raised to small floors, never divided by.
//
// Units are those CALCPROF hands over: DX in hundredths of a degree (constant wavelength),
// microseconds (time of flight) or keV (energy dispersive). sig is a variance, gam a Lorentzian
// FWHM. DPOS is a derivative with respect to the peak position (= minus d/dDX); DDX one with
// respect to DX.
#pragma once
#include <complex>
#include <string_view>

namespace vorn {

// Ratio of a Gaussian's FWHM to its standard deviation, and sqrt(2 pi).
constexpr double GFWHM = 2.35482004503094930;
constexpr double SQRT2PI = 2.50662827463100050;
constexpr double PI = 3.14159265358979323846;

// Total FWHM G and Lorentzian fraction eta of a pseudo-Voigt from its Gaussian and Lorentzian
// FWHMs (the fifth-power rule of J. Appl. Cryst. 20, 79-83 (1987)), with their partial derivatives.
struct WidthMix {
  double G = 0, dG_dGg = 0, dG_dGl = 0;
  double eta = 0, deta_dGg = 0, deta_dGl = 0;
  // Derivatives of a profile with respect to the Gaussian variance (Gg = GFWHM s) and the
  // Lorentzian FWHM, from its derivatives with respect to G and eta.
  void chain(double dP_dG, double dP_deta, double s, double& dsig, double& dgam) const {
    dsig = (dP_dG * dG_dGg + dP_deta * deta_dGg) * GFWHM / (2.0 * s);
    dgam = dP_dG * dG_dGl + dP_deta * deta_dGl;
  }
};
// Gg must be positive; a negative Gl counts as 0.
WidthMix mix_widths(double Gg, double Gl);

// Widths of a pseudo-Voigt: the Gaussian standard deviation and the mixed total width.
struct PvWidths {
  double s;
  WidthMix m;
};
PvWidths pv_widths(double SIG, double GAM);

// CALCPROF in double precision: the same arguments and results.
bool calc_profile(std::string_view HTYPE, double XP, int PTYPE, double PAR[10], double DX, double& PROF,
                  double DERIV[10]);

// --- constant wavelength and energy dispersive ---
void CALCGAUS(double DX, double SIG, double& PROF, double& DPOS, double& DSIG);
void CALCLORZ(double DX, double FWHM, double& PROF, double& DDX, double& DFWHM);
void CALCPV(double DX, double SIG, double GAM, double& PROF, double& DDX, double& DSIG, double& DGAM);
void CALCGASY(double DX, double ASY, double SIG, double& PROF, double& DPOS, double& DASY, double& DSIG);
void CALCPVAS(double DX, double ASY, double SIG, double GAM, double& PROF, double& DPOS, double& DASY,
              double& DSIG, double& DGAM);
// CALCPVAS with the widths of SIG and GAM already mixed (pv_widths).
void CALCPVAS_MIXED(double DX, double ASY, const PvWidths& W, double GAM, double& PROF, double& DPOS, double& DASY,
                    double& DSIG, double& DGAM);
// CALCPVAS_MIXED without asymmetry at N points DX[i] at once, for widths whose total FWHM
// and Lorentzian width are both above CALCLORZ's floor (false, with nothing done, otherwise):
// the same numbers, in the same order of operations, with the work of a point's divisions run
// across points. Results per point: PROF[i] and DER[i][0..3] = DPOS, DASY, DSIG, DGAM.
bool pv_symmetric_points(int N, const double* DX, const PvWidths& W, double GAM, double* PROF, double (*DER)[4]);
// XP: the point's 2-theta x 100; SL, HL: sample and detector half-heights over the radius.
void CALCPVAX(double DX, double XP, double SL, double HL, double SIG, double GAM, double& PROF, double& DPOS,
              double& DSL, double& DHL, double& DSIG, double& DGAM);
// Gauss-Legendre rule of n points on [x1, x2], nodes ascending; xnode and wnode hold n values.
void CALCGLEG(double X1, double X2, int N, double* XNODE, double* WNODE);

// --- time of flight (DX in microseconds, alp and bet per microsecond) ---
void CALCTOFA(double DX, double ALP, double BET, double SIG, double& PROF, double& DPOS, double& DALP,
              double& DBET, double& DSIG);
void CALCTOFB(double ALP, double BET, double RAT, double SIG, double GAM, double DX, double& PROF, double& DPOS,
              double& DALP, double& DBET, double& DRAT, double& DSIG, double& DGAM);
// GAM below 0.1 is raised to 0.1 and written back.
void CALCTOFC(double DX, double ALP, double BET, double SIG, double& GAM, double& PROF, double& DPOS,
              double& DALP, double& DBET, double& DSIG, double& DGAM);

// Moderator function with switch ratio RAT convolved with a Gaussian of variance V (CALCMODG)
// or a Lorentzian of FWHM F (CALCMODL): value and derivatives d/dDX, d/dALP, d/dBET, d/dV or
// d/dF, d/dRAT.
struct ModResult {
  double val = 0, ddx = 0, dalp = 0, dbet = 0, dwid = 0, drat = 0;
};
ModResult CALCMODG(double DX, double ALP, double BET, double V, double RAT);
ModResult CALCMODL(double DX, double ALP, double BET, double F, double RAT);

// --- special functions ---
double CALCERFC(double X);
// V = exp(B) exp(A^2) erfc(A) and DV = dV/dA; MODE 1 forces the asymptotic form.
void CALCEXER(double B, double A, int MODE, double& V, double& DV);
// exp(z) E1(z) for z = x + iy.
std::complex<double> CALCEXPI(double X, double Y);

}  // namespace vorn
