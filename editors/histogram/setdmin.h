// Data limits of a powder histogram: the minimum d-spacing with its equivalent on the
// histogram's own axis, the reflection-count estimate, the boundary excluded regions.
// Owns the estimate constants by Laue class and lattice type. Never divides by a zero
// d-spacing, angle or energy and never indexes its tables with an unchecked class or type.
#pragma once
#include <string_view>

#include "lib/base/array1.h"

namespace vorn {

// CMD "D" asks a d-spacing, "T" the limit on the histogram's axis (minimum time of flight,
// maximum 2-theta or energy); any other value shows the estimate and asks nothing for the
// nuclear limit. Writes " NREF ", the excluded regions (not for a dummy, flag "D"), columns
// 1-10 of " CHANS" (time of flight) and "MNREF " (with magnetic phases).
void SETDMIN(std::string_view CMD, int IEXP, int IHST, std::string_view HTYPE);

// Per phase 1-9 of histogram IHST: nuclear volume and surface coefficients A, B and the
// magnetic ones CM, DM (0 for phases not in the histogram). Loads each phase's symmetry into
// SYMCOM, which holds the last phase examined afterwards. Arrays are resized to 9.
void ESTNREF(int IEXP, int IHST, Array1<float>& A, Array1<float>& B, Array1<float>& CM, Array1<float>& DM);

// Reflections down to d-spacing D for summed coefficients: the integer part of
// ((SB + SD) + (SA + SC) / D) / D^2, saturated at the integer limits (D of 0 or less and
// results that are not numbers give the upper limit).
int estimate_count(float SA, float SB, float SC, float SD, float D);

}  // namespace vorn
