// The editors behind the command letters. Until an editor is built its letter says so and
// leaves the file as it is.
#include "programs/dovralt/commands.h"

#include <vector>

#include "editors/histogram/inshst.h"
#include "editors/phase/phsmnu.h"
#include "lib/base/units.h"
#include "lib/datafiles/rawfile.h"
#include "lib/expfile/expfile.h"
#include "programs/dovralt/dummy.h"

namespace vorn::dovralt {
namespace {

bool not_available(const char* what) {
  unit_write(6, "(3A)", " The command ", what, " is not available in this build");
  return false;
}

}  // namespace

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
bool command_atoms(int) { return not_available("A (add atoms)"); }
bool command_dummy(int iexp, int& nhst, Array1<std::string>& htyp) {
  INSDUMHST(iexp, nhst, htyp, "INSERT");
  WRHSTTYP(iexp, nhst, htyp);
  return true;
}

}  // namespace vorn::dovralt
