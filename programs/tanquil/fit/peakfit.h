// TANQUIL's single-peak fitting: the peak parameters with their editors and start values, the
// conversions between a peak position and its d-spacing, the least-squares refinement of peaks
// and background, and the R command's sub-command loop.
// Owns the peak-fit state that one R command leaves for the next within a run.
// Never writes to the instrument parameter file; the only file it writes is the user's list
// file, which is never a file the run reads.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editors/histogram/profile.h"
#include "lib/base/array1.h"
#include "lib/base/limits.h"
#include "lib/datafiles/rawfile.h"
#include "lib/plot/plot.h"

namespace vorn {

constexpr int MAXPEAK = 30;     // peaks fitted at once
constexpr int MAXPKPAR = 10;    // parameter places of a peak (a kind uses at most 7)
constexpr int MAXBKG = 5;       // background polynomial terms
constexpr int MAXFITPTS = MAXRAWPTS;  // a work array of points

using PeakPar = Fixed1<float, MAXPKPAR>;     // PAR or ESD of one peak
using PeakTable = Fixed1<PeakPar, MAXPEAK>;  // PAR[p][k] of every peak
using BkgTerms = Fixed1<float, MAXBKG>;

// ---- position and d-spacing ----
// HTYPE character 3 chooses the kind: T time of flight (units of DIFC), C constant wavelength
// (POS and ZERO in hundredths of a degree, WAVE the wavelength), E energy dispersive (keV,
// WAVE the detector 2-theta). Any other kind gives 0. A position that has no d-spacing
// (2-theta or energy at the zero) gives 0 instead of a division by zero.
float CALCPKPOS(std::string_view HTYPE, float DIFC, float DIFA, float ZERO, float WAVE, float D);
// DDER: derivative of d with respect to the position (constant wavelength: to the Bragg angle
// in radians); left unchanged for an unknown kind.
float CALCDSP(std::string_view HTYPE, float DIFC, float DIFA, float ZERO, float WAVE, float POS, float& DDER);

// ---- one peak's editors: MODE 'L' list, 'C' change values, 'V' refinement flags ----
// PFLAG is 10 characters; mode V leaves upper-casing to the caller. NPAR is set for PTYPE.
void EDTPKNT(char MODE, int& NPAR, int& PTYPE, PeakPar& PAR, std::string& PFLAG);
void EDTPKNC(char MODE, int& NPAR, int& PTYPE, PeakPar& PAR, std::string& PFLAG);
void EDTPKXC(char MODE, int& NPAR, int& PTYPE, PeakPar& PAR, std::string& PFLAG);
void EDTPKXE(char MODE, int& NPAR, int& PTYPE, PeakPar& PAR, std::string& PFLAG);

// ---- start values of the shape parameters from the instrument profile coefficients ----
// Position and intensity stay as the caller set them; a type without a rule changes nothing.
void INIPKNT(int PTYPE, const ProfileCoefs& C, int& NPAR, PeakPar& PAR, float D, float SINTH);
void INIPKNC(int PTYPE, const ProfileCoefs& C, int& NPAR, PeakPar& PAR, float D, float POS);
void INIPKXC(int PTYPE, const ProfileCoefs& C, int& NPAR, PeakPar& PAR, float D, float POS);
void INIPKXE(int PTYPE, const ProfileCoefs& C, int& NPAR, PeakPar& PAR);

// ---- refinement ----
// The unit-area profile of a peak at DX from it, with its derivatives in PAR order; false
// (after its own message) for a kind and type that has no shape.
using ProfileFn = bool (*)(std::string_view HTYPE, float XP, int PTYPE, float* PAR, float DX, float& PROF,
                           float* DERIV);

// Variables: the NBKG background terms when BREF is 'Y', then every flagged parameter of each
// peak in order. Asks the number of cycles. PAR is the caller's work copy, to be adopted only
// when IERR comes back 0 or 2; BKG, BKGESD, ESD and YC are updated in place. A refinement with
// no variable or with no more points than variables is refused with a message and IERR = 1; one
// that drops a variable, meets a profile type without a shape, or cannot lower the weighted
// residual in its first cycle ends with IERR = 1 and PAR, BKG, BKGESD and ESD as they came.
// IERR = 0: the fit ended at a minimum (converged, or no step lowers the residual) or after
// the cycles asked for while still descending. IERR = 2: what the fit left stands but is not
// determined: a variable dropped in a later cycle (the cycle before is kept) or an esd wider
// than the fitted range, each named on its own line. A flagged width at 0 is held at that
// bound (esd 0, counted as fixed) until a trial fit off it lowers the residual.
void REFPKS(std::string_view HTYPE, float WAVE1, float WAVE2, float KRATIO, float ZERO, int NPTS,
            const Array1<float>& XF, const Array1<float>& YF, const Array1<float>& WF, Array1<float>& YC,
            int NBKG, BkgTerms& BKG, BkgTerms& BKGESD, char BREF, int NPEAK, int PTYPE, PeakTable& PAR,
            const Fixed1<std::string, MAXPEAK>& PFLAG, PeakTable& ESD, int& IERR);
// The same with the profile function given, for callers that bring their own shapes.
void refine_peaks(ProfileFn prof, std::string_view HTYPE, float WAVE1, float WAVE2, float KRATIO, float ZERO,
                  int NPTS, const Array1<float>& XF, const Array1<float>& YF, const Array1<float>& WF,
                  Array1<float>& YC, int NBKG, BkgTerms& BKG, BkgTerms& BKGESD, char BREF, int NPEAK, int PTYPE,
                  PeakTable& PAR, const Fixed1<std::string, MAXPEAK>& PFLAG, PeakTable& ESD, int& IERR);

// ---- the R command ----
// Fits peaks of the current bank: X, Y, VAR (and WINC, the incident-spectrum weights of time of
// flight) hold its NCHAN points (element i-1 is point i), positions in ms, degrees 2-theta or keV. ISET is the instrument
// set of the bank, whose profile functions give the peak shapes; IBANK is the bank or scan
// number shown in the list file. RAWBIN must describe the bank (positions to channels). The
// list file is never one of the files READ.
void FITPKS(int IINST, std::string_view HTYPE, int IBANK, int ISET, float DIFC, float DIFA, float ZERO, float WAVE1,
            float WAVE2, float KRATIO, float SINTH, int NCHAN, const std::vector<float>& X, const std::vector<float>& Y,
            const std::vector<float>& WINC, const std::vector<float>& VAR, const PlotTitle& PTITLE,
            std::span<const ReadFile> READ = {});
// Forgets the fit of earlier R commands, as at the start of a run.
void peakfit_reset();

// Damping factor of a cycle: 2 CHISQ^(-1/4) within 0.1..0.9 (0.1 when it cannot be computed).
float peak_damping(float CHISQ);
// Whether a flagged peak parameter is held at its bound by the refinement: a width (a shape
// parameter, place 3 on) at 0.
inline bool held_at_bound(int k, float value) { return k >= 3 && value == 0.0f; }
// A damped shift applied to a peak parameter: a positive value at most halves, and nothing
// becomes negative.
float shifted_peak_value(float value, float shift);

}  // namespace vorn
