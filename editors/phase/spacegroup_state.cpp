// The state blocks of the current phase's space group.
#include "editors/phase/spacegroup.h"

namespace vorn {

SymCom SYMCOM;
SpgSym SPGSYM;

}  // namespace vorn
