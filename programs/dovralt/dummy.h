// Dummy histograms: powder histograms made from an instrument parameter file alone, so that a
// pattern can be simulated for them.
// Owns the last bank answered in a run (the default of the next question).
// Never writes a histogram for a bank whose instrument constants are missing, nor a 100th histogram.
#pragma once
#include <string>
#include <string_view>

#include "lib/base/array1.h"

namespace vorn {

// MODE "INSERT" adds one histogram after the last for each bank chosen (NHST grows, the list
// is written after each); "REPLACE" reuses histogram NHST and offers its "  IFIL" file.
void INSDUMHST(int IEXP, int& NHST, Array1<std::string>& HTYP, std::string_view MODE);

}  // namespace vorn
