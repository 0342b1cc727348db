// Pieces of the lattice editor shared by its source files. Internal to editors/phase.
#pragma once

namespace vorn {

// Set the parameters that the Laue class fixes (for sigmas: copies and zeros).
void fill_fixed(int laue, int uniqax, float cell[3], float ang[3], bool sigma);
// Ask the free parameters of SYMCOM's Laue class (cell: MODE 0 then 2; sigmas: MODE 1).
void ask_parameters(float cell[3], float ang[3], bool sigma);

}  // namespace vorn
