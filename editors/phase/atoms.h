// Atoms of a phase: their records (two or three per standard atom, one per macromolecular atom),
// the insertion dialogue, the listing and the parser of atom references.
// Owns the atom record family "CRSn  AT..." and the run memory of the insertion dialogue.
// Never writes a key but prefix + "AT" + serial in (I3) + letter (standard) or + four hex digits.
#pragma once
#include <string>
#include <string_view>

#include "lib/base/array1.h"

namespace vorn {

constexpr int PHASE_MACRO = 4;        // macromolecular ("protein") phase type
constexpr int MAXSER_STANDARD = 999;  // serials fit key columns 9-11
constexpr int MAXSER_MACRO = 65535;   // serials fit four hexadecimal digits

// A standard atom as its records A, B and M hold it.
struct AtomRec {
  std::string TYPE = std::string(8, ' ');
  float X = 0, Y = 0, Z = 0;
  float FRAC = 0;
  std::string NAME = std::string(8, ' ');
  float MULT = 0;
  float U[6] = {};                         // U11 (UISO when isotropic), U22, U33, U12, U13, U23
  std::string CODE = std::string(5, ' ');  // record B columns 75-78 ("I"/"A" first), moment code
  std::string FXU = std::string(4, ' ');   // record A columns 76-78, moment's second code
  float MOM[3] = {};                       // MX, MY, MZ
};

// A macromolecular atom as its one record holds it.
struct MacAtom {
  std::string TYPE = std::string(8, ' ');
  float FRAC = 0;
  float X = 0, Y = 0, Z = 0;
  float UISO = 0;
  std::string NAME = std::string(8, ' ');  // atom name 1-5, residue symbol 6-8
  std::string GRP = std::string(2, ' ');   // molecular group tag
  int RESNO = 0;
  std::string CODE = std::string(3, ' ');
  std::string FXU = std::string(3, ' ');
};

// Record-A key of a standard atom ('CRS1  AT  5A') and the key of a macromolecular atom
// ('CRS1  AT012C'); PREFIX is the 6-character phase key prefix. Serials outside 1..999 or
// 1..65535 give "" (no such key is ever written).
std::string atom_key(std::string_view prefix, int serial);
std::string macro_atom_key(std::string_view prefix, int serial);

// Records A then B; result 0.
int WRATOM(int IEXP, std::string_view KEY, const AtomRec& atom);
// Record A when it exists, then record B: 0 when B exists, 1 when not (fields not read stay).
int RDATOM(int IEXP, std::string_view KEY, AtomRec& atom);
// The same; WHOLE tells whether records A and B both exist and every field of both reads (a
// field of asterisks or stray text does not): only then may the atom be written back.
int RDATOM(int IEXP, std::string_view KEY, AtomRec& atom, bool& whole);
// Record M of the atom whose record-A key is KEY: 0 found (MOM, CODE 5, FXU 4 set); 1 not
// found (moment 0 and both codes blank).
int RDMAGMOM(int IEXP, std::string_view KEY, AtomRec& atom);
int WRMACATM(int IEXP, std::string_view KEY, const MacAtom& atom);
// 0 found; 1 not found, fields unchanged.
int RDMACATM(int IEXP, std::string_view KEY, MacAtom& atom);

// True when the phase (prefix 'CRSn  ', phase type PHTYPE) holds an atom with that serial.
bool atom_serial_used(int IEXP, std::string_view prefix, int serial, int PHTYPE);

// Parse an atom reference: 0 one serial (N1 = N2), 1 a range N1:N2, 2 a name (NAME, 8
// characters, upper case), 3 an error (its message written) or an empty first word.
int PRSATREF(std::string_view TEXT, int& N1, int& N2, std::string& NAME);

// Insert one atom into the phase whose atom-count key is NKEY (columns 1-6 the phase prefix):
// CMD "N" (next free serial) or a serial; "B" imports a PDB file into a macromolecular phase,
// "R" a column file into any phase. NATOM and the atom-count record follow the atoms written;
// CMD is left naming what was inserted (four-digit serial after "N", the range n:m of an
// import), or blank when nothing was.
void ATMINS(int IEXP, std::string_view NKEY, int& NATOM, std::string& CMD, int PHTYPE);
// List the atoms of phase IPHASE (1-9) that CMD selects (blank: all; a serial or range; an atom
// type), with their site symmetry; a stored multiplicity that is wrong is rewritten.
void ATMLST(int IEXP, const Array1<int>& PHTYPES, int IPHASE, int NATOM, std::string_view CMD);

// The insertion dialogue remembers, for the run, the last serial it gave and the fields of the
// last atom entered (defaults of the next). A new run starts from nothing; tests call this.
void reset_atom_insertion();

}  // namespace vorn
