// The R command: the single-peak fit of the current bank.
#include "lib/base/units.h"
#include "programs/tanquil/fit/peakfit.h"
#include "programs/tanquil/tanquil.h"

namespace vorn {

void tanquil_refine(TanquilRun& t) {
  if (t.IBANK == 0) {
    unit_write(6, "(A)", " No histogram selected for peak fitting - ERROR");
    return;
  }
  FITPKS(t.IINST, t.HTYPE, t.IBANK, t.ISET, t.DIFC, t.DIFA, t.ZERO, t.WAVE1, t.WAVE2, t.KRATIO, t.SINTH, t.NCHAN, t.X,
         t.Y, t.WINC, t.VAR, t.PTITLE, t.READ);
}

}  // namespace vorn
