// Scattering-factor editors of the experiment's atom types: the form-factor menu, the X-ray,
// neutron and magnetic editors, the solvent correction of each histogram, form-factor tables
// and the fit of the four-Gaussian model to one.
// Owns no state between calls: coefficients and tables live while an editor runs and reach the
// experiment file only on the editor's update commands. Never builds an " AFAC" key itself.
#pragma once
#include <string>

#include "lib/base/array1.h"

namespace vorn {

constexpr int FF_MAXPTS = 100;  // points in a form-factor table

// A table of measured form factors: points 1..N of STL (sin theta/lambda) and FF.
struct FFTable {
  int N = 0;
  Array1<float> STL{FF_MAXPTS, 0.0f};
  Array1<float> FF{FF_MAXPTS, 0.0f};
};

// The menu of command F of the unit-cell contents; returns on X.
void EDTFF(int IEXP);
void EDTXFF(int IEXP);
void EDTNFF(int IEXP);
void EDTMFF(int IEXP);
void EDTSOLV(int IEXP);

// Interactive editing of a table in place.
void EDTFFTB(FFTable& T);
// Damped least-squares fit of COEF (A1, B1, A2, B2, A3, B3, A4, B4, C) to the table, cycle by
// cycle as the user asks. The terms beyond the first NTERM (NTERM = non-zero A's) stay in the
// model unrefined. False when no fit was made (COEF unchanged).
bool FITFF(const FFTable& T, Array1<float>& COEF);
// TYPE (8 characters) to the 4-character label and the 6-character neutron key part.
void FFLABEL(const std::string& TYPE, std::string& LABEL, std::string& NKEY);

}  // namespace vorn
