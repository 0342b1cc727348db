// Diffractometer constants of powder histograms: the " ICONS" record by histogram type, its
// editor (one histogram, or every powder histogram with flags, damping, reset and constraints)
// and the constraint menu of the constants.
// Owns nothing between calls but the editor's mode and current histogram while it runs.
// Never writes " ICONR" (the reference constants) and never edits a histogram that is not powder.
#pragma once
#include <string>
#include <string_view>

#include "lib/base/array1.h"

namespace vorn {

// MODE "V": N is the number of histograms in HTYP and editing walks the powder histograms in
// use; any other MODE edits histogram N only. Returns at X.
void EDTICONS(int IEXP, int N, const Array1<std::string>& HTYP, std::string_view MODE);
// The constraint menu: picks a kind of constant and edits its constraint list. Returns at X.
void EDTDCONS(int IEXP, int NHST, const Array1<std::string>& HTYP);

}  // namespace vorn
