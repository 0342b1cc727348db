// Atom import from text files of other software: PDB files into macromolecular phases, and
// files whose atom lines the user describes column by column into any phase.
// Owns each importer's file name and unit, the column-file field locations, the type
// translation table and the reciprocal metric of the last cell converted, all kept for the run.
// Never writes an atom whose numbers do not fit its record, and never starts writing a PDB
// import that cannot be finished.
#pragma once
#include <string>
#include <string_view>

namespace vorn {

// Ask for, check and preview an existing text file ("Enter non-VORN " + KIND + " input file
// name"); a non-blank FNAME (66 characters) is offered without asking. On return the file is
// open at its start on IUNIT (the first free unit from IUNIT) and LREC is the length of the
// longest of its first ten lines (1..256).
void OPNATM(int& IUNIT, std::string_view KIND, std::string& FNAME, int& LREC);
// Replace the atoms of the macromolecular phase PKEY (columns 1-6 the phase prefix) from serial
// 1 on by those of a PDB file; NATOM becomes the number imported. An import that cannot be
// finished is refused before anything is written, and NATOM stays.
void IMPPDB(int IEXP, std::string_view PKEY, int& NATOM);
// Add the atoms of a column file at the next free serials of phase PKEY; NATOM grows by the
// number written.
void IMPCOLS(int IEXP, std::string_view PKEY, int& NATOM, int PHTYPE);
// Anisotropic beta values to U values with the reciprocal metric of the phase's cell; BETA and U
// may be the same array.
void CNVBETA(int IEXP, std::string_view PKEY, const float BETA[6], float U[6]);
// One answer item that may be quoted ("an iso" keeps its blank); LANS its length, 0 when empty.
void ASKQSTR(std::string_view PROMPT, int MODE, std::string& ANSWER, int& LANS);

// The importers' run memory (file names, units, field locations, type table, converted cell)
// starts from nothing; tests call this.
void reset_atom_import();

}  // namespace vorn
