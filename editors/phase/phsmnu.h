// The phase menu: inserting a phase, copying one from another experiment file, editing its name,
// space group, cell, cell contents and sigmas, the magnetic flag, listing and deleting phases.
// Owns nothing between calls: the phase types live in " EXPR NPHAS ", each histogram's list in
// 'HST  j NPHAS'. Never leaves a new phase with a cell its space group contradicts.
#pragma once
#include "lib/base/array1.h"

namespace vorn {

// The phase editor of an experiment open on IEXP; ITERM is the terminal for the space-group
// description. It begins with the insertion of a new phase and returns after it, unless nine
// phases exist: then the command loop runs until X.
void PHSMNU(int IEXP, int ITERM);

// Choose the phase to work on among PHTYPE (nine types, 1-based). With one phase, or with
// IPHASE 0, no question is asked; IPHASE stays 0 when there is no phase.
void PHSSEL(const Array1<int>& PHTYPE, int& IPHASE);

// Ask for a phase and delete its records, its histogram-phase records and its entries in the
// histogram phase lists; a phase that still has atoms is refused. The caller writes " EXPR NPHAS ".
void PHSDEL(int IEXP, int& NPH, Array1<int>& PHTYPE);

}  // namespace vorn
