// The dummy-histogram generator: one histogram per bank chosen, each with the bank's whole
// instrument set, its default records and a pass through the histogram editor.
#include "programs/dovralt/dummy.h"

#include "editors/histogram/hstmnu.h"
#include "editors/common/hstsel.h"
#include "editors/histogram/instset.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/base/units.h"
#include "lib/datafiles/instfile.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/expfile.h"

namespace vorn {
namespace {

std::string required(int unit, const std::string& key) {
  std::string value;
  if (read_exact(unit, key, value) != 0) STPBADKEY(unit, key, 1);
  return value;
}

}  // namespace

void INSDUMHST(int IEXP, int& NHST, Array1<std::string>& HTYP, std::string_view MODE) {
  unit_write(6, "(A)", " Generating dummy histogram data");
  const bool replace = MODE == "REPLACE";
  if (replace && (NHST < 1 || NHST > MAXHST || NHST > HTYP.size())) {
    unit_write(6, "(A,I5,A)", " *** ERROR - Histogram", NHST, " cannot be replaced ***");
    return;
  }
  std::string insnam(66, ' ');
  if (replace) {
    std::string ifil;
    read_exact(IEXP, HSTKEY(NHST) + "  IFIL", ifil);
    insnam = fit(cols(ifil, 3, 68), 66);
  }
  int iins = 11;
  OPNINST(iins, 0, 0, insnam, "POWDER");
  const std::string htype = required(iins, "INS   HTYPE ");
  require_powder_type(insnam, cols(htype, 3, 6));
  const std::string ht = cols(htype, 3, 5) + "D";
  int nbank = 0;
  layout_read("(I5)", required(iins, "INS   BANK  "), nbank);

  static int ibank = 0;  // the last answer is the next default
  for (;;) {
    ASKINT("Enter bank number desired (0 to exit, <0 for list)", 0, ibank);
    if (ibank == 0) break;
    // A set number is two key columns, whatever the file claims.
    if (ibank < 0 || ibank > nbank || ibank > 99) {
      INSBNK(iins, nbank, ht);
      continue;
    }
    const IconsLine shown = icons_line(iins, ibank, ht, " Bank ", ibank);
    if (!shown.complete) {
      unit_write(6, "(A)", " ERROR - no instrument parameters for this bank");
      continue;
    }
    if (!shown.text.empty()) unit_write(6, "(A)", shown.text);
    if (!replace && (NHST < 0 || NHST >= MAXHST || NHST >= HTYP.size())) {
      unit_write(6, "(A)", " *** ERROR - The experiment already holds 99 histograms ***");
      break;
    }
    // The default records need the set's profile records: without them HSTDEF would stop the
    // run with half a histogram written.
    if (!set_values_read(iins, ibank, ht)) continue;
    if (!set_gives_profile_records(iins, ibank, IEXP, replace ? NHST : NHST + 1, ht)) continue;
    if (!replace) ++NHST;
    const int n = NHST;
    HTYP[n] = ht;
    WRHSTTYP(IEXP, NHST, HTYP);
    const std::string hst = HSTKEY(n);
    WRITEXP(IEXP, hst + "  HNAM", "  Dummy histogram data set");
    WRITEXP(IEXP, hst + "  IFIL", "  " + insnam);
    WRITEXP(IEXP, hst + " NEXC ", layout_write("(I5)", 2));
    WRITEXP(IEXP, hst + " BANK ", layout_write("(I5)", ibank));
    copy_instrument_set(iins, ibank, IEXP, n);
    HSTDEF(IEXP);
    // The editor reads no data points for a dummy histogram.
    float yobs[1] = {0.0f}, xpos[1] = {0.0f};
    int ihst = n;
    HSTMNU(IEXP, 0, HTYP, ihst, yobs, xpos);
  }
  CLOSEISAM(iins, "KEEP");
}

}  // namespace vorn
