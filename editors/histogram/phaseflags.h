// Which phases a histogram holds (" NPHAS", with the magnetic-reflection flags) and the
// excluded regions of a powder histogram (" NEXC" and "EXC  n").
// Owns nothing between calls. Never indexes a phase outside 1-9 or a region outside
// 1..the count in use, and never edits more than 50 regions.
#pragma once
#include <string>
#include <string_view>

#include "lib/base/array1.h"

namespace vorn {

// IHST not 0: edit that histogram's phase flags; 0: the histogram is asked for (commands H
// and N choose another). Returns at X, or at once with a message when there are no phases.
void EDTPHFLG(int IEXP, int& IHST, int NHST, const Array1<std::string>& HTYP);
// Edit the excluded regions of histogram IHST of type HTYPE. Returns at X.
void EDTEXC(int IEXP, int IHST, std::string_view HTYPE);

}  // namespace vorn
