// Pieces of the space-group entry shared inside editors/phase.
#pragma once
#include <string>
#include <string_view>

#include "editors/phase/spacegroup.h"

namespace vorn {

// RDPHSYM by the phase key prefix 'CRSn  ': the symbol of 'CRSn  SG SYM' (value columns 3-22)
// interpreted silently into sym. A missing record stops the run.
void load_phase_symmetry(int IEXP, std::string_view PKEY, SymCom& sym, std::string& SGSYM);

}  // namespace vorn
