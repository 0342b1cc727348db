// The editors behind the command letters. Until an editor is built its letter says so and
// leaves the file as it is.
#include "programs/dovralt/commands.h"

#include "lib/base/units.h"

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
bool command_dummy(int, int&, Array1<std::string>&) { return not_available("D (add a dummy histogram)"); }

}  // namespace vorn::dovralt
