// The histogram editor: one powder histogram's listing, sample angles, data compression,
// Rfree sampling, incident-spectrum source, detector azimuth, data limits and, for a dummy
// histogram, the range of the pattern to simulate; the larger tasks go to the sub-editors.
// Owns the editor state kept between calls of a run (the last values read, the default
// incident-spectrum file). Never leaves while the minimum d-spacing of a new histogram
// (flag "E") is unset, and never writes the caller's histogram list.
#pragma once
#include <span>
#include <string>

#include "lib/base/array1.h"

namespace vorn {

// NHST 0: edit histogram IHST as given (YOBS and XPOS hold its data); otherwise NHST is the
// number of histograms in HTYP, a powder histogram is asked for and its raw data are re-read
// into YOBS and XPOS (their sizes are the capacity; point i is element i-1). HTYP(IHST) may
// change from flag "E" to "R"; writing the list back is the caller's task.
void HSTMNU(int IEXP, int NHST, Array1<std::string>& HTYP, int& IHST, std::span<float> YOBS,
            std::span<float> XPOS);

}  // namespace vorn
