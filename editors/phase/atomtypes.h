// Atom types of an experiment and the unit-cell contents of a phase: registering and removing
// types (" EXPR ATYP" records and their " AFAC" scattering data), reading a type's scattering
// data, and the cell-composition editor with its F(000), weight, density and absorption.
// Owns the 36-slot type table's records; never registers a type the atom data file lacks.
#pragma once
#include <string>

#include "lib/base/array1.h"

namespace vorn {

constexpr int MAXATYP = 36;  // atom types over all phases

// Register ATYPE (upper case; it comes back as the 8-character name stored, which may differ
// from the one given: 'D_2' becomes 'D', a special 'Q' type keeps two characters, and a type
// the atom data file lacks is replaced by the user's next answer) or add NCHG to its atom
// count. Returns 0 when the type is registered; 1 when the atom data file cannot be read, in
// which case nothing is registered (the message has been written).
int ATYADD(int IEXP, std::string& ATYPE, int NCHG);
// Delete the type's " EXPR ATYP" record when its atom count is below 1 (its " AFAC" records stay).
void DELATYP(int IEXP, const std::string& ATYPE);
// Scattering data of one type; a missing record reads as zeros. FX(1..9): A1, B1, ... A4, B4,
// C; ABS(1..5): X-ray cross-sections at five wavelengths, ABS(6..7): neutron absorption terms.
void RDAFAC(int IEXP, const std::string& ATYPE, float& AW, float& B, Array1<float>& FX, Array1<float>& ABS);
// The unit-cell composition editor of phase IPHASE (1-9).
void CELCMP(int IEXP, int IPHASE, const Array1<int>& PHTYPE);

}  // namespace vorn
