// The editors behind the command letters. Until an editor is built its letter says so and
// leaves the file as it is.
#include "programs/dovralt/commands.h"

#include "lib/base/units.h"
#include "lib/expfile/expfile.h"
#include "programs/dovralt/dummy.h"

namespace vorn::dovralt {
namespace {

bool not_available(const char* what) {
  unit_write(6, "(3A)", " The command ", what, " is not available in this build");
  return false;
}

}  // namespace

bool command_phases(int, int) { return not_available("P (edit phases)"); }
bool command_histogram(int, int&, Array1<std::string>&) { return not_available("H (insert a histogram)"); }
bool command_atoms(int) { return not_available("A (add atoms)"); }
bool command_dummy(int iexp, int& nhst, Array1<std::string>& htyp) {
  INSDUMHST(iexp, nhst, htyp, "INSERT");
  WRHSTTYP(iexp, nhst, htyp);
  return true;
}

}  // namespace vorn::dovralt
