// The editors behind the command letters.
#include "programs/dovralt/commands.h"

#include <vector>

#include "editors/common/hstsel.h"
#include "editors/histogram/inshst.h"
#include "editors/phase/atoms.h"
#include "editors/phase/phsmnu.h"
#include "editors/phase/spacegroup.h"
#include "lib/base/layout.h"
#include "lib/base/text.h"
#include "lib/datafiles/rawfile.h"
#include "lib/dialog/dialog.h"
#include "lib/expfile/defaults.h"
#include "lib/expfile/expfile.h"
#include "programs/dovralt/dummy.h"

namespace vorn::dovralt {

bool command_phases(int iexp, int iterm) {
  PHSMNU(iexp, iterm);
  return true;
}

bool command_histogram(int iexp, int& nhst, Array1<std::string>& htyp) {
  // Work arrays for the longest bank a run reads; the histogram editor receives them too.
  static std::vector<float> yobs(MAXRAWPTS), xpos(MAXRAWPTS);
  INSHST(iexp, nhst, htyp, 0, yobs, xpos);
  return true;
}
bool command_atoms(int iexp) {
  int iphase = 0, natom = 0;
  ASKINT("Enter the phase no.", 0, iphase);
  ASKINT("Enter the number of atoms to input", 0, natom);
  const std::string key2 = PHSKEY(iphase) + " NATOM";
  std::string value;
  int nat = 0;
  if (read_exact(iexp, key2, value) == 0 && !layout_read("(I5)", value, nat)) nat = 0;
  // A number that names no phase (0, 10, -3 included) stops the run here, on the missing
  // space-group record, before any atom is asked or any record written.
  RDPHSYM(iexp, iphase, SYMCOM, SPGSYM.SGSYM);
  // The phase types of the experiment, so a macromolecular phase gets its own record form.
  Array1<int> phtype(MAXPHS, 0);
  RDNPHAS(iexp, phtype);
  const int type = phtype.in_range(iphase) ? phtype[iphase] : 0;
  for (int i = 0; i < natom; ++i) {
    std::string cmd = fit("N", 12);
    ATMINS(iexp, key2, nat, cmd, type);
    if (!is_blank(cmd)) ATMLST(iexp, phtype, iphase, nat, cmd);
  }
  return true;
}
bool command_dummy(int iexp, int& nhst, Array1<std::string>& htyp) {
  INSDUMHST(iexp, nhst, htyp, "INSERT");
  WRHSTTYP(iexp, nhst, htyp);
  return true;
}

}  // namespace vorn::dovralt
