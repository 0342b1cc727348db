// The R command: the single-peak fit of the current bank.
#include "lib/base/units.h"
#include "programs/tanquil/tanquil.h"

namespace vorn {

void tanquil_refine(TanquilRun& t) {
  if (t.IBANK == 0) {
    unit_write(6, "(A)", " No histogram selected for peak fitting - ERROR");
    return;
  }
  unit_write(6, "(A)", " The command R (peak fitting) is not available in this build");
}

}  // namespace vorn
