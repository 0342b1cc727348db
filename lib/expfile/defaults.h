// Experiment-wide lists and defaults that both the phase and the histogram editors need:
// the phase types of the experiment and the default records of every powder histogram.
// Owns nothing between calls. Never prints; a powder histogram without its default profile
// records stops the run.
#pragma once
#include "lib/base/array1.h"

namespace vorn {

constexpr int MAXPHS = 9;  // phases of an experiment

// The nine phase types of " EXPR NPHAS " (either layout); 0 for each absent phase.
void RDNPHAS(int iexp, Array1<int>& phtype);

// Default records of every powder histogram and histogram-phase pair, where missing; refreshes
// " ICONR" and, with magnetic phases, the "MNREF " of neutron histograms. Prints nothing; a
// powder histogram without its default profile records stops the run (STPBADKEY).
void HSTDEF(int iexp);

}  // namespace vorn
