// Lattice parameters of a phase: the metric, the questions for the free parameters of the
// phase's Laue class, the cell and sigma records, and the check of the cell against the group.
// Owns the last cell, angles and sigmas handled (the defaults of the next question).
// Never asks for a parameter that the Laue class fixes; works on the symmetry held in SYMCOM.
#pragma once
#include <string_view>

namespace vorn {

// Metric of a cell (angles in degrees): RG the reciprocal metric packed G*11, G*22, G*33,
// 2 G*12, 2 G*13, 2 G*23; VOL the volume. A cell whose metric is not positive gives VOL 0
// and RG all 0.
void CALCMET(const float CELL[3], const float ANG[3], float RG[6], float& VOL);

// Ask for the free lattice parameters (or their sigmas) of SYMCOM's Laue class and fill the rest.
void LATASK(int IEXP, std::string_view PKEY, float CELL[3], float ANG[3]);
void SIGASK(int IEXP, std::string_view PKEY, float SCELL[3], float SANG[3]);

// Edit and write the cell ("ABC", "ANGLES", "CELVOL") or its sigmas ("ABCSIG", "ANGSIG").
void LATPAR(int IEXP, std::string_view PKEY);
void LATSIG(int IEXP, std::string_view PKEY);

// Compare the stored cell with the crystal system of SYMCOM; IERR 1 when the phase cannot be used.
void LATCHK(int IEXP, int& IERR, std::string_view PKEY);

// The comparison of LATCHK for a reciprocal metric and volume: the message lines on unit 6,
// the result IERR. A volume of 0 (no cell) is reported as such.
int lattice_check(const float RG[6], float VOL, int LAUE, int UNIQAX);

}  // namespace vorn
