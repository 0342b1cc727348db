// Histogram selection and status: choosing a histogram or the next one in use, showing its
// identity and processing state, damping factors, histogram and phase ranges. The phase types
// and the default records (RDNPHAS, HSTDEF) come from lib/expfile/defaults.h.
// Owns nothing a caller relies on between calls. Never reads standard input except through
// ASKINT, and never indexes HTYP outside 1..min(NHST, its size).
#pragma once
#include <string>
#include <string_view>

#include "lib/base/array1.h"
#include "lib/expfile/defaults.h"

namespace vorn {

// HTYP: the experiment's histogram types (4 characters each), entry n for histogram n, as
// RDHSTTYP fills it. Counts outside 0..HTYP.size() are clipped to that range.

// Identity lines and status line(s) of histogram IHST of type HTYPE, on unit 6.
void LSTHSTAT(int iexp, int ihst, std::string_view htype);
// Ask a histogram number 1..NHST. With no histograms it says so, asks nothing and IHST = 0.
void ASKHST(int nhst, const Array1<std::string>& htyp, int& ihst);
// ASKHST until a powder histogram is chosen; IHST = 0 when there is none to choose.
void ASKPHST(int nhst, const Array1<std::string>& htyp, int& ihst);
// Step to the next histogram not flagged "*" (wrapping after NHST); NHST = 0 changes nothing.
void NXTHST(int nhst, const Array1<std::string>& htyp, int& ihst);
// Step to the next powder histogram in use, at most NHST steps of NXTHST.
void NXTPHST(int nhst, const Array1<std::string>& htyp, int& ihst);
// Ask a damping factor 0..9 for the subject WHAT (a short name, e.g. "Fsolv").
void ASKDAMP(std::string_view what, int& idamp);
// Ask first and last histogram, clipped to 1..NHST, swapped when reversed.
void ASKHSRNG(int nhst, int& ih1, int& ih2);
// Ask first and last phase, clipped to 1..9, swapped when reversed.
void ASKPHRNG(int& ip1, int& ip2);
void ASKHPRNG(int nhst, int& ih1, int& ih2, int& ip1, int& ip2);

}  // namespace vorn
